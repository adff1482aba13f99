// The profile in IndexedDB: read whole at start; each write, or group of writes, sent at once as one transaction.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/world.h"
#include "web/web_platform.h"

// clang-format off
EM_JS(char*, dialbrawl_profile_state, (), {
  var p = Module['dialbrawlProfile'];
  return allocateUTF8(JSON.stringify({records: p.records, movedAside: p.movedAside, unavailable: p.unavailable}));
});
EM_JS(void, dialbrawl_profile_stage, (const char* key, int type, int i, double f, const char* s), {
  var t = type === 0 ? 'i' : type === 1 ? 'f' : 's';
  var v = type === 0 ? i : type === 1 ? f : UTF8ToString(s);
  Module['dialbrawlProfile'].stage(UTF8ToString(key), t, v);
});
EM_JS(char*, dialbrawl_profile_commit, (), {
  var error = Module['dialbrawlProfile'].commit();
  return error ? allocateUTF8(error) : 0;
});
EM_JS(void, dialbrawl_profile_discard, (), { Module['dialbrawlProfile'].discard(); });
EM_JS(char*, dialbrawl_profile_failures, (), {
  var p = Module['dialbrawlProfile'];
  if (!p.failures.length) return 0;
  var text = p.failures.join('\n');
  p.failures = [];
  return allocateUTF8(text);
});
EM_JS(char*, dialbrawl_profile_take_back, (), {
  var records = Module['dialbrawlProfile'].takeBack();
  return records ? allocateUTF8(JSON.stringify(records)) : 0;
});
// clang-format on

namespace web {

namespace {

// A stored number wider than an int (an edited profile) is held to the largest or
// smallest int, never cut to its low 32 bits.
int HeldToInt(const nlohmann::json& v) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  if (v.is_number_unsigned()) return static_cast<int>(std::min<uint64_t>(v.get<uint64_t>(), kMax));
  return static_cast<int>(std::clamp<int64_t>(v.get<int64_t>(), kMin, kMax));
}

// Takes the text the page allocated for the game.
std::string Take(char* text) {
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

// Transactions end after the call that began them; their failures are told on the next use.
void ReportFailures(pf::World& world) {
  const std::string text = Take(dialbrawl_profile_failures());
  if (text.empty()) return;
  world.log().Warning("the profile could not save " + text + "; the game goes back to what the profile holds");
}

class IndexedDbStore : public pf::StoreBackend {
 public:
  IndexedDbStore(pf::World& world, const nlohmann::json& records, bool kept) : world_(world), kept_(kept) {
    for (const auto& r : records) {
      if (!r.is_object() || !r.contains("k") || !r["k"].is_string() || !r.contains("t") || !r.contains("v")) continue;
      Entry e{Type::Int, 0, 0, {}};
      const std::string t = r["t"].is_string() ? r["t"].get<std::string>() : "";
      const auto& v = r["v"];
      if (t == "i" && v.is_number_integer()) e = {Type::Int, HeldToInt(v), 0, {}};
      else if (t == "f" && v.is_number()) e = {Type::Float, 0, static_cast<float>(v.get<double>()), {}};
      // JSON has no NaN or infinity: they arrive as null and read back as NaN.
      else if (t == "f" && v.is_null()) e = {Type::Float, 0, std::nanf(""), {}};
      else if (t == "s" && v.is_string()) e = {Type::String, 0, 0, v.get<std::string>()};
      else continue;
      entries_[r["k"].get<std::string>()] = std::move(e);
    }
  }

  std::optional<Entry> Read(std::string_view key) override {
    ReportFailures();
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }

  bool Write(std::string_view key, const Entry& value, std::string& error) override {
    ReportFailures();
    auto it = entries_.find(key);
    if (inGroup_ && undo_.find(key) == undo_.end())
      undo_.emplace(std::string(key), it == entries_.end() ? std::nullopt : std::optional<Entry>(it->second));
    entries_[std::string(key)] = value;
    // Without IndexedDB the game still plays; opening the profile said it is not kept.
    if (!kept_) return true;
    dialbrawl_profile_stage(std::string(key).c_str(), static_cast<int>(value.type), value.i, static_cast<double>(value.f),
                            value.s.c_str());
    return inGroup_ || Send(error);
  }

  // A group's writes go to the page together, as one transaction.
  bool Begin(std::string&) override {
    if (kept_) dialbrawl_profile_discard();
    inGroup_ = true;
    undo_.clear();
    return true;
  }

  bool Commit(std::string& error) override {
    if (!Send(error)) return false;  // the caller rolls back
    inGroup_ = false;
    undo_.clear();
    return true;
  }

  void Rollback() override {
    if (kept_) dialbrawl_profile_discard();
    for (auto& [key, old] : undo_) {
      if (old) entries_[key] = std::move(*old);
      else entries_.erase(key);
    }
    undo_.clear();
    inGroup_ = false;
  }

 private:
  bool Send(std::string& error) {
    if (!kept_) return true;
    const std::string refused = Take(dialbrawl_profile_commit());
    if (refused.empty()) return true;
    error = "the browser refused the write (" + refused + ")";
    return false;
  }

  void ReportFailures() {
    if (kept_) web::ReportFailures(world_);
  }

  pf::World& world_;
  bool kept_;
  bool inGroup_ = false;
  std::map<std::string, Entry, std::less<>> entries_;
  std::map<std::string, std::optional<Entry>, std::less<>> undo_;  // a group's keys as they were before it
};

}  // namespace

bool OpenProfile(pf::World& world, std::string& error, runner::ProfileNotice* notice) {
  nlohmann::json state = nlohmann::json::parse(Take(dialbrawl_profile_state()), nullptr, false);
  if (!state.is_object()) {
    error = "the page did not read the profile";
    return false;
  }
  // The page's own words, read as text only where they are text: a field of another kind (an
  // edited or damaged state) counts as absent rather than ending the game.
  auto text = [&state](const char* key) {
    auto it = state.find(key);
    return it != state.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string unavailable = text("unavailable");
  const std::string movedAside = text("movedAside");
  if (!unavailable.empty())
    world.log().Warning("the browser keeps no profile (" + unavailable + "); progress lasts until the page closes");
  if (!movedAside.empty()) {
    const std::string where = "the IndexedDB database " + movedAside;
    const std::string words = "the profile could not be read; it was kept as " + where + " and a fresh profile was started";
    world.log().Warning(words);
    if (notice)
      *notice = {words, pf::Tr("The profile could not be read; it was kept as %s and a fresh profile was started.", {where})};
  }
  const nlohmann::json none = nlohmann::json::array();
  const nlohmann::json& records = state.contains("records") && state["records"].is_array() ? state["records"] : none;
  world.store().SetBackend(std::make_unique<IndexedDbStore>(world, records, unavailable.empty()));
  return true;
}

void ProfileBetweenFrames(pf::World& world) {
  const std::string text = Take(dialbrawl_profile_take_back());
  if (text.empty()) return;
  nlohmann::json records = nlohmann::json::parse(text, nullptr, false);
  if (!records.is_array()) return;
  ReportFailures(world);
  world.store().SetBackend(std::make_unique<IndexedDbStore>(world, records, true));
}

}  // namespace web
