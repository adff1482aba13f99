// The persistent key/value store of 32-bit ints, 32-bit floats and strings.
// A key holds one type at a time; reading it as another type yields the default.
// Every write is durable once the call returns, or the log says why not.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pf {

class Trace;
class Log;

class StoreBackend {
 public:
  enum class Type { Int = 0, Float = 1, String = 2 };
  struct Entry {
    Type type;
    int i = 0;
    float f = 0;
    std::string s;
  };
  virtual ~StoreBackend() = default;
  virtual std::optional<Entry> Read(std::string_view key) = 0;
  // Returns false and fills `error` when the write could not be made durable.
  virtual bool Write(std::string_view key, const Entry& value, std::string& error) = 0;
};

// Kept in memory only: tests and ":memory:" profiles.
std::unique_ptr<StoreBackend> MakeMemoryStore();

class Store {
 public:
  Store(Trace& trace, Log& log);
  ~Store();
  void SetBackend(std::unique_ptr<StoreBackend> backend);

  int GetInt(std::string_view key, int defaultValue = 0);
  float GetFloat(std::string_view key, float defaultValue = 0);
  std::string GetString(std::string_view key, std::string_view defaultValue = "");
  bool HasKey(std::string_view key);

  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

 private:
  void Write(std::string_view key, const StoreBackend::Entry& entry);
  Trace& trace_;
  Log& log_;
  std::unique_ptr<StoreBackend> backend_;
};

}  // namespace pf
