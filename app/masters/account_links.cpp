#include "app/masters/account_links.h"

#include <cctype>
#include <utility>

#include "app/masters/edit_dialog.h"
#include "app/masters/master_list.h"
#include "core/data/company.h"
#include "core/data/key_prefix.h"
#include "core/data/locks.h"
#include "core/data/serials.h"
#include "core/data/transactions.h"
#include "core/ui/wdialog.h"
#include "core/winbridge/handles.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/transform.h"
#include "platform/xbase/text.h"

namespace masters {

namespace {

constexpr char kLinkTaken[] = "Este Código de Liga ya existe...";

std::string text(const dbf::Table& t, const char* field) { return xb::rtrim(t.get(field).text_or("")); }

// The company's series of link codes (F_INV.SER_LIGAS).
std::string link_series(const std::string& company) {
  data::ScopedTable settings(USE(nullptr, "F_INV", "F_INV"));
  return settings->table().seek(xb::Value(data::company_key(company))) ? text(settings->table(), "SER_LIGAS") : "";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> analysis_codes(const std::string& company) {
  std::vector<std::pair<std::string, std::string>> codes;
  data::ScopedTable opened(USE(nullptr, "C_ANALIZA"));
  dbf::Table& t = opened->table();
  for (t.go_top(); !t.eof(); t.skip(1))
    if (t.get("NEGOCIO").text_or("") == data::company_key(company)) codes.emplace_back(text(t, "CODIGO"), text(t, "DESCRIP"));
  return codes;
}

std::vector<LinkShare> company_centres(const std::string& company) {
  std::vector<LinkShare> shares;
  data::ScopedTable centres(USE(nullptr, "CENTROS", "CENTROS"));
  dbf::Table& t = centres->table();
  for (const auto& [code, descrip] : analysis_codes(company)) {
    (void)descrip;
    data::walk_key_prefix(t, padded_key(t, {{"NEGOCIO", company}, {"C_ANALIZA", code}}), [&] {
      shares.push_back({text(t, "C_ANALIZA"), text(t, "CODIGO"), text(t, "DESCRIP"), 0});
      return true;
    });
  }
  return shares;
}

std::optional<std::string> SAVE_LIGA(const std::string& company, const NewLink& link) {
  // Taken before anything is tested: a refused save has used its number up.
  const std::string code = xb::alltrim(GET_NXSERIAL(nullptr, company, link_series(company)));
  data::ScopedTable links(USE(nullptr, "LIGAS", "LIGA4"));
  if (code_taken(links->table(), "LIGA4", {{"NEGOCIO", company}, {"CODIGO", code}})) {
    error_box(kLinkTaken);
    return std::nullopt;
  }
  data::Transaction transaction;
  if (!transaction.ok()) return std::nullopt;
  {
    dbf::Table& t = links->table();
    const data::NewRecord row(links);
    t.put("NEGOCIO", xb::Value(company));
    t.put("FORMATO_CC", xb::Value(link.picture));
    t.put("CODIGO", xb::Value(code));
    t.put("DESCRIP", xb::Value(link.descrip));
    t.put("CUENTA", xb::Value(link.cuenta));
    t.put("MODULO", xb::Value(link.module));
    t.put("TIPO", xb::Value(link.debit ? 1.0 : 0.0));
  }
  data::ScopedTable shares(USE(nullptr, "DET_LIGA", "DET_LIGA"));
  dbf::Table& d = shares->table();
  for (const LinkShare& s : link.shares) {
    const std::vector<FieldCode> key = {
        {"NEGOCIO", company}, {"LIGA", code}, {"C_ANALIZA", s.analysis}, {"CODIGO", s.centre}};
    if (d.seek(xb::Value(padded_key(d, key)))) {
      const data::RecordLock lock(shares);
      d.put("PORCENT", xb::Value(s.percent));
      continue;
    }
    const data::NewRecord row(shares);
    for (const FieldCode& f : key) d.put(f.field, xb::Value(f.code));
    d.put("PORCENT", xb::Value(s.percent));
  }
  // The link's rows of centres gone from CENTROS.
  data::ScopedTable centres(USE(nullptr, "CENTROS", "CENTROS"));
  dbf::Table& c = centres->table();
  std::vector<std::uint32_t> vanished;
  data::walk_key_prefix(d, padded_key(d, {{"NEGOCIO", company}, {"LIGA", code}}), [&] {
    const std::string centre = d.get("NEGOCIO").text_or("") + d.get("C_ANALIZA").text_or("") + d.get("CODIGO").text_or("");
    if (!c.seek(xb::Value(centre))) vanished.push_back(d.recno());
    return true;
  });
  for (std::uint32_t recno : vanished) {
    d.go_to(recno);
    const data::RecordLock lock(shares);
    d.delete_record();
  }
  if (!transaction.commit()) return std::nullopt;
  return code;
}

namespace {

// The editor's window: the form's controls, the analysis codes and the shares of every centre,
// the list showing the chosen code's centres, and the cell edit of a share while one is typed.
class LinkEditor {
 public:
  enum Control : int {
    kCode = 501, kDescription = 502, kAccount = 503, kPicture = 504, kDebit = 201, kCredit = 202,
    kAnalysis = 601, kGrid = 701,
  };
  static constexpr char kSharePicture[] = "999.99";

  LinkEditor(std::string company, std::string module)
      : company_(std::move(company)), module_(std::move(module)), codes_(analysis_codes(company_)),
        shares_(company_centres(company_)) {}

  std::int32_t Proc(HWND h, UINT msg, WPARAM w, LPARAM) {
    switch (msg) {
      case WM_INITDIALOG:
        on_init(h);
        return 1;
      case WM_CHARTOITEM:
        return on_char(h, static_cast<char>(LOWORD(w)));
      case WM_COMMAND:
        return on_command(h, LOWORD(w), HIWORD(w));
      default:
        return 0;
    }
  }
  const std::optional<std::string>& saved() const { return saved_; }

 private:
  void on_init(HWND h) {
    set_item_text(h, kCode, xb::alltrim(GET_CURRENTSERIAL(nullptr, company_, link_series(company_))));
    set_item_checked(h, kDebit, true);
    HWND combo = GetDlgItem(h, kAnalysis);
    for (const auto& [code, descrip] : codes_)
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((code + " " + descrip).c_str()));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    const int tabs[] = {60, 200};
    SendDlgItemMessageA(h, kGrid, LB_SETTABSTOPS, WPARAM(std::size(tabs)), reinterpret_cast<LPARAM>(tabs));
    show_rows(h);
  }

  // The centres of the chosen analysis code.
  void show_rows(HWND h) {
    HWND list = GetDlgItem(h, kGrid);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    shown_.clear();
    const LRESULT chosen = SendDlgItemMessageA(h, kAnalysis, CB_GETCURSEL, 0, 0);
    if (chosen < 0 || std::size_t(chosen) >= codes_.size()) return;
    for (std::size_t i = 0; i < shares_.size(); ++i) {
      if (shares_[i].analysis != codes_[std::size_t(chosen)].first) continue;
      shown_.push_back(i);
      const std::string row = xb::upper(shares_[i].centre) + "\t" + shares_[i].descrip + "\t" +
                              xb::transform(xb::Value(shares_[i].percent), kSharePicture);
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    SendMessageA(list, LB_SETCURSEL, WPARAM(at < 0 ? 0 : at), 0);
  }

  // A letter or digit typed on a row starts the edit of its share.
  std::int32_t on_char(HWND h, char c) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return -1;
    HWND list = GetDlgItem(h, kGrid);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at < 0 || std::size_t(at) >= shown_.size()) return -2;
    close_cell(h, false);
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, WPARAM(at), reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(list, h, reinterpret_cast<POINT*>(&r), 2);
    const int left = r.right - (r.right - r.left) / 4;
    cell_ = CreateWindowExA(0, "EDIT", std::string(1, c).c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_RIGHT,
                            left, r.top, r.right - left, r.bottom - r.top + 4, h, nullptr, nullptr, nullptr);
    cell_row_ = shown_[std::size_t(at)];
    SendMessageA(cell_, WM_SETFONT, SendMessageA(list, WM_GETFONT, 0, 0), 0);
    SetFocus(cell_);
    SendMessageA(cell_, EM_SETSEL, 1, 1);
    return -2;
  }

  // Ends the cell edit, its share kept when asked.
  void close_cell(HWND h, bool keep) {
    if (!cell_) return;
    HWND cell = std::exchange(cell_, nullptr);
    if (keep) shares_[cell_row_].percent = xb::val(xb::strtran(wb::window_text(cell), ",", "")).number();
    DestroyWindow(cell);
    show_rows(h);
    SetFocus(GetDlgItem(h, kGrid));
  }

  std::int32_t on_command(HWND h, int id, int code) {
    if (cell_ && id == IDOK) {
      close_cell(h, true);
      return 1;
    }
    if (cell_ && id == IDCANCEL) {
      close_cell(h, false);
      return 1;
    }
    if (id == kAnalysis && code == CBN_SELCHANGE) {
      close_cell(h, true);
      show_rows(h);
      return 1;
    }
    if (id == IDCANCEL) {
      EndDialog(h, 0);
      return 1;
    }
    if (id != IDOK) return 0;
    // Enter walks the description and the account on to the side.
    HWND focus = GetFocus();
    if (focus == GetDlgItem(h, kDescription) || focus == GetDlgItem(h, kAccount)) {
      SetFocus(GetDlgItem(h, focus == GetDlgItem(h, kDescription) ? kAccount : kDebit));
      return 1;
    }
    NewLink link;
    link.descrip = item_text(h, kDescription);
    link.cuenta = item_text(h, kAccount);
    link.picture = item_text(h, kPicture);
    link.debit = item_checked(h, kDebit);
    link.module = module_;
    link.shares = shares_;
    saved_ = SAVE_LIGA(company_, link);
    if (saved_) EndDialog(h, 1);
    return 1;
  }

  std::string company_, module_;
  std::vector<std::pair<std::string, std::string>> codes_;
  std::vector<LinkShare> shares_;
  std::vector<std::size_t> shown_;  // the shares the list shows, by their index
  HWND cell_ = nullptr;
  std::size_t cell_row_ = 0;
  std::optional<std::string> saved_;
};

// The parent disabled while the editor is open, enabled and on top again after.
class DisabledParent {
 public:
  explicit DisabledParent(HWND parent) : parent_(parent) {
    if (parent_) EnableWindow(parent_, FALSE);
  }
  ~DisabledParent() {
    if (!parent_ || !IsWindow(parent_)) return;
    EnableWindow(parent_, TRUE);
    BringWindowToTop(parent_);
  }
  DisabledParent(const DisabledParent&) = delete;
  DisabledParent& operator=(const DisabledParent&) = delete;

 private:
  HWND parent_;
};

}  // namespace

std::optional<std::string> E_LIGA(HWND parent, const std::string& company, const std::string& module) {
  LinkEditor editor(company, module);
  {
    const DisabledParent disabled(parent);
    ui::DIALOG_BOX(nullptr, "E_LIGA", [&](HWND h, UINT msg, WPARAM w, LPARAM l) { return editor.Proc(h, msg, w, l); });
  }
  if (editor.saved() && parent) SendMessageA(parent, kLinkCreated, 1, 0);
  return editor.saved();
}

}  // namespace masters
