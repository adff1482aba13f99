// The .mo reader, the plural rule's little expression language and the filling of a message.
#include "platform/catalog.h"

#include <cctype>
#include <cstring>

namespace pf {

// ---- plural rule ----

class PluralRule::Parser {
 public:
  Parser(std::string_view s, std::vector<Node>& nodes) : s_(s), nodes_(nodes) {}

  // Returns the root's index in nodes_, or -1 with `error` filled in. Text left over after a
  // complete expression is refused here: "n 5" stops after the n and reports "5".
  int32_t Parse(std::string& error) {
    int32_t root = Ternary(0);
    Skip();
    if (root >= 0 && at_ != s_.size()) Fail("unexpected \"" + std::string(s_.substr(at_, 1)) + "\"");
    if (!error_.empty()) {
      error = "the plural rule \"" + std::string(s_) + "\" is not understood: " + error_;
      return -1;
    }
    return root;
  }

 private:
  // A rule a catalogue may hold nests a handful deep; this bound keeps a hostile one off the stack.
  static constexpr int kDeepest = 64;

  void Skip() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  // Skips blanks, then consumes the token only when it is next. A mismatch leaves at_ on the next
  // non-blank character, so a caller can go on to try something else.
  bool Eat(std::string_view token) {
    Skip();
    if (s_.substr(at_, token.size()) != token) return false;
    at_ += token.size();
    return true;
  }
  // The first failure is the one reported. Returning -1 lets the parsing methods pass it straight
  // up as a missing node.
  int32_t Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return -1;
  }
  // Appends a node after its operands, so a parent's index is higher than its children's and
  // evaluation cannot run in a circle. Nodes refer to each other by index because growing the
  // vector moves them.
  int32_t Make(Op op, int32_t a = -1, int32_t b = -1, int32_t c = -1, uint64_t value = 0) {
    if (!error_.empty()) return -1;
    nodes_.push_back({op, value, a, b, c});
    return static_cast<int32_t>(nodes_.size() - 1);
  }

  // The lowest precedence of the grammar. Each branch is itself a ternary, so "n==1 ? 0 : n==2 ? 1
  // : 2" puts the second choice into the first one's "no" operand. Depth grows here, at "(" and at
  // "!", the places where the grammar calls back into itself.
  int32_t Ternary(int depth) {
    if (depth > kDeepest) return Fail("nested too deep");
    int32_t cond = Binary(0, depth);
    if (cond < 0 || !Eat("?")) return cond;
    int32_t yes = Ternary(depth + 1);
    if (yes < 0) return -1;
    if (!Eat(":")) return Fail("a \"?\" without its \":\"");
    int32_t no = Ternary(depth + 1);
    if (no < 0) return -1;
    return Make(Op::If, cond, yes, no);
  }

  // Binary operators by level, loosest first; longer tokens before their prefixes.
  struct Level {
    std::string_view tokens[4];
    Op ops[4];
    // Unused slots of `tokens` are empty strings, which would match at any position; the search
    // must stop at this count.
    int count;
  };
  static constexpr Level kLevels[] = {
      {{"||"}, {Op::Or}, 1},
      {{"&&"}, {Op::And}, 1},
      {{"==", "!="}, {Op::Eq, Op::Ne}, 2},
      {{"<=", ">=", "<", ">"}, {Op::Le, Op::Ge, Op::Lt, Op::Gt}, 4},
      {{"+", "-"}, {Op::Add, Op::Sub}, 2},
      {{"*", "/", "%"}, {Op::Mul, Op::Div, Op::Mod}, 3},
  };
  static constexpr int kLevelCount = sizeof kLevels / sizeof kLevels[0];

  // Parses one level of precedence by taking its operands from the next tighter level. The loop
  // folds to the left, so "n-1-1" means (n-1)-1. In "n%10==1" the == level asks for its left side,
  // receives the finished n%10 node, and then joins it with 1.
  int32_t Binary(int level, int depth) {
    if (level == kLevelCount) return Unary(depth);
    int32_t left = Binary(level + 1, depth);
    while (left >= 0) {
      const Level& l = kLevels[level];
      int found = -1;
      Skip();
      for (int i = 0; i < l.count && found < 0; ++i) {
        std::string_view t = l.tokens[i];
        // "|" alone or "&" alone is no operator of the rule; "!" alone belongs to the unary level.
        if (s_.substr(at_, t.size()) == t) found = i;
      }
      if (found < 0) break;
      at_ += l.tokens[found].size();
      int32_t right = Binary(level + 1, depth);
      if (right < 0) return -1;
      left = Make(l.ops[found], left, right);
    }
    return left;
  }

  int32_t Unary(int depth) {
    if (depth > kDeepest) return Fail("nested too deep");
    Skip();
    // "!" binds tighter than any binary operator: "!n==1" is (!n)==1. A "!=" where an operand
    // should stand is left alone and ends up reported as unexpected.
    if (at_ < s_.size() && s_[at_] == '!' && s_.substr(at_, 2) != "!=") {
      ++at_;
      int32_t a = Unary(depth + 1);
      return a < 0 ? -1 : Make(Op::Not, a);
    }
    if (Eat("(")) {
      int32_t inner = Ternary(depth + 1);
      if (inner < 0) return -1;
      if (!Eat(")")) return Fail("a \"(\" without its \")\"");
      return inner;
    }
    if (Eat("n")) return Make(Op::N);
    if (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) {
      uint64_t v = 0;
      while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) {
        // Tested before the multiplication: with v at most (UINT64_MAX - 9) / 10, v * 10 plus any
        // digit still fits in 64 bits.
        if (v > (UINT64_MAX - 9) / 10) return Fail("a number too large");
        v = v * 10 + static_cast<uint64_t>(s_[at_++] - '0');
      }
      return Make(Op::Number, -1, -1, -1, v);
    }
    return at_ < s_.size() ? Fail("unexpected \"" + std::string(s_.substr(at_, 1)) + "\"") : Fail("it ends too soon");
  }

  std::string_view s_;
  size_t at_ = 0;
  std::vector<Node>& nodes_;
  std::string error_;
};

PluralRule::PluralRule() {
  // Node 2 compares node 0 (n) with node 1 (the number 1), hence root_ = 2. It yields form 0 for a
  // count of 1 and form 1 for the others, 0 included.
  nodes_ = {{Op::N}, {Op::Number, 1}, {Op::Ne, 0, 0, 1}};
  root_ = 2;
}

std::optional<PluralRule> PluralRule::Parse(std::string_view expression, std::string& error) {
  // Every language's rule fits in a line; a longer one could chain deeper than evaluation should go.
  if (expression.size() > 1024) {
    error = "the plural rule is longer than 1024 characters";
    return std::nullopt;
  }
  PluralRule rule;
  // The constructor has already stored English's nodes; they are dropped so that only the parsed
  // rule remains.
  rule.nodes_.clear();
  Parser parser(expression, rule.nodes_);
  rule.root_ = parser.Parse(error);
  if (rule.root_ < 0) return std::nullopt;
  return rule;
}

uint64_t PluralRule::Evaluate(uint64_t n) const { return Eval(root_, n); }

// Walks the tree from node i. The first switch takes the operators that must not evaluate both
// operands: leaves have none (their indexes are -1), Not has one, and If, And and Or evaluate only
// what they need. Comparisons and logic give 0 or 1, so a plain "n != 1" serves directly as a form
// index.
uint64_t PluralRule::Eval(int32_t i, uint64_t n) const {
  const Node& d = nodes_[static_cast<size_t>(i)];
  switch (d.op) {
    case Op::N: return n;
    case Op::Number: return d.value;
    case Op::Not: return !Eval(d.a, n);
    case Op::If: return Eval(d.a, n) ? Eval(d.b, n) : Eval(d.c, n);
    case Op::And: return Eval(d.a, n) && Eval(d.b, n);
    case Op::Or: return Eval(d.a, n) || Eval(d.b, n);
    default: break;
  }
  const uint64_t a = Eval(d.a, n), b = Eval(d.b, n);
  switch (d.op) {
    case Op::Mul: return a * b;
    case Op::Div: return b ? a / b : 0;
    case Op::Mod: return b ? a % b : 0;
    case Op::Add: return a + b;
    // Unsigned, so it wraps: n - 1 at n = 0 is the largest 64-bit value. PluralIndex turns such a
    // result into form 0.
    case Op::Sub: return a - b;
    case Op::Lt: return a < b;
    case Op::Gt: return a > b;
    case Op::Le: return a <= b;
    case Op::Ge: return a >= b;
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    default: return 0;
  }
}

// ---- the .mo file ----

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
// The game's catalogues hold a few hundred messages; a file claiming millions is not one of them.
constexpr uint32_t kMostMessages = 1u << 20;

uint32_t Swap(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24); }

struct Reader {
  std::string_view bytes;
  bool swapped = false;
  // Reads a 32-bit word at a byte offset. The offset is 64 bits wide so that sums of 32-bit values
  // from the file cannot wrap past the bounds check; memcpy is used because the offset need not be
  // aligned.
  bool Word(uint64_t at, uint32_t& out) const {
    if (at + 4 > bytes.size()) return false;
    std::memcpy(&out, bytes.data() + at, 4);
    if (swapped) out = Swap(out);
    return true;
  }
  // String i of the table at `table`: its length and offset, with its closing NUL inside the file.
  bool String(uint32_t table, uint32_t i, std::string_view& out) const {
    uint32_t length = 0, offset = 0;
    const uint64_t entry = static_cast<uint64_t>(table) + static_cast<uint64_t>(i) * 8;
    if (!Word(entry, length) || !Word(entry + 4, offset)) return false;
    // The stored length leaves out the closing NUL, hence the + 1: offset 100 with length 5 needs
    // 106 bytes and a NUL at byte 105. The size test must come first, since it is what allows that
    // byte to be read.
    if (static_cast<uint64_t>(offset) + length + 1 > bytes.size() || bytes[offset + length] != '\0') return false;
    out = bytes.substr(offset, length);
    return true;
  }
};

// Splits at NULs and returns at least one form: "a\0b" gives "a" and "b", and an empty string
// gives one empty form.
std::vector<std::string> SplitForms(std::string_view s) {
  std::vector<std::string> forms;
  size_t from = 0;
  for (;;) {
    size_t nul = s.find('\0', from);
    forms.emplace_back(s.substr(from, nul == std::string_view::npos ? std::string_view::npos : nul - from));
    if (nul == std::string_view::npos) return forms;
    from = nul + 1;
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Key(std::string_view context, std::string_view id) {
  if (context.empty()) return std::string(id);
  std::string k(context);
  k += '\4';
  k += id;
  return k;
}

}  // namespace

std::optional<Catalog> Catalog::FromMo(std::string_view bytes, std::string& error) {
  Reader r{bytes};
  uint32_t magic = 0, revision = 0, count = 0, originals = 0, translations = 0;
  if (!r.Word(0, magic) || (magic != kMagic && magic != kMagicSwapped)) {
    error = "not a message catalogue (.mo): the first bytes are not a catalogue's mark";
    return std::nullopt;
  }
  // The mark was read unswapped and compared in both byte orders. This must be set before any
  // other word is read, as Word and String depend on it.
  r.swapped = magic == kMagicSwapped;
  if (!r.Word(4, revision) || !r.Word(8, count) || !r.Word(12, originals) || !r.Word(16, translations)) {
    error = "the catalogue ends inside its header";
    return std::nullopt;
  }
  // Only the upper half decides; 0 and 1 are accepted with any lower half.
  if ((revision >> 16) > 1) {
    error = "the catalogue's format " + std::to_string(revision >> 16) + " is newer than this game reads";
    return std::nullopt;
  }
  // Must precede the reserve below, which allocates by this count before a single entry has been
  // checked.
  if (count > kMostMessages) {
    error = "the catalogue claims " + std::to_string(count) + " messages, more than any of the game's";
    return std::nullopt;
  }
  Catalog cat;
  cat.messages_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view original, translation;
    if (!r.String(originals, i, original) || !r.String(translations, i, translation)) {
      error = "message " + std::to_string(i) + " of the catalogue points outside the file";
      return std::nullopt;
    }
    // The original is "id" or "id\0plural"; the context, when there is one, leads it with "\4".
    std::string_view id = original.substr(0, original.find('\0'));
    // The entry with an empty id carries the header fields. It is kept apart and so is not counted
    // by size().
    if (id.empty()) {
      cat.header_ = std::string(translation);
      continue;
    }
    // Copies the text, so the catalogue does not depend on `bytes` afterwards. If an id occurs
    // twice, the later entry replaces the earlier.
    cat.messages_[std::string(id)] = SplitForms(translation);
  }

  const std::string forms = cat.Header("Plural-Forms");
  if (!forms.empty()) {
    std::string_view f = forms;
    // The rule is looked for only after "nplurals=", so the two must come in that order. The 9
    // here and the 7 below are the lengths of the two labels.
    size_t np = f.find("nplurals="), pl = f.find("plural=", np == std::string_view::npos ? 0 : np + 9);
    if (np == std::string_view::npos || pl == std::string_view::npos) {
      error = "the catalogue's Plural-Forms \"" + forms + "\" lacks nplurals= or plural=";
      return std::nullopt;
    }
    std::string_view countText = Trim(f.substr(np + 9, f.find(';', np) - (np + 9)));
    int nplurals = 0;
    for (char c : countText) {
      // The limit is tested before each further digit, so the number cannot overflow: "100" is
      // built and refused by the range check below, while "1000" is reset to 0 at its fourth
      // digit. Empty text also leaves 0 and is refused.
      if (!std::isdigit(static_cast<unsigned char>(c)) || nplurals > 99) {
        nplurals = 0;
        break;
      }
      nplurals = nplurals * 10 + (c - '0');
    }
    if (nplurals < 1 || nplurals > 99) {
      error = "the catalogue's nplurals \"" + std::string(countText) + "\" is not a count from 1 to 99";
      return std::nullopt;
    }
    std::string_view expr = f.substr(pl + 7);
    expr = Trim(expr.substr(0, expr.find(';')));
    std::optional<PluralRule> rule = PluralRule::Parse(expr, error);
    if (!rule) return std::nullopt;
    cat.plural_ = std::move(*rule);
    cat.pluralCount_ = nplurals;
  }
  return cat;
}

// Takes the first line that starts with exactly `field` and a colon, matching case, and returns a
// trimmed copy of the rest.
std::string Catalog::Header(std::string_view field) const {
  std::string_view h = header_;
  size_t from = 0;
  while (from < h.size()) {
    size_t end = h.find('\n', from);
    std::string_view line = h.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    if (line.size() > field.size() && line.substr(0, field.size()) == field && line[field.size()] == ':')
      return std::string(Trim(line.substr(field.size() + 1)));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  return {};
}

const std::string* Catalog::Find(std::string_view id, std::string_view context) const {
  auto it = messages_.find(Key(context, id));
  // An entry with no words is one nobody translated: English shows instead.
  if (it == messages_.end() || it->second.empty() || it->second.front().empty()) return nullptr;
  // Points into the catalogue's own storage, so it lasts no longer than the catalogue's entry.
  return &it->second.front();
}

std::string_view Catalog::Translate(std::string_view id, std::string_view context) const {
  const std::string* t = Find(id, context);
  return t ? std::string_view(*t) : id;
}

// A rule may compute an index beyond the declared count; form 0 is used then.
uint64_t Catalog::PluralIndex(uint64_t n) const {
  uint64_t i = plural_.Evaluate(n);
  return i < static_cast<uint64_t>(pluralCount_) ? i : 0;
}

// Looks up by id alone, without a context. A missing or empty form falls back to the caller's `id`
// or `plural`, so the returned view may refer to those arguments and they must outlive it.
std::string_view Catalog::TranslatePlural(std::string_view id, std::string_view plural, uint64_t n) const {
  auto it = messages_.find(std::string(id));
  if (it != messages_.end()) {
    uint64_t i = PluralIndex(n);
    if (i < it->second.size() && !it->second[i].empty()) return it->second[i];
  }
  return n == 1 ? id : plural;
}

// ---- messages ----

std::string FillPlaces(std::string_view words, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(words.size());
  // Counts unnumbered places only. With arguments a and b, "%2$s %s" gives "b a": the numbered
  // place does not advance it.
  size_t next = 0;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] != '%' || i + 1 >= words.size()) {
      out += words[i];
      continue;
    }
    if (words[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %s, %d, or %N$s / %N$d: a translation may put the arguments in another order.
    size_t j = i + 1, index = next;
    bool numbered = false;
    // Looks ahead with k and moves j only for a complete "N$" with N from 1. Otherwise j stays on
    // the digit, no place is recognised, and "%5d" comes out as written.
    if (std::isdigit(static_cast<unsigned char>(words[j]))) {
      size_t k = j, v = 0;
      while (k < words.size() && std::isdigit(static_cast<unsigned char>(words[k])) && v < 1000)
        v = v * 10 + static_cast<size_t>(words[k++] - '0');
      if (k < words.size() && words[k] == '$' && v >= 1) {
        numbered = true;
        index = v - 1;
        j = k + 1;
      }
    }
    if (j < words.size() && (words[j] == 's' || words[j] == 'd')) {
      // A place with no matching argument is consumed and leaves nothing in the text.
      if (index < args.size()) out += args[index];
      if (!numbered) ++next;
      i = j;
      continue;
    }
    out += words[i];
  }
  return out;
}

std::string Say(const Catalog* catalog, const Message& m) {
  std::string_view words;
  if (!m.plural.empty())
    words = catalog ? catalog->TranslatePlural(m.id, m.plural, m.n) : (m.n == 1 ? std::string_view(m.id) : m.plural);
  else
    words = catalog ? catalog->Translate(m.id, m.context) : std::string_view(m.id);
  // Words without places are shown as they are: a "%" in them is no place.
  if (m.args.empty() && m.plural.empty()) return std::string(words);
  // A plural message comes here even without arguments, so "%%" in its words becomes "%".
  return FillPlaces(words, m.args);
}

}  // namespace pf
