// A small hotel for the forecast tests: company DEMO, its current day the 5th of January 2027,
// class STD (ten doubles DBL in slot 1, four suites SUI in slot 2) and an empty class VAC, the
// statistics of the 1st to the 10th, and four stays:
//   R1 DBL 5th-7th, not yet in (ESTADO 0), 2 adults at 100    -- arrives today
//   R2 DBL 3rd-5th, already left (ESTADO 2), 1 adult at 50   -- leaves today, gone
//   R3 SUI 6th-8th, house use, 1 adult and 1 child at 80
//   R4 DBL 5th-6th, checked in today (ESTADO 1), 1 adult at 120
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/hotel/occupancy_forecast.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/support/demo_company.h"
#include "tests/support/picture_file.h"
#include "tests/support/win_test.h"
#include "tests/support/table_rows.h"

namespace forecast_test {

inline xb::Date jan(int day) { return xb::make_date(2027, 1, day); }
inline xb::Date dec(int day) { return xb::make_date(2026, 12, day); }

inline std::vector<std::string> forecast_tables() {
  return {"NEGOCIOS", "STAT_TIP", "T_ALLOT", "ENC_RES", "DET_RES1", "DET_RES2", "DET_RES8", "DET_RES9",
          "ENC_RACK", "TIPO_ROM", "CLAS_ROM", "E_T_RES",  "F_HOTEL",  "F_HOTEL3", "T_EST_HA", "AGENCIAS",
          "E_AGEN2",  "TAB_RESE", "ROOMS",    "PRO_HAB",  "PRO_H2",   "PROME",    "TMP_AAL",  "TMP_DALL",
          "PRO_HAB3", "TMP_R_AM", "TMP_FREE"};
}

struct Stay {
  const char* reservation;
  const char* type;
  xb::Date from, to;
  int state;
  int adults, children;
  double rate;
  int source = 0;              // TIP_SOURCE of the nights
  const char* agency = "";
  int allotment = 0;           // nights taken from an allotment
  xb::Date typed = dec(1);     // F_DIGITA
};

// Everything but the window: the tables and the stays.
inline void build_hotel() {
  using testsupport::add_row;
  add_row("NEGOCIOS", {{"CODIGO", xb::Value("DEMO")}, {"DESCRIP", xb::Value("Hotel Demo")}});
  add_row("CLAS_ROM", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("STD")},
                       {"DESCRIP", xb::Value("Estándar")}, {"CANTIDAD", xb::Value(14)}});
  add_row("CLAS_ROM", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("VAC")},
                       {"DESCRIP", xb::Value("Vacía")}, {"CANTIDAD", xb::Value(0)}});
  add_row("TIPO_ROM", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("DBL")}, {"CLASE", xb::Value("STD")},
                       {"DESCRIP", xb::Value("Doble estándar con vista")}, {"ABREVIA", xb::Value("DOBLE")},
                       {"ALLOTMENT", xb::Value(1)}});
  add_row("TIPO_ROM", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("SUI")}, {"CLASE", xb::Value("STD")},
                       {"DESCRIP", xb::Value("Suite junior")}, {"ALLOTMENT", xb::Value(2)}});
  add_row("TIPO_ROM", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("VAC")}, {"CLASE", xb::Value("VAC")},
                       {"DESCRIP", xb::Value("Sin cuartos")}});
  add_row("ENC_RACK", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("RK1")}, {"CLASE", xb::Value("STD")}});
  add_row("ENC_RACK", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value("RKV")}, {"CLASE", xb::Value("VAC")}});
  for (int day = 1; day <= 10; ++day) {
    for (const auto& [type, rooms] : {std::pair{"DBL", 10}, std::pair{"SUI", 4}}) {
      add_row("STAT_TIP", {{"NEGOCIO", xb::Value("DEMO")}, {"FECHA", xb::Value(jan(day))}, {"CLASE", xb::Value("STD")},
                           {"TIPO_ROM", xb::Value(type)}, {"TOTAL", xb::Value(rooms)},
                           {"BLOQUEADO", xb::Value(day == 6 && std::string(type) == "DBL" ? 2 : 0)},
                           {"OUTORDER", xb::Value(day == 6 && std::string(type) == "DBL" ? 1 : 0)}});
    }
    // The class-total row, which the forecast must not count again.
    add_row("STAT_TIP", {{"NEGOCIO", xb::Value("DEMO")}, {"FECHA", xb::Value(jan(day))}, {"CLASE", xb::Value("STD")},
                         {"XCLASE", xb::Value("STD")}, {"TIPO_ROM", xb::Value("    ")}, {"TOTAL", xb::Value(14)},
                         {"BLOQUEADO", xb::Value(day == 6 ? 2 : 0)}});
  }
  testsupport::put_setting("F_HOTEL", "DEMO", "CIERRE_DIA", xb::Value(jan(5)));
  testsupport::put_setting("F_HOTEL3", "DEMO", "TIPO_STAT", xb::Value(0));
}

inline void add_stay(const Stay& s) {
  using testsupport::add_row;
  const std::string rack = std::string(s.type) == "VAC" ? "RKV" : "RK1";
  add_row("ENC_RES", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(s.reservation)},
                      {"COD_RACK", xb::Value(rack)}, {"AGENCIA", xb::Value(s.agency)}, {"F_INICIO", xb::Value(s.from)},
                      {"F_FINAL", xb::Value(s.to)}, {"F_DIGITA", xb::Value(s.typed)}, {"TIPO", xb::Value("NOR")}});
  add_row("DET_RES1", {{"NEGOCIO", xb::Value("DEMO")}, {"COD_RES", xb::Value(s.reservation)},
                       {"COD_HAB", xb::Value("0001")}, {"TIPO_ROM", xb::Value(s.type)}});
  add_row("DET_RES2", {{"NEGOCIO", xb::Value("DEMO")}, {"COD_RES", xb::Value(s.reservation)},
                       {"COD_HAB", xb::Value("0001")}, {"CODIGO", xb::Value("0001")},
                       {"NOMBRE_C", xb::Value(std::string("Huesped ") + s.reservation)}, {"F_INICIO", xb::Value(s.from)},
                       {"F_FINAL", xb::Value(s.to)}, {"ESTADO", xb::Value(s.state)}, {"N_ADULT", xb::Value(s.adults)},
                       {"N_NINHO", xb::Value(s.children)}, {"P_ADULT_R", xb::Value(s.rate)}});
  const std::string klass = std::string(s.type) == "VAC" ? "VAC" : "STD";
  for (xb::Date d = s.from; d.day <= s.to.day; d = xb::add_days(d, 1)) {
    add_row("DET_RES9", {{"NEGOCIO", xb::Value("DEMO")}, {"FECHA", xb::Value(d)}, {"COD_RES", xb::Value(s.reservation)},
                         {"COD_HAB", xb::Value("0001")}, {"CODIGO", xb::Value("0001")}, {"AGENCIA", xb::Value(s.agency)},
                         {"CLASE", xb::Value(klass)}, {"TIPO_ROM", xb::Value(s.type)}, {"TIP_SOURCE", xb::Value(s.source)},
                         {"F_DIGITA", xb::Value(s.typed)}, {"ALLOTMENT", xb::Value(s.allotment)},
                         {"H_ADULT_R", xb::Value(s.rate)}});
  }
}

inline void add_four_stays() {
  add_stay({"R1", "DBL", jan(5), jan(7), 0, 2, 0, 100});
  add_stay({"R2", "DBL", jan(3), jan(5), 2, 1, 0, 50});
  add_stay({"R3", "SUI", jan(6), jan(8), 0, 1, 1, 80, 1});
  add_stay({"R4", "DBL", jan(5), jan(6), 1, 1, 0, 120});
}

// An allotment row of class STD: slots 1 and 2 with their rooms and use.
struct Allotment {
  const char* agency;
  xb::Date date;
  int cut_off, nights;
  int slot1, used1, cut_used1;
  int slot2, used2, cut_used2;
};
inline void add_allotment(const Allotment& a) {
  testsupport::add_row("T_ALLOT", {{"NEGOCIO", xb::Value("DEMO")}, {"CLASE", xb::Value("STD")},
                                   {"AGENCIA", xb::Value(a.agency)}, {"FECHA", xb::Value(a.date)},
                                   {"CUT_OFF", xb::Value(a.cut_off)}, {"NOCHES", xb::Value(a.nights)},
                                   {"TIPO_ROM1", xb::Value(a.slot1)}, {"USO_ROM1", xb::Value(a.used1)},
                                   {"C_USO_RO1", xb::Value(a.cut_used1)}, {"TIPO_ROM2", xb::Value(a.slot2)},
                                   {"USO_ROM2", xb::Value(a.used2)}, {"C_USO_RO2", xb::Value(a.cut_used2)}});
}
inline void add_agency(const char* code, const char* name) {
  testsupport::add_row("AGENCIAS", {{"NEGOCIO", xb::Value("DEMO")}, {"CODIGO", xb::Value(code)},
                                    {"DESCRIP", xb::Value(name)}});
}

// The session on a fresh copy of the hotel.
class HotelFolder {
 public:
  HotelFolder() : folder_(std::make_unique<testsupport::DemoCompany>(forecast_tables())) {
    testsupport::use_demo_company(*folder_);
    XU_COMP = "DEMO";
    build_hotel();
  }
  const testsupport::DemoCompany& company() const { return *folder_; }

 private:
  std::unique_ptr<testsupport::DemoCompany> folder_;
};

// A work table's rows by their key fields: "date type" -> field -> text.
using ForecastRows = std::map<std::string, std::map<std::string, std::string>>;
inline ForecastRows rows_of(dbf::Table& t, const std::vector<std::string>& fields) {
  ForecastRows out;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    const std::string key = xb::dtos(t.get("FECHA").date_or({})) + " " + xb::alltrim(t.get("TIPO_ROM").text_or(""));
    for (const std::string& f : fields) out[key][f] = testsupport::field_text(t, f);
  }
  return out;
}

// A picture of the window as it is drawn, written to pictures/<name>.bmp under the current folder
// and named in the log, to be looked at.
inline bool save_picture(HWND window, const std::string& name) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The grids draw their rows from the messages they post themselves.
  testsupport::pump_until([] { return false; }, std::chrono::milliseconds(300));
  const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / (name + ".bmp");
  if (!testsupport::write_window_picture(window, file)) return false;
  std::cout << "picture: " << file.string() << "\n";
  return true;
}

}  // namespace forecast_test
