// "PRONOSTICO DE OCUPACION": the computed forecast on paper (or a workbook), with weekly totals
// after each Sunday, the allotment of each agency in allotment mode and the range's total.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/hotel/hotel_figures.h"
#include "app/hotel/occupancy_forecast.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace hotel {

namespace {

using data::field_number;
using data::field_text;

// Pictures and column steps belong together. In the plain layout a percentage has 7 columns to
// itself (51 to 58), the length of "9999.99", and a revenue figure 13 (143 to 156), the length of
// "99,999,999.99". A longer picture therefore needs the columns after it moved as well.
constexpr char kCount[] = "99999";
constexpr char kPercent[] = "9999.99";
constexpr char kMoney[] = "99,999,999.99";
constexpr char kAgencyFigure[] = "999999999";
constexpr double kRuleEnd = 207;
constexpr int kGreyBand = 2;

xb::Value v(const std::string& s) { return xb::Value(s); }
xb::Value v(double n) { return xb::Value(n); }
// An average of a total line, with its sign: " 62.50%".
std::string with_percent_sign(double percent) { return xb::transform(xb::Value(percent), "999.99") + "%"; }

// One printed value: its field, column and picture.
struct Cell {
  // Cells are built from string literals, so the bare pointers stay valid for as long as the
  // printer needs them.
  const char* heading;
  double column;
  // The name is looked up in Row::f, except "HOTEL", which is no field of the table and is worked
  // out in value().
  const char* field;  // "" for the columns the printer fills itself (date, day)
  const char* picture;
};

// A row of PRO_HAB as it is printed.
struct Row {
  // A field that was not read gives 0 instead of an error, so a misspelt name in a Cell shows up
  // only as a column of zeros.
  xb::Date date;
  bool day = true;
  std::string dia;
  std::map<std::string, double> f;
  double operator[](const std::string& field) const {
    const auto it = f.find(field);
    return it == f.end() ? 0 : it->second;
  }
};

// This one list drives both the reading of the rows and the summing in Totals. A field that a new
// column or total prints must be added here, otherwise it stays 0. Percentages are in it too,
// because their sum divided by the days gives the average.
const char* const kFields[] = {"HOUSE",    "LLEGAN",   "SALEN",   "TOTAL",    "OCUPA",     "BASE",      "A_OCUPA",
                               "ALLOTMENT", "ALLOT_CUT", "EJECUTADO", "OTRA_CLASE", "OTRA_BASE", "SUMATORIA",
                               "LIBRES",   "BLOQUEA",  "OUTORDER", "DISPON",   "P_DISP",    "N_ADULT",   "N_NINHO",
                               "N_GRATIS", "USO_CASA", "CPL",      "ROOMS_SOLD", "PORC_SOLD", "MONTO",   "MONTO_PR",
                               "MONTO_PP", "MONTO_MIN", "MONTO_MAX"};

// Copies the company's rows into memory in the order of the table's index. print() relies on that
// order: the rows of one date must stand together.
std::vector<Row> read_rows(dbf::Table& rows, const std::string& company) {
  std::vector<Row> out;
  const data::KeepArea keep;
  data::walk_key_prefix(rows, data::company_key(company), [&] {
    Row r;
    r.date = rows.get("FECHA").date_or({});
    // A blank room type marks the day row; a filled one marks a room type's row of the detailed
    // forecast.
    r.day = xb::alltrim(field_text(rows, "TIPO_ROM")).empty();
    r.dia = xb::rtrim(field_text(rows, "DIA"));
    for (const char* name : kFields) r.f[name] = field_number(rows, name);
    out.push_back(std::move(r));
    return true;
  });
  return out;
}

// Sums over the day rows of a week or of the range.
struct Totals {
  // Counts the rows added, which equals the days only because print() adds day rows and leaves the
  // type rows out; adding those would count the same rooms twice.
  int days = 0;
  std::map<std::string, double> sum;
  void add(const Row& r) {
    ++days;
    for (const char* name : kFields) sum[name] += r[name];
  }
  double operator[](const std::string& field) const {
    const auto it = sum.find(field);
    return it == sum.end() ? 0 : it->second;
  }
  // The plain mean of the daily figures, each day weighing the same: occupancies of 50 and 75 give
  // 62.5. With no days added the result is 0.
  double average(const std::string& field) const { return ratio((*this)[field], days); }
};

// Holds references to the printer, the options and the agencies table, so all three must outlive
// it. The box text and the column list are made once in the constructor because the heads are
// printed again on later pages.
class ForecastPrinter {
 public:
  ForecastPrinter(prn::PrinterFunction& p, const ForecastPrint& o, dbf::Table& agencies)
      : p_(p), o_(o), agencies_(agencies), combined_(o.room_class.combined),
        allotment_(o.mode != AllotmentMode::None) {
    const std::optional<data::CompanyRecord> company = data::read_company(o.company);
    // A company without a record leaves its name empty and the print goes on.
    box_ = "Negocio :  " + xb::alltrim(o.company) + " :  " + (company ? xb::alltrim(company->descrip) : "") + "\r" +
           "Por clase de Habitaciones : " + o.room_class.description + "\r" + "A la fecha de:" +
           xb::dtoc(o.settings.current_day) + "\r" + "Cantidad de habitaciones:" +
           xb::alltrim(xb::str(o.room_class.rooms, 6, 0)) + "\r";
    cells_ = combined_ ? combined_cells() : plain_cells();
  }

  // Prints row by row while adding up two sets of sums: the week, emptied after each Sunday, and
  // the range, which runs to the end. A range from Wednesday to the next Tuesday gets one weekly
  // total, of five days; its Monday and Tuesday count only in the range total.
  void print(const std::vector<Row>& rows) {
    heads(p_);
    Totals week, range;
    for (std::size_t i = 0; i < rows.size() && p_.CANPRINT(); ++i) {
      const Row& r = rows[i];
      print_row(r);
      if (r.day) {
        week.add(r);
        range.add(r);
      }
      // In the detailed forecast the room type rows follow their day row, so Sunday's total has to
      // wait for the last row of that date or it would split the group.
      const bool last_of_date = i + 1 == rows.size() || rows[i + 1].date.day != r.date.day;
      if (last_of_date && xb::dow(r.date) == 1) {
        weekly_total(week);
        week = {};
      }
      // Comes after the weekly total, so the total is printed before a page change is considered.
      // The heads go along as a callback for the new page.
      p_.NEXT_PAGE([this](prn::PrinterFunction&) { heads(p_); });
    }
    // The cut-off mode gets no breakdown; only the full allotment mode does.
    if (o_.mode == AllotmentMode::Allotment) agency_breakdown(rows);
    range_total(range);
  }

 private:
  std::vector<Cell> plain_cells() const {
    std::vector<Cell> c = {{"Fecha", 2, "", ""},          {"Día", 11, "", ""},
                           {"House", 25, "HOUSE", kCount},  {"Llegan", 31, "LLEGAN", kCount},
                           {"Salen", 38, "SALEN", kCount},  {"Total", 44, "TOTAL", kCount},
                           {"% Ocup", 51, "OCUPA", kPercent}, {"Libres", 58, "LIBRES", kCount},
                           {"Bloq.", 65, "BLOQUEA", kCount}, {"Disp.", 71, "DISPON", kCount},
                           {"% Disp", 77, "P_DISP", kPercent}, {"Adulto", 84, "N_ADULT", kCount},
                           {" Niños", 91, "N_NINHO", kCount}, {"Grat", 98, "N_GRATIS", kCount},
                           {"Casa", 103, "USO_CASA", kCount}};
    if (o_.executed) c.push_back({"Posibles", 100, "EJECUTADO", kCount});
    // The places 108 and 118 are shared: an allotment mode takes them first, and the sold rooms
    // get them only without a mode and with layout 0. In the remaining case they stay empty.
    if (o_.mode == AllotmentMode::Allotment) {
      c.push_back({"Allotment", 108, "ALLOTMENT", kCount});
      c.push_back({"% Ocup", 118, "A_OCUPA", kPercent});
    } else if (o_.mode == AllotmentMode::CutOff) {
      c.push_back({"Allot.C/f", 108, "ALLOT_CUT", kCount});
      c.push_back({"% Ocup", 118, "A_OCUPA", kPercent});
    } else if (o_.settings.layout == 0) {
      c.push_back({"R.Sold", 108, "ROOMS_SOLD", kCount});
      c.push_back({"% Sold", 118, "PORC_SOLD", kPercent});
    }
    for (const Cell& more : {Cell{"CPL", 125, "CPL", kCount}, Cell{"      Revenue", 129, "MONTO", kMoney},
                             Cell{"  Rev / Room", 143, "MONTO_PR", kMoney}, Cell{"   Rev / Pax", 156, "MONTO_PP", kMoney},
                             Cell{"   Min / Rev", 169, "MONTO_MIN", kMoney}, Cell{"   Max / Rev", 182, "MONTO_MAX", kMoney},
                             Cell{"O.O", 197, "OUTORDER", kCount}, Cell{"Base", 203, "BASE", kCount}})
      c.push_back(more);
    return c;
  }
  // A combined class has its own positions and shows the other class's rooms beside its own; the
  // revenue columns are left out.
  std::vector<Cell> combined_cells() const {
    std::vector<Cell> c = {{"Fecha", 2, "", ""},           {"Día", 11, "", ""},
                           {" House", 25, "HOUSE", kCount},  {"Llegan", 35, "LLEGAN", kCount},
                           {" Salen", 45, "SALEN", kCount},  {"  Ocup", 55, "TOTAL", kCount},
                           {"  Hot.", 65, "HOTEL", kCount},  {"   T.C", 75, "OTRA_CLASE", kCount},
                           {"Hot+T.C", 85, "SUMATORIA", kCount}, {"% Ocup", 95, "OTRA_BASE", kPercent},
                           {"Adulto", 106, "N_ADULT", kCount}, {" Niños", 112, "N_NINHO", kCount},
                           {"Gratis", 120, "N_GRATIS", kCount}, {"  Casa", 129, "USO_CASA", kCount},
                           {"Bloque", 139, "BLOQUEA", kCount}};
    if (o_.executed) c.push_back({" Posibles", 149, "EJECUTADO", kCount});
    if (o_.mode == AllotmentMode::Allotment) {
      c.push_back({"Allotment", 160, "ALLOTMENT", kCount});
      c.push_back({"% Ocup", 174, "A_OCUPA", kPercent});
    } else if (o_.mode == AllotmentMode::CutOff) {
      c.push_back({"Allot.C/f", 160, "ALLOT_CUT", kCount});
      c.push_back({"% Ocup", 174, "A_OCUPA", kPercent});
    } else if (o_.settings.layout == 0) {
      c.push_back({"R.Sold", 160, "ROOMS_SOLD", kCount});
      c.push_back({"% Sold", 174, "PORC_SOLD", kPercent});
    }
    return c;
  }

  // Takes the printer as a parameter so that it serves both the first page and the callback of
  // NEXT_PAGE.
  void heads(prn::PrinterFunction& p) {
    p.HEADER(box_);
    p.LETRAPPB();
    p.BEGIN_HEADER();
    if (o_.executed && !combined_) p.PRINTOUT(p.PRow + 1, 129, v(" Noches"));
    // PRINTOUT moves PRow to the row it prints on: the first word goes to PRow + 1 and the next
    // three to PRow, all on one line. A workbook goes without this upper heading line.
    if (combined_ && !p.EXCEL()) {
      p.PRINTOUT(p.PRow + 1, 55, v(" Total"));
      p.PRINTOUT(p.PRow, 65, v(" Disp."));
      p.PRINTOUT(p.PRow, 75, v(" Disp."));
      p.PRINTOUT(p.PRow, 85, v("Disp."));
    }
    // Fixed before the loop, since PRow changes with the first heading and the others would each
    // slip a line further down.
    const double row = p.PRow + 1;
    for (const Cell& c : cells_) p.PRINTOUT(row, c.column, v(c.heading));
    p.END_HEADER();
    p.SUBRAYA(p.PRow + 1, 0, combined_ ? (allotment_ ? 160 : 147) : kRuleEnd);
    p.LETRAPP();
  }

  double value(const Row& r, const Cell& c) const {
    const std::string field = c.field;
    // Rooms still free in the hotel itself. On a day row they come from the class's room count:
    // 120 rooms with a TOTAL of 90 give 30, and a TOTAL of 125 gives -5. That count covers the
    // whole class, so a type row takes the combined sum less the other class's part: 25 - 5 = 20.
    if (field == "HOTEL") return r.day ? o_.room_class.rooms - r["TOTAL"] : r["SUMATORIA"] - r["OTRA_CLASE"];
    return r[field];
  }

  void print_row(const Row& r) {
    // Only the detailed forecast needs its day rows set off from the type rows below them;
    // otherwise every row would be bold on grey.
    const bool bold = o_.detailed && r.day;
    const double row = p_.PRow + 1;
    if (bold) {
      p_.WALLPAPER(kGreyBand, row, 2, 1, kRuleEnd);
      p_.LETRAPPB();
    }
    for (const Cell& c : cells_) {
      const std::string field = c.field;
      if (field.empty()) {
        // The two cells without a field are told apart by position alone. If the date column moves
        // from 2, this test must move with it, or the day's name is printed in its place.
        p_.PRINTOUT(row, c.column, v(c.column == 2 ? xb::dtoc(r.date) : r.dia));
        continue;
      }
      // The other class's rooms stand on the day rows only.
      if (combined_ && !r.day && (field == "OTRA_CLASE" || field == "SUMATORIA")) continue;
      p_.PRINTOUT(row, c.column, v(value(r, c)), c.picture);
    }
    if (bold) p_.LETRAPP();
  }

  void weekly_total(const Totals& t) {
    // Without a day row since the last total there is nothing to sum, so no total line appears.
    if (t.days == 0) return;
    p_.LETRAPPB();
    if (combined_) {
      p_.SUBRAYA(p_.PRow + 1, 66, 81);
      const double row = p_.PRow + 1;
      p_.PRINTOUT(row, 2, v("***TOTAL SEMANAL: "));
      p_.PRINTOUT(row, 93, v(" %"));
      p_.PRINTOUT(row, 95, v(t.average("OTRA_BASE")), kPercent);
      p_.PRINTOUT(row, 106, v(t["N_ADULT"]), kCount);
      p_.PRINTOUT(row, 112, v(t["N_NINHO"]), kCount);
      p_.PRINTOUT(row, 120, v(t["N_GRATIS"]), kCount);
    } else {
      p_.SUBRAYA(p_.PRow + 1, 2, 205);
      const double row = p_.PRow + 1;
      p_.PRINTOUT(row, 2, v("***TOTAL SEMANAL: "));
      p_.PRINTOUT(row, 51, v(with_percent_sign(t.average("OCUPA"))));
      p_.PRINTOUT(row, 84, v(t["N_ADULT"]), kCount);
      p_.PRINTOUT(row, 91, v(t["N_NINHO"]), kCount);
      p_.PRINTOUT(row, 98, v(t["N_GRATIS"]), kCount);
      sums_of_rooms(row, t);
      p_.PRINTOUT(row, 197, v(t["OUTORDER"]), kCount);
      p_.PRINTOUT(row, 203, v(t["BASE"]), kCount);
    }
    p_.LETRAPP();
    // Printing an empty text moves PRow down, which leaves a blank line before the next week.
    p_.PRINTOUT(p_.PRow + 1, 0, v(""));
  }

  // The room sums of a weekly or range total (class not combined).
  void sums_of_rooms(double row, const Totals& t) {
    p_.PRINTOUT(row, 44, v(t["TOTAL"]), kCount);
    p_.PRINTOUT(row, 58, v(t["LIBRES"]), kCount);
    p_.PRINTOUT(row, 65, v(t["BLOQUEA"]), kCount);
    p_.PRINTOUT(row, 71, v(t["DISPON"]), kCount);
    // Worked out from the sums, not as a mean of daily percentages, so larger days weigh more: 10
    // of 20 and 30 of 80 give 40 of 100, 40.00%, where the mean would be 43.75%.
    p_.PRINTOUT(row, 77, v(with_percent_sign(percent_of(t["DISPON"], t["BASE"]))));
    p_.PRINTOUT(row, 103, v(t["USO_CASA"]), kCount);
    if (allotment_) {
      p_.PRINTOUT(row, 108, v(t["ALLOTMENT"]), kCount);
      p_.PRINTOUT(row, 118, v(t.average("A_OCUPA")), kPercent);
    }
    p_.PRINTOUT(row, 125, v(t["CPL"]), kCount);
    p_.PRINTOUT(row, 129, v(t["MONTO"]), kMoney);
  }

  // Goes through the day rows again and lists, for each date, the agencies' rows with allotted,
  // executed and pending nights. The agency names table is open only for the length of this
  // method.
  void agency_breakdown(const std::vector<Row>& rows) {
    data::ScopedTable names(USE(nullptr, "AGENCIAS", "AGENCIAS"));
    const auto heading = [](prn::PrinterFunction& p) {
      p.LETRAPPB();
      p.PRINTOUT(p.PRow + 1, 2, v("Desglose de Allotment por Agencia"));
      p.BEGIN_HEADER();
      const double row = p.PRow + 1.5;
      p.PRINTOUT(row, 2, v("Fecha"));
      p.PRINTOUT(row, 11, v("Agencia"));
      p.PRINTOUT(row, 61, v("Allotment"));
      p.PRINTOUT(row, 71, v("Ejecutado"));
      p.PRINTOUT(row, 81, v("Pendiente"));
      p.END_HEADER();
      p.SUBRAYA(p.PRow + 1, 0, 91);
      p.LETRAPP();
    };
    // On paper the breakdown starts a page of its own, with the box on top; in a workbook it
    // simply continues below the rows.
    if (!p_.EXCEL()) {
      p_.END_PAGE();
      p_.START_PAGE();
      p_.HEADER(box_);
    }
    heading(p_);
    // Later pages need the box as well as the heading, while the first heading has its box printed
    // just above, on paper only.
    const auto page_head = [&](prn::PrinterFunction& p) {
      p.HEADER(box_);
      heading(p);
    };
    for (const Row& r : rows) {
      // Type rows are passed over because the agencies' rows are found by date alone; each type
      // row would repeat the whole list of its day.
      if (!r.day || !p_.CANPRINT()) continue;
      bool first = true;
      // The key begins with the date as YYYYMMDD, without the company.
      data::walk_key_prefix(agencies_, xb::dtos(r.date), [&] {
        const std::string code = field_text(agencies_, "AGENCIA");
        // The code is used for the search as it was read and trimmed only for printing. An agency
        // that is not found keeps its line, with the code and an empty name.
        const std::string name = names->table().seek(xb::Value(data::company_key(o_.company) + code))
                                     ? xb::rtrim(field_text(names->table(), "DESCRIP"))
                                     : "";
        const double allotted = field_number(agencies_, "ALLOTMENT"), done = field_number(agencies_, "RESERVADO");
        const double row = p_.PRow + 1;
        // The date stands only beside the first agency of the day, and is not repeated when the
        // list runs on to another page.
        if (first) {
          p_.LETRAPPB();
          p_.PRINTOUT(row, 2, v(xb::dtoc(r.date)));
          p_.LETRAPP();
        }
        first = false;
        p_.PRINTOUT(row, 11, v(xb::rtrim(code) + " : " + name));
        p_.PRINTOUT(row, 61, v(allotted), kAgencyFigure);
        p_.PRINTOUT(row, 71, v(done), kAgencyFigure);
        // Turns negative when more was executed than allotted: 10 - 12 = -2.
        p_.PRINTOUT(row, 81, v(allotted - done), kAgencyFigure);
        p_.NEXT_PAGE(page_head);
        return true;
      });
    }
  }

  // Unlike the weekly total it is printed even when no day was added; its sums and averages are
  // then 0.
  void range_total(const Totals& t) {
    p_.LETRAPPB();
    const double row = p_.PRow + 1.5;
    p_.WALLPAPER(kGreyBand, row, 2, 1, kRuleEnd);
    p_.PRINTOUT(row, 2, v("***TOTAL DEL RANGO: "));
    p_.PRINTOUT(row, 51, v(with_percent_sign(t.average("OCUPA"))));
    p_.PRINTOUT(row, 84, v(t["N_ADULT"]), kCount);
    p_.PRINTOUT(row, 91, v(t["N_NINHO"]), kCount);
    p_.PRINTOUT(row, 98, v(t["N_GRATIS"]), kCount);
    if (!combined_) {
      sums_of_rooms(row, t);
      // Revenue per room and per guest come from the range's sums, not from the daily values:
      // 9,000 over 150 rooms gives 60.00, and over 200 adults 45.00. Children do not count in the
      // divisor.
      p_.PRINTOUT(row, 143, v(ratio(t["MONTO"], t["TOTAL"])), kMoney);
      p_.PRINTOUT(row, 156, v(ratio(t["MONTO"], t["N_ADULT"])), kMoney);
      p_.PRINTOUT(row, 197, v(t["OUTORDER"]), kCount);
      p_.PRINTOUT(row, 203, v(t["BASE"]), kCount);
    }
    p_.LETRAPP();
  }

  prn::PrinterFunction& p_;
  const ForecastPrint& o_;
  dbf::Table& agencies_;
  bool combined_, allotment_;
  std::string box_;
  std::vector<Cell> cells_;
};

}  // namespace

// Reads all rows first, then sets the titles, starts the document, prints and resets the printer.
// When the start fails it returns at once, before anything is printed and without the reset. A
// forecast without rows still gives a document with heads and a range total of zeros, and returns
// true.
bool print_forecast(prn::PrinterFunction& p, const ForecastPrint& o, dbf::Table& rows, dbf::Table& agencies) {
  const std::vector<Row> read = read_rows(rows, o.company);
  p.ORIENTACION(2);
  p._TITLE1("PRONOSTICO DE OCUPACION");
  p._TITLE2("Clase: " + o.room_class.description);
  if (!p.START_DOC("Pronóstico de Ocupación")) return false;
  ForecastPrinter(p, o, agencies).print(read);
  p.RESETPRINT();
  return true;
}

}  // namespace hotel
