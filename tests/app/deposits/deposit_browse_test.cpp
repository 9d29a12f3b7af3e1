// The deposit browse's data side: the info lines of a deposit (applied, voided), the view's
// check, and the correction of a deposit's guest data.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/deposits/deposit_browse.h"
#include "app/deposits/deposit_posting.h"
#include "app/deposits/deposit_void.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "tests/app/deposits/deposit_fixture.h"
#include "tests/support/table_rows.h"

namespace {

using deposit_test::dec;
using testsupport::Row;
using testsupport::table_rows;

// These tests run the deposit browse's data functions directly, with no window. Each starts from
// one saved bank deposit, which is record 1 of ENC_HLIB, and the tests address it by that number.
// Changes made by a void or a guest correction are checked by reading the table again.
class DepositBrowseTest : public deposit_test::DepositSessionTest {
 protected:
  void SetUp() override {
    DepositSessionTest::SetUp();
    save(deposit_test::bank_deposit());
  }
  // Opens the table anew on each call, so a second call after a void reads the stored row again.
  static std::pair<std::string, std::string> info() {
    data::ScopedTable enc(USE(nullptr, "ENC_HLIB", "ENC_HLIB"));
    enc->GoTo(1);
    return deposits::browse_info_lines(enc);
  }
};

TEST_F(DepositBrowseTest, InfoLinesShowTheGuestTheReservationAndTheVoid) {
  // The spaces after R-1001 are part of the expected text; the void notice is appended after them.
  EXPECT_EQ(info(), (std::pair<std::string, std::string>{"Nombre :Mora Ana", "Incluido en Reservación  :R-1001     "}));
  deposits::DepositVoid voider(ini_);
  ASSERT_TRUE(voider.ANULAR(1, dec(20), "01"));
  EXPECT_EQ(info().second, "Incluido en Reservación  :R-1001     Movimiento Nulo (" + xb::dtoc(dec(20)) + ")");
}

TEST_F(DepositBrowseTest, ViewNeedsAChosenDeposit) {
  // Record 0 stands for no chosen deposit and yields exactly one message.
  EXPECT_FALSE(deposits::can_view_deposit(0));
  ASSERT_EQ(messages_->messages().size(), 1u);
  EXPECT_EQ(messages_->messages()[0].text, deposits::kNoDepositToView);
  EXPECT_TRUE(deposits::can_view_deposit(1));
}

TEST_F(DepositBrowseTest, ModifiedGuestDataIsWrittenWithTheName) {
  deposits::DepositGuest g = deposits::deposit_guest(1);
  EXPECT_EQ(g.apellido, "Mora");
  EXPECT_EQ(g.entrada, dec(22));
  g.apellido = "Mora Solís";
  g.nombre = "Ana Lucía";
  g.salida = dec(26);
  g.comentario = "Cambio de salida";
  deposits::modify_guest(1, g);
  // NOMBRE was never assigned here: it is rebuilt as surname, space, name. ENTRADA keeps its
  // loaded value, dec(22), read back as 20261222.
  EXPECT_EQ(table_rows("ENC_HLIB", {"TXT_APELL1", "TXT_NOMBRE", "NOMBRE", "ENTRADA", "SALIDA", "COMENTARIO"}),
            (std::vector<Row>{{"Mora Solís", "Ana Lucía", "Mora Solís Ana Lucía", "20261222", "20261226",
                               "Cambio de salida"}}));
}

}  // namespace
