#pragma once
// What the list of pending cheques and the list of recurring templates share: the bank tree
// (905) beside the grid (700) of the chosen account's stored cheques, the marks and their total
// (504), the current row's description (505), "Imprimir" (201) issuing the marked rows one by one
// (batch_issue.h) after the "TOT_CHEQ" confirmation, and the refresh on 10024 when the entry form
// opened from the list closes. The two lists differ in their tables and scope and in what
// changing and deleting a row does.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cheques/batch_issue.h"
#include "app/cheques/cheque_posting.h"
#include "core/ui/controls.h"
#include "core/ui/grid/add2browse.h"
#include "core/ui/grid/wblistbox.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace cheques {

inline constexpr char kTotalsDialog[] = "TOT_CHEQ";
inline constexpr char kAmountPicture[] = "999,999,999,999.99";

struct StoredListLayout {
  BatchFamily family = BatchFamily::Pending;
  std::string header;               // PENC_CHE or XENC_CHE
  std::vector<std::string> orders;  // the tags of the four columns
  int menu_context = 0;             // the right-click menu (the opening menu item)
  // Whether the user may run the menu item `id`; none: the frame's rights.
  std::function<bool(int)> allowed = {};
};

class StoredChequeList : public ui::WDIAG, public ui::ADD2BROWSE {
 public:
  enum Control : int {
    kTree = 905, kGrid = 700, kSymbol = 501, kBalance = 502, kTotal = 504, kDescription = 505,
    kPrint = 201, kLeave = IDOK,
  };
  StoredChequeList(std::string company, StoredListLayout layout);
  ~StoredChequeList() override;

  ui::TREEVIEW& tree() { return *tree_; }
  ui::WBLISTBOX& grid() { return grid_; }
  dbf::Table& rows();
  // The row the grid stands on, none outside the scope.
  bool has_current();
  // A click on a tree node: an account shows its rows, anything else none.
  virtual void choose(const ui::TreeNode& node);
  // TOT_CHEQ: the sum of the marked amounts.
  double total() const { return TOT_CHEQ; }
  // "Imprimir": the marked rows issued after the confirmation.
  void IMPRIMIR();
  // The current row changed or shown (the menu's entry; a double click and Enter check the
  // entry's right first).
  virtual void EDITAR_CHEQ() = 0;
  virtual void BORRAR() = 0;
  // The grid shown again from its table, the marks kept.
  void refresh();

 protected:
  void ABRIRBASES() override;
  void BindControls() override;
  void MONTARCOLUMNAS() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;
  std::optional<LRESULT> HandleMessage(UINT msg, WPARAM w, LPARAM l) override;

  // The key the rows of the chosen account start with; none when the list cannot show them.
  virtual std::optional<std::string> account_scope();
  // The right a double click or Enter on a row needs (the menu entry that opens it).
  virtual int open_right() const = 0;
  // The delete question answered OK.
  bool confirm(const std::string& question);
  bool allowed(int id) const;
  ChequePosting& posting() { return *posting_; }
  const std::string& company() const { return NEGOCIO; }
  // The chosen account's code pair, blank when a bank or nothing is chosen.
  std::string N_BANCO, N_CUENTA;
  // Shows the scope of the current tree item again (the set changed).
  void apply_current_node();

 private:
  void clear_marks();
  void show_total();
  void show_balance();
  void show_description();
  void mark_changed(std::uint32_t recno, bool marked);
  // A double click or Enter on a row.
  void open_current();
  std::string NEGOCIO;
  StoredListLayout layout_;
  double TOT_CHEQ = 0;
  TableRef table_, accounts_, banks_, currencies_;
  ui::TreeNode node_;
  std::unique_ptr<ChequePosting> posting_;
  std::unique_ptr<ui::TREEVIEW> tree_;
  ui::WBLISTBOX grid_;
  std::unique_ptr<ui::WPushButton> print_, leave_;
};

}  // namespace cheques
