// PurchaseConfirm: one question before a big purchase. A tap on a buy button whose price (as the
// button shows it) is at least kAskFrom and more than half the cash held asks once, "SPEND 1600
// OF YOUR 2000?"; YES buys as the tap would have, NO leaves everything as it was. Smaller
// purchases, and those the cash cannot cover (they offer a video instead), go through at once.
#pragma once

#include <functional>

#include "platform/scene.h"
#include "platform/ui.h"

class PurchaseConfirm : public pf::Component {
  PF_COMPONENT(PurchaseConfirm)
 public:
  static constexpr int kAskFrom = 500;

  // --- content ---
  pf::Ref<pf::Object> panel;
  pf::Ref<pf::Text> question;

  // Puts the question in front of what a tap on `button` does; `price` is the label it shows.
  void Guard(pf::Button& button, pf::Ref<pf::Text> price);
  void OnYes();
  void OnNo();
  // Whether a purchase at this price, with this much cash, is asked about.
  static bool Asks(int price, int cash);

 private:
  void Ask(const pf::Text* price, const std::function<void()>& buy);
  std::function<void()> pending_;
};
