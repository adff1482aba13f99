// The game's words in another language: a compiled GNU message catalogue (.mo) read by the
// game itself, with each language's plural rule, and the messages texts are made from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pf {

// A catalogue's "plural=" expression (C's operators over n), parsed once and evaluated per count.
class PluralRule {
 public:
  // English's rule, n != 1, until a catalogue says otherwise.
  PluralRule();
  static std::optional<PluralRule> Parse(std::string_view expression, std::string& error);
  // Division by zero gives 0 instead of ending the game.
  uint64_t Evaluate(uint64_t n) const;

 private:
  enum class Op : uint8_t { N, Number, Not, Mul, Div, Mod, Add, Sub, Lt, Gt, Le, Ge, Eq, Ne, And, Or, If };
  struct Node {
    Op op;
    uint64_t value = 0;   // Number
    int32_t a = -1, b = -1, c = -1;  // operands, by index into nodes_
  };
  class Parser;
  uint64_t Eval(int32_t node, uint64_t n) const;
  std::vector<Node> nodes_;
  int32_t root_ = -1;
};

class Catalog {
 public:
  // A catalogue's file comes from outside the game: every count and offset is checked before
  // anything is read, and a file that is not a whole catalogue is refused with the reason.
  static std::optional<Catalog> FromMo(std::string_view bytes, std::string& error);

  // The translation of `id` (in `context` when not empty), or null when the catalogue has none.
  const std::string* Find(std::string_view id, std::string_view context = {}) const;
  // The words to show: the translation, or `id` itself.
  std::string_view Translate(std::string_view id, std::string_view context = {}) const;
  // The form for `n` by the catalogue's plural rule; without a translation, English's rule.
  std::string_view TranslatePlural(std::string_view id, std::string_view plural, uint64_t n) const;
  // A field of the catalogue's header ("Language", "Plural-Forms"), empty when absent.
  std::string Header(std::string_view field) const;
  int pluralCount() const { return pluralCount_; }
  uint64_t PluralIndex(uint64_t n) const;
  size_t size() const { return messages_.size(); }

 private:
  // Key: context, '\4', id (as the catalogue stores it). Value: the forms, one for a plain message.
  std::unordered_map<std::string, std::vector<std::string>> messages_;
  std::string header_;
  PluralRule plural_;
  int pluralCount_ = 2;
};

// What a text says, kept as its English source so that it can be said again in another language:
// `id` (and `plural` for a count) with printf-style places (%s, %d, %1$s, %%) that take `args` in turn.
struct Message {
  std::string id;
  std::string plural;
  uint64_t n = 0;
  std::string context;
  std::vector<std::string> args;
  bool operator==(const Message&) const = default;
};

// Fills the places of a message's words with its arguments; an unknown place stays as written.
std::string FillPlaces(std::string_view words, const std::vector<std::string>& args);
// A message said by a catalogue, or in English when `catalog` is null.
std::string Say(const Catalog* catalog, const Message& m);

// Marks words for the catalogue's extraction and makes them a message; the words stay English here.
inline Message Tr(std::string id, std::vector<std::string> args = {}) { return {std::move(id), {}, 0, {}, std::move(args)}; }
inline Message TrN(std::string id, std::string plural, uint64_t n, std::vector<std::string> args = {}) {
  return {std::move(id), std::move(plural), n, {}, std::move(args)};
}
inline Message TrC(std::string context, std::string id) { return {std::move(id), {}, 0, std::move(context), {}}; }
// Marks words for extraction only: data that becomes a message later (a table of captions).
#define N_(words) words

}  // namespace pf
