/*
 * Shows the e-mail address kept in a user's USUARIOS row and stores the one typed over it. New
 * calls Open, which runs ABRIRBASES and BindControls, so the table and the field exist when it
 * looks the row up and fills the field. The accept button ends the window only when Aceptar
 * reports the address as stored.
 */
#include "core/ui/u_email.h"

#include "core/data/company.h"
#include "core/data/mail_queue.h"
#include "platform/xbase/numbers.h"
#include "platform/xbase/text.h"

namespace ui {

namespace {

constexpr int kUserWidth = 4;      // STR(CODIGO, 4) in the order USUARIO3

}  // namespace

bool U_EMAIL::New(const std::string& cCompany, int nUser) {
  company_ = cCompany;
  user_ = nUser;
  if (!Open("U_EMAIL")) return false;
  std::string shown;
  // The user number is right-aligned in four characters, so user 7 is sought as three spaces and a
  // 7. Without a matching row the field starts empty.
  if (users_->Seek(xb::Value(data::company_key(company_) + xb::str(double(user_), kUserWidth))))
    shown = xb::alltrim(users_->FieldGet("EMAIL").text_or(""));
  SetDlgItemTextA(hwnd, kAddress, shown.c_str());
  return true;
}

void U_EMAIL::ABRIRBASES() { users_ = Use("USUARIOS", "USUARIO3"); }

void U_EMAIL::BindControls() {
  address_.emplace(this, kAddress);
  accept_.emplace(this, IDOK);
  leave_.emplace(this, IDCANCEL);
  Add(&*address_);
  Add(&*accept_, [](WDIALOG& d, WControlWindow&, int code) {
    auto& self = static_cast<U_EMAIL&>(d);
    if (code == BN_CLICKED && self.Aceptar()) self.TERMINAR();
    return 0;
  });
  Add(&*leave_, [](WDIALOG& d, WControlWindow&, int code) {
    if (code == BN_CLICKED) static_cast<U_EMAIL&>(d).TERMINAR();
    return 0;
  });
}

bool U_EMAIL::Aceptar() {
  char text[256] = {};
  GetDlgItemTextA(hwnd, kAddress, text, sizeof text);
  // The data library checks the address (VALID_EMAIL, which refuses CR and LF) and says why not.
  return data::store_user_email(nullptr, company_, user_, text);
}

}  // namespace ui
