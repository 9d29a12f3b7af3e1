#include "core/ui/templates.h"

#include <cstring>

namespace ui {

namespace {

// Reads a classic template within the resource's bytes; a read past the end stops the reader.
class TemplateReader {
 public:
  TemplateReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  std::uint16_t word() {
    if (pos_ + 2 > size_) return fail();
    std::uint16_t v;
    std::memcpy(&v, data_ + pos_, 2);
    pos_ += 2;
    return v;
  }
  std::uint32_t dword() {
    const std::uint32_t low = word();
    return low | (std::uint32_t(word()) << 16);
  }
  // A zero-terminated text of 16-bit characters, each kept as its low byte (code page 1252
  // agrees with the first 256 code points).
  std::string text() {
    std::string s;
    for (std::uint16_t c = word(); ok_ && c != 0; c = word()) s.push_back(char(c & 0xFF));
    return s;
  }
  // An ordinal (0xFFFF and a number) or a text; a lone 0 is an empty text.
  std::variant<int, std::string> ordinal_or_text() {
    if (pos_ + 2 <= size_ && data_[pos_] == 0xFF && data_[pos_ + 1] == 0xFF) {
      word();
      return int(word());
    }
    return text();
  }
  void skip(std::size_t n) {
    if (pos_ + n > size_) fail();
    else pos_ += n;
  }
  void align4() { pos_ = (pos_ + 3) & ~std::size_t(3); }

 private:
  std::uint16_t fail() {
    ok_ = false;
    pos_ = size_;
    return 0;
  }
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Ids of 32767 and more come out negative, so that the usual static id 65535 reads -1.
int signed_id(std::uint16_t id) { return id >= 32767 ? int(id) - 65536 : int(id); }

class TemplateWriter {
 public:
  void word(std::uint16_t v) { bytes_.append(reinterpret_cast<const char*>(&v), 2); }
  void dword(std::uint32_t v) { bytes_.append(reinterpret_cast<const char*>(&v), 4); }
  // Titles go through the ANSI code page; class and face names byte by byte.
  void ansi_text(const std::string& s) {
    if (!s.empty()) {
      const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
      std::wstring w(std::size_t(n), L'\0');
      MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), w.data(), n);
      for (wchar_t c : w) word(std::uint16_t(c));
    }
    word(0);
  }
  void byte_text(const std::string& s) {
    for (unsigned char c : s) word(c);
    word(0);
  }
  void align4() {
    while (bytes_.size() % 4) bytes_.push_back('\0');
  }
  std::string take() {
    align4();
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
};

}  // namespace

DlgTemplate GETDLGTEMPLATE(const std::string& cName, HMODULE hModule) {
  HMODULE module = hModule ? hModule : GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, cName.c_str(), MAKEINTRESOURCEA(5));
  if (!info) return {};
  HGLOBAL handle = LoadResource(module, info);
  const auto* bytes = static_cast<const unsigned char*>(handle ? LockResource(handle) : nullptr);
  if (!bytes) return {};
  TemplateReader r(bytes, SizeofResource(module, info));

  DlgTemplate t;
  DlgHeader& h = t.header;
  h.style = r.dword();
  h.ex_style = r.dword();
  const int count = r.word();
  h.x = short(r.word());
  h.y = short(r.word());
  h.cx = short(r.word());
  h.cy = short(r.word());
  r.ordinal_or_text();  // menu
  r.ordinal_or_text();  // window class
  h.title = r.text();
  // The point size and face follow the title only in templates with DS_SETFONT; without it
  // the first control starts there.
  if (h.style & DS_SETFONT) {
    DlgFont f;
    f.point_size = r.word();
    f.face = r.text();
    h.font = f;
  }
  for (int i = 0; i < count && r.ok(); ++i) {
    r.align4();
    DlgItem item;
    item.style = r.dword();
    item.ex_style = r.dword();
    item.x = short(r.word());
    item.y = short(r.word());
    item.cx = short(r.word());
    item.cy = short(r.word());
    const std::uint16_t id = r.word();
    auto window_class = r.ordinal_or_text();
    if (auto* ordinal = std::get_if<int>(&window_class)) *ordinal &= 0xFF;
    item.window_class = window_class;
    item.id = signed_id(id);
    auto title = r.ordinal_or_text();
    if (auto* s = std::get_if<std::string>(&title)) item.title = *s;
    else item.title = std::get<int>(title);
    r.skip(r.word());  // creation data
    if (r.ok()) t.items.push_back(std::move(item));
  }
  return t;
}

std::vector<int> ADD_NEW_DIALOG(DlgTemplate& aTemplate, const DlgTemplate& aOther) {
  std::vector<int> ids;
  for (DlgItem item : aOther.items) {
    item.style &= ~std::uint32_t(WS_POPUP | WS_MINIMIZE);
    ids.push_back(item.id);
    aTemplate.items.push_back(std::move(item));
  }
  return ids;
}

std::string WDMAKEDLGTEMPLATE(const DlgTemplate& t) {
  TemplateWriter w;
  const DlgHeader& h = t.header;
  w.word(1);
  w.word(0xFFFF);
  w.dword(h.help_id);
  w.dword(h.ex_style);
  w.dword(h.style);
  w.word(std::uint16_t(t.items.size()));
  w.word(std::uint16_t(h.x));
  w.word(std::uint16_t(h.y));
  w.word(std::uint16_t(h.cx));
  w.word(std::uint16_t(h.cy));
  w.word(0);  // menu
  w.word(0);  // window class
  w.ansi_text(h.title);
  if (h.style & DS_SETFONT) {
    const DlgFont f = h.font.value_or(DlgFont{});
    w.word(std::uint16_t(f.point_size));
    w.word(std::uint16_t(f.weight));
    w.word(f.italic ? 1 : 0);  // italic in the low byte, character set 0 in the high one
    w.byte_text(f.face);
  }
  for (const DlgItem& item : t.items) {
    w.align4();
    w.dword(item.help_id);
    w.dword(item.ex_style);
    w.dword(item.style);
    w.word(std::uint16_t(item.x));
    w.word(std::uint16_t(item.y));
    w.word(std::uint16_t(item.cx));
    w.word(std::uint16_t(item.cy));
    w.dword(std::uint32_t(item.id));
    if (const int* ordinal = std::get_if<int>(&item.window_class)) {
      w.word(0xFFFF);
      w.word(std::uint16_t(*ordinal));
    } else {
      w.byte_text(std::get<std::string>(item.window_class));
    }
    if (const int* ordinal = std::get_if<int>(&item.title)) {
      w.word(0xFFFF);
      w.word(std::uint16_t(*ordinal));
    } else {
      w.ansi_text(std::get<std::string>(item.title));
    }
    w.word(0);  // creation data
  }
  return w.take();
}

}  // namespace ui
