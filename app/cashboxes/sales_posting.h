#pragma once
// The posting of a sales-point box's invoices at its closing: every invoice of the box still
// pending (DOCUMENT.NO_PROCESA 1) goes to the ledger (one journal entry of type "02" per posting
// day), to inventory (exit movements of the ingredients its articles consume, stock per
// warehouse, price-list snapshot) and to its consumption lines, and is marked posted.
//
// Each posting day is written in one transaction: its entry, its inventory and its invoices'
// posted marks are kept or undone together, so that an interruption never leaves an invoice
// marked posted without its entry and its inventory. Days committed before an interruption stay.

#include <functional>
#include <string>

#include "core/data/hook_scope.h"

namespace cashboxes {

// PROCESA_FACT of V_CAJAS: posts every pending invoice of the box, whatever its date, under the
// wait cursor. Whether every posting day was kept (a day that failed is undone whole, after its
// message, and the run stops there).
bool PROCESA_FACT(const std::string& company, const std::string& box);

// Called with each invoice's number once its lines, payments and inventory are written and
// before it is marked posted; tests interrupt a run there (throwing xb::Break or ending the
// process). Answers the hook it replaces; empty removes it.
using InvoiceStep = std::function<void(const std::string& document)>;
InvoiceStep set_invoice_step(InvoiceStep step);
using ScopedInvoiceStep = data::HookScope<InvoiceStep, set_invoice_step>;

}  // namespace cashboxes
