// The desktop's ad and rating overlays.
#include "desktop/overlays.h"

#include <algorithm>
#include <cmath>

#include "runner/replay.h"

namespace desktop {

// Keeps the overlays in a first-in, first-out queue whose front entry alone is shown, aged and
// tapped. The Show methods append to it, Advance adds time to the front, and Items turns that
// entry into draw items. Tap and Back end it through Close or Choose, which take it off the queue
// and then hand the outcome to its callback. Drawing and hit testing use the same rectangles, so a
// button moved here moves in both.
pf::UIRect::Rect OverlayCloseRect() { return {600, 1140, 90, 90}; }
// Canvas y grows upwards, so a higher index sits lower: the bottoms are at 600, 490 and 380, with
// 20 pixels between buttons.
pf::UIRect::Rect RatingButtonRect(int index) { return {160, 600 - static_cast<float>(index) * 110, 400, 90}; }
pf::UIRect::Rect NoticeOkRect() { return {210, 400, 300, 90}; }

// Records nothing until SetRecorder has given both a recorder and a world.
void Overlays::RecordOutcome(const runner::ScriptCommand& c) const {
  if (recorder_ && world_) recorder_->Record(*world_, c);
}

void Overlays::ShowRewarded(std::function<void(bool)> done) {
  Entry e;
  e.kind = Kind::Rewarded;
  e.rewardedDone = std::move(done);
  queue_.push_back(std::move(e));
}

void Overlays::ShowInterstitial() {
  Entry e;
  e.kind = Kind::Interstitial;
  queue_.push_back(std::move(e));
}

void Overlays::ShowRating(std::function<void(RatingChoice)> choice) {
  Entry e;
  e.kind = Kind::Rating;
  e.ratingChoice = std::move(choice);
  queue_.push_back(std::move(e));
}

void Overlays::ShowNotice(std::string text) {
  Entry e;
  e.kind = Kind::Notice;
  e.text = std::move(text);
  queue_.push_back(std::move(e));
}

// Entries waiting behind the front do not age, so a queued video still counts its full five
// seconds once it is shown.
void Overlays::Advance(float seconds) {
  if (!queue_.empty()) queue_.front().elapsed += seconds;
}

// Zero also means that no rewarded video is in front, so callers check the kind before reading it
// as a finished countdown.
float Overlays::remaining() const {
  if (queue_.empty() || queue_.front().kind != Kind::Rewarded) return 0;
  return std::max(0.0f, kRewardedSeconds - queue_.front().elapsed);
}

void Overlays::Close(bool completed) {
  if (queue_.empty()) return;
  // The entry leaves the queue before its callback runs, so the callback may show another overlay
  // without disturbing the one being closed.
  Entry e = std::move(queue_.front());
  queue_.erase(queue_.begin());
  if (e.kind == Kind::Rewarded && e.rewardedDone) e.rewardedDone(completed);
}

void Overlays::Choose(RatingChoice c) {
  if (queue_.empty()) return;
  Entry e = std::move(queue_.front());
  queue_.erase(queue_.begin());
  if (e.ratingChoice) e.ratingChoice(c);
}

bool Overlays::Tap(float cx, float cy) {
  if (queue_.empty()) return false;
  const Entry& e = queue_.front();
  if (e.kind == Kind::Rating) {
    for (int i = 0; i < 3; ++i)
      if (RatingButtonRect(i).Contains(cx, cy)) {
        // The button index is cast straight to the choice, so the rectangles must keep the order
        // Rate, Later, Never. Choose removes the entry that `e` refers to, so `e` must not be read
        // afterwards.
        Choose(static_cast<RatingChoice>(i));
        break;
      }
    return true;
  }
  if (e.kind == Kind::Notice) {
    if (NoticeOkRect().Contains(cx, cy)) Close(false);
    return true;
  }
  // The argument is worked out while the video is still in front: closed after 3 seconds, 2 remain
  // and the callback gets false.
  if (OverlayCloseRect().Contains(cx, cy)) Close(e.kind == Kind::Rewarded && remaining() <= 0);
  return true;
}

void Overlays::Back() {
  if (queue_.empty()) return;
  // Backing out of the rating counts as Later, so its callback still gets an answer.
  if (queue_.front().kind == Kind::Rating) Choose(RatingChoice::Later);
  else Close(queue_.front().kind == Kind::Rewarded && remaining() <= 0);
}

std::vector<render::DrawItem> Overlays::Items() const {
  std::vector<render::DrawItem> out;
  if (queue_.empty()) return out;
  const Entry& e = queue_.front();
  auto rect = [&](pf::UIRect::Rect r, pf::Color c, float radius) {
    render::DrawItem d;
    d.r = r;
    d.color = c;
    d.radius = radius;
    out.push_back(d);
  };
  auto text = [&](pf::UIRect::Rect r, std::string s, float size, pf::Color c = pf::Color::White()) {
    render::DrawItem d;
    d.kind = render::DrawItem::Kind::Text;
    d.r = r;
    d.text = std::move(s);
    d.fontSize = size;
    d.color = c;
    out.push_back(d);
  };
  auto say = [&](pf::Message m) { return language_ ? language_->Say(m) : pf::Say(nullptr, m); };
  auto icon = [&](pf::UIRect::Rect r, std::string name) {
    render::DrawItem d;
    d.kind = render::DrawItem::Kind::Icon;
    d.r = r;
    d.text = std::move(name);
    out.push_back(d);
  };
  // Items are listed from back to front, starting with a dark sheet over the whole canvas.
  rect({0, 0, pf::kCanvasWidth, pf::kCanvasHeight}, {0.02f, 0.02f, 0.05f, 0.92f}, 0);
  if (e.kind == Kind::Rating) {
    rect({90, 280, 540, 640}, {0.16f, 0.14f, 0.28f, 1}, 36);
    for (int i = 0; i < 5; ++i) icon({130 + static_cast<float>(i) * 92, 770, 90, 90}, "Star");
    text({110, 680, 500, 80}, say(pf::Tr("Enjoying Dial Brawl?")), 42);
    text({110, 620, 500, 60}, say(pf::Tr("Rate it on the store")), 30, {0.85f, 0.85f, 0.95f, 1});
    const char* labels[3] = {N_("RATE"), N_("LATER"), N_("NEVER")};
    const pf::Color colors[3] = {{0.2f, 0.72f, 0.35f, 1}, {0.3f, 0.35f, 0.55f, 1}, {0.5f, 0.22f, 0.25f, 1}};
    for (int i = 0; i < 3; ++i) {
      rect(RatingButtonRect(i), colors[i], 24);
      text(RatingButtonRect(i), say(pf::Tr(labels[i])), 38);
    }
    return out;
  }
  if (e.kind == Kind::Notice) {
    rect({70, 340, 580, 560}, {0.16f, 0.14f, 0.28f, 1}, 36);
    text({100, 780, 520, 80}, say(pf::Tr("Your profile")), 44, {1, 0.85f, 0.3f, 1});
    text({100, 520, 520, 250}, e.text, 30, {0.9f, 0.9f, 0.97f, 1});
    rect(NoticeOkRect(), {0.2f, 0.72f, 0.35f, 1}, 24);
    text(NoticeOkRect(), say(pf::Tr("OK")), 40);
    return out;
  }
  // The ad card: a looping little show of colour, a title and, for a rewarded video, the countdown.
  float t = e.elapsed;
  // Each swing is smaller than its base, which keeps the channels within 0 to 1; red, for example,
  // runs from 0.2 to 0.8.
  pf::Color card{0.5f + 0.3f * std::sin(t * 1.3f), 0.25f + 0.2f * std::sin(t * 0.9f + 1), 0.6f + 0.3f * std::sin(t * 0.7f + 2), 1};
  rect({60, 300, 600, 700}, card, 40);
  icon({235, 560, 250, 250}, e.kind == Kind::Rewarded ? "Video" : "Star");
  text({60, 850, 600, 90}, e.kind == Kind::Rewarded ? say(pf::Tr("REWARDED VIDEO")) : say(pf::Tr("ADVERTISEMENT")), 48);
  if (e.kind == Kind::Rewarded) {
    float left = remaining();
    // Rounded up, so 0.2 seconds left still reads 1 and the number gives way to the reward text
    // just when closing starts to pay.
    text({60, 420, 600, 100}, left > 0 ? std::to_string(static_cast<int>(std::ceil(left))) : say(pf::Tr("REWARD EARNED")), left > 0 ? 90 : 48,
         {1, 0.9f, 0.3f, 1});
    text({60, 340, 600, 60}, left > 0 ? say(pf::Tr("Closing now gives no reward")) : say(pf::Tr("Close to collect")), 28,
         {0.9f, 0.9f, 1, 1});
    // Progress bar of the five seconds.
    rect({110, 320, 500, 14}, {0, 0, 0, 0.4f}, 7);
    // Time keeps adding up after the countdown, so the fraction is capped at 1; at 2 seconds the
    // bar is 200 of 500 pixels wide.
    rect({110, 320, 500 * std::min(1.0f, t / kRewardedSeconds), 14}, {1, 0.85f, 0.25f, 1}, 7);
  } else {
    text({60, 420, 600, 100}, "Dial Brawl", 60, {1, 0.9f, 0.3f, 1});
  }
  icon(OverlayCloseRect(), "Close");
  return out;
}

}  // namespace desktop
