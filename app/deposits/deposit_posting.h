#pragma once
// The saving of a reservation deposit, without its window (PROCESAR of the deposit window): the
// checks of the form in their order, each with its message, and the save itself: the deposit
// header with its series number, its accounting lines, the posting by its concept (a bank-book
// movement through the bank book's movement writer, which leaves every later running balance
// right, or a journal entry alone), and its applications to reservation room lines. The whole
// save is written in one transaction, whole or not at all; the receipt is printed only after it
// was committed. The form hands over what it shows and supplies questions, focus and the wait
// window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/data/messages.h"
#include "core/data/tables.h"
#include "platform/xbase/value.h"

namespace deposits {

struct DepositTables;

// One accounting line of the deposit (TMP_HLI2).
struct DepositLine {
  std::string cuenta_con;  // ledger account; a line without one is not saved
  std::string descrip;     // the account's name
  double debito = 0, credito = 0;
  double deb_porc = 0, cred_porc = 0;  // percent of the amount the line was built from
};

// One row of the reservation split (TMP_HLI3): a room line and the part of the deposit applied
// to it, in the reservation currency.
struct SplitRow {
  std::string cod_res, cod_hab, codigo;  // reservation, room type, room line (DET_RES2.CODIGO)
  std::string nombre_c;                  // guest
  double monto = 0;
  std::uint32_t num_rec = 0;             // record of the room line in DET_RES2
};

// The deposit as the window holds it.
struct DepositDocument {
  std::string concepto;   // CON_HLIB code
  std::string moneda;
  std::string hecho_por;  // cashier (HECHOPOR)
  xb::Date fecha;
  std::string num_dep;    // document number typed by the user
  std::string apellido, nombre;
  double monto = 0;
  double cambio_res = 0;  // towards the reservation currency
  double cambio_con = 0;  // towards the accounting currency (below zero: the reciprocal)
  xb::Date entrada, salida;
  std::string comentario;
  std::vector<DepositLine> lines;
  std::vector<SplitRow> split;
};

// The fields a refusal puts the focus on.
enum class DepositField { ReservationRate, AccountingRate };

// What the window supplies.
struct DepositForm {
  // An OK/Cancel question; true for OK. Without one every question is answered Cancel.
  std::function<bool(const data::Message&)> ask;
  std::function<void(DepositField)> focus;
  // The lines do not add up: the window opens its line editor.
  std::function<void()> edit_lines;
  // The save runs (true) and is done (false): the wait window "Procesando Datos...".
  std::function<void(bool)> processing;
  // After the commit, for a concept that prints its receipt: the ENC_HLIB record saved.
  std::function<void(std::uint32_t)> print_receipt;
  // The workstation's settings file holding the station rights (a bare name lies in the Windows
  // folder; the suite's programs share it).
  std::string ini_file = "KORVANEL.INI";
};

// Points inside the save's transaction at which tests interrupt it.
enum class DepositStep { HeaderWritten, Posted, Applied };

inline const char* const kDepositFailed =
    "No se pudo procesar el Depósito.  Por favor vuelva a intentar...";
inline const char* const kNoOpenBox = "No hay Caja Abierta...";
inline const char* const kStationNotAuthorised =
    "Esta estación no está autorizada para registrar Pre-Pagos";
inline const char* const kOutOfPeriod =
    "El movimiento no se puede procesar pues se encuentra\r\nfuera del periódo contable";
inline const char* const kOutOfMonth =
    "El movimiento a procesar se encuentra fuera del mes activo del módulo";
inline const char* const kOutOfYear =
    "El movimiento a procesar se encuentra fuera del año activo del módulo";
// The deposit number the series gave is in ENC_HLIB already.
inline const char* const kDepositNumberInUse = "El número de depósito ya existe";

// The checks of a date against the company's accounting period and the module's active month
// and year (F_CHEQUE), shared by the deposit and its void; the message that refuses it.
std::optional<data::Message> period_refusal(xb::Date date, const TableRef& f_cheque);

// Whether this workstation may take deposits at the open box: KORVANEL.INI, section AUT_HCAJA,
// key company + box, value "1".
bool station_authorised(const std::string& ini_file, const std::string& company,
                        const std::string& box);

class DepositPosting {
 public:
  // Opens the tables of the session's company (XU_COMP) and keeps them for its life. `xTipo` 1:
  // every check runs and nothing is saved.
  explicit DepositPosting(DepositForm form = {}, int xTipo = 0);
  ~DepositPosting();
  DepositPosting(const DepositPosting&) = delete;
  DepositPosting& operator=(const DepositPosting&) = delete;

  // The concept's default lines for the amount (D_C_HLIB): nothing when it has none (the
  // window keeps its lines then).
  std::optional<std::vector<DepositLine>> concept_lines(const std::string& concepto, double monto);
  // Every line's amounts again from its percentages.
  static void recompute_lines(std::vector<DepositLine>& lines, double monto);
  // With exactly one split row, the whole deposit goes to it: amount / reservation rate.
  static void one_row_rule(DepositDocument& doc);

  // Checks and saves the deposit; its number, or nothing after the message that stopped it
  // (and with xTipo 1 after every check passed). A saved deposit empties the document's guest,
  // amount, stay, comment and split, as the window does.
  std::optional<std::string> PROCESAR(DepositDocument& doc);

  // The rates used last per currency in this window ({currency, rate}).
  const std::vector<std::pair<std::string, double>>& A_RESERVA() const { return a_reserva_; }
  const std::vector<std::pair<std::string, double>>& A_CONTA() const { return a_conta_; }

  // The tables the posting keeps open, standing on the company's settings rows; the window reads
  // its concept, account and currencies through them.
  DepositTables& tables();

  // Tests: called at each step inside the save's transaction (a throw there fails it).
  void set_step_hook(std::function<void(DepositStep)> hook) { step_hook_ = std::move(hook); }

 private:
  struct Tables;
  bool check(DepositDocument& doc);
  std::string write(const DepositDocument& doc, std::uint32_t& record);
  void post_to_bank_book(const DepositDocument& doc, const std::string& number);
  void post_to_journal(const DepositDocument& doc, const std::string& number);
  void apply(const DepositDocument& doc, const std::string& number);
  // The end of the journal legend: the guest, or the comment's first line (F_HOTEL3.DEP_ROT).
  std::string legend_tail(const DepositDocument& doc) const;
  void refuse(const std::string& text, const std::string& title = "Error",
              std::optional<DepositField> focus = std::nullopt);
  static void remember(std::vector<std::pair<std::string, double>>& rates,
                       const std::string& moneda, double rate);
  void step(DepositStep s) {
    if (step_hook_) step_hook_(s);
  }

  DepositForm form_;
  int xTipo_ = 0;
  std::unique_ptr<Tables> t_;
  std::vector<std::pair<std::string, double>> a_reserva_, a_conta_;
  std::function<void(DepositStep)> step_hook_;
};

}  // namespace deposits
