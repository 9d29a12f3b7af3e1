/*
 * Lays out an already computed statement tree and sends it to a printer object, as pages or as a
 * workbook. PRINT_TREE picks a layout for the statement kind, sets titles and line spacing, opens
 * the document and hands over to TreePrinter, which walks the whole tree once per pass of the
 * layout. Each node goes through visibility, highlighting, text and then one cell per column, with
 * signs, percentage base and factor resolved from the node and its ancestors. Print formats and
 * distribution factors are read from tables by separate functions, and reach the printing code
 * only as arguments. Layouts are plain data, so positions can change without touching the walk.
 */
#include "app/cashflow/statement_print.h"

#include <cmath>

#include "app/cashflow/format_fields.h"
#include "core/data/company.h"
#include "core/data/fields.h"
#include "core/data/key_prefix.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"
#include "platform/xbase/transform.h"

namespace cashflow {

namespace {

using prn::Align;
using prn::PrinterFunction;

constexpr char kAmountPicture[] = "9999,999,999.99";
constexpr char kPercentPicture[] = "9999.99";
constexpr char kMonthsPercentPicture[] = "9999.9";
constexpr char kBudgetPercentPicture[] = "999.99";
constexpr char kRatePicture[] = "999,999.99";
// Six characters, the width of the "9999.9" picture it stands in for, so a missing value fills the
// same columns as a printed one.
constexpr char kShortMissingPercent[] = "   -.-";
// Pages end at 95 % of their height; NEXT_PAGE counts from 90 %.
constexpr double kPageFactor = 95.0 / 90.0;
constexpr int kIndent = 2;  // columns per level of the line texts

// 2005 gives 5 after the modulo and "05" after padding; without the padding the label would lose a
// digit.
std::string two_digit_year(int year) { return xb::padl(std::to_string(year % 100), 2, '0'); }
std::string month_year(Period p) { return xb::month_name(p.month) + " de " + std::to_string(p.year); }
std::string short_label(Period p) { return xb::month_name(p.month) + "´" + two_digit_year(p.year); }
// Steps back one month at a time, leaving year changes to previous(). A count of zero or less
// returns the period unchanged.
Period months_back(Period p, int n) {
  for (int i = 0; i < n; ++i) p = p.previous();
  return p;
}

// What a column shows.
enum class Cell { Amount, Percent, Budget, BudgetPercent, BudgetShare, VariationPercent, Dist, BudgetDist, SplitAmount };

// The layouts fill this by position in braces, so the order of the fields matters; new ones belong
// at the end with a default.
struct Column {
  double pos;
  Cell cell;
  // One-based, while the value arrays of a node start at 0, so every read uses element - 1. The
  // meaning depends on the layout: 1 is the current month in the comparative kind but the oldest
  // month in the n-months kind.
  int element;  // 1-13
  const char* picture = kAmountPicture;
  bool year_to_date = false;  // the special kind's year-to-date column (Dist over the year)
};

// Kept apart from the columns: nothing ties a heading to its column but the same position, so both
// must be moved together.
struct Heading {
  double pos;
  std::string text;
  int line = 0;  // 0 the column line, -1 the line above it (the special kind's labels)
};

// One pass over the tree: the columns printed and their headings.
struct Pass {
  std::vector<Column> columns;
  std::vector<Heading> headings;
};

// Everything that differs between the kinds apart from the cell arithmetic. Positions and widths
// are in print columns of the chosen font, so changing the font means checking all of them.
struct KindLayout {
  int orientation = 2;  // 1 portrait, 2 landscape
  std::string document;
  prn::Font font = prn::Font::XP, bold = prn::Font::XPB;
  double line_factor = 1;
  double width = 257;  // the line's width for boxes and rules
  double inset = 0;
  // Width given to the line text. The fixed layouts keep it below the position of their first
  // column, for example 86 against 88, so that long names do not run into the amounts.
  double text_width = 80;
  std::string text_heading = "Grupos y FLUJOS";
  std::vector<Pass> passes;
};

}  // namespace

// --- formats and factors

std::optional<SpecialFormat> read_special_format(std::string_view company, std::string_view code) {
  data::ScopedTable formats(USE(nullptr, "F_FLUJO", "F_FLUJO"));
  dbf::Table& t = formats->table();
  // The code is padded to 15 characters so that the whole key takes part in the search; a short
  // code then cannot match a longer one that begins with it.
  if (!t.seek(xb::Value(data::company_key(company) + xb::padr(code, 15))) || t.eof()) return std::nullopt;
  SpecialFormat f;
  f.codigo = data::trimmed_field_text(t, "CODIGO");
  f.descrip = data::trimmed_field_text(t, "DESCRIP");
  // A flag counts as set only when its field is exactly 1; any other number is off.
  const auto on = [&](const std::string& field) { return data::optional_field_number(t, field) == 1; };
  for (int c = 0; c < kFormatColumns; ++c) {
    // The field names come from the column number, so this loop and format_column_fields must
    // agree on the numbering.
    const FormatColumnFields names = format_column_fields(c);
    SpecialFormat::Column& col = f.columns[std::size_t(c)];
    col.shown = on(names.shown);
    col.percent = on(names.percent);
    col.budget = on(names.budget);
    col.budget_percent = on(names.budget_percent);
    col.dist = on(names.dist);
    col.budget_dist = on(names.budget_dist);
    col.size = data::optional_field_number(t, names.size);
  }
  f.desc_pos = data::optional_field_number(t, "DESC_POS");
  f.desc_size = data::optional_field_number(t, "DESC_SIZE");
  f.com_pos = data::optional_field_number(t, "COM_POS");
  f.com_size = data::optional_field_number(t, "COM_SIZE");
  f.show_com = on("SHOW_COM");
  f.orient = int(data::optional_field_number(t, "ORIENT"));
  f.letra = int(data::optional_field_number(t, "LETRA"));
  f.centrar = on("CENTRAR");
  return f;
}

// The factor is brought into 1 to 9 before indexing, so 12 reads slot 9. Any kind other than 2
// reads the actual divisors. A result of 0 makes the caller print the missing-value text rather
// than divide.
double DistributionFactors::GET_FAC(Period p, int kind, int factor) const {
  const auto found = months.find(p);
  if (found == months.end()) return 0;
  const int f = factor <= 0 ? 1 : std::min(factor, 9);
  return kind == 2 ? found->second.budget[f] : found->second.actual[f];
}

// Builds the map by walking the records whose key starts with the company. Deleted records are
// skipped, and if a month occurs twice the later record overwrites the earlier one.
DistributionFactors read_distribution_factors(std::string_view company) {
  DistributionFactors out;
  data::ScopedTable table(USE(nullptr, "CONTA_F", "CONTA_F"));
  dbf::Table& t = table->table();
  data::walk_key_prefix(t, data::company_key(company), [&] {
    // Returning true keeps the walk going; the record is passed over without ending the read.
    if (t.deleted()) return true;
    DistributionFactors::Month& m =
        out.months[{int(data::field_number(t, "ANO")), int(data::field_number(t, "MES"))}];
    // Factor 1 has irregular field names, so it is read outside the loop. Slot 0 is not filled and
    // stays 0, which is why GET_FAC never indexes it.
    m.actual[1] = data::field_number(t, "FACTOR");
    m.budget[1] = data::field_number(t, "FACTOR2");
    for (int f = 2; f <= 9; ++f) {
      // The last digit tells actual (1) from budget (2): factor 3 is read from FACTOR_31 and
      // FACTOR_32.
      m.actual[f] = data::field_number(t, "FACTOR_" + std::to_string(f) + "1");
      m.budget[f] = data::field_number(t, "FACTOR_" + std::to_string(f) + "2");
    }
    return true;
  });
  return out;
}

// --- row rules

namespace {

// The node's item line and its ancestors up to level 1, nearest first.
template <class F>
void up_to_level_one(const StructureNode& line, F&& visit) {
  // Ends at the first node below level 1, at the top of the tree, or as soon as the visitor
  // returns false.
  for (const StructureNode* n = &line; n && n->level >= 1; n = n->parent)
    if (!visit(*n)) return;
}

// If several items share the code, the first one visited wins; the test on found keeps later
// matches from replacing it. Returns null when no item has the code.
const StructureNode* find_item(const StructureNode& root, int code) {
  const StructureNode* found = nullptr;
  for_each_node(root, [&](const StructureNode& n) {
    if (!found && n.is_item() && n.item.codigo == code) found = &n;
  });
  return found;
}

const StructureNode& root_of(const StructureNode& n) {
  const StructureNode* r = &n;
  while (r->parent) r = r->parent;
  return *r;
}

}  // namespace

// Collects what a line inherits. The opposite signs add up over all ancestors as a plain or, so a
// line and its parent both marked still flip once. The distribution base and the factor come from
// the nearest item that sets one, which relies on the walk going from the line upwards.
LineRules line_rules(const Structure& s, const StructureNode& line) {
  LineRules r;
  bool opposite = false, opposite_percent = false;
  int base_code = -1;
  bool factor_found = false;
  up_to_level_one(line, [&](const StructureNode& n) {
    // Nodes that are not items carry none of these settings, but their ancestors may, so the walk
    // continues.
    if (!n.is_item()) return true;
    opposite = opposite || n.item.opuesto2;
    opposite_percent = opposite_percent || n.item.opuesto3;
    // -1 means that the item names no base. The first other value found is the nearest and is
    // kept.
    if (base_code == -1 && n.item.distribuye != -1) base_code = n.item.distribuye;
    if (!factor_found && n.item.distrib2 != 0) {
      r.factor = n.item.distrib2;
      factor_found = true;
    }
    return true;
  });
  // The report's sign and the line's multiply, so they cancel when both are set: -1 x -1 = 1.
  r.amount_sign = (s.header.opuesto ? -1 : 1) * (opposite ? -1 : 1);
  r.percent_sign = opposite_percent ? -1 : 1;
  // Only when no line up the chain names a base does the report's own group apply. If that code
  // matches no item, the base stays null and percentages of it print as missing.
  if (base_code == -1) base_code = s.header.grupo_dist;
  r.base = find_item(root_of(line), base_code);
  return r;
}

// With a unit of 1000 and a sign of -1, an element of 1,250,000 becomes -1,250. A unit of 0 gives
// no value instead of a division by zero.
Amount line_amount(const LineRules& rules, Amount element, double unit) {
  if (!element || unit == 0) return std::nullopt;
  return *element / unit * rules.amount_sign;
}

// Uses the raw elements, since unit and amount sign play no part in it: 50 over a base of 200
// gives 25, or -25 with the opposite percent sign.
Amount line_percent(const LineRules& rules, Amount element, Amount base) {
  if (!element || !base || *base == 0) return std::nullopt;
  return *element / *base * 100 * rules.percent_sign;
}

// Decides about the line alone; print_node still goes down to the children of an expanded line
// that is hidden here. Items and other nodes keep their flags in different places, hence the two
// lookups.
bool SHOW_ITEM(const StructureNode& line, bool expanded, bool include_zero) {
  if (line.kind == StructureNode::Kind::Spacer) return !line.item.virtual_line;
  const bool p_expande = line.is_item() ? line.item.p_expande : line.p_expande;
  const bool p_titulo = line.is_item() ? line.item.p_titulo : line.p_titulo;
  if (line.is_item() && line.item.virtual_line) return false;
  // An expanded line is dropped because its children replace it, unless it is also marked as a
  // title; then it stays and title_only suppresses its amounts.
  if (expanded && p_expande && !p_titulo) return false;
  if (include_zero) return true;
  // Only actual amounts are tested, not the budget. Rounding to four decimals makes a remainder
  // such as 0.00004 count as zero.
  for (const Amount& a : line.values.actual)
    if (a && std::fabs(xb::round(*a, 4)) != 0) return true;
  return false;
}

bool title_only(const StructureNode& line, bool expanded) {
  const bool p_titulo = line.is_item() ? line.item.p_titulo : line.p_titulo;
  return expanded && p_titulo && !line.children.empty();
}

// --- titles

std::string statement_header_text(const Structure&, const StatementPrintOptions& o) {
  std::vector<std::string> lines = {
      "Negocio: " + o.company_name, month_year(o.chosen),
      o.include_zero ? "Inlcuye Saldos en Cero" : "NO include Saldos en Cero",
      o.historic ? "Formato Usado: Histórico" : "Formato Usado: Actual",
      "Unidad: " + xb::alltrim(xb::transform(xb::Value(o.unit), "99,999,999"))};
  if (o.with_budget) lines.push_back("Con Presupuestación");
  switch (o.kind) {
    case StatementKind::Comparative:
      lines.push_back("Pérdidas y Ganancias Comparativo");
      lines.push_back("Comparación: " + month_year(o.comparison) + ",  Ajuste: " +
                      xb::alltrim(xb::transform(xb::Value(o.adjustment), "9,999.99")) + "%");
      break;
    case StatementKind::Months: lines.push_back("Pérdidas y Ganancias Año Fiscal"); break;
    case StatementKind::OnlyMonth: lines.push_back("Pérdidas y Ganancias Mensual"); break;
    case StatementKind::YearToDate: lines.push_back("Pérdidas y Ganancias Acumulativo"); break;
    case StatementKind::Special: break;
  }
  std::string text;
  // Lines are joined with a carriage return and no trailing one; the empty text marks the first
  // line.
  for (const auto& l : lines) text += (text.empty() ? "" : "\r") + l;
  return text;
}

// The second title is built from the period for every kind. The third is the report's own text
// unless a second currency is used, in which case currency and rates take its place.
std::array<std::string, 4> statement_titles(const Structure& s, const StatementPrintOptions& o, const FiscalRates& r) {
  std::array<std::string, 4> t;
  t[0] = xb::alltrim(s.header.titulos[0]);
  if (o.kind == StatementKind::YearToDate && !o.with_budget) t[0] += " " + month_year(o.chosen);
  switch (o.kind) {
    case StatementKind::Comparative:
      t[1] = month_year(o.comparison) + " y " + month_year(o.chosen);
      break;
    case StatementKind::Months:
      // Both ends count, so the start is n - 1 months back: three months up to March begin in
      // January.
      t[1] = "De " + month_year(months_back(o.chosen, o.n_months - 1)) + " a " + month_year(o.chosen);
      break;
    case StatementKind::OnlyMonth:
    case StatementKind::YearToDate:
      t[1] = month_year(o.chosen);
      break;
    case StatementKind::Special:
      // front() needs at least one gathered month; an empty result would be undefined behaviour.
      t[1] = "De " + month_year(gathered_months(o.chosen, o.fiscal).front()) + " a " + month_year(o.chosen);
      break;
  }
  if (o.second_currency) {
    std::string rates;
    // The four rate modes of the chosen month are listed in order, separated by commas.
    for (int mode = 1; mode <= 4; ++mode)
      rates += (mode > 1 ? ", " : "") +
               xb::alltrim(xb::transform(xb::Value(r.GET_T_CAMBIO(o.chosen.month, o.chosen.year, mode)), kRatePicture));
    t[2] = "Expresado en: " + o.currency_name + " T.C.: " + rates;
  } else {
    t[2] = s.header.titulos[2];
  }
  t[3] = s.header.titulos[3];
  return t;
}

// --- layouts

namespace {

// Leaves the line at 0, so these headings all go on the column line.
std::vector<Heading> headings_of(std::initializer_list<std::pair<double, std::string>> list) {
  std::vector<Heading> out;
  for (const auto& [pos, text] : list) out.push_back({pos, text});
  return out;
}

// In this kind element 1 is the current month, 2 the comparison month, 3 the variation and 4 the
// accumulated amount; the comparison month is printed first.
KindLayout comparative(const StatementPrintOptions& o) {
  KindLayout k;
  k.orientation = 2;
  k.document = "P.Y.G. Comparativo";
  // Padded to the 15 characters of the amount picture, so the label ends where the figures end.
  const std::string compared = xb::padl(short_label(o.comparison), 15);
  Pass pass;
  if (o.with_budget) {
    k.font = prn::Font::XP;
    k.bold = prn::Font::XPB;
    k.line_factor = 0.7;
    k.width = 257;
    k.text_width = 86;
    // Amounts take 15 columns and percentages 7: the amount at 88 ends at 102, its percentage runs
    // from 104 to 110 and the next group starts at 113. Moving one entry means moving its heading
    // too.
    pass.columns = {{88, Cell::Amount, 2},   {104, Cell::Percent, 2, kPercentPicture},
                    {113, Cell::Budget, 2},  {129, Cell::BudgetPercent, 2, kPercentPicture},
                    {137, Cell::Amount, 1},  {153, Cell::Percent, 1, kPercentPicture},
                    {161, Cell::Budget, 1},  {177, Cell::BudgetPercent, 1, kPercentPicture},
                    {185, Cell::Amount, 3},  {201, Cell::VariationPercent, 3, kPercentPicture},
                    {209, Cell::Amount, 4},  {225, Cell::Percent, 4, kPercentPicture},
                    {233, Cell::Budget, 4},  {249, Cell::BudgetPercent, 4, kPercentPicture}};
    pass.headings = headings_of({{88, compared},
                                 {104, "      %"},
                                 {113, "    Presupuesto"},
                                 {129, "      %"},
                                 {137, "     Mes Actual"},
                                 {153, "      %"},
                                 {161, "    Presupuesto"},
                                 {177, "      %"},
                                 {185, "      Variación"},
                                 {201, "      %"},
                                 {209, "      Acumulado"},
                                 {225, "      %"},
                                 {233, "    Presupuesto"},
                                 {249, "      %"}});
  } else {
    k.font = prn::Font::PP;
    k.bold = prn::Font::PPB;
    k.line_factor = 0.75;
    k.width = 207;
    k.text_width = 109;
    pass.columns = {{111, Cell::Amount, 2}, {127, Cell::Percent, 2, kPercentPicture},
                    {136, Cell::Amount, 1}, {152, Cell::Percent, 1, kPercentPicture},
                    {160, Cell::Amount, 3}, {176, Cell::VariationPercent, 3, kPercentPicture},
                    {184, Cell::Amount, 4}, {200, Cell::Percent, 4, kPercentPicture}};
    pass.headings = headings_of({{111, compared},
                                 {127, "      %"},
                                 {136, "     Mes Actual"},
                                 {152, "      %"},
                                 {160, "      Variación"},
                                 {176, "      %"},
                                 {184, "      Acumulado"},
                                 {200, "      %"}});
  }
  k.passes.push_back(std::move(pass));
  return k;
}

// Serves both the month and the year-to-date kinds, which differ only in the element read and in
// the budget heading.
KindLayout single_month(const StatementPrintOptions& o) {
  KindLayout k;
  k.orientation = 1;
  k.document = "P.Y.G.";
  k.font = prn::Font::P;
  k.bold = prn::Font::PB;
  k.line_factor = 1.2;
  k.width = 96;
  k.inset = 8;
  const int e = o.kind == StatementKind::YearToDate ? 4 : 1;
  const std::string label = xb::padl(short_label(o.chosen), 15);
  Pass pass;
  if (o.with_budget) {
    k.text_width = 51;
    pass.columns = {{53, Cell::Amount, e},
                    {68, Cell::Percent, e, kPercentPicture},
                    {75, Cell::Budget, e},
                    {90, Cell::BudgetPercent, e, kBudgetPercentPicture}};
    pass.headings = headings_of({{53, label},
                                 {68, "      %"},
                                 {75, e == 4 ? "  Presup. Acum." : "    Presupuesto"},
                                 {90, "     %"}});
  } else {
    // Kept short because negative amounts are printed from column 57, left of the column at 73.
    k.text_width = 43;
    pass.columns = {{73, Cell::SplitAmount, e}, {89, Cell::Percent, e, kPercentPicture}};
    pass.headings = headings_of({{73, label}, {89, "      %"}});
  }
  k.passes.push_back(std::move(pass));
  return k;
}

KindLayout n_months(const StatementPrintOptions& o) {
  KindLayout k;
  k.orientation = 2;
  k.font = prn::Font::XP;
  k.bold = prn::Font::XPB;
  k.width = 257;
  // Element 12 is the chosen month and lower numbers go back in time: with March 2024 chosen,
  // element 10 is January 2024.
  const auto label = [&](int month) { return xb::padl(short_label(months_back(o.chosen, 12 - month)), 15); };
  if (o.with_budget) {
    k.document = "P.Y.G. n Meses";
    k.line_factor = 0.7;
    k.text_width = 80;
    // Each page before the last holds three months, page p starting at element 3p - 2. Nine months
    // therefore start on page 2, at element 4, and run to element 12. A count other than 12, 9 or
    // 6 prints the last page alone.
    const int first_page = o.n_months == 12 ? 1 : o.n_months == 9 ? 2 : o.n_months == 6 ? 3 : 4;
    for (int page = first_page; page <= 4; ++page) {
      Pass pass;
      const bool last = page == 4;
      const int count = last ? 4 : 3;
      for (int i = 0; i < count; ++i) {
        // On page 2 the second group is 3 x 2 - 2 + 1 = 5. The last page holds elements 10, 11 and
        // 12, then 13, the accumulated amount.
        const int element = last ? (i < 3 ? 10 + i : 13) : 3 * page - 2 + i;
        // The last page starts further left to fit a fourth group. Both variants end alike: 119 +
        // 44 x 3 and 163 + 44 x 2 are both 251, and six characters more reach the width of 257.
        const double base = last ? 82 + 44 * i : 125 + 44 * i;
        const double pct = last ? 97 + 44 * i : 141 + 44 * i;
        const double budget = last ? 104 + 44 * i : 147 + 44 * i;
        const double budget_pct = last ? 119 + 44 * i : 163 + 44 * i;
        pass.columns.push_back({base, Cell::Amount, element});
        pass.columns.push_back({pct, Cell::Percent, element, kMonthsPercentPicture});
        pass.columns.push_back({budget, Cell::Budget, element});
        pass.columns.push_back({budget_pct, Cell::BudgetPercent, element, kMonthsPercentPicture});
        pass.headings.push_back({base, element == 13 ? "      ACUMULADO" : label(element)});
        pass.headings.push_back({pct, "     %"});
        pass.headings.push_back({budget, "    Presupuesto"});
        pass.headings.push_back({budget_pct, "     %"});
      }
      k.passes.push_back(std::move(pass));
    }
  } else {
    k.document = "P.Y.G." + std::to_string(o.n_months) + " Meses";
    k.line_factor = 0.75;
    k.text_width = 80;
    if (o.n_months >= 9) {
      Pass pass;
      // The text width belongs to the whole layout, so this also widens the text of the second
      // pass, whose first amount starts at 103.
      k.text_width = 100;
      // Nine months skip elements 1 to 3 but keep the positions of the others, so element 4 is at
      // 125 + 22 x 3 = 191 in either case.
      for (int month = o.n_months == 12 ? 1 : 4; month <= 6; ++month) {
        const int i = month - 1;
        pass.columns.push_back({125.0 + 22 * i, Cell::Amount, month});
        pass.columns.push_back({141.0 + 22 * i, Cell::Percent, month, kMonthsPercentPicture});
        pass.headings.push_back({125.0 + 22 * i, label(month)});
        pass.headings.push_back({141.0 + 22 * i, "     %"});
      }
      k.passes.push_back(std::move(pass));
    }
    Pass pass;
    // Three months start at element 10, leaving the columns of elements 7 to 9 empty; other counts
    // print 7 to 12. The accumulated amount closes the pass.
    for (int i = o.n_months == 3 ? 3 : 0; i <= 6; ++i) {
      const int element = i < 6 ? 7 + i : 13;
      pass.columns.push_back({103.0 + 22 * i, Cell::Amount, element});
      pass.columns.push_back({119.0 + 22 * i, Cell::Percent, element, kMonthsPercentPicture});
      pass.headings.push_back({103.0 + 22 * i, element == 13 ? "      ACUMULADO" : label(element)});
      pass.headings.push_back({119.0 + 22 * i, "     %"});
    }
    k.passes.push_back(std::move(pass));
  }
  return k;
}

KindLayout special(const StatementPrintOptions& o, const Structure& s) {
  KindLayout k;
  // Without a format the defaults apply: no column is shown and only the line texts print.
  const SpecialFormat f = o.format.value_or(SpecialFormat{});
  const bool landscape = f.orient == 1;
  // Limits the value to the three entries of the tables below, which it indexes directly.
  const int letra = std::clamp(f.letra, 0, 2);
  static const double kPortraitWidth[] = {96, 160, 207}, kLandscapeWidth[] = {124, 207, 258};
  static const double kPortraitFactor[] = {1.2, 1.0, 0.7}, kLandscapeFactor[] = {1.0, 0.7, 0.6};
  static const prn::Font kFonts[] = {prn::Font::P, prn::Font::PP, prn::Font::XP};
  static const prn::Font kBold[] = {prn::Font::PB, prn::Font::PPB, prn::Font::XPB};
  k.orientation = landscape ? 2 : 1;
  k.document = "P.Y.G. Especial";
  k.width = landscape ? kLandscapeWidth[letra] : kPortraitWidth[letra];
  k.line_factor = (landscape ? kLandscapeFactor[letra] : kPortraitFactor[letra]) + s.header.ajuste;
  k.font = kFonts[letra];
  k.bold = kBold[letra];
  k.text_heading = "Grupo / Cuenta";
  // desc_size is a percentage of 160 columns: 25 gives 40, which is also the width used when it is
  // not positive.
  k.text_width = f.desc_size > 0 ? f.desc_size / 100 * 160 : 40;
  Pass pass;
  // Year to date (element 13), the current month (12), then month -1 to -11 (11 down to 1).
  for (int c = 0; c < 13; ++c) {
    const SpecialFormat::Column& col = f.columns[c];
    if (!col.shown) continue;
    // The loop ends at c = 12 because column 13 would give element 0, which lies outside the
    // one-based range.
    const int element = 13 - c;
    double pos = col.size / 100 * k.width;
    const double start = pos;
    const bool ytd = c == 0;
    pass.columns.push_back({pos, Cell::Amount, element, kAmountPicture, ytd});
    pass.headings.push_back({pos, "           Real"});
    // 15 characters for the amount and 2 of space.
    pos += 17;
    // Adds a column and its heading at the running position, then moves that position on. A
    // sub-column that is off takes no room, so the ones after it close up; the order of the calls
    // below is the order on paper.
    const auto sub = [&](bool on, Cell cell, const char* picture, const char* heading, double width) {
      if (!on) return;
      pass.columns.push_back({pos, cell, element, picture, ytd});
      pass.headings.push_back({pos, heading});
      pos += width;
    };
    sub(col.percent, Cell::Percent, kPercentPicture, "      %", 9);
    sub(col.dist, Cell::Dist, kPercentPicture, "   Dist", 9);
    sub(col.budget, Cell::Budget, kAmountPicture, "    Presupuesto", 17);
    sub(col.budget_percent, Cell::BudgetShare, kPercentPicture, "      %", 9);
    sub(col.budget_dist, Cell::BudgetDist, kPercentPicture, "   Dist", 9);
    const Period month = months_back(o.chosen, ytd ? 0 : c - 1);
    const std::string label = ytd ? "ACUMULADO " + xb::padl(std::to_string(o.chosen.month), 2, '0') + "/" +
                                        two_digit_year(o.chosen.year)
                                  : xb::month_name(month.month) + "´" + two_digit_year(month.year);
    // Has to come after the sub-columns, since only then is the group's span known. With amount
    // and percentage it is 17 + 9 = 26 columns, and the label is centred in it with underscores.
    pass.headings.push_back({start, xb::padc(label, static_cast<long long>(std::max(1.0, pos - start)), '_'), -1});
  }
  k.passes.push_back(std::move(pass));
  return k;
}

KindLayout layout_of(const StatementPrintOptions& o, const Structure& s) {
  switch (o.kind) {
    case StatementKind::Comparative: return comparative(o);
    case StatementKind::Months: return n_months(o);
    case StatementKind::OnlyMonth:
    case StatementKind::YearToDate: return single_month(o);
    case StatementKind::Special: return special(o, s);
  }
  // Reached only by a value outside the enumeration, which then gets the comparative layout.
  return comparative(o);
}

// Holds the state of a single run: the current pass, whether the first heading is done and the
// cached header text. It keeps references to its arguments, so they must outlive it.
class TreePrinter {
 public:
  TreePrinter(PrinterFunction& p, const Structure& s, const StatementPrintOptions& o, const FiscalRates& rates,
              const DistributionFactors& factors, const KindLayout& k)
      : p_(p), s_(s), o_(o), rates_(rates), factors_(factors), k_(k) {}

  void run() {
    for (const Pass& pass : k_.passes) {
      // Must be set before the headings and rows are printed, as both read their columns through
      // it.
      pass_ = &pass;
      // Only passes after the first ask for a new page. Each pass repeats all the lines with other
      // columns; the root itself is not printed.
      H_SALDOS(first_ ? false : true);
      first_ = false;
      for (const auto& child : s_.root.children) print_node(*child);
      if (!p_.CANPRINT()) return;
    }
  }

 private:
  // The comparison is strict: with an expand level of 3, nodes of levels 1 and 2 open and those of
  // level 3 do not.
  bool expanded(const StructureNode& n) const { return n.level < o_.expand_level && !n.children.empty(); }

  // Prints the header block and the column headings. The page callback passes false, so this
  // function changes page only between passes; a workbook gets neither page changes nor the rule.
  void H_SALDOS(bool new_page) {
    if (new_page && !p_.EXCEL()) p_.END_PAGE(false);
    if (new_page && !p_.EXCEL()) p_.START_PAGE();
    // Built on first use and kept, because the header is needed again on each page and the options
    // do not change during a run.
    p_.HEADER(header_text_.empty() ? header_text_ = statement_header_text(s_, o_) : header_text_);
    p_.BEGIN_HEADER();
    p_.SELECT(k_.bold);
    double row = p_.PRow + 1;
    bool labels = false;
    // The extra line is used only if a heading asks for it, so the other kinds do not lose a row.
    for (const Heading& h : pass_->headings) labels = labels || h.line == -1;
    if (labels) {
      for (const Heading& h : pass_->headings)
        if (h.line == -1) p_.PRINTOUT(row, h.pos, xb::Value(h.text));
      row += 1;
    }
    p_.PRINTOUT(row, 0, xb::Value(k_.text_heading));
    for (const Heading& h : pass_->headings)
      if (h.line == 0) p_.PRINTOUT(row, h.pos, xb::Value(h.text), "", Align::Right);
    p_.END_HEADER();
    if (!p_.EXCEL()) p_.SUBRAYA(row, 0, k_.width);
  }

  void check_page() {
    p_.NEXT_PAGE([this](PrinterFunction&) { H_SALDOS(false); }, false, kPageFactor);
  }

  // Prints a node, then its children if it is open. The two steps are independent, so a hidden
  // group can still show its detail. The printer is asked before each node, so a cancelled run
  // unwinds without printing further lines.
  void print_node(const StructureNode& n) {
    if (!p_.CANPRINT()) return;
    const bool open = expanded(n);
    if (n.kind == StructureNode::Kind::Spacer) {
      spacer(n);
    } else if (SHOW_ITEM(n, open, o_.include_zero)) {
      // Has to come before the text: it works on PRow + 1, the row PRINT_SALDOS is about to fill,
      // and printing the text first would move that row on.
      PREPRINT(n);
      PRINT_SALDOS(n, title_only(n, open));
      check_page();
    }
    if (open)
      for (const auto& child : n.children) print_node(*child);
  }

  bool SHOW_IN_BOLD(const StructureNode& n) const {
    if (!n.is_item()) return false;
    return n.item.t_letra == 1 || (o_.kind == StatementKind::Comparative && o_.with_budget && !n.children.empty());
  }

  // Draws the highlighting for the coming row. The choice for the whole run comes first, and only
  // its "as the item says" setting consults the item. Workbooks get none.
  void PREPRINT(const StructureNode& n) {
    if (p_.EXCEL() || !n.is_item()) return;
    const double row = p_.PRow + 1;
    const double left = k_.inset, right = k_.width;
    int box = 0;  // 1 light grey, 2 dark grey, 3 white, 4 rules above and below
    if (n.kind == StructureNode::Kind::Group) {
      // The group choices are numbered differently from the box styles: choice 2 is white, which
      // is style 3, while for formulas choice 2 is dark grey.
      box = o_.groups_choice == 1 ? 1 : o_.groups_choice == 2 ? 3 : by_item(n.item.t_resalta);
    } else if (n.kind == StructureNode::Kind::Formula) {
      box = o_.formulas_choice == 1 ? 1 : o_.formulas_choice == 2 ? 2 : o_.formulas_choice == 3 ? 3 : by_item(n.item.t_resalta);
    }
    switch (box) {
      case 1:
      case 2: p_.WALLPAPER(box, row, left, 1, right); break;
      case 3: p_.CUADRO(1, row, left, 1, right, "", false); break;
      case 4:
        // The rule above is drawn at the previous row, the one below at the line's own.
        p_.SUBRAYA(row - 1, left, right - left);
        p_.SUBRAYA(row, left, right - left);
        break;
      default: break;
    }
  }
  // Translates the item's own code into a box style: 2 gives rules, 3 light grey, 4 white and
  // anything else no box.
  static int by_item(int t_resalta) { return t_resalta == 2 ? 4 : t_resalta == 3 ? 1 : t_resalta == 4 ? 3 : 0; }

  void spacer(const StructureNode& n) {
    if (p_.EXCEL()) {
      // A workbook gets only the texts that are not empty, one per row, without blank rows or
      // rules.
      for (const std::string& l : n.item.lineas)
        if (!l.empty()) p_.PRINTOUT(p_.PRow + 1, 0, xb::Value(l));
      return;
    }
    double row = p_.PRow;
    // Type 2 draws one rule just below the last printed row, type 3 a second one 0.2 of a row
    // lower.
    if (n.item.t_espacio == 2 || n.item.t_espacio == 3) {
      p_.SUBRAYA(row + 0.5, k_.inset, k_.width - k_.inset);
      if (n.item.t_espacio == 3) p_.SUBRAYA(row + 0.7, k_.inset, k_.width - k_.inset);
    }
    // The count is rounded to the nearest whole row, 2.5 giving 3, and a negative one gives none.
    const int blanks = std::max(0, int(std::lround(n.item.espacios)));
    for (int i = 0; i < blanks; ++i) {
      row += 1;
      // Only the first three rows can carry a text. The rest, and empty texts, print a single
      // blank so that the row is still output.
      const std::string text = i < 3 ? n.item.lineas[std::size_t(i)] : std::string();
      p_.PRINTOUT(row, 1 + k_.inset, xb::Value(text.empty() ? std::string(" ") : text));
      check_page();
    }
  }

  void PRINT_SALDOS(const StructureNode& n, bool title) {
    p_.SELECT(SHOW_IN_BOLD(n) ? k_.bold : k_.font);
    const double row = p_.PRow + 1;
    // Two blanks per level below the first: level 3 is indented by 4. The lower bound matters for
    // level 0, where a negative count would turn into a huge unsigned length.
    const std::string indent(std::size_t(std::max(0, (n.level - 1) * kIndent)), ' ');
    p_.PRINTOUT(row, 0, xb::Value(p_.CUT(indent + n.text, k_.text_width)));
    if (title) return;
    // Worked out once per line, since every cell of it shares the same signs, base and factor.
    const LineRules rules = line_rules(s_, n);
    for (const Column& c : pass_->columns) cell(row, n, rules, c);
  }

  // A value of the column, or the missing-value text.
  void put(double row, const Column& c, Amount value, bool percent) {
    if (value) {
      p_.PRINTOUT(row, c.pos, xb::Value(*value), c.picture);
    } else {
      // The pictures are compared by their characters, not by address. Each text is matched to its
      // kind of column so that gaps line up with the figures.
      const char* missing = !percent ? kMissingAmount
                            : std::string_view(c.picture) == kMonthsPercentPicture ? kShortMissingPercent
                                                                                  : kMissingPercent;
      p_.PRINTOUT(row, c.pos, xb::Value(std::string(missing)), "", Align::Right);
    }
  }

  // Takes the same element from the base line, so a month is compared with the base of that month.
  // Without a base the result is empty and the percentage prints as missing.
  Amount base_element(const LineRules& rules, int element, bool budget) const {
    if (!rules.base) return std::nullopt;
    return budget ? rules.base->values.budget[element - 1] : rules.base->values.actual[element - 1];
  }

  // The month of an element in the n-months and special kinds (12 = the chosen month).
  Period month_of(int element) const { return months_back(o_.chosen, 12 - element); }

  // Divides an amount, already scaled and signed by line_amount, by the distribution factor and
  // converts it. An amount of 500 over 50 with a conversion of 1 gives 10.
  Amount dist(const LineRules& rules, Amount amount, const Column& c, bool budget) const {
    if (!amount) return std::nullopt;
    const int kind = budget ? 2 : 1;
    double divisor = 0, factor = 1;
    if (c.year_to_date) {
      // The divisors of the gathered months are summed, so 20 and 30 give 50. A month without a
      // record adds 0 and only lowers the total.
      for (const Period& m : gathered_months(o_.chosen, rates_.fiscal)) divisor += factors_.GET_FAC(m, kind, rules.factor);
      // Year to date uses conversion modes 3 and 4, a single month 1 and 2; the lower of each pair
      // is for the budget.
      factor = conversion(rates_, o_.second_currency, o_.chosen, budget ? 3 : 4);
    } else {
      const Period m = month_of(c.element);
      divisor = factors_.GET_FAC(m, kind, rules.factor);
      factor = conversion(rates_, o_.second_currency, m, budget ? 1 : 2);
    }
    if (divisor == 0) return std::nullopt;
    return *amount / divisor * factor;
  }

  // The only place where a cell type is turned into a calculation. A new type needs a case here
  // and a layout that uses it.
  void cell(double row, const StructureNode& n, const LineRules& rules, const Column& c) {
    const Amount actual = n.values.actual[c.element - 1];
    const Amount budget = n.values.budget[c.element - 1];
    switch (c.cell) {
      case Cell::Amount: put(row, c, line_amount(rules, actual, o_.unit), false); break;
      case Cell::SplitAmount: {
        const Amount a = line_amount(rules, actual, o_.unit);
        // A negative amount stands in the left column; in a workbook both share one.
        const double pos = (!p_.EXCEL() && a && *a < 0) ? 57 : c.pos;
        // The temporary column carries only the new position, and so falls back to the amount
        // picture: 300 prints at 73 and -300 at 57.
        put(row, {pos, Cell::Amount, c.element}, a, false);
        break;
      }
      case Cell::Percent: put(row, c, line_percent(rules, actual, base_element(rules, c.element, false)), true); break;
      case Cell::Budget: put(row, c, line_amount(rules, budget, o_.unit), false); break;
      case Cell::BudgetPercent: {
        // The opposite percent sign is switched off because the line is compared with its own
        // budget, not with a base: 80 against 100 is 80 whatever the line's setting.
        LineRules plain = rules;
        plain.percent_sign = 1;
        put(row, c, line_percent(plain, actual, budget), true);
        break;
      }
      case Cell::BudgetShare: put(row, c, line_percent(rules, budget, base_element(rules, c.element, true)), true); break;
      case Cell::VariationPercent: {
        LineRules plain = rules;
        plain.percent_sign = 1;
        // Fixed elements, whatever the column says: the variation (3) over the comparison month
        // (2). A variation of 50 on 200 gives 25.
        put(row, c, line_percent(plain, n.values.actual[2], n.values.actual[1]), true);
        break;
      }
      // The flag chooses only the missing-value text, here the narrow one that fits this column;
      // the value itself is not a percentage.
      case Cell::Dist: put(row, c, dist(rules, line_amount(rules, actual, o_.unit), c, false), true); break;
      case Cell::BudgetDist: put(row, c, dist(rules, line_amount(rules, budget, o_.unit), c, true), true); break;
    }
  }

  PrinterFunction& p_;
  const Structure& s_;
  const StatementPrintOptions& o_;
  const FiscalRates& rates_;
  const DistributionFactors& factors_;
  const KindLayout& k_;
  const Pass* pass_ = nullptr;
  bool first_ = true;
  std::string header_text_;
};

}  // namespace

// Titles, orientation and line factor are set before START_DOC. A false result means that the
// document did not open and no line was printed; a run cancelled later still returns true.
bool PRINT_TREE(PrinterFunction& p, const Structure& s, const StatementPrintOptions& o, const FiscalRates& rates,
                const DistributionFactors& factors) {
  const KindLayout k = layout_of(o, s);
  const auto titles = statement_titles(s, o, rates);
  p.ORIENTACION(k.orientation);
  p._TITLE1(titles[0]);
  p._TITLE2(titles[1]);
  p._TITLE3(titles[2]);
  p._TITLE4(titles[3]);
  p._SET_F_LINES(k.line_factor);
  if (!p.START_DOC(k.document)) return false;
  // The layout is a local that the printer refers to, so the walk has to finish within this
  // statement.
  TreePrinter(p, s, o, rates, factors, k).run();
  // Also reached when the walk stopped early, so the printer object is reset after every run that
  // started.
  p.RESETPRINT(false, false);
  return true;
}

}  // namespace cashflow
