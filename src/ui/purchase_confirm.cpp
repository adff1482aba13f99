/*
 * Puts a question before a purchase that would take more than half the player's cash. Guard routes
 * a button through Ask, which buys at once or keeps the purchase in pending_ for OnYes or OnNo.
 */
#include "ui/purchase_confirm.h"

#include <string>

#include "match/game_manager.h"
#include "match/number_format.h"
#include "platform/world.h"

PF_REGISTER_BEHAVIOUR(PurchaseConfirm);

using Korvane::Decimal;
using Korvane::ParseInteger;

// Halves are whole numbers: of 101 cash, 51 is the first price above half. A price beyond the cash
// is not asked about.
bool PurchaseConfirm::Asks(int price, int cash) { return price >= kAskFrom && price <= cash && price > cash / 2; }

void PurchaseConfirm::Guard(pf::Button& button, pf::Ref<pf::Text> price) {
  pf::Ref<PurchaseConfirm> self(this);
  button.SetGate([self, price](const std::function<void()>& buy) {
    if (self) self->Ask(price.Get(), buy);
    else buy();
  });
}

void PurchaseConfirm::Ask(const pf::Text* price, const std::function<void()>& buy) {
  Korvane::GameManager* gm = Korvane::GameManager::Instance.Get();
  int shown = 0;
  if (!gm || !price || !panel || !ParseInteger(price->text(), shown) || !Asks(shown, gm->Cash())) {
    buy();
    return;
  }
  pending_ = buy;
  if (question) question->SetText(pf::Tr("SPEND %d\nOF YOUR %d?", {Decimal(shown), Decimal(gm->Cash())}));
  panel->SetActive(true);
}

void PurchaseConfirm::OnYes() {
  if (panel) panel->SetActive(false);
  // Moved out and cleared before the call, so a question raised by the purchase itself is not
  // wiped.
  std::function<void()> buy = std::move(pending_);
  pending_ = nullptr;
  if (buy) buy();
}

void PurchaseConfirm::OnNo() {
  if (panel) panel->SetActive(false);
  pending_ = nullptr;
}
