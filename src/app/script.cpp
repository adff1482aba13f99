/*
 * Turns script text into a list of timed commands, or into one error that names its line.
 * ParseScript cuts the text into lines, Tokenize splits each into words, and ParseLine checks the
 * words and fills a command. The first bad line ends the parse. Calls and keys are checked here
 * rather than when played, so a behaviour must be in the handler registry before a script that
 * calls it is parsed.
 */
#include "app/script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/handlers.h"
#include "platform/input.h"

namespace app {

namespace {

struct Token {
  std::string text;
  // Keeps "5" or "true" in quotes a string, where the bare word would be a number or a bool.
  bool quoted = false;
};

// Splits on blanks; double quotes group words, with \" and \\ inside them.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Seen only where a token would start, so a#b stays one word.
    if (c == '#') break;
    Token tok;
    if (c == '"') {
      tok.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        // A backslash before any other character is kept, so \n in quotes stays two characters.
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          tok.text += line[i++];
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          tok.text += d;
        }
      }
      if (!closed) {
        error = "a string has no closing quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') tok.text += line[i++];
    }
    // Empty quotes still make a token, which lets a script type an empty text.
    out.push_back(std::move(tok));
  }
  return true;
}

bool ParseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an older error would fail a good
  // number.
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  // The end test refuses 1.5x, and isfinite refuses inf and nan, which strtod reads as numbers.
  return errno == 0 && end == s.c_str() + s.size() && std::isfinite(out);
}

bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  // Where long has 64 bits the range test refuses 2147483648; where it has 32, strtol reports it
  // through errno.
  if (errno != 0 || end != s.c_str() + s.size() || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// An argument of a call: int, float, true/false, or a quoted string.
bool ParseArg(const Token& t, pf::Value& out) {
  if (t.quoted) {
    out = pf::Value(t.text);
    return true;
  }
  if (t.text == "true" || t.text == "false") {
    out = pf::Value(t.text == "true");
    return true;
  }
  int i;
  // The int is tried first: 3 becomes an int and 3.0 a float, while 3000000000 is too large for an
  // int and falls through to a float.
  if (ParseInt(t.text, i)) {
    out = pf::Value(i);
    return true;
  }
  double d;
  if (ParseNumber(t.text, d)) {
    out = pf::Value(static_cast<float>(d));
    return true;
  }
  return false;
}

// Needs at least one token and returns an empty string on success. On an error cmd may be half
// filled, and ParseScript drops it.
std::string ParseLine(const std::vector<Token>& tok, ScriptCommand& cmd) {
  using K = ScriptCommand::Kind;
  double t;
  if (tok[0].quoted || !ParseNumber(tok[0].text, t) || t < 0) return "the line must start with a time in seconds";
  cmd.t = t;
  if (tok.size() < 2) return "a command must follow the time";
  const std::string& verb = tok[1].text;
  // The count n includes the time and the verb, so "click OBJECT" needs 3.
  auto need = [&](size_t n, const char* usage) -> std::string {
    return tok.size() == n ? std::string() : std::string("usage: T ") + usage;
  };
  if (verb == "call") {
    if (tok.size() < 3) return "usage: T call TYPE.HANDLER [ARG...]";
    const std::string& what = tok[2].text;
    size_t dot = what.find('.');
    // The first dot splits the name: A.b.c gives target A and handler b.c.
    if (dot == std::string::npos || dot == 0 || dot + 1 == what.size()) return "call needs TYPE.HANDLER";
    cmd.kind = K::Call;
    cmd.target = what.substr(0, dot);
    cmd.handler = what.substr(dot + 1);
    for (size_t i = 3; i < tok.size(); ++i) {
      pf::Value v;
      if (!ParseArg(tok[i], v)) return "argument \"" + tok[i].text + "\" is not an int, a float, true/false or a quoted string";
      cmd.args.push_back(std::move(v));
    }
    const pf::HandlerTable* table = pf::HandlerRegistry::Find(cmd.target);
    if (!table) return "no behaviour named " + cmd.target;
    const pf::Handler* h = table->Find(cmd.handler);
    if (!h) return cmd.target + " has no handler " + cmd.handler;
    // The count must match before the loop below, which looks up a parameter for each argument.
    if (static_cast<size_t>(h->arity) != cmd.args.size())
      return cmd.target + "." + cmd.handler + " takes " + std::to_string(h->arity) + " argument(s)";
    for (size_t i = 0; i < cmd.args.size(); ++i)
      if (!h->Fits(i, cmd.args[i]))
        return "argument " + std::to_string(i + 1) + " of " + cmd.target + "." + cmd.handler + " must be " +
               pf::ParamKindName(h->params[i]) + ", not " + cmd.args[i].Describe();
    return {};
  }
  if (verb == "click") {
    cmd.kind = K::Click;
    if (auto e = need(3, "click OBJECT"); !e.empty()) return e;
    cmd.target = tok[2].text;
    return {};
  }
  if (verb == "type") {
    cmd.kind = K::Type;
    if (tok.size() != 4 || !tok[3].quoted) return "usage: T type OBJECT \"TEXT\"";
    cmd.target = tok[2].text;
    cmd.args.push_back(pf::Value(tok[3].text));
    return {};
  }
  if (verb == "key") {
    if (auto e = need(4, "key down|up KEY"); !e.empty()) return e;
    if (tok[2].text != "down" && tok[2].text != "up") return "key takes down or up";
    // Only tests the name; the command keeps the key as text.
    if (!pf::ParseKey(tok[3].text)) return "unknown key " + tok[3].text;
    cmd.kind = tok[2].text == "down" ? K::KeyDown : K::KeyUp;
    cmd.target = tok[3].text;
    return {};
  }
  if (verb == "store") {
    if (tok.size() != 6 || tok[2].text != "set") return "usage: T store set KEY int|float|string VALUE";
    cmd.kind = K::StoreSet;
    cmd.target = tok[3].text;
    // For a store command the handler field carries the value's type name.
    cmd.handler = tok[4].text;
    const Token& v = tok[5];
    if (cmd.handler == "int") {
      int i;
      if (v.quoted || !ParseInt(v.text, i)) return "\"" + v.text + "\" is not a 32-bit int";
      cmd.args.push_back(pf::Value(i));
    } else if (cmd.handler == "float") {
      double d;
      if (v.quoted || !ParseNumber(v.text, d)) return "\"" + v.text + "\" is not a float";
      cmd.args.push_back(pf::Value(static_cast<float>(d)));
    } else if (cmd.handler == "string") {
      // Takes the word quoted or bare, so 5 is stored here as the text "5".
      cmd.args.push_back(pf::Value(v.text));
    } else {
      return "store type must be int, float or string";
    }
    return {};
  }
  if (verb == "ad") {
    if (tok.size() != 4 || tok[2].text != "rewarded") return "usage: T ad rewarded complete|skip|none";
    const std::string& o = tok[3].text;
    if (o != "complete" && o != "skip" && o != "none") return "ad rewarded takes complete, skip or none";
    cmd.kind = K::Ad;
    cmd.handler = o;
    return {};
  }
  if (verb == "net") {
    if (auto e = need(3, "net online|offline"); !e.empty()) return e;
    if (tok[2].text != "online" && tok[2].text != "offline") return "net takes online or offline";
    cmd.kind = K::Net;
    cmd.args.push_back(pf::Value(tok[2].text == "online"));
    return {};
  }
  if (verb == "timescale") {
    double d;
    if (tok.size() != 3 || !ParseNumber(tok[2].text, d) || d < 0) return "usage: T timescale X (X 0 or more)";
    cmd.kind = K::TimeScale;
    cmd.args.push_back(pf::Value(static_cast<float>(d)));
    return {};
  }
  if (verb == "quit") {
    cmd.kind = K::Quit;
    return need(2, "quit");
  }
  return "unknown command \"" + verb + "\"";
}

}  // namespace

// Commands keep the order of the lines and are not sorted by time. After an error, those before
// the bad line remain in the result, so check error first.
ParsedScript ParseScript(std::string_view text) {
  ParsedScript out;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // Going one past the end stops the loop. A text ending in a newline gives one last empty line,
    // which is skipped.
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(line, tokens, error)) {
      out.error = "line " + std::to_string(lineNo) + ": " + error;
      return out;
    }
    // Blank and comment lines still count in lineNo, and ParseLine reads tok[0] unchecked.
    if (tokens.empty()) continue;
    ScriptCommand cmd;
    cmd.line = lineNo;
    error = ParseLine(tokens, cmd);
    if (!error.empty()) {
      out.error = "line " + std::to_string(lineNo) + ": " + error;
      return out;
    }
    out.commands.push_back(std::move(cmd));
  }
  return out;
}

}  // namespace app
