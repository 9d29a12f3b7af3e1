// Measures what the table engine pays per record for an index key and what a grid cell pays
// per TRANSFORM, against reading the record itself from a file.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/transform.h"

namespace {

// A record buffer laid out as a DBF row: deletion flag, then fixed-width fields.
struct RecordBuffer : xb::Resolver {
  struct Field {
    const char* name;
    xb::Type type;
    int offset, width;
  };
  // Byte 0 is the deletion flag; the fields follow without gaps, each offset being the previous
  // offset plus its width: 1, 4, 7, 27, 35, ending at 49.
  std::vector<char> bytes;
  std::vector<Field> fields = {{"NEGOCIO", xb::Type::Text, 1, 3},
                               {"BANCO", xb::Type::Text, 4, 3},
                               {"CUENTA", xb::Type::Text, 7, 20},
                               {"FECHA", xb::Type::Date, 27, 8},
                               {"IMPORTE", xb::Type::Number, 35, 14}};

  // 49 is the flag byte plus the widths 3 + 3 + 20 + 8 + 14. A change to the field list must
  // change this number and the format in fill as well.
  RecordBuffer() : bytes(49, ' ') {}

  struct TextField : xb::Accessor {
    const RecordBuffer* r;
    int offset, width;
    TextField(const RecordBuffer* rec, int o, int w) : r(rec), offset(o), width(w) {}
    xb::Value get() const override {
      return xb::Value(std::string(r->bytes.data() + offset, std::size_t(width)));
    }
    // Copies the field's bytes straight into the caller's buffer, without the temporary string
    // that get() builds.
    void append_text(std::string& out) const override {
      out.append(r->bytes.data() + offset, std::size_t(width));
    }
  };
  struct DateField : xb::Accessor {
    const RecordBuffer* r;
    int offset;
    DateField(const RecordBuffer* rec, int o) : r(rec), offset(o) {}
    xb::Value get() const override {
      return xb::Value(xb::stod(std::string_view(r->bytes.data() + offset, 8)));
    }
    // The result tells the caller whether the digits were appended. When it is false, out is
    // untouched and the date has to come from get(), which parses the eight digits.
    bool append_date_digits(std::string& out) const override {
      if (raw_dates) out.append(r->bytes.data() + offset, 8);
      return raw_dates;
    }
    bool raw_dates = false;
  };
  // resolve copies this flag into the DateField it makes, so a change reaches only expressions
  // compiled afterwards.
  bool raw_dates = false;

  // The alias is ignored and the name must match in exact case. The accessors keep a pointer to
  // this record, so it must stay at its address for as long as an expression compiled on it is in
  // use.
  std::optional<xb::Binding> resolve(std::string_view, std::string_view name) const override {
    for (const Field& f : fields) {
      if (name != f.name) continue;
      std::shared_ptr<const xb::Accessor> a;
      if (f.type == xb::Type::Date) {
        auto d = std::make_shared<DateField>(this, f.offset);
        d->raw_dates = raw_dates;
        a = d;
      }
      else a = std::make_shared<TextField>(this, f.offset, f.width);
      return xb::Binding{a, f.type, f.width, 0};
    }
    return std::nullopt;
  }

  // The format yields exactly 49 characters, and the copy leaves out the terminating NUL. For n =
  // 13 the date is 20130214 and the amount 16.25. Days stop at 28, so each date exists in its
  // month.
  void fill(int n) {
    char row[64];
    std::snprintf(row, sizeof row, " 001BN %-20d%04d%02d%02d%14.2f", n, 2000 + n % 30,
                  1 + n % 12, 1 + n % 28, n * 1.25);
    std::memcpy(bytes.data(), row, bytes.size());
  }
};

// Gives the mean over all iterations, loop and call overhead included. The body receives the
// iteration number so that it can pick its row.
template <class F>
double nanoseconds_per(int iterations, F&& body) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < iterations; ++i) body(i);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / iterations;
}

}  // namespace

int main() {
  RecordBuffer record;
  const xb::Expression key = xb::compile("NEGOCIO+BANCO+CUENTA+DTOS(FECHA)", record);
  std::string out;
  // Each timed loop adds something from its result here and the sum is printed at the end, which
  // keeps the optimizer from dropping work whose result nobody uses.
  std::size_t checksum = 0;
  constexpr int n = 2000000;
  const int rows = 1000;

  // Rows prepared up front so that only the evaluation is timed.
  std::vector<std::vector<char>> buffers;
  for (int i = 0; i < rows; ++i) {
    record.fill(i);
    buffers.push_back(record.bytes);
  }
  const double key_ns = nanoseconds_per(n, [&](int i) {
    // The row is copied over the buffer the accessors point at, so the compiled key sees a new
    // record each time. All three key timings include this copy and stay comparable.
    std::memcpy(record.bytes.data(), buffers[std::size_t(i % rows)].data(), record.bytes.size());
    key.evaluate_text(out);
    // The key has 3 + 3 + 20 + 8 = 34 characters, so index 30 falls in the date digits, at the
    // first digit of the month.
    checksum += std::size_t(out[30]);
  });
  // The same key when the record's date digits are copied as they are stored.
  record.raw_dates = true;
  // Compiled again because the accessors behind the first key were made while the flag was off;
  // that key goes on parsing its dates.
  const xb::Expression raw_key = xb::compile("NEGOCIO+BANCO+CUENTA+DTOS(FECHA)", record);
  const double raw_key_ns = nanoseconds_per(n, [&](int i) {
    std::memcpy(record.bytes.data(), buffers[std::size_t(i % rows)].data(), record.bytes.size());
    raw_key.evaluate_text(out);
    checksum += std::size_t(out[30]);
  });
  // Uses the first key again, now through a Value whose text is taken for every record, to set
  // against the reused output buffer of evaluate_text.
  const double key_value_ns = nanoseconds_per(n, [&](int i) {
    std::memcpy(record.bytes.data(), buffers[std::size_t(i % rows)].data(), record.bytes.size());
    checksum += key.evaluate().text().size();
  });

  // Reading the same rows from a file, one seek and one read per record (the OS cache warm).
  const char* path = "bench_xbase.tmp";
  // Opened for update, since the same handle writes the rows and then reads them back. C requires
  // a flush or a seek between the two.
  std::FILE* f = std::fopen(path, "wb+");
  if (!f) return 1;
  for (const auto& b : buffers) std::fwrite(b.data(), 1, b.size(), f);
  std::fflush(f);
  const int reads = 200000;
  const double read_ns = nanoseconds_per(reads, [&](int i) {
    // 7919 has no common factor with 1000, so every 1000 reads in a row touch each record once in
    // scattered order: 0, 919, 838 and so on. The largest product, about 1.58 billion, still fits
    // in a 32-bit int.
    std::fseek(f, long((i * 7919) % rows) * long(record.bytes.size()), SEEK_SET);
    std::fread(record.bytes.data(), 1, record.bytes.size(), f);
    checksum += std::size_t(record.bytes[5]);
  });
  std::fclose(f);
  std::remove(path);

  const xb::Value amount(1234567.891);
  const double transform_ns = nanoseconds_per(n / 4, [&](int) {
    checksum += xb::transform(amount, "999,999,999.99").size();
  });
  const xb::Value code("0102345678");
  const double transform_text_ns = nanoseconds_per(n / 4, [&](int) {
    checksum += xb::transform(code, "@R 99-99-999999").size();
  });
  // Compiled once outside the timing and without a resolver, as the text names no fields; the loop
  // pays only for the evaluation.
  const xb::Expression compiled_cell =
      xb::compile("TRANSFORM(3.5 * 2, '@E 999,999,999.99')");
  const double cell_ns = nanoseconds_per(n / 4, [&](int) {
    checksum += compiled_cell.evaluate().text().size();
  });

  std::printf("key NEGOCIO+BANCO+CUENTA+DTOS(FECHA), length %d\n", key.result_length());
  std::printf("  evaluate_text per record   %8.1f ns\n", key_ns);
  std::printf("  same, dates copied as stored %6.1f ns\n", raw_key_ns);
  std::printf("  evaluate (Value) per record %7.1f ns\n", key_value_ns);
  std::printf("  record read (fseek+fread)  %8.1f ns\n", read_ns);
  std::printf("TRANSFORM(1234567.891, \"999,999,999.99\")  %8.1f ns per call\n", transform_ns);
  std::printf("TRANSFORM(\"0102345678\", \"@R 99-99-999999\") %7.1f ns per call\n",
              transform_text_ns);
  std::printf("compiled TRANSFORM(...) grid cell          %8.1f ns per call\n", cell_ns);
  std::printf("(checksum %zu)\n", checksum);
  return 0;
}
