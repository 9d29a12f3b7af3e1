// The bank payment file written from a few cheques of two accounts, read back byte for byte and
// compared with records laid out here from the bank's position table.
#include "app/cheques/payment_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cheques/cheque_renumber.h"
#include "core/data/messages.h"
#include "core/data/session.h"
#include "core/data/tables.h"
#include "platform/xbase/dates.h"
#include "tests/support/demo_company.h"

namespace {

using cheques::ChequeKey;
using cheques::PaymentFileRequest;

constexpr char kCompany[] = "ALFA";
xb::Value t(const std::string& s) { return xb::Value(s); }

// The bank's record layout: positions from 1, each span either a fixed text, blanks or a field.
enum class Field {
  Blank, Fixed, ChequeDate, Sequence, TaxId, Supplier, Amount, PaymentDate, Payee, Address, City, State, Zip, Phone
};
struct Span {
  int from, to;
  Field field;
  const char* fixed = "";
};
const Span kLayout[] = {
    {1, 3, Field::Fixed, "PAY"},    {4, 6, Field::Fixed, "CR "},      {7, 16, Field::Blank},
    {17, 22, Field::ChequeDate},    {23, 25, Field::Blank},           {26, 40, Field::Blank},
    {41, 48, Field::Sequence},      {49, 62, Field::TaxId},           {63, 65, Field::Blank},
    {66, 75, Field::Supplier},      {76, 90, Field::Amount},          {91, 96, Field::PaymentDate},
    {97, 162, Field::Blank},        {163, 164, Field::Blank},         {165, 166, Field::Fixed, "01"},
    {167, 246, Field::Payee},       {247, 276, Field::Address},       {277, 291, Field::City},
    {292, 293, Field::State},       {294, 301, Field::Zip},           {302, 312, Field::Phone},
    {313, 315, Field::Blank},       {316, 323, Field::Blank},         {324, 339, Field::Blank},
    {340, 341, Field::Fixed, "01"}, {342, 343, Field::Blank},         {344, 345, Field::Blank},
    {346, 348, Field::Blank},       {349, 362, Field::Blank},         {363, 365, Field::Fixed, "001"},
    {366, 390, Field::Blank},       {391, 400, Field::Blank},         {401, 420, Field::Blank},
    {421, 435, Field::Blank},       {436, 445, Field::Blank},         {446, 447, Field::Blank},
    {448, 450, Field::Fixed, "001"}, {451, 500, Field::Blank},
};

// One record's fields as the bank reads them: dates, sequence and amount at their full width,
// texts as they should appear before the blanks that fill their span.
struct Expected {
  std::string cheque_date, sequence, tax_id, supplier, amount, payment_date, payee, address, city, state, zip, phone;
};

std::string laid_out(const Expected& e) {
  std::string record(500, '#');  // a position no span covers stays visible
  for (const Span& s : kLayout) {
    const std::size_t width = std::size_t(s.to - s.from + 1);
    std::string content;
    bool exact = true;  // numbers and dates fill their span
    switch (s.field) {
      case Field::Blank: break;
      case Field::Fixed: content = s.fixed; break;
      case Field::ChequeDate: content = e.cheque_date; break;
      case Field::Sequence: content = e.sequence; break;
      case Field::Amount: content = e.amount; break;
      case Field::PaymentDate: content = e.payment_date; break;
      case Field::TaxId: content = e.tax_id, exact = false; break;
      case Field::Supplier: content = e.supplier, exact = false; break;
      case Field::Payee: content = e.payee, exact = false; break;
      case Field::Address: content = e.address, exact = false; break;
      case Field::City: content = e.city, exact = false; break;
      case Field::State: content = e.state, exact = false; break;
      case Field::Zip: content = e.zip, exact = false; break;
      case Field::Phone: content = e.phone, exact = false; break;
    }
    if (s.field == Field::Fixed || (exact && s.field != Field::Blank)) {
      EXPECT_EQ(content.size(), width) << "positions " << s.from << "-" << s.to;
    }
    EXPECT_LE(content.size(), width) << "positions " << s.from << "-" << s.to;
    content.resize(width, ' ');
    record.replace(std::size_t(s.from - 1), width, content);
  }
  EXPECT_EQ(record.find('#'), std::string::npos) << "the layout leaves a position out";
  return record;
}

std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PaymentFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::DemoCompany>(std::vector<std::string>{"ENC_CHEQ", "PROVEE"});
    testsupport::use_demo_company(*folder_);
    XU_COMP = kCompany;
    messages_ = std::make_unique<data::MessageRecorder>();
    testsupport::add_row("PROVEE", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("P1")}, {"NOMBRE", t("Zeta Limpieza")},
                                    {"JURIDICA", t("3-101-123456")}, {"DIRECCION", t("Calle 5\tAvenida 3, casa 12 azul")},
                                    {"CIUDAD", t("San Jose")}, {"ESTADO", t("SJ")}, {"ZIPCODE", t("10101")},
                                    {"TELEFONO", t("2222-3333")}});
    testsupport::add_row("PROVEE", {{"NEGOCIO", t(kCompany)}, {"CODIGO", t("PROVEEDORLARGO1")},
                                    {"NOMBRE", t("Largo")}, {"JURIDICA", t("1-0999-0999")}, {"CIUDAD", t("Heredia")}});
    // The same supplier code in another company is not this one's.
    testsupport::add_row("PROVEE", {{"NEGOCIO", t("BETA")}, {"CODIGO", t("P9")}, {"JURIDICA", t("9-999-999999")}});
    cheque("C1", "000001", xb::make_date(1999, 12, 31), "P1", "Zeta Limpieza", 100.10);
    cheque("C1", "000002", xb::make_date(2009, 6, 30), "P9", "Sin ficha", 1234.56);
    cheque("C1", "000003", xb::make_date(2010, 1, 10), "P1", "Anulado", 50, "N");
    cheque("C1", "000004", xb::make_date(2011, 3, 5), "PROVEEDORLARGO1", "Pago\r\nPAYCR  forjado", 0.29);
    cheque("C1", "000005", xb::make_date(1999, 11, 30), "P1", "Antes", 10);   // before the range
    cheque("C1", "000006", xb::make_date(2011, 4, 1), "P1", "Despues", 10);   // after it
    cheque("C2", "000007", xb::make_date(2010, 5, 5), "P1", "Otra cuenta", 10);
  }
  void TearDown() override {
    data::workspace().close_all();
    messages_.reset();
    data::reset_session_globals();
    folder_.reset();
  }
  static void cheque(const char* account, const char* number, xb::Date date, const char* supplier, const char* payee,
                     double amount, const char* nulo = " ") {
    testsupport::add_row("ENC_CHEQ", {{"NEGOCIO", t(kCompany)}, {"BANCO", t("B1")}, {"CUENTA", t(account)},
                                      {"CHEQUE", t(number)}, {"FECHA", xb::Value(date)}, {"PROVEEDOR", t(supplier)},
                                      {"NOM_PROVEE", t(payee)}, {"MONTO", xb::Value(amount)}, {"NULO", t(nulo)}});
  }
  PaymentFileRequest request(const std::string& name = "PAYLINK.TXT") const {
    PaymentFileRequest r;
    r.current = ChequeKey{"B1", "C1", "000001"};
    r.path = (folder_->path() / name).string();
    r.start = xb::make_date(1999, 12, 1);
    r.end = xb::make_date(2011, 3, 31);
    r.payment = xb::make_date(2011, 3, 5);
    return r;
  }
  std::vector<data::Message> messages() const { return messages_->messages(); }
  static data::Message written(const std::string& path) {
    return {"Archivo exportado:\r" + path, "Confirmación", data::MessageIcon::Information};
  }

  std::unique_ptr<testsupport::DemoCompany> folder_;
  std::unique_ptr<data::MessageRecorder> messages_;
};

// The account's cheques in the range, by date, void ones left out, one record each with its line
// end: the Part's fields at their positions, cents rounded, two-digit years, a supplier code cut
// to 10, an unknown supplier's fields blank, control characters as blanks.
TEST_F(PaymentFileTest, RecordsFollowTheBanksLayout) {
  const PaymentFileRequest r = request();
  const auto path = cheques::DO_PAYLINK(r);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, r.path);
  EXPECT_EQ(messages(), std::vector<data::Message>{written(r.path)});

  const Expected records[] = {
      {"991231", "00000001", "3-101-123456", "P1", std::string(10, ' ') + "10010", "110305", "Zeta Limpieza",
       "Calle 5 Avenida 3, casa 12 azu", "San Jose", "SJ", "10101", "2222-3333"},
      {"090630", "00000002", "", "P9", std::string(9, ' ') + "123456", "110305", "Sin ficha", "", "", "", "", ""},
      {"110305", "00000003", "1-0999-0999", "PROVEEDORL", std::string(13, ' ') + "29", "110305",
       "Pago  PAYCR  forjado", "", "Heredia", "", "", ""},
  };
  std::string expected;
  for (const Expected& e : records) expected += laid_out(e) + "\r\n";
  const std::string bytes = file_bytes(*path);
  EXPECT_EQ(bytes.size(), 3u * 502u);
  // Record by record, so that a difference names its record and position.
  for (std::size_t i = 0; i < std::size(records); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    const std::string got = bytes.substr(i * 502, 502), want = expected.substr(i * 502, 502);
    if (got == want) continue;
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    ADD_FAILURE() << "first difference at position " << at + 1 << ":\n got  [" << got.substr(at, 40) << "]\n want ["
                  << want.substr(at, 40) << "]";
  }
  EXPECT_EQ(bytes, expected);
}

// Every file numbers its records from 1; a narrower range starts at the cheque of 2011.
TEST_F(PaymentFileTest, EachFileCountsFromOne) {
  ASSERT_TRUE(cheques::DO_PAYLINK(request("A.TXT")).has_value());
  PaymentFileRequest second = request("B.TXT");
  second.start = xb::make_date(2011, 1, 1);
  ASSERT_TRUE(cheques::DO_PAYLINK(second).has_value());
  const std::string bytes = file_bytes(second.path);
  ASSERT_EQ(bytes.size(), 502u);
  EXPECT_EQ(bytes.substr(40, 8), "00000001");
  EXPECT_EQ(bytes.substr(16, 6), "110305");
}

// The edges of the request: no cheque current, an empty end date, a start after the end, a file
// already there (overwritten), a folder that is not there.
TEST_F(PaymentFileTest, RequestsAtTheEdges) {
  const std::string missing = (folder_->path() / "NO_EXISTE" / "PAYLINK.TXT").string();
  struct Case {
    const char* name;
    std::function<void(PaymentFileRequest&)> change;
    bool written;
    std::size_t bytes;  // of the file when written
    data::Message said;  // when not written
  } const cases[] = {
      {"no cheque current", [](auto& r) { r.current.reset(); }, false, 0,
       {cheques::kNoChequeToExport, "Error", data::MessageIcon::Stop}},
      {"an empty end date", [](auto& r) { r.end = xb::Date(); }, true, 0, {}},
      {"a start after the end", [](auto& r) { r.start = xb::make_date(2012, 1, 1); }, true, 0, {}},
      {"an existing file overwritten", [](auto& r) { std::ofstream(r.path) << std::string(5000, 'x'); }, true,
       3 * 502, {}},
      {"a folder that is not there", [&](auto& r) { r.path = missing; }, false, 0,
       {"Imposible crear el archivo PayLink", "Error", data::MessageIcon::Stop}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentFileRequest r = request(std::string(c.name).substr(0, 5) + ".TXT");
    c.change(r);
    const std::size_t before = messages().size();
    const auto path = cheques::DO_PAYLINK(r);
    ASSERT_EQ(path.has_value(), c.written);
    ASSERT_EQ(messages().size(), before + 1);
    if (c.written) {
      EXPECT_EQ(messages().back(), written(r.path));
      EXPECT_EQ(file_bytes(r.path).size(), c.bytes);
    } else {
      EXPECT_EQ(messages().back(), c.said);
      EXPECT_FALSE(std::filesystem::exists(r.path));
    }
  }
}

// A write that fails halfway is said, never "Archivo exportado:", and leaves no partial file.
TEST_F(PaymentFileTest, FailedWriteRemovesTheFile) {
  PaymentFileRequest r = request();
  long records_seen = 0;
  r.after_record = [&](long sequence) {
    records_seen = sequence;
    ASSERT_TRUE(std::filesystem::exists(r.path));
    if (sequence == 2) throw std::runtime_error("disco lleno");
  };
  EXPECT_FALSE(cheques::DO_PAYLINK(r).has_value());
  EXPECT_EQ(records_seen, 2);
  EXPECT_EQ(messages(), (std::vector<data::Message>{
                            {cheques::kExportNotWritten + r.path, "Error", data::MessageIcon::Stop}}));
  EXPECT_FALSE(std::filesystem::exists(r.path));
}

// A record is 500 characters whatever its fields hold: long texts are cut, a line end inside
// one becomes blanks.
TEST_F(PaymentFileTest, RecordIsAlways500Characters) {
  cheques::PaymentRecord r;
  r.cheque_date = xb::make_date(2109, 2, 3);
  r.sequence = 12345678;
  r.tax_id = std::string(40, '9');
  r.supplier = "ABCDEFGHIJKLMNO";
  r.amount = 9999999999999.99;
  r.payee = std::string(120, 'n') + "\r\n";
  r.address = "\n\n\n";
  const std::string record = cheques::payment_record(r);
  ASSERT_EQ(record.size(), cheques::kPaymentRecordWidth);
  EXPECT_EQ(record.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(record.substr(16, 6), "090203") << "the year modulo 100";
  EXPECT_EQ(record.substr(65, 10), "ABCDEFGHIJ");
  EXPECT_EQ(record.substr(75, 15), "999999999999999");
  EXPECT_EQ(record.substr(48, 14), std::string(14, '9'));
}

}  // namespace
