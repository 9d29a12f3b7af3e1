// The cash-box tables of a fresh demo folder on the frame of the dialog-library tests: boxes of
// every kind with their passwords, cashiers, shifts, and the session rows read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/cashboxes/box_state.h"
#include "app/shell/passwords.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "core/ui/kept_windows.h"
#include "platform/xbase/settings.h"
#include "platform/xbase/text.h"
#include "tests/core/ui/frame_fixture.h"
#include "tests/support/demo_company.h"
#include "tests/support/grid_rows.h"
#include "tests/support/picture_file.h"

namespace cashbox_test {

inline constexpr char kCompany[] = "DEMO";
inline constexpr char kCashierPassword[] = "CAJA77";
inline constexpr char kBoxPassword[] = "BOX55";

// The tables the boxes, their sessions and their settings live in.
inline std::vector<std::string> cash_box_tables() {
  return {"VCAJAS",   "ENC_HCAJ", "ENC_RCAJ", "ENC_CCAJ", "DET_VCAJ", "DET_HCAJ", "DET_RCAJ", "DET_CCAJ",
          "DIGITA",   "F_VENTAS", "F_HOTEL3", "F_RESER",  "F_CASINO", "JOR_CIE",  "MONEDAS",  "NEGOCIOS",
          "LOG_ROLL", "ERROR",    "E_MSGS",   "F_SYS",    "F_BROWSE", "MES_CAS",  "DET_MCAJ", "SERIALES",
          "BAD_SRLS",
          // the casino's closing report
          "REP_CAJ",  "REP_CJ2",  "REP_CJ3",  "T_MV_CAJ", "E_CAJCAS", "ENC_CTO",
          // the front desk's
          "DET_FOL",  "TRANSACS", "ENC_FOL",  "T_CAMBIO", "ENC_FAC",  "DET_FAC"};
}

// The tables the posting of a sales point's invoices reads and writes.
inline std::vector<std::string> sales_posting_tables() {
  return {"DOCUMENT", "DET_DOC",  "DET_DOC4", "DET_MOV2", "ENC_CTA",  "CONCEPT1", "TIPO_IMP", "TIPO_MOV",
          "EJECUTIV", "DEF_ART",  "DET_ART",  "DET_ART2", "SUBLINEA", "SL_AREA",  "SL_AREA2", "DEF_AREA",
          "BODEGAS",  "MARCAS",   "LIGAS",    "F_VENTAS", "F_FAC",    "F_INV",    "NEGOCIOS", "CONCEPT4",
          "ENC_PREC", "DET_PREC", "ARTICULO", "ENC_INV",  "DET_INV",  "DET_INV2", "DET_DOC5", "T_CAMBIO",
          "ENC_AS",   "DET_AS",   "DET_AS2",  "DET_LIGA", "SERIALES", "BAD_SRLS", "LOG_ROLL", "MONEDAS",
          "CLAS_CON"};
}

// The sales point's closing report window among the frame's MDI children; null when none is open.
inline HWND report_window(HWND frame, const char* caption = "Cierre de Caja Punto de Venta") {
  HWND found = nullptr;
  for (HWND child = GetWindow(frame, GW_CHILD); !found && child; child = GetWindow(child, GW_HWNDNEXT))
    found = FindWindowExA(child, nullptr, nullptr, caption);
  return found;
}

using testsupport::grid_rows;

// A password as the sibling programs store it: padded to 10 and scrambled.
inline std::string stored(const std::string& password) { return ENCRYPT_STRING(xb::padr(password, 10)); }

// One session row as the table holds it.
struct Session {
  std::uint32_t recno = 0;
  xb::Date fecha_fin;
  std::string cashier;
  std::string ctrl_usr;  // "" where the table has no closing stamp
};

class CashBoxTest : public uitest::FrameTest {
 protected:
  // The tables the folder is built with.
  virtual std::vector<std::string> tables() const { return cash_box_tables(); }
  void SetUp() override {
    uitest::FrameTest::SetUp();
    folder_ = std::make_unique<testsupport::DemoCompany>(tables());
    testsupport::use_demo_company(*folder_);
    XAPPHANDLE = frame_.hwnd;
    XU_COMP = xb::padr(kCompany, 15);
    XUSER_ABREVIA = "SUP";
    ini_ = folder_->str() + "KORVANEL.INI";
    // Deleted rows hidden, as the program's start-up sets it.
    saved_deleted_ = std::exchange(xb::settings().deleted, true);
    // The demo's own boxes, their sessions, the casino's tables and the cashiers stay out of the
    // way: the tests own every row.
    for (const char* name : {"VCAJAS", "ENC_HCAJ", "ENC_RCAJ", "ENC_CCAJ", "DIGITA", "JOR_CIE", "F_VENTAS", "F_RESER",
                             "F_CASINO", "DET_VCAJ", "DET_HCAJ", "DET_CCAJ", "MES_CAS", "DET_MCAJ", "ENC_FOL", "DET_FOL"}) {
      data::ScopedTable rows(USE(nullptr, name));
      dbf::Table& t = rows->table();
      for (t.go_top(); !t.eof(); t.skip(1)) {
        ASSERT_TRUE(t.rlock());
        t.delete_record();
      }
      t.unlock_all();
    }
  }
  void TearDown() override {
    ui::close_kept_windows();
    drain();
    data::workspace().close_all();
    data::reset_session_globals();
    folder_.reset();
    xb::settings().deleted = saved_deleted_;
    uitest::FrameTest::TearDown();
  }

  // A box of the kind, with the box password where the kind has one.
  static std::uint32_t add_box(cashboxes::BoxKind kind, const std::string& code, const std::string& description,
                               const std::string& state = "C", int tip_cierre = 0) {
    std::vector<std::pair<std::string, xb::Value>> fields = {
        {"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value(code)}, {"DESCRIP", xb::Value(description)},
        {"ESTADO", xb::Value(state)}};
    if (cashboxes::tables_of(kind).box_password) fields.push_back({"PASSWORD", xb::Value(stored(kBoxPassword))});
    if (kind == cashboxes::BoxKind::FrontDesk || kind == cashboxes::BoxKind::Reservations)
      fields.push_back({"TIP_CIERRE", xb::Value(double(tip_cierre))});
    return testsupport::add_row(cashboxes::tables_of(kind).header, fields);
  }
  static void add_cashier(const std::string& code, const std::string& name, bool closes,
                          const std::string& password = kCashierPassword) {
    testsupport::add_row("DIGITA", {{"NEGOCIO", xb::Value(kCompany)}, {"CODIGO", xb::Value(code)},
                                    {"NOMBRE", xb::Value(name)}, {"CLAVE", xb::Value(stored(password))},
                                    {"CIERRE", xb::Value(closes ? 1.0 : 0.0)}});
  }
  // A parameter row of the company with one numeric switch.
  static void add_setting(const char* table, const char* field, double value) {
    testsupport::put_setting(table, kCompany, field, xb::Value(value));
  }

  // An opening of the company's box by a cashier.
  static cashboxes::Opening opening_of(cashboxes::BoxKind kind, const std::string& box, const std::string& cashier = "C1",
                                       const std::string& name = "Ana Cajera") {
    cashboxes::Opening o;
    o.kind = kind;
    o.company = kCompany;
    o.box = box;
    o.cashier = {cashier, name};
    return o;
  }
  static std::string state_of(cashboxes::BoxKind kind, const std::string& box) {
    return cashboxes::box_state(kind, kCompany, box);
  }
  // Every session row of the box, in record order.
  static std::vector<Session> sessions(cashboxes::BoxKind kind, const std::string& box) {
    std::vector<Session> list;
    const cashboxes::BoxTables& names = cashboxes::tables_of(kind);
    data::ScopedTable rows(USE(nullptr, names.sessions));
    dbf::Table& t = rows->table();
    for (t.go_top(); !t.eof(); t.skip(1)) {
      if (xb::rtrim(data::field_text(t, "CAJA")) != box) continue;
      list.push_back({t.recno(), t.get("FECHA_FIN").date(), data::trimmed_field_text(t, names.cashier_field),
                      xb::rtrim(data::optional_field_text(t, "CTRL_USR"))});
    }
    return list;
  }
  // The sessions without an end date.
  static std::size_t open_rows(cashboxes::BoxKind kind, const std::string& box) {
    std::size_t n = 0;
    for (const Session& s : sessions(kind, box))
      if (s.fecha_fin.empty()) ++n;
    return n;
  }
  // A picture of the window, on top and painted, in the folder "pictures" for a look.
  static void picture(HWND window, const std::string& name) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    drain();
    pump();
    drain();
    const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".bmp");
    ASSERT_TRUE(testsupport::write_window_picture(window, file));
    std::cout << "picture: " << file.string() << "\n";
  }
  // A picture of a modal dialog from inside its own loop: painted now, nothing pumped (the
  // script that drives it runs from that loop's timer).
  static void dialog_picture(HWND dialog, const std::string& name) {
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(testsupport::write_window_picture(dialog, folder / (name + ".bmp")));
  }
  // The last message shown; an empty one when none was.
  data::Message last_message() const {
    return messages_.messages().empty() ? data::Message{} : messages_.messages().back();
  }
  std::vector<std::string> message_texts() const {
    std::vector<std::string> t;
    for (const auto& m : messages_.messages()) t.push_back(m.text);
    return t;
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::string ini_;
  bool saved_deleted_ = false;
};

}  // namespace cashbox_test
