#pragma once
// The occupancy forecast of one room class, day by day over a range of dates: the room
// statistics (STAT_TIP), the reservation nights (DET_RES9) and the agencies' allotments
// (T_ALLOT) brought together in the work tables PRO_HAB (one day row per date, type four blanks,
// and in the detailed forecast one row per room type under it), PRO_H2 (the allotment of each
// agency and date) and PROME (each agency's average realisation, kept for one computation).
// Every division whose divisor is 0 gives 0. The printed forecast "PRONOSTICO DE OCUPACION" is
// made from the same work tables.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/print/printer.h"
#include "core/ui/grid/columns.h"
#include "platform/dbf/workarea.h"
#include "platform/xbase/value.h"

namespace hotel {

// The allotment modes, by the ids of their radio buttons.
enum class AllotmentMode { None = 212, Allotment = 213, CutOff = 214 };

// The settings of the hotel that shape the forecast (F_HOTEL, F_HOTEL3, CLAS_ROM).
struct ForecastSettings {
  xb::Date current_day;         // F_HOTEL.CIERRE_DIA
  int average_months = 0;       // F_HOTEL.PROM_ALLOT: months of the realisation average
  int class_source = 0;         // F_HOTEL3.TIPO_STAT: 0 the rate rack's class, 1 the room type's
  int layout = 0;               // F_HOTEL3.TIPO_PRONO: 1 leaves the sold-rooms columns out
  bool no_colours = false;      // F_HOTEL3.NO_COLOR_D
  int control_availability = 0; // F_HOTEL.CTRL_DISPO
  int control_kind = 0;         // F_HOTEL.CTRL_TIPO
};
// The company's hotel settings; zeros for a company without its rows.
ForecastSettings read_forecast_settings(const std::string& company);

// A room class of the company (CLAS_ROM).
struct RoomClass {
  std::string code, description;
  double rooms = 0;            // CANTIDAD
  bool combined = false;       // COMBINAR = 1
  std::string other_class;     // OTRA_CLASE
};
// The company's classes in table order.
std::vector<RoomClass> room_classes(const std::string& company);

struct ForecastRequest {
  std::string company;
  std::string room_class;
  xb::Date from, to;
  bool detailed = false;
  AllotmentMode mode = AllotmentMode::None;
};

// The work tables a computation fills (temporary copies, opened for exclusive use: each
// computation empties them first).
struct ForecastTables {
  dbf::Table& rows;       // PRO_HAB, order PRO_HAB
  dbf::Table& agencies;   // PRO_H2, order PRO_H2
  dbf::Table& averages;   // PROME, order PROME
};

// Computes the forecast of the request into the work tables.
void compute_forecast(const ForecastRequest& request, const ForecastSettings& settings, ForecastTables tables);

// The nights of an agency on a date that its allotment of the class covers: nights taken from
// an allotment (and of the room type when one is given) whose reservation item is still counted
// (ESTADO 0 to 2, not leaving that day) and for which the agency has an allotment row of the
// class and date; with `cut_off_only` only the nights typed before that row's cut-off date.
// Each counted night is passed to `visit` with the items table standing on its item.
struct CountedNight {
  std::string reservation;   // COD_RES
  dbf::Table* night = nullptr;
  dbf::Table* item = nullptr;
};
int allotment_nights_used(const std::string& company, xb::Date date, const std::string& agency,
                          const std::string& room_class, const std::string& room_type, bool cut_off_only,
                          const std::function<void(const CountedNight&)>& visit = {});

// --- the grid

// The grid's columns for the layout, a combined class or not, and the mode.
std::vector<ui::grid::ColumnDesc> forecast_columns(int layout, bool combined, AllotmentMode mode);

// The colour pairs {text, background} of the grid, numbered from 1.
struct ColourPairRgb {
  COLORREF text, background;
};
std::vector<ColourPairRgb> forecast_colour_pairs();

// What decides a cell's colour.
struct ColourCell {
  int column = 0;          // k, from 1
  bool day_row = true;     // a day row (type four blanks)
  bool detailed = false;
  int layout = 0;          // TIPO_PRONO
  bool no_colours = false; // NO_COLOR_D
  AllotmentMode mode = AllotmentMode::None;
};
// The number of the pair a cell takes (1 to 6).
int forecast_colour(const ColourCell& cell);

// --- the settings file

struct ForecastIni {
  bool detailed = false;  // PRONOSTICO_DETALLADO "1"
  int range = 15;         // PRONOSTICO_RANGO: 8 or 15 (anything else reads as 15)
};
// Section "HOTEL" of the program folder's "KORVANEL.INI" (or the file given).
ForecastIni read_forecast_ini(const std::string& file = "");
void write_forecast_detailed(bool detailed, const std::string& file = "");
void write_forecast_range(int range, const std::string& file = "");

// --- the print

struct ForecastPrint {
  std::string company;
  RoomClass room_class;
  ForecastSettings settings;
  bool detailed = false;
  AllotmentMode mode = AllotmentMode::None;
  bool executed = false;  // 1001: the executed allotment ("Posibles")
};
// Prints the computed forecast into the printer object (not yet started): document, heads, the
// rows with weekly totals after each Sunday, the per-agency breakdown in allotment mode and the
// range total. False when the run did not start.
bool print_forecast(prn::PrinterFunction& p, const ForecastPrint& print, dbf::Table& rows, dbf::Table& agencies);

}  // namespace hotel
