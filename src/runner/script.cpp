// The script format: its parsing and checking, the order its commands run in, and click and type.
#include "runner/script.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "platform/handlers.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace runner {

namespace {

struct Token {
  std::string text;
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
    if (c == '#') break;
    Token tok;
    if (c == '"') {
      tok.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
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
    out.push_back(std::move(tok));
  }
  return true;
}

bool ParseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  return errno == 0 && end == s.c_str() + s.size() && std::isfinite(out);
}

// A float of the game's: a number beyond float's range would become infinity on the way in.
bool ParseFloat(const std::string& s, float& out) {
  double d;
  if (!ParseNumber(s, d) || std::fabs(d) > FLT_MAX) return false;
  out = static_cast<float>(d);
  return true;
}

constexpr const char* kFloatRange = "-3.4e38 to 3.4e38";

// The largest time scale a script may set: beyond it one frame's step would leap
// over whole turns.
constexpr double kMaxTimeScale = 100;

bool ParseInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || end != s.c_str() + s.size() || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// An argument of a call: int, float, true/false, or a quoted string. Says what is wrong, or nothing.
std::string ParseArg(const Token& t, pf::Value& out) {
  if (t.quoted) {
    out = pf::Value(t.text);
    return {};
  }
  if (t.text == "true" || t.text == "false") {
    out = pf::Value(t.text == "true");
    return {};
  }
  int i;
  if (ParseInt(t.text, i)) {
    out = pf::Value(i);
    return {};
  }
  float f;
  if (ParseFloat(t.text, f)) {
    out = pf::Value(f);
    return {};
  }
  double d;
  if (ParseNumber(t.text, d)) return "argument \"" + t.text + "\" is outside the float range, " + kFloatRange;
  return "argument \"" + t.text + "\" is not an int, a float, true/false or a quoted string";
}

std::string ParseLine(const std::vector<Token>& tok, ScriptCommand& cmd) {
  using K = ScriptCommand::Kind;
  double t;
  if (tok[0].quoted || !ParseNumber(tok[0].text, t) || t < 0) return "the line must start with a time in seconds";
  cmd.t = t;
  if (tok.size() < 2) return "a command must follow the time";
  const std::string& verb = tok[1].text;
  auto need = [&](size_t n, const char* usage) -> std::string {
    return tok.size() == n ? std::string() : std::string("usage: T ") + usage;
  };
  if (verb == "call") {
    if (tok.size() < 3) return "usage: T call TYPE.HANDLER [ARG...]";
    const std::string& what = tok[2].text;
    size_t dot = what.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == what.size()) return "call needs TYPE.HANDLER";
    cmd.kind = K::Call;
    cmd.target = what.substr(0, dot);
    cmd.handler = what.substr(dot + 1);
    for (size_t i = 3; i < tok.size(); ++i) {
      pf::Value v;
      if (auto e = ParseArg(tok[i], v); !e.empty()) return e;
      cmd.args.push_back(std::move(v));
    }
    const pf::HandlerTable* table = pf::HandlerRegistry::Find(cmd.target);
    if (!table) return "no behaviour named " + cmd.target;
    const pf::Handler* h = table->Find(cmd.handler);
    if (!h) return cmd.target + " has no handler " + cmd.handler;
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
    if (!pf::ParseKey(tok[3].text)) return "unknown key " + tok[3].text;
    cmd.kind = tok[2].text == "down" ? K::KeyDown : K::KeyUp;
    cmd.target = tok[3].text;
    return {};
  }
  if (verb == "store") {
    if (tok.size() != 6 || tok[2].text != "set") return "usage: T store set KEY int|float|string VALUE";
    cmd.kind = K::StoreSet;
    cmd.target = tok[3].text;
    cmd.handler = tok[4].text;
    const Token& v = tok[5];
    if (cmd.handler == "int") {
      int i;
      if (v.quoted || !ParseInt(v.text, i)) return "\"" + v.text + "\" is not a 32-bit int";
      cmd.args.push_back(pf::Value(i));
    } else if (cmd.handler == "float") {
      float f;
      if (v.quoted || !ParseFloat(v.text, f)) return "\"" + v.text + "\" is not a float from " + kFloatRange;
      cmd.args.push_back(pf::Value(f));
    } else if (cmd.handler == "string") {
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
    if (tok.size() != 3 || !ParseNumber(tok[2].text, d) || d < 0 || d > kMaxTimeScale)
      return "usage: T timescale X (X from 0 to 100)";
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

ParsedScript ParseScript(std::string_view text) {
  ParsedScript out;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(line, tokens, error)) {
      out.error = "line " + std::to_string(lineNo) + ": " + error;
      return out;
    }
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

ScriptCursor::ScriptCursor(const ParsedScript& script)
    : commands_(&script.commands), order_(script.commands.size()), taken_(script.commands.size(), false) {
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // Stable: commands of one time run as written. Most scripts are written in time order already.
  auto earlier = [&](size_t a, size_t b) { return script.commands[a].t < script.commands[b].t; };
  if (!std::is_sorted(order_.begin(), order_.end(), earlier)) std::stable_sort(order_.begin(), order_.end(), earlier);
}

std::vector<const ScriptCommand*> ScriptCursor::TakeAtStart(bool (*pick)(const ScriptCommand&)) {
  std::vector<const ScriptCommand*> out;
  for (size_t i = next_; i < order_.size() && (*commands_)[order_[i]].t <= 0; ++i) {
    const ScriptCommand& c = (*commands_)[order_[i]];
    if (taken_[order_[i]] || !pick(c)) continue;
    taken_[order_[i]] = true;
    out.push_back(&c);
  }
  return out;
}

const ScriptCommand* ScriptCursor::NextDue(double clock) {
  while (next_ < order_.size() && taken_[order_[next_]]) ++next_;
  // The runner's clock is a sum of steps: a command at 0.5 s is due on the frame that reaches it.
  if (next_ == order_.size() || (*commands_)[order_[next_]].t > clock + 1e-9) return nullptr;
  taken_[order_[next_]] = true;
  return &(*commands_)[order_[next_++]];
}

void ClickObject(pf::World& world, const ScriptCommand& c) {
  pf::Object* o = world.FindByName(c.target, true);
  pf::Button* b = o ? o->GetComponent<pf::Button>() : nullptr;
  if (!o) {
    world.log().Warning("script line " + std::to_string(c.line) + ": no object named " + c.target + " to click");
  } else if (!b) {
    world.log().Warning("script line " + std::to_string(c.line) + ": " + c.target + " has no button to click");
  } else {
    b->Click();  // does nothing unless active in the hierarchy and interactable
  }
}

void TypeInto(pf::World& world, const ScriptCommand& c) {
  pf::Object* o = world.FindByName(c.target, true);
  pf::InputField* f = o ? o->GetComponent<pf::InputField>() : nullptr;
  if (!o) {
    world.log().Warning("script line " + std::to_string(c.line) + ": no object named " + c.target + " to type into");
  } else if (!f) {
    world.log().Warning("script line " + std::to_string(c.line) + ": " + c.target + " has no text input to type into");
  } else {
    f->SetText(c.args[0].AsString());
  }
}

}  // namespace runner
