#pragma once
// The cheque form windows: "Formatos de Impresión de Cheques" (MANT_B2, the company's banks and
// accounts as a tree), the designer "Formato de Cheque" (FORMA_CHQ, one edit per element of the
// form, placed and sized with the arrow keys and stored in the account's row), its "Otros
// Parámetros de Impresión" and test print, and "Duplicación de Formatos " (MANT_B3), which
// copies one account's form to others.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/masters/cheque_layout.h"
#include "core/ui/tree/tree_view.h"
#include "core/ui/wdiag.h"

namespace masters {

// An account of a bank, as a copy names it.
struct AccountRef {
  std::string bank, account;
};
// Copies the form fields (layout_copy_fields) of the source account to each target, each under
// its record lock; the targets' other fields stay. Targets that do not exist are passed over.
void copy_layout(const std::string& company, const AccountRef& source, const std::vector<AccountRef>& targets);

class FORMA_CHQ : public ui::WDIAG {
 public:
  enum Control : int { kOk = 1, kCancel = 2, kOtherData = 201, kTestPrint = 202 };
  // Each arrow key moves the focused element this far; with Shift it sizes it.
  static constexpr int kStep = 3;
  // How near its right or bottom edge a press on an element sizes it.
  static constexpr int kGrip = 4;

  explicit FORMA_CHQ(std::uint32_t account_recno);
  ~FORMA_CHQ() override;

  // Stores every element's box and the client size in the account's row.
  void store();
  // "Otros Datos" and "Imprimir Prueba".
  void other_data();
  void test_print();
  // The box of an element's edit as store() writes it.
  LayoutBox shown_box(const std::string& code) const;

 protected:
  void BindControls() override;
  void CONFIGBROW() override;

 private:
  LRESULT on_key(std::int32_t index, HWND h, UINT msg, WPARAM w, LPARAM l);
  // Dragging an element with the mouse: from inside it moves it, from its right or bottom edge
  // (or the corner) sizes it.
  LRESULT on_mouse(std::int32_t index, HWND h, UINT msg, WPARAM w, LPARAM l);
  struct Drag {
    HWND edit = nullptr;
    bool right = false, bottom = false;  // the edges that follow the mouse; neither: a move
    POINT start{};                       // where the button went down, on the screen
    RECT box{};                          // the element's box then, in the window's client area
  };
  Drag drag_;
  std::uint32_t recno_;
  std::vector<std::unique_ptr<ui::WControlWindow>> buttons_;
  std::shared_ptr<FORMA_CHQ*> keys_alive_;
};

class MANT_B2 : public ui::WDIAG {
 public:
  enum Control : int { kTree = 905 };
  explicit MANT_B2(std::string company);
  ~MANT_B2() override;
  ui::TREEVIEW& tree() { return *tree_; }
  // "Modificar..." and "Duplicar Formato" on a node.
  FORMA_CHQ* modify(const ui::TreeNode& node);
  void duplicate(const ui::TreeNode& node);

 protected:
  void BindControls() override;
  void CONFIGBROW() override;

 private:
  std::string company_;
  std::unique_ptr<ui::TREEVIEW> tree_;
};

class MANT_B3 : public ui::WDIAG {
 public:
  enum Control : int { kTree = 905, kSourceBank = 601, kSourceAccount = 602 };
  MANT_B3(HWND owner, std::string company, AccountRef source);
  ~MANT_B3() override;
  ui::TREEVIEW& tree() { return *tree_; }
  // "Aceptar": the marked accounts get the source's form; whether the window closed.
  bool accept();

 protected:
  void BindControls() override;
  void CONFIGBROW() override;
  void ONNCDESTROY() override;

 private:
  HWND owner_;
  std::string company_;
  AccountRef source_;
  std::unique_ptr<ui::TREEVIEW> tree_;
  std::vector<std::unique_ptr<ui::WControlWindow>> buttons_;
};

// "&Servicios Adicionales > Formato Impresión de Cheques".
MANT_B2* open_MANT_B2(HWND parent, const std::string& company);
FORMA_CHQ* open_FORMA_CHQ(std::uint32_t account_recno);
MANT_B3* open_MANT_B3(HWND owner, const std::string& company, const AccountRef& source);

}  // namespace masters
