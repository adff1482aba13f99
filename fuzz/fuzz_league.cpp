// Fuzzes the league's requests as they reach it: the first byte picks the endpoint, the rest is
// the body (an upload's replay is played again when it reads), over a store in memory that
// holds one player "p" whose secret is "s". No request may crash it or go unanswered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "league/server.h"
#include "league/store.h"

namespace {

league::League& TheLeague() {
  static std::unique_ptr<league::Store> store = [] {
    auto s = std::make_unique<league::Store>(league::OpenDb(":memory:", 1));
    s->Migrate();
    s->AddPlayer({"p", "Fuzz", league::Sha256Hex("s"), {}, 0}, 0);
    s->AddPlayer({"q", "Other", league::Sha256Hex("t"), {}, 0}, 0);
    return s;
  }();
  static league::Limits limits = [] {
    league::Limits l;
    l.perMinute = 1 << 30;
    return l;
  }();
  static league::League league(*store, limits);
  return league;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const paths[][2] = {{"POST", "/matches"}, {"POST", "/players"}, {"GET", "/opponent"},
                                         {"GET", "/leaderboard"}, {"GET", "/players/p"}, {"GET", "/health"}};
  const auto& [method, path] = paths[data[0] % 6];
  league::Request r;
  r.method = method;
  r.path = path;
  r.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  r.address = "127.0.0.1";
  r.authorization = "Bearer s";
  r.query["player"] = "p";
  const league::Response out = TheLeague().Handle(r);
  // Every answer is a status and JSON; a failure is a refusal with its reason, never a 500.
  if (out.status < 200 || out.status >= 500) std::abort();
  if (out.status >= 400 && !(out.body.is_object() && out.body["error"].is_string())) std::abort();
  return 0;
}
