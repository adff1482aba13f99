// The store front: typed reads and writes over a backend, grouped writes, failure reports.
#include "platform/store.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "platform/log.h"
#include "platform/trace.h"

namespace pf {

namespace {
class MemoryStore : public StoreBackend {
 public:
  std::optional<Entry> Read(std::string_view key) override {
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  bool Write(std::string_view key, const Entry& value, std::string&) override {
    map_[std::string(key)] = value;
    return true;
  }

 private:
  // Hashed: the game reads a dozen keys every frame, and a tree of string keys
  // costs a string compare at every level of each look-up.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> map_;
};
}  // namespace

std::unique_ptr<StoreBackend> MakeMemoryStore() { return std::make_unique<MemoryStore>(); }

Store::Store(Trace& trace, Log& log) : trace_(trace), log_(log), backend_(MakeMemoryStore()) {}
// A group of writes holds the store: it ends before the store does.
Store::~Store() { assert(depth_ == 0 && "the store went with a group of writes still open"); }

void Store::SetBackend(std::unique_ptr<StoreBackend> backend) {
  assert(depth_ == 0 && "the profile changed while a group of writes was open");
  assert(backend && "a store needs a backend");
  backend_ = std::move(backend);
  ++revision_;
}

int Store::GetInt(std::string_view key, int defaultValue) {
  auto e = backend_->Read(key);
  return e && e->type == StoreBackend::Type::Int ? e->i : defaultValue;
}

float Store::GetFloat(std::string_view key, float defaultValue) {
  auto e = backend_->Read(key);
  return e && e->type == StoreBackend::Type::Float ? e->f : defaultValue;
}

std::string Store::GetString(std::string_view key, std::string_view defaultValue) {
  auto e = backend_->Read(key);
  return e && e->type == StoreBackend::Type::String ? e->s : std::string(defaultValue);
}

bool Store::HasKey(std::string_view key) { return backend_->Read(key).has_value(); }

void Store::SetInt(std::string_view key, int value) {
  StoreBackend::Entry e{StoreBackend::Type::Int, value, 0, {}};
  if (trace_.wanted()) trace_.Emit("store", {{"op", "set"}, {"key", key}, {"type", "int"}, {"value", value}});
  Write(key, e);
}

void Store::SetFloat(std::string_view key, float value) {
  StoreBackend::Entry e{StoreBackend::Type::Float, 0, value, {}};
  if (trace_.wanted()) trace_.Emit("store", {{"op", "set"}, {"key", key}, {"type", "float"}, {"value", Trace::Float(value)}});
  Write(key, e);
}

void Store::SetString(std::string_view key, std::string_view value) {
  StoreBackend::Entry e{StoreBackend::Type::String, 0, 0, std::string(value)};
  if (trace_.wanted()) trace_.Emit("store", {{"op", "set"}, {"key", key}, {"type", "string"}, {"value", value}});
  Write(key, e);
}

void Store::SetSecret(std::string_view key, std::string_view value) {
  StoreBackend::Entry e{StoreBackend::Type::String, 0, 0, std::string(value)};
  if (trace_.wanted()) trace_.Emit("store", {{"op", "set"}, {"key", key}, {"type", "string"}, {"value", "(secret)"}});
  Write(key, e);
}

void Store::Write(std::string_view key, const StoreBackend::Entry& entry) {
  ++revision_;
  if (depth_ > 0) {
    if (std::find(groupKeys_.begin(), groupKeys_.end(), key) == groupKeys_.end()) groupKeys_.emplace_back(key);
    // Once one write of a group fails the group is lost; the rest would only tear it.
    if (groupFailed_) return;
    if (!backend_->Write(key, entry, groupError_)) groupFailed_ = true;
    return;
  }
  std::string error;
  if (!backend_->Write(key, entry, error)) {
    // Built up in steps: GCC 12 sees a false overlap (-Wrestrict) in "\"" + key + "\"".
    std::string what(1, '"');
    what.append(key).push_back('"');
    Failed(what, error);
    return;
  }
  failing_ = false;
}

void Store::Failed(const std::string& what, const std::string& error) {
  // A full disk fails every write after the first: one line says it, not one per write.
  if (!failing_)
    log_.Warning("the profile could not save " + what + ": " + error +
                 "; the game goes on without it, and says no more of failed saves until one works again");
  failing_ = true;
}

void Store::Begin() {
  if (depth_++ > 0) return;
  groupFailed_ = false;
  groupError_.clear();
  groupKeys_.clear();
  if (!backend_->Begin(groupError_)) groupFailed_ = true;
}

void Store::End() {
  assert(depth_ > 0 && "a group of writes ended that was never begun");
  if (--depth_ > 0) return;
  if (groupKeys_.empty()) {
    // Nothing written, nothing to lose.
    std::string ignored;
    if (groupFailed_ || !backend_->Commit(ignored)) backend_->Rollback();
    return;
  }
  if (!groupFailed_ && backend_->Commit(groupError_)) {
    failing_ = false;
    return;
  }
  backend_->Rollback();
  ++revision_;
  std::string what;
  for (size_t i = 0; i < groupKeys_.size(); ++i)
    what += (i == 0 ? "\"" : i + 1 == groupKeys_.size() ? " and \"" : ", \"") + groupKeys_[i] + "\"";
  Failed(groupKeys_.size() > 1 ? what + " together" : what, groupError_);
}

Store::Transaction::Transaction(Store& store) : store_(store) { store_.Begin(); }
Store::Transaction::~Transaction() { store_.End(); }

}  // namespace pf
