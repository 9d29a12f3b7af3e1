// The cash boxes' printed reports on a fresh demo folder, on the frame of the printing tests
// (the run's "PDF" printer), and a printed line read back as its words.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/kept_windows.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/app/cashboxes/cash_box_fixture.h"
#include "tests/core/print/print_frame.h"
#include "tests/support/demo_company.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"

namespace cashbox_test {

using Fields = std::vector<std::pair<std::string, xb::Value>>;
using Words = std::vector<std::string>;

// One taxed share of a sales line: the tax type and its rate.
struct Tax {
  std::string code;
  double rate = 0;
};

inline xb::Date day(int d) { return xb::make_date(2026, 12, d); }

// The tables the reports read (the casino's and the front desk's are the box tables').
inline std::vector<std::string> report_tables() {
  std::vector<std::string> t = cash_box_tables();
  for (const char* name : {"DOCUMENT", "DET_DOC", "DET_DOC4", "DET_MOV2", "ENC_MOVE", "ENC_CTA", "EJECUTIV",
                           "TIPO_MOV", "TIPO_IMP", "CONCEPT1", "PREDET_P", "DET_CTA", "DEF_MESE", "DEF_MESA",
                           "DEF_AREA",
                           // the sales point's
                           "DET_MOVE", "DEF_ART", "LINEAS"})
    t.push_back(name);
  // The deposit books and the reservations the prepayment and reservation reports read.
  for (const char* name : {"ENC_HLIB", "CON_HLIB", "ENC_RLIB", "CON_RLIB", "ENC_RDC", "DET_RDC", "DET_RDC8", "DET_MOVE"})
    t.push_back(name);
  return t;
}

// A report window's box and period (fields 500-505) for the box's session opened on day 2 at
// 08:00 and still open: up to the end of today.
inline void expect_open_session_shown(HWND h, const std::string& box, const std::string& name) {
  struct Field {
    int id;
    std::string text;
  };
  for (const Field& f : {Field{500, box}, Field{501, name}, Field{502, xb::dtoc(day(2))}, Field{503, "08:00:00"},
                         Field{504, xb::dtoc(xb::today())}, Field{505, "23:59:59"}}) {
    SCOPED_TRACE(f.id);
    EXPECT_EQ(wb::window_text(GetDlgItem(h, f.id)), f.text);
  }
}

class ReportTest : public printtest::FrameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(printtest::FrameTest::SetUp());
    if (IsSkipped()) return;
    const HWND frame = XAPPHANDLE;
    folder_ = std::make_unique<testsupport::DemoCompany>(report_tables());
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame;
    XU_COMP = xb::padr(kCompany, 15);
    XUSER_ABREVIA = "SUP";
    saved_deleted_ = std::exchange(xb::settings().deleted, true);
  }
  void TearDown() override {
    ui::close_kept_windows();
    data::workspace().close_all();
    folder_.reset();
    xb::settings().deleted = saved_deleted_;
    printtest::FrameTest::TearDown();
  }

  // A row of the company in the table.
  static std::uint32_t add(const std::string& table, Fields fields) {
    fields.insert(fields.begin(), {"NEGOCIO", xb::Value(kCompany)});
    return testsupport::add_row(table, fields);
  }

  // A document of the point of sale on the 1st (module "1", box 01, concept 01 unless told).
  static void document(const std::string& number, const std::string& time = "12:00:00", const std::string& box = "01",
                       const std::string& module = "1", const std::string& concept_code = "01", xb::Date date = day(1)) {
    add("DOCUMENT", {{"DOCUMENTO", xb::Value(number)}, {"FECHA", xb::Value(date)}, {"HORA", xb::Value(time)},
                     {"CAJA", xb::Value(box)}, {"CONCEPTO", xb::Value(concept_code)}, {"TIPO_DOC", xb::Value(module)}});
  }
  // A line of the document with its taxes, of the article, dated as given (the line lists
  // read the document's date, the closing report the line's own).
  static void line(const std::string& document, int index, double price, double quantity, double discount,
                   const std::vector<Tax>& taxes = {}, const std::string& article = "ART", xb::Date date = {},
                   const std::string& time = "") {
    add("DET_DOC", {{"DOCUMENTO", xb::Value(document)}, {"CODIGO", xb::Value(article)}, {"PRECIO", xb::Value(price)},
                    {"CANTIDAD", xb::Value(quantity)}, {"DESCUENTO", xb::Value(discount)},
                    {"N_INDEX", xb::Value(index)}, {"FECHA", xb::Value(date)}, {"HORA", xb::Value(time)}});
    for (const Tax& t : taxes)
      add("DET_DOC4", {{"DOCUMENTO", xb::Value(document)}, {"N_INDEX", xb::Value(index)},
                       {"COD_IMP", xb::Value(t.code)}, {"IMPUESTO", xb::Value(t.rate)}});
  }

  // A picture of the window, on top and painted, in the folder "pictures" for a look.
  static void picture(HWND window, const std::string& name) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testsupport::pump_until([] { return false; }, std::chrono::milliseconds(200));
    const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".bmp");
    EXPECT_TRUE(testsupport::write_window_picture(window, file));
    std::cout << "picture: " << file.string() << "\n";
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  data::MessageRecorder messages_;
  bool saved_deleted_ = false;
};

// The words of the first printed line whose first word is `first` (empty when none is).
inline Words line_of(const std::string& text, const std::string& first) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    Words words;
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty() && words[0] == first) return words;
  }
  return {};
}

// The words of the first printed line that starts with the label (several words), the label's
// own words left out.
inline Words after_label(const std::string& text, const std::string& label) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::string trimmed = xb::alltrim(line);
    if (trimmed.rfind(label, 0) != 0) continue;
    std::istringstream in(trimmed.substr(label.size()));
    Words words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
  }
  return {};
}

// The text with every run of blanks made one blank (pdftotext's layout may join or widen them).
inline std::string squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
  return out;
}
// A text of the program (code page 1252) as pdftotext writes it (UTF-8); the accented letters
// the reports use lie where both agree with Latin-1.
inline std::string utf8(const std::string& cp1252) {
  std::string out;
  for (unsigned char c : cp1252) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}
// The parts (program texts) stand in the printed text in this order, blanks squeezed in both.
inline void expect_squeezed_in_order(const std::string& text, const std::vector<std::string>& parts) {
  std::vector<std::string> squeezed_parts;
  for (const std::string& p : parts) squeezed_parts.push_back(squeezed(utf8(p)));
  printtest::expect_in_order(squeezed(text), squeezed_parts);
}

// What a report window prints when its print button is pressed and "PDF" is chosen in the
// printer dialog; "" after a failure of the test when nothing came.
inline std::string printed_from_window(HWND window, int print_button) {
  printtest::DialogHand hand("Impresoras", [](HWND dlg) {
    printtest::choose_printer(dlg, "PDF");
    printtest::press(dlg, IDOK);
  });
  const auto before = testsupport::printed_files();
  printtest::press(window, print_button);
  const auto pdf = testsupport::wait_for_printed(before);
  EXPECT_FALSE(pdf.empty()) << "nothing printed";
  return pdf.empty() ? "" : testsupport::pdf_text(pdf);
}

}  // namespace cashbox_test
