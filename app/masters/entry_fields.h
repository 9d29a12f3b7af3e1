#pragma once
// What the entry forms with counterpart lines (cheques, bank-book movements) do alike with their
// header fields and their work table of lines: typed amounts read and shown, the rate field's
// sign rule, the currency a new line takes, the blank lines, and the lines read back for the
// posting or loaded from a stored document.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/masters/counterpart_grid.h"
#include "app/masters/edit_dialog.h"
#include "core/data/tables.h"
#include "platform/win32/windows.h"

namespace masters {

// A typed amount or rate; its thousands separators dropped.
double typed_amount(const std::string& text);
// A number as `picture` shows it, blanks cut.
std::string shown_amount(double value, const char* picture);

// The Times New Roman face of the forms' amounts and numbers, `height` pixels high.
HFONT entry_font(int height);

// The rate typed into control `id`: a minus sign is kept only where the currency takes negative
// rates (NEGATIVO 1 of MONEDAS).
void keep_rate_sign(HWND dialog, int id, const std::string& company, const std::string& currency);

// The currency chosen in the form's currency list, with its description and its current rate
// towards the accounting currency in rate column `column`.
LineCurrency chosen_currency(HWND currency_list, const std::vector<ComboEntry>& currencies,
                             const std::string& company, int column);

// `count` blank lines appended to the work table, left at its top.
void append_blank_lines(dbf::Table& work, int count);
// A blank line inserted at record `at` of a work table that keeps record order: the rows from
// there down move one record on, deleted ones with them; left on `at`.
void insert_blank_line(dbf::Table& work, std::uint32_t at);
// A blank line appended to the work table unless a line not deleted has `field` empty; the
// record pointer stays where it was.
void keep_blank_line(dbf::Table& work, const std::string& field);
// The line at record `recno` of a work table marked deleted.
void delete_work_line(dbf::Table& work, std::uint32_t recno);

// A line of the work table as the forms hand it to their postings.
struct WorkLine {
  std::string cuenta_con;
  double debito = 0, credito = 0;
  std::string partida, eje, flujo, c_costo, comentario, movimiento;
  int index_n = 0;            // the line's index; a line without one takes its row number
  std::uint32_t recno = 0;    // the stored line it was loaded from; 0: typed here
  bool deleted = false;
};
// The lines that have an account or came from a stored line, in row order.
std::vector<WorkLine> work_lines(dbf::Table& work);
// The same as the posting's own line type (the fields of WorkLine by their names; `movimiento`
// where the type has it).
template <class Line>
std::vector<Line> work_lines_as(dbf::Table& work) {
  std::vector<Line> out;
  for (const WorkLine& w : work_lines(work)) {
    Line l;
    l.cuenta_con = w.cuenta_con;
    l.debito = w.debito;
    l.credito = w.credito;
    l.partida = w.partida;
    l.eje = w.eje;
    l.flujo = w.flujo;
    l.c_costo = w.c_costo;
    l.comentario = w.comentario;
    if constexpr (requires { l.movimiento; }) l.movimiento = w.movimiento;
    l.index_n = w.index_n;
    l.recno = w.recno;
    l.deleted = w.deleted;
    out.push_back(l);
  }
  return out;
}

// The stored lines of one document to load into the work table.
struct StoredLines {
  const char* table;            // the lines' table and the order that reaches the document
  const char* order;
  std::string key;              // the document's key in that order
  // The key a stored line belongs to, built from its own fields like `key`.
  std::function<std::string(const dbf::Table& line)> key_of;
  std::vector<const char*> fields;  // fields copied as they are
  std::string currency;         // the currency the lines are shown in
};
// Empties the work table, copies the document's lines into it (the line's record in RECNO, the
// account's description by the session's language) and appends `blank` lines after them.
void load_stored_lines(dbf::Table& work, const std::string& company, const StoredLines& stored, int blank);

}  // namespace masters
