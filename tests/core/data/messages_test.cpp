/*
 * Checks that a recorder captures the boxes shown while it lives, and that the sink set before it
 * receives them again afterwards.
 */
#include "core/data/messages.h"

#include <gtest/gtest.h>

namespace {

TEST(MessagesTest, RecorderCatchesBoxesAndRestoresTheSink) {
  std::vector<data::Message> outer;
  data::ScopedMessageSink outer_sink([&](const data::Message& m) { outer.push_back(m); });
  {
    data::MessageRecorder recorder;
    data::show_alert("El dato se encuentra bloqueado: CUEN_LI012");
    data::show_message({"No se pudo establecer ADSCONNECT60", "Atención", data::MessageIcon::Stop});
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[0],
              (data::Message{"El dato se encuentra bloqueado: CUEN_LI012", "Alerta",
                             data::MessageIcon::Warning}));
    EXPECT_EQ(recorder.messages()[1].title, "Atención");
  }
  // The recorder is destroyed by now. A count of exactly 1 shows its two boxes never reached the
  // outer sink.
  data::show_alert("fuera");
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0].text, "fuera");
}

}  // namespace
