// Files written here read back by an independent reader (Debian's python3-dbf).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/xbase/dates.h"
#include "tests/platform/dbf/dbf_test_util.h"

namespace {

// Writes one table with a memo file through the workspace, then has a separate Python process dump
// it as text that is compared whole, so a format mistake shared by this engine's writer and reader
// would still show. The probe comes first and the test is skipped where the module is missing. The
// writing block ends before Python starts, so the exclusive opening is gone by then.
bool python_dbf_available() {
  return std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") == 0;
}

TEST(PythonReaderTest, ReadsTablesAndMemosWrittenHere) {
  if (!python_dbf_available()) GTEST_SKIP() << "/usr/bin/python3 with the dbf module is missing";
  testsupport::TempDir dir;
  std::string path = (dir / "CHEQUES.DBF").string();
  dbf::Workspace::create(path, {{"NUMERO", 'C', 8, 0}, {"MONTO", 'N', 12, 2}, {"FECHA", 'D', 8, 0},
                                {"PAGADO", 'L', 1, 0}, {"NOTA", 'M', 10, 0}});
  {
    dbf::Workspace ws;
    ws.use(path, dbftest::opening(false));
    dbf::Table& t = ws.current();
    ASSERT_TRUE(t.append_blank());
    t.put("NUMERO", xb::Value("00012345"));
    t.put("MONTO", xb::Value(-1520.75));
    t.put("FECHA", xb::Value(xb::make_date(2024, 2, 29)));
    t.put("PAGADO", xb::Value(true));
    // The script turns the CRLF into "/", keeping the record on one output line, and decodes
    // cp1252 but writes UTF-8, hence the two bytes C3 AD expected for the accented letter.
    t.put("NOTA", xb::Value(std::string("Pago a proveedor\r\nsegunda línea ") + std::string(200, 'x')));
    ASSERT_TRUE(t.append_blank());
    t.put("NUMERO", xb::Value("00012346"));
    t.put("MONTO", xb::Value(0.5));
    // Deleting only marks the record: the reader still lists it, with True in the last column.
    t.delete_record();
    ASSERT_TRUE(t.append_blank());  // blank record: empty date, no memo
    t.create_tag("NUMERO", "NUMERO");
    t.commit();
  }
  std::string script = (dir / "read.py").string();
  std::string out = (dir / "out.txt").string();
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before it runs.
  std::ofstream(script) << "import dbf, sys\n"
                           "t = dbf.Table(sys.argv[1], codepage='cp1252')\n"
                           "t.open()\n"
                           "o = open(sys.argv[2], 'w', encoding='utf-8')\n"
                           "for r in t:\n"
                           "    o.write('%s|%s|%s|%s|%s|%s\\n' % (r.numero.strip(), r.monto, r.fecha,\n"
                           "            r.pagado, (r.nota or '').replace('\\r\\n', '/'), dbf.is_deleted(r)))\n";
  // Python's error output goes to a file that the assertion prints on failure.
  std::string command = "/usr/bin/python3 " + script + " " + path + " " + out + " 2>" + out + ".err";
  ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(out + ".err").rdbuf();
  std::ifstream in(out);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(),
            // python writes UTF-8; blank numbers and logicals read as None
            "00012345|-1520.75|2024-02-29|True|Pago a proveedor/segunda l\xC3\xADnea " +
                std::string(200, 'x') +
                "|False\n"
                "00012346|0.5|None|None||True\n"
                "|None|None|None||False\n");
}

}  // namespace
