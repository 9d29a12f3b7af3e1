// The layering of the tree: every project include ("core/...", "platform/...", "app/...") of a
// module's sources and of its tests names a header of the module itself or of one it declares
// after DEPS in CMakeLists.txt, directly or down the chain. The declarations are read from the
// file the configure step writes from those same lines, so the two cannot drift apart.
// Beside it: only the gateway includes <windows.h>, a header private to the engine stays in its
// folder, and test suites are named after their files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folder -> the folders it declares after DEPS.
using Layers = std::map<std::string, std::vector<std::string>>;

// One line a folder: "<folder> <dep>...".
Layers parse_layers(std::istream& in) {
  Layers layers;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string folder, dep;
    if (!(words >> folder)) continue;
    auto& deps = layers[folder];
    while (words >> dep) deps.push_back(dep);
  }
  return layers;
}

// The declared folder holding a file: the longest one its path starts with, "" for none.
std::string layer_of(const Layers& layers, std::string_view path) {
  std::string best;
  for (const auto& [folder, deps] : layers) {
    if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/' &&
        folder.size() > best.size()) {
      best = folder;
    }
  }
  return best;
}

// The folders whose headers a layer may include: itself and its DEPS, down the chain.
std::set<std::string> reachable(const Layers& layers, const std::string& layer) {
  std::set<std::string> seen{layer};
  std::vector<std::string> todo{layer};
  while (!todo.empty()) {
    const std::string folder = todo.back();
    todo.pop_back();
    const auto it = layers.find(folder);
    if (it == layers.end()) continue;
    for (const auto& dep : it->second) {
      if (seen.insert(dep).second) todo.push_back(dep);
    }
  }
  return seen;
}

struct Source {
  std::string path;  // from the tree's root, with '/'
  std::string text;
};

// The header names of a text's include lines, quoted or in angle brackets, in order.
std::vector<std::string> included_headers(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) continue;
    const std::size_t end = line.find(line[i] == '"' ? '"' : '>', i + 1);
    if (end != std::string::npos) found.push_back(line.substr(i + 1, end - i - 1));
  }
  return found;
}

// The project includes of a source text.
std::vector<std::string> project_includes(const std::string& text) {
  std::vector<std::string> found;
  for (auto& header : included_headers(text)) {
    if (header.starts_with("core/") || header.starts_with("platform/") || header.starts_with("app/")) {
      found.push_back(std::move(header));
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out.empty() ? "none" : out;
}

// One line a fault, naming the file, the include, the module it belongs to and the file's own
// module with what that declares. A test under tests/<folder>/ is held to <folder>'s DEPS; a
// file in no declared folder is not checked.
std::vector<std::string> layering_faults(const Layers& layers, const std::vector<Source>& sources) {
  std::vector<std::string> faults;
  for (const auto& source : sources) {
    std::string_view path = source.path;
    if (path.starts_with("tests/")) path.remove_prefix(6);
    const std::string layer = layer_of(layers, path);
    if (layer.empty()) continue;
    const auto allowed = reachable(layers, layer);
    for (const auto& header : project_includes(source.text)) {
      const std::string owner = layer_of(layers, header);
      if (owner.empty()) {
        faults.push_back(source.path + ": #include \"" + header + "\" is in no declared module");
      } else if (!allowed.contains(owner)) {
        faults.push_back(source.path + ": #include \"" + header + "\" is of module " + owner + ", which " +
                         layer + " does not declare (DEPS: " + joined(layers.at(layer)) + ")");
      }
    }
  }
  return faults;
}

// The one file that may include <windows.h> itself.
constexpr std::string_view kGateway = "platform/win32/windows.h";

// One line a file other than the gateway that includes <windows.h>.
std::vector<std::string> gateway_faults(const std::vector<Source>& sources) {
  const auto is_windows_h = [](std::string header) {
    std::transform(header.begin(), header.end(), header.begin(), [](unsigned char c) { return std::tolower(c); });
    return header == "windows.h";
  };
  std::vector<std::string> faults;
  for (const auto& source : sources) {
    const auto headers = included_headers(source.text);
    if (source.path != kGateway && std::any_of(headers.begin(), headers.end(), is_windows_h)) {
      faults.push_back(source.path + ": includes <windows.h> instead of \"" + std::string(kGateway) + "\"");
    }
  }
  return faults;
}

// A header whose opening comment says it is private to the engine is the engine's own: only
// files of its folder, and their tests, include it.
constexpr std::string_view kPrivateMark = "Private to the engine";

bool marked_private(const std::string& text) {
  // The opening comment: the first lines that are blank, a pragma or a line comment.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, 7, "#pragma") == 0) continue;
    if (line.compare(i, 2, "//") != 0) break;
    if (line.find(kPrivateMark) != std::string::npos) return true;
  }
  return false;
}

// One line a file outside a private header's folder that includes it.
std::vector<std::string> private_header_faults(const std::vector<Source>& sources) {
  std::map<std::string, std::string> private_headers;  // header -> its folder
  for (const auto& source : sources) {
    if (source.path.ends_with(".h") && marked_private(source.text)) {
      private_headers[source.path] = source.path.substr(0, source.path.rfind('/'));
    }
  }
  std::vector<std::string> faults;
  for (const auto& source : sources) {
    std::string_view path = source.path;
    if (path.starts_with("tests/")) path.remove_prefix(6);
    for (const auto& header : project_includes(source.text)) {
      const auto it = private_headers.find(header);
      if (it == private_headers.end()) continue;
      if (path.size() > it->second.size() && path.starts_with(it->second) && path[it->second.size()] == '/') continue;
      faults.push_back(source.path + ": #include \"" + header + "\" is private to " + it->second);
    }
  }
  return faults;
}

// A test file's suites are named after it: the file's name without "_test" (and without a
// "_win32"/"_posix" side), underscores and case aside, then an aspect if the file holds more
// than one suite, then "Test": serials_test.cpp holds SerialsTest, kx_browse_test.cpp
// KX_BROWSETest and KX_BROWSEScrolledTest. --gtest_filter=<Name>Test.* then finds a file's tests.
std::string suite_key(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '_') out += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string file_stem(std::string_view path) {
  std::string stem(path.substr(path.rfind('/') + 1));
  stem = stem.substr(0, stem.rfind('.'));
  for (std::string_view side : {"_win32", "_posix"}) {
    if (stem.ends_with(side)) stem.resize(stem.size() - side.size());
  }
  if (stem.ends_with("_test")) stem.resize(stem.size() - 5);
  return stem;
}

// The suite names of a test source's TEST, TEST_F and TEST_P lines.
std::vector<std::string> suites_of(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) continue;
    std::size_t open = std::string::npos;
    for (std::string_view macro : {"TEST(", "TEST_F(", "TEST_P("}) {
      if (line.compare(i, macro.size(), macro) == 0) open = i + macro.size();
    }
    if (open == std::string::npos) continue;
    const std::size_t comma = line.find(',', open);
    if (comma == std::string::npos) continue;
    std::string name = line.substr(open, comma - open);
    name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }), name.end());
    found.push_back(name);
  }
  return found;
}

// One line a suite not named after its file.
std::vector<std::string> suite_name_faults(const std::vector<Source>& sources) {
  std::vector<std::string> faults;
  for (const auto& source : sources) {
    if (!source.path.starts_with("tests/") || !source.path.ends_with(".cpp")) continue;
    const std::string stem = suite_key(file_stem(source.path));
    for (const auto& suite : suites_of(source.text)) {
      if (!suite_key(suite).starts_with(stem) || !suite.ends_with("Test")) {
        faults.push_back(source.path + ": suite " + suite + " is not named after the file");
      }
    }
  }
  return faults;
}

// The sources and headers below the given folders of the tree, with their paths from the root.
std::vector<Source> read_tree(const std::vector<std::string>& folders) {
  static const std::set<std::string> kinds{".c", ".cpp", ".h", ".rc"};
  const fs::path root(BANCOS_SOURCE_DIR);
  std::vector<Source> sources;
  for (const auto& folder : folders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !kinds.contains(entry.path().extension().string())) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      sources.push_back({entry.path().lexically_relative(root).generic_string(), text.str()});
    }
  }
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
  return sources;
}

Layers declared_layers() {
  std::ifstream in(BANCOS_LAYERS_FILE);
  return parse_layers(in);
}

std::string lines(const std::vector<std::string>& faults) {
  std::string out;
  for (const auto& f : faults) out += f + "\n";
  return out;
}

TEST(LayeringTest, ReadsOneFolderALineWithItsDeps) {
  struct Case {
    const char* name;
    const char* text;
    Layers expected;
  };
  const Case cases[] = {
      {"no deps", "platform/xbase\n", {{"platform/xbase", {}}}},
      {"deps in order", "platform/xbase\nplatform/dbf platform/xbase platform/win32\n",
       {{"platform/xbase", {}}, {"platform/dbf", {"platform/xbase", "platform/win32"}}}},
      {"blank lines and no final newline", "\ncore/data platform/dbf\n\napp/shell core/data",
       {{"core/data", {"platform/dbf"}}, {"app/shell", {"core/data"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    EXPECT_EQ(parse_layers(in), c.expected);
  }
}

TEST(LayeringTest, FaultsNameTheFileTheIncludeAndTheModule) {
  const Layers layers{
      {"platform/win32", {}},
      {"platform/xbase", {}},
      {"platform/xls", {"platform/xbase"}},
      {"platform/dbf", {"platform/xbase", "platform/win32"}},
      {"core/data", {"platform/dbf"}},
      {"app/shell", {"core/data"}},
      {"app/shell/main", {"app/shell"}},
  };
  struct Case {
    const char* name;
    Source source;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"own header", {"platform/dbf/keys.cpp", "#include \"platform/dbf/keys.h\"\n"}, {}},
      {"declared dependency", {"platform/dbf/os_win32.cpp", "#include \"platform/win32/windows.h\"\n"}, {}},
      {"down the chain", {"app/shell/login.cpp", "#include \"platform/xbase/value.h\"\n"}, {}},
      {"system and tool headers", {"core/data/a.cpp", "#include <vector>\n#include \"tools/mkbases/schema.h\"\n"}, {}},
      {"upward",
       {"platform/dbf/workarea.cpp", "#include <string>\n#include \"core/data/tables.h\"\n"},
       {"platform/dbf/workarea.cpp: #include \"core/data/tables.h\" is of module core/data, which "
        "platform/dbf does not declare (DEPS: platform/xbase platform/win32)"}},
      {"beside, not declared",
       {"platform/dbf/export.h", "  #  include <platform/xls/workbook.h>\n"},
       {"platform/dbf/export.h: #include \"platform/xls/workbook.h\" is of module platform/xls, which "
        "platform/dbf does not declare (DEPS: platform/xbase platform/win32)"}},
      {"no deps at all",
       {"platform/xbase/value.cpp", "#include \"platform/win32/windows.h\"\n"},
       {"platform/xbase/value.cpp: #include \"platform/win32/windows.h\" is of module platform/win32, which "
        "platform/xbase does not declare (DEPS: none)"}},
      {"a test is held to its module's deps",
       {"tests/platform/dbf/table_test.cpp", "#include \"platform/dbf/workarea.h\"\n#include \"app/shell/x.h\"\n"},
       {"tests/platform/dbf/table_test.cpp: #include \"app/shell/x.h\" is of module app/shell, which "
        "platform/dbf does not declare (DEPS: platform/xbase platform/win32)"}},
      {"no such module",
       {"core/data/a.cpp", "#include \"core/nowhere/x.h\"\n"},
       {"core/data/a.cpp: #include \"core/nowhere/x.h\" is in no declared module"}},
      {"the program's own folder is the program's",
       {"app/shell/main/bancos.cpp", "#include \"app/shell/frame.h\"\n"}, {}},
      {"a module may not include the program's folder",
       {"app/shell/frame.cpp", "#include \"app/shell/main/menus.h\"\n"},
       {"app/shell/frame.cpp: #include \"app/shell/main/menus.h\" is of module app/shell/main, which "
        "app/shell does not declare (DEPS: core/data)"}},
      {"a file in no module is not checked", {"tools/mkbases/main.cpp", "#include \"app/shell/x.h\"\n"}, {}},
      {"a commented-out include is no include", {"platform/xbase/a.cpp", "// #include \"core/data/x.h\"\n"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layering_faults(layers, {c.source}), c.expected);
  }
}

TEST(LayeringTest, OnlyTheGatewayIncludesWindowsH) {
  struct Case {
    const char* name;
    Source source;
    bool fault;
  };
  const Case cases[] = {
      {"the gateway itself", {"platform/win32/windows.h", "#include <windows.h>\n"}, false},
      {"through the gateway", {"core/data/waits.cpp", "#include \"platform/win32/windows.h\"\n"}, false},
      {"other system headers", {"core/winbridge/printer.cpp", "#include <commdlg.h>\n#include <winspool.h>\n"}, false},
      {"angle brackets", {"platform/dbf/os_win32.cpp", "#include <windows.h>\n"}, true},
      {"quoted, any case", {"tests/core/winbridge/x.rc", "# include \"Windows.h\"\n"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto faults = gateway_faults({c.source});
    EXPECT_EQ(!faults.empty(), c.fault) << lines(faults);
  }
}

TEST(LayeringTest, PrivateHeadersAreIncludedOnlyInTheirFolder) {
  const std::string engine_private =
      "#pragma once\n// The table file.\n// Private to the engine: the rest uses workarea.h.\n";
  struct Case {
    const char* name;
    Source source;
    bool fault;
  };
  const Case cases[] = {
      {"from its folder", {"platform/dbf/workarea.cpp", "#include \"platform/dbf/dbf_file.h\"\n"}, false},
      {"from its folder's tests", {"tests/platform/dbf/a_test.cpp", "#include \"platform/dbf/dbf_file.h\"\n"}, false},
      {"from above", {"core/framework/files.h", "#include \"platform/dbf/dbf_file.h\"\n"}, true},
      {"from a test of a layer above", {"tests/core/data/a_test.cpp", "#include \"platform/dbf/dbf_file.h\"\n"}, true},
      {"a public header of the folder", {"core/data/tables.h", "#include \"platform/dbf/workarea.h\"\n"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Source> sources{{"platform/dbf/dbf_file.h", engine_private},
                                      {"platform/dbf/workarea.h", "#pragma once\n// Work areas.\nint x; // Private to the engine\n"},
                                      c.source};
    const auto faults = private_header_faults(sources);
    EXPECT_EQ(!faults.empty(), c.fault) << lines(faults);
  }
}

TEST(LayeringTest, TreeIncludesPrivateHeadersOnlyInTheirFolder) {
  const auto sources = read_tree({"app", "core", "platform", "tests", "tools", "bench"});
  ASSERT_FALSE(sources.empty()) << "no sources below " << BANCOS_SOURCE_DIR;
  const auto faults = private_header_faults(sources);
  EXPECT_TRUE(faults.empty()) << lines(faults);
}

TEST(LayeringTest, SuitesAreNamedAfterTheirFile) {
  struct Case {
    const char* name;
    Source source;
    bool fault;
  };
  const Case cases[] = {
      {"the file's name", {"tests/core/data/serials_test.cpp", "TEST(SerialsTest, A) {}\n"}, false},
      {"with an aspect", {"tests/core/data/serials_test.cpp", "TEST_F(SerialsFormatTest, A) {}\n"}, false},
      {"a fixed name in capitals", {"tests/core/ui/grid/kx_browse_test.cpp", "  TEST_F(KX_BROWSEScrolledTest, A) {}\n"}, false},
      {"a platform side", {"tests/platform/dbf/damaged_files_posix.cpp", "TEST(DamagedFilesTest, A) {}\n"}, false},
      {"another file's name", {"tests/core/data/serials_test.cpp", "TEST(PeriodsTest, A) {}\n"}, true},
      {"without Test", {"tests/core/data/serials_test.cpp", "TEST(Serials, A) {}\n"}, true},
      {"not a test line", {"tests/core/data/serials_test.cpp", "// TEST(Other, A)\nCONTEST(Other, A)\n"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto faults = suite_name_faults({c.source});
    EXPECT_EQ(!faults.empty(), c.fault) << lines(faults);
  }
}

TEST(LayeringTest, TreeSuitesAreNamedAfterTheirFile) {
  const auto sources = read_tree({"tests"});
  ASSERT_FALSE(sources.empty()) << "no sources below " << BANCOS_SOURCE_DIR;
  const auto faults = suite_name_faults(sources);
  EXPECT_TRUE(faults.empty()) << lines(faults);
}

TEST(LayeringTest, TreeIncludesOnlyDeclaredModules) {
  const Layers layers = declared_layers();
  ASSERT_TRUE(layers.contains("platform/xbase")) << "no declarations read from " << BANCOS_LAYERS_FILE;
  const auto sources = read_tree({"app", "core", "platform", "tests"});
  ASSERT_FALSE(sources.empty()) << "no sources below " << BANCOS_SOURCE_DIR;
  const auto faults = layering_faults(layers, sources);
  EXPECT_TRUE(faults.empty()) << lines(faults);
}

TEST(LayeringTest, TreeIncludesWindowsHOnlyThroughTheGateway) {
  const auto sources = read_tree({"app", "core", "platform", "tests", "tools", "bench", "resources"});
  ASSERT_FALSE(sources.empty()) << "no sources below " << BANCOS_SOURCE_DIR;
  const auto faults = gateway_faults(sources);
  EXPECT_TRUE(faults.empty()) << lines(faults);
}

}  // namespace
