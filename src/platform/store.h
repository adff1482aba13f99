// The persistent key/value store of 32-bit ints, 32-bit floats and strings.
// A key holds one type at a time; reading it as another type yields the default.
// Every write is durable once the call returns, or the log says why not.
// Writes that belong together (a purchase: the cash and the item) go in one
// Store::Transaction, so a killed game or a full disk keeps all of them or none.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // Writes between Begin and Commit become durable together, at Commit; reads see them at once.
  // Rollback undoes them, in memory too. A store that cannot tear (memory) keeps the defaults.
  virtual bool Begin(std::string& /*error*/) { return true; }
  virtual bool Commit(std::string& /*error*/) { return true; }
  virtual void Rollback() {}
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
  // Counts the changes the profile may have seen (each write, a group rolled back, a new
  // backend): a reader that keeps values it read can skip reading them again while it stands.
  uint64_t Revision() const { return revision_; }

  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  // A credential: stored as SetString does, and its value never traced.
  void SetSecret(std::string_view key, std::string_view value);

  // Writes made while a Transaction lives are saved as one change when the outermost one
  // ends: all of them, or (after a failure) none, and then the old values read again.
  // Inner scopes join the outer one.
  //   { pf::Store::Transaction purchase(store); store.SetInt("GameCash", c - price); store.SetInt(item, 1); }
  class Transaction {
   public:
    explicit Transaction(Store& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Store& store_;
  };

 private:
  void Write(std::string_view key, const StoreBackend::Entry& entry);
  void Begin();
  void End();
  // Says a failed save once; a save that works again re-arms it.
  void Failed(const std::string& what, const std::string& error);
  Trace& trace_;
  Log& log_;
  std::unique_ptr<StoreBackend> backend_;
  int depth_ = 0;                      // open Transaction scopes
  bool groupFailed_ = false;           // the open group will not be saved
  std::string groupError_;
  std::vector<std::string> groupKeys_; // written in the open group, in order
  bool failing_ = false;               // the last save failed and was reported
  uint64_t revision_ = 0;
};

}  // namespace pf
