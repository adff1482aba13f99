#include "platform/store.h"

#include <map>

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
  std::map<std::string, Entry, std::less<>> map_;
};
}  // namespace

std::unique_ptr<StoreBackend> MakeMemoryStore() { return std::make_unique<MemoryStore>(); }

Store::Store(Trace& trace, Log& log) : trace_(trace), log_(log), backend_(MakeMemoryStore()) {}
Store::~Store() = default;

void Store::SetBackend(std::unique_ptr<StoreBackend> backend) { backend_ = std::move(backend); }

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

void Store::Write(std::string_view key, const StoreBackend::Entry& entry) {
  std::string error;
  if (!backend_->Write(key, entry, error))
    log_.Warning("the profile could not save \"" + std::string(key) + "\": " + error);
}

}  // namespace pf
