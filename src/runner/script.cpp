// The script format: its parsing and checking, the order its commands run in, and click and type.
#include "runner/script.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/handlers.h"
#include "platform/input.h"
#include "platform/parse.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace runner {

namespace {

// One word of a line. The quoted flag keeps the text "5" apart from the number 5, which the
// characters alone would not show.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits on blanks; double quotes group words, with \" and \\ inside them.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // A carriage return counts as a blank, so files with Windows line ends read the same.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A # starts a comment only where a word would begin: a#b is one word, and a # inside quotes
    // is text.
    if (c == '#') break;
    Token tok;
    // A quote groups only at the start of a word; later in a bare word it is an ordinary
    // character. The word ends at the closing quote, so "a"b makes two tokens.
    if (c == '"') {
      tok.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        // A backslash before any other character is kept as written, so "C:\dir" comes through
        // whole. Quote escapes the same two characters on the way out.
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

// A decimal number as a person writes it (2, -0.5, 1e3): strtod alone would also take
// "0x10" as 16 and "nan" or "inf" as numbers no command can use.
bool ParseNumber(const std::string& s, double& out) {
  // The character filter lets malformed text such as 1e or 1-2 through. The check that strtod used
  // the whole string refuses those, and errno refuses an overflow such as 1e999.
  if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  return errno == 0 && end == s.c_str() + s.size() && std::isfinite(out);
}

// A number other than 0 that a float would keep as 0 or as a denormal (1e-50): taken in, it
// would silently become 0.
bool TooNearZeroForFloat(double d) { return d != 0 && std::fabs(d) < FLT_MIN; }

// A float of the game's: a number beyond float's range would become infinity on the way in.
bool ParseFloat(const std::string& s, float& out) {
  double d;
  // The range is tested on the double, before narrowing, because afterwards a value that was too
  // large or too small could no longer be told apart.
  if (!ParseNumber(s, d) || std::fabs(d) > FLT_MAX || TooNearZeroForFloat(d)) return false;
  out = static_cast<float>(d);
  return true;
}

// A replay's frames last 0 to 1 s: the window never steps more than 0.1 s, headless at most 1 s.
constexpr double kMaxReplayStep = 1;

constexpr const char* kFloatRange = "-3.4e38 to 3.4e38";
constexpr const char* kNearZero = "nearer 0 than a float keeps (1.2e-38): write 0 or a larger number";

// A script's clock runs for a day at most, as a headless run does; a time nearer 0 than a
// microsecond, the finest step a recording writes, could not be told from 0.
constexpr double kMaxScriptTime = 24 * 60 * 60;
constexpr double kMinScriptTime = 1e-6;

// The largest time scale a script may set: beyond it one frame's step would leap
// over whole turns.
constexpr double kMaxTimeScale = 100;

using pf::ParseInt;

// An argument of a call: int, float, true/false, or a quoted string. Says what is wrong, or nothing.
std::string ParseArg(const Token& t, pf::Value& out) {
  // Quoted text is settled first, so "true" and "5" in quotes stay strings.
  if (t.quoted) {
    out = pf::Value(t.text);
    return {};
  }
  if (t.text == "true" || t.text == "false") {
    out = pf::Value(t.text == "true");
    return {};
  }
  int i;
  // Int is tried before float, so 2 becomes an int and 2.0 a float. FormatArg adds ".0" to whole
  // floats to keep that difference when it writes them.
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
  // Reached only once ParseFloat has refused the text, so these tests merely sort out the reason:
  // 1e-50 is too near zero, 1e50 is out of range, and abc is no number.
  if (ParseNumber(t.text, d) && TooNearZeroForFloat(d)) return "argument \"" + t.text + "\" is " + kNearZero;
  if (ParseNumber(t.text, d)) return "argument \"" + t.text + "\" is outside the float range, " + kFloatRange;
  return "argument \"" + t.text + "\" is not an int, a float, true/false or a quoted string";
}

// The command after the line's stamp (tok[0]): a time in seconds in a script, a frame in a
// replay. `stamp` is how usage messages write it; `replay` admits the verbs only a replay has.
std::string ParseVerb(const std::vector<Token>& tok, ScriptCommand& cmd, const std::string& stamp, bool replay) {
  using K = ScriptCommand::Kind;
  // Needs at least two tokens. ParseLine and ParseReplay both check that before they call.
  const std::string& verb = tok[1].text;
  // The count includes the stamp and the verb, so "click OBJECT" needs three tokens. An empty
  // result means the line has the right shape.
  auto need = [&](size_t n, const char* usage) -> std::string {
    return tok.size() == n ? std::string() : "usage: " + stamp + " " + usage;
  };
  if (verb == "call") {
    if (tok.size() < 3) return "usage: " + stamp + " call TYPE.HANDLER [ARG...]";
    const std::string& what = tok[2].text;
    size_t dot = what.find('.');
    // Splits at the first dot, so A.b.c names type A and handler b.c. An empty name on either side
    // is refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == what.size()) return "call needs TYPE.HANDLER";
    cmd.kind = K::Call;
    cmd.target = what.substr(0, dot);
    cmd.handler = what.substr(dot + 1);
    for (size_t i = 3; i < tok.size(); ++i) {
      pf::Value v;
      if (auto e = ParseArg(tok[i], v); !e.empty()) return e;
      cmd.args.push_back(std::move(v));
    }
    // The handler and its argument types are checked while parsing, so a wrong call is reported
    // with its line before any command runs. The behaviours must be registered by then.
    const pf::HandlerTable* table = pf::HandlerRegistry::Find(cmd.target);
    if (!table) return "no behaviour named " + cmd.target;
    const pf::Handler* h = table->Find(cmd.handler);
    if (!h) return cmd.target + " has no handler " + cmd.handler;
    // The count must match before the loop below, which uses the argument's index to look up the
    // handler's parameters.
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
    // The text must be quoted, even a single word. FormatCommand quotes it when writing the
    // command.
    if (tok.size() != 4 || !tok[3].quoted) return "usage: " + stamp + " type OBJECT \"TEXT\"";
    cmd.target = tok[2].text;
    cmd.args.push_back(pf::Value(tok[3].text));
    return {};
  }
  if (verb == "key") {
    if (auto e = need(4, "key down|up KEY"); !e.empty()) return e;
    if (tok[2].text != "down" && tok[2].text != "up") return "key takes down or up";
    // The key is only checked here; the command keeps its name as text, which FormatCommand can
    // write back unchanged.
    if (!pf::ParseKey(tok[3].text)) return "unknown key " + tok[3].text;
    cmd.kind = tok[2].text == "down" ? K::KeyDown : K::KeyUp;
    cmd.target = tok[3].text;
    return {};
  }
  if (verb == "store") {
    if (tok.size() != 6 || tok[2].text != "set") return "usage: " + stamp + " store set KEY int|float|string VALUE";
    cmd.kind = K::StoreSet;
    cmd.target = tok[3].text;
    // The type word is kept in handler, and FormatCommand writes it back from there. The value
    // itself goes in args.
    cmd.handler = tok[4].text;
    const Token& v = tok[5];
    if (cmd.handler == "int") {
      int i;
      if (v.quoted || !ParseInt(v.text, i)) return "\"" + v.text + "\" is not a 32-bit int";
      cmd.args.push_back(pf::Value(i));
    } else if (cmd.handler == "float") {
      float f;
      double d;
      // Tested ahead of ParseFloat, which refuses such a number too but would lead to the less
      // exact message about the range.
      if (!v.quoted && ParseNumber(v.text, d) && TooNearZeroForFloat(d)) return "\"" + v.text + "\" is " + kNearZero;
      if (v.quoted || !ParseFloat(v.text, f)) return "\"" + v.text + "\" is not a float from " + kFloatRange;
      cmd.args.push_back(pf::Value(f));
    } else if (cmd.handler == "string") {
      // A single word is accepted without quotes here. FormatCommand writes strings quoted, so one
      // with blanks in it reads back as one token.
      cmd.args.push_back(pf::Value(v.text));
    } else {
      return "store type must be int, float or string";
    }
    return {};
  }
  // Must stay ahead of the script's own ad verb below. In a replay this branch returns either way,
  // so "ad rewarded" is a usage error there.
  if (verb == "ad" && replay) {
    // A replay carries how each video the player saw ended, not a setting for the ones to come.
    if (tok.size() != 4 || tok[2].text != "ended" || (tok[3].text != "complete" && tok[3].text != "skip"))
      return "usage: " + stamp + " ad ended complete|skip";
    cmd.kind = K::AdEnded;
    cmd.handler = tok[3].text;
    return {};
  }
  if (verb == "ad") {
    if (tok.size() != 4 || tok[2].text != "rewarded") return "usage: " + stamp + " ad rewarded complete|skip|none";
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
      return "usage: " + stamp + " timescale X (X from 0 to 100)";
    // A scale of exactly 0 passes. A tiny one such as 1e-50 is refused, because the cast below
    // would turn it into 0 or nearly so.
    if (TooNearZeroForFloat(d)) return "the time scale " + tok[2].text + " is " + kNearZero;
    cmd.kind = K::TimeScale;
    cmd.args.push_back(pf::Value(static_cast<float>(d)));
    return {};
  }
  if (verb == "quit") {
    cmd.kind = K::Quit;
    return need(2, "quit");
  }
  if (replay) {
    if (verb == "step") {
      double d;
      // The step stays a double in cmd.t and is not narrowed to float, so playback uses the same
      // value that ExactNumber wrote.
      if (tok.size() != 3 || tok[2].quoted || !ParseNumber(tok[2].text, d) || d < 0 || d > kMaxReplayStep)
        return "usage: " + stamp + " step SECONDS (0 to 1)";
      cmd.t = d;
      cmd.kind = K::Step;
      return {};
    }
    if (verb == "tap") {
      cmd.kind = K::Tap;
      if (auto e = need(3, "tap OBJECT"); !e.empty()) return e;
      cmd.target = tok[2].text;
      return {};
    }
    if (verb == "settings") {
      cmd.kind = K::Settings;
      return need(2, "settings");
    }
    if (verb == "rating") {
      // "rate" must bring a quoted address, while the other two choices must bring nothing.
      // RatingChosen opens that address.
      const bool rate = tok.size() == 4 && tok[2].text == "rate" && tok[3].quoted;
      const bool other = tok.size() == 3 && (tok[2].text == "later" || tok[2].text == "never");
      if (!rate && !other) return "usage: " + stamp + " rating rate \"ADDRESS\"|later|never";
      cmd.kind = K::Rating;
      cmd.handler = tok[2].text;
      if (rate) cmd.args.push_back(pf::Value(tok[3].text));
      return {};
    }
    if (verb == "check") {
      char* end = nullptr;
      const std::string& h = tok.size() == 3 ? tok[2].text : std::string();
      // The conversion runs only on text of eight characters. For any other length end stays null,
      // and the size test on the next line answers first.
      unsigned long v = h.size() == 8 ? std::strtoul(h.c_str(), &end, 16) : 0;
      if (h.size() != 8 || end != h.c_str() + 8) return "usage: " + stamp + " check HASH (8 hex digits)";
      cmd.kind = K::Check;
      cmd.target = h;
      // The 32 bits go through a signed int because the value is built from an int here.
      // "ffffffff" is stored as -1, and InputStep casts it back before comparing.
      cmd.args.push_back(pf::Value(static_cast<int>(static_cast<uint32_t>(v))));
      return {};
    }
    if (verb == "end") {
      cmd.kind = K::End;
      return need(2, "end");
    }
  }
  // A verb that only a replay has, such as step or tap, also ends here when it stands in a script.
  return "unknown command \"" + verb + "\"";
}

std::string ParseLine(const std::vector<Token>& tok, ScriptCommand& cmd) {
  double t;
  // Quoted numbers are refused as times, and so are negative ones: "-1 quit" fails here.
  if (tok[0].quoted || !ParseNumber(tok[0].text, t) || t < 0) return "the line must start with a time in seconds";
  if (t > kMaxScriptTime) return "the time " + tok[0].text + " is beyond a day of play: a script runs from 0 to 86400 s";
  // 0 itself is allowed and marks a command for the start, which TakeAtStart can hand out before
  // the clock runs.
  if (t > 0 && t < kMinScriptTime)
    return "the time " + tok[0].text + " is nearer 0 than a microsecond: write 0 or a time from 0.000001 s";
  cmd.t = t;
  if (tok.size() < 2) return "a command must follow the time";
  return ParseVerb(tok, cmd, "T", false);
}

// A frame stamp: "f" and the frame's number, 0 for what holds before the first frame.
bool ParseFrame(const Token& t, int64_t& frame) {
  const std::string& s = t.text;
  // At most 12 digits may follow the f, so the largest stamp is 999999999999 and the sum below
  // cannot overflow 64 bits. The limit on a replay's length is checked later, by ParseReplay.
  if (t.quoted || s.size() < 2 || s.size() > 13 || s[0] != 'f') return false;
  frame = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    // Builds the number digit by digit: f12 goes from 0 to 1 to 12. A false result is no error
    // yet, as ParseReplay then tries the line as a header.
    frame = frame * 10 + (s[i] - '0');
  }
  return true;
}

// Escapes what Tokenize unescapes: say "hi" is written as "say \"hi\"" and reads back the same.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The shortest plain decimal that reads back as the same double (a step of 1/60 needs all its
// digits; a step of whole microseconds six). Steps and time scales are small numbers.
std::string ExactNumber(double d) {
  char buf[64];
  // Adds decimals until the text reads back as the same double. 0.5 already does at six, as
  // 0.500000, and the trimming below leaves 0.5.
  for (int digits = 6; digits <= 24; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*f", digits, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  // Trailing zeros go, but one digit stays after the point, so 1.000000 ends as 1.0.
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  return s;
}

// Takes whatever is not a string, bool or int to be a float, so a new kind of value would need its
// own test above that part.
std::string FormatArg(const pf::Value& v) {
  if (v.IsString()) return Quote(v.AsString());
  if (v.IsBool()) return v.AsBool() ? "true" : "false";
  if (v.IsInt()) return std::to_string(v.AsInt());
  char f[40];
  // Nine significant digits are enough to bring back any finite float, so the loop ends with an
  // exact text at the latest there.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(f, sizeof f, "%.*g", digits, static_cast<double>(v.AsFloat()));
    if (std::strtof(f, nullptr) == v.AsFloat()) break;
  }
  std::string out = f;
  // A whole float must not read back as an int.
  if (out.find_first_of(".eE") == std::string::npos) out += ".0";
  return out;
}

}  // namespace

// Stops at the first bad line. The commands read before it stay in the result, so the error has to
// be looked at before the commands are used.
ParsedScript ParseScript(std::string_view text) {
  ParsedScript out;
  int lineNo = 0;
  size_t pos = 0;
  // The last line sets pos one past the size, which ends the loop. Text that ends in a newline
  // gives one more, empty line, which is skipped as having no tokens.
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

// Reads the version line, then the header, then the frame lines up to the end line. The order is
// checked on the way, so a player can walk the commands forward once without sorting them.
ParsedReplay ParseReplay(std::string_view text, std::string_view build) {
  using K = ScriptCommand::Kind;
  ParsedReplay out;
  int lineNo = 0;
  // The last line, broken off before its newline: every line the recorder writes ends in one,
  // so what is wrong with a broken-off line is that the file was cut short in it.
  bool brokenOff = false;
  auto fail = [&](int at, const std::string& what) {
    // A failed replay keeps no commands, though header values already read remain in the result.
    out.script.commands.clear();
    // The first line is left out: when that one is wrong, the file may be no replay at all, and
    // its own message says more.
    const bool cut = brokenOff && at == lineNo && at > 1;
    out.script.error = "line " + std::to_string(at) + ": " +
                       (cut ? "the replay is cut short in this line, which has no newline (" + what + ")" : what);
    return out;
  };
  size_t pos = 0;
  bool seed = false, ended = false;
  int64_t lastFrame = 0, lastStepFrame = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    brokenOff = nl == std::string_view::npos && !line.empty();
    // Read from the raw text, because Tokenize would drop a line starting with # as a comment.
    if (lineNo == 1) {
      // The version line: what reads the rest, and which build played it.
      const std::string_view magic = "# dialbrawl replay ";
      if (line.substr(0, magic.size()) != magic)
        return fail(1, "not a replay of this game: a replay starts with \"" + std::string(magic) +
                           std::to_string(kReplayFormat) + " build ...\"");
      std::string_view rest = line.substr(magic.size());
      // Tokenize is not used on this line, so the carriage return of a Windows line end must be
      // removed here or it would become part of the build's name.
      if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
      const size_t sp = rest.find(" build ");
      // Without " build " the whole rest is taken as the format, so a different format is reported
      // before a missing build is.
      const std::string format(rest.substr(0, sp));
      if (format != std::to_string(kReplayFormat))
        return fail(1, "a replay in format \"" + format + "\"; this build reads format " + std::to_string(kReplayFormat));
      if (sp == std::string_view::npos || sp + 7 >= rest.size()) return fail(1, "the version line names no build");
      // The separator has 7 characters. In "1 build 0.1.0" it is found at 1, so the build's name
      // starts at 8.
      out.build = std::string(rest.substr(sp + 7));
      // A replay from another build is marked, not refused; the caller decides what to do with it.
      out.sameBuild = out.build == build;
      continue;
    }
    std::vector<Token> tok;
    std::string error;
    if (!Tokenize(line, tok, error)) return fail(lineNo, error);
    if (tok.empty()) continue;
    // Stands after the test for empty lines, so blank lines and comments may still follow the end
    // line.
    if (ended) return fail(lineNo, "nothing may follow the end line");
    int64_t frame = 0;
    if (!ParseFrame(tok[0], frame)) {
      // The header: what the game was started with, before the first frame's line.
      const std::string& key = tok[0].text;
      // Once a command has been read, a line without a frame stamp is an error, even when it is a
      // valid header line.
      if (!out.script.commands.empty()) return fail(lineNo, "the line must start with a frame, as f12");
      if (key == "seed") {
        char* end = nullptr;
        errno = 0;
        const std::string& v = tok.size() == 2 ? tok[1].text : std::string();
        out.seed = std::strtoull(v.c_str(), &end, 10);
        // The first character must be a digit because strtoull also accepts a sign and would wrap
        // -1 round to the largest seed.
        if (v.empty() || v[0] < '0' || v[0] > '9' || end != v.c_str() + v.size() || errno == ERANGE)
          return fail(lineNo, "usage: seed N (0 to 18446744073709551615)");
        seed = true;
      } else if (key == "scene") {
        if (tok.size() != 2 || !ParseInt(tok[1].text, out.scene) || out.scene < 0) return fail(lineNo, "usage: scene INDEX");
      } else if (key == "dev") {
        if (tok.size() != 2 || (tok[1].text != "on" && tok[1].text != "off")) return fail(lineNo, "usage: dev on|off");
        out.dev = tok[1].text == "on";
      } else if (key == "profile") {
        if (tok.size() != 2 || (tok[1].text != "memory" && tok[1].text != "file"))
          return fail(lineNo, "usage: profile memory|file");
        out.profileFile = tok[1].text == "file";
      } else if (key == "pack") {
        if (tok.size() != 2 || tok[1].text.size() != 16 ||
            tok[1].text.find_first_not_of("0123456789abcdef") != std::string::npos)
          return fail(lineNo, "usage: pack HASH (16 hex digits)");
        out.pack = tok[1].text;
      } else {
        return fail(lineNo, "the line must start with a frame, as f12, or be seed, scene, dev, profile or pack before the first frame");
      }
      continue;
    }
    // The seed is the one header line a replay must have. Without the others, the result keeps its
    // default values.
    if (!seed) return fail(lineNo, "the seed must come before the first frame");
    if (frame > kMaxReplayFrames)
      return fail(lineNo, "frame " + std::to_string(frame) + " is beyond a day of play: a replay has at most " +
                              std::to_string(kMaxReplayFrames) + " frames");
    // Equal frames are fine, since one frame can hold several commands; only going back is
    // refused.
    if (frame < lastFrame) return fail(lineNo, "frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame));
    if (tok.size() < 2) return fail(lineNo, "a command must follow the frame");
    ScriptCommand cmd;
    cmd.line = lineNo;
    cmd.frame = frame;
    error = ParseVerb(tok, cmd, "fN", true);
    if (!error.empty()) return fail(lineNo, error);
    // A lastStepFrame of 0 means no step has been read. Frame 1 must bring one before any other
    // command of the game's frames, so playback does not start on the player's initial step of 0.
    if (cmd.kind == K::Step) {
      if (frame == 0) return fail(lineNo, "the first frame is f1: f0 holds what comes before it");
      if (lastStepFrame == frame) return fail(lineNo, "frame " + std::to_string(frame) + " has a second step");
      if (lastStepFrame == 0 && frame != 1) return fail(lineNo, "the step of frame 1 must come first");
      lastStepFrame = frame;
    } else if (frame > 0 && lastStepFrame == 0) {
      return fail(lineNo, "the step of frame 1 must come first");
    }
    // This also refuses an end line at f0, so a replay that passes has at least one frame.
    if (frame == 0 && cmd.kind != K::StoreSet && cmd.kind != K::Net && cmd.kind != K::TimeScale)
      return fail(lineNo, "before the first frame a replay only sets the profile, the network and the time scale");
    if (cmd.kind == K::End) {
      ended = true;
      // The end line's own stamp gives the length: "f600 end" has HasFrame allow frames 1 to 600.
      out.frames = frame;
    }
    lastFrame = frame;
    out.script.commands.push_back(std::move(cmd));
  }
  // What follows concerns the whole file, so fail must not blame the last line for it.
  brokenOff = false;
  if (!seed) return fail(lineNo, "the replay has no seed line");
  // A crash writes its replay whole, end line included: a file without one was cut short.
  if (!ended) return fail(lineNo, "the replay stops without its end line: the file is cut short");
  return out;
}

// Writes a command as ParseVerb reads it, without the stamp, which Line and Setup add. Kinds that
// use args[0] must come with that argument filled in, as the parser leaves them.
std::string FormatCommand(const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  switch (c.kind) {
    case K::Call: {
      std::string s = "call " + c.target + "." + c.handler;
      for (const pf::Value& v : c.args) s += " " + FormatArg(v);
      return s;
    }
    case K::Click: return "click " + c.target;
    case K::Type: return "type " + c.target + " " + Quote(c.args[0].AsString());
    case K::KeyDown: return "key down " + c.target;
    case K::KeyUp: return "key up " + c.target;
    case K::StoreSet: {
      const pf::Value& v = c.args[0];
      return "store set " + c.target + " " + c.handler + " " +
             (v.IsString() ? Quote(v.AsString()) : v.IsInt() ? std::to_string(v.AsInt()) : FormatArg(v));
    }
    case K::Ad: return "ad rewarded " + c.handler;
    case K::AdEnded: return "ad ended " + c.handler;
    case K::Net: return std::string("net ") + (c.args[0].AsBool() ? "online" : "offline");
    // The float is widened to double first, so the digits written are those of the float's own
    // value and narrowing it again gives the same scale.
    case K::TimeScale: return "timescale " + ExactNumber(c.args[0].AsFloat());
    case K::Quit: return "quit";
    case K::Step: return "step " + ExactNumber(c.t);
    case K::Tap: return "tap " + c.target;
    case K::Settings: return "settings";
    // Only "rate" has an argument, so args must not be read for the other choices.
    case K::Rating: return "rating " + c.handler + (c.handler == "rate" ? " " + Quote(c.args[0].AsString()) : "");
    case K::Check: return "check " + c.target;
    case K::End: return "end";
  }
  return {};
}

// Keeps a pointer to the script's commands, and the pointers handed out later lead into them too.
// The script must outlive the cursor and stay unchanged.
ScriptCursor::ScriptCursor(const ParsedScript& script)
    : commands_(&script.commands), order_(script.commands.size()), taken_(script.commands.size(), false) {
  // Only indices are sorted, not the commands. Times 2, 0.5, 0.5 give the order 1, 2, 0.
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
  // Stable: commands of one time run as written. Most scripts are written in time order already.
  auto earlier = [&](size_t a, size_t b) { return script.commands[a].t < script.commands[b].t; };
  if (!std::is_sorted(order_.begin(), order_.end(), earlier)) std::stable_sort(order_.begin(), order_.end(), earlier);
}

// Hands out the commands at time 0 that pick accepts, in script order, and marks them taken so
// that NextDue passes over them. The others stay for NextDue, since next_ does not move here.
std::vector<const ScriptCommand*> ScriptCursor::TakeAtStart(bool (*pick)(const ScriptCommand&)) {
  std::vector<const ScriptCommand*> out;
  // The order is sorted by time, so the first command later than 0 ends the search.
  for (size_t i = next_; i < order_.size() && (*commands_)[order_[i]].t <= 0; ++i) {
    const ScriptCommand& c = (*commands_)[order_[i]];
    if (taken_[order_[i]] || !pick(c)) continue;
    taken_[order_[i]] = true;
    out.push_back(&c);
  }
  return out;
}

// Gives one command per call and null once nothing more is due, so a caller repeats it within a
// frame until it gets null.
const ScriptCommand* ScriptCursor::NextDue(double clock) {
  while (next_ < order_.size() && taken_[order_[next_]]) ++next_;
  // The runner's clock is a sum of steps: a command at 0.5 s is due on the frame that reaches it.
  if (next_ == order_.size() || (*commands_)[order_[next_]].t > clock + 1e-9) return nullptr;
  taken_[order_[next_]] = true;
  return &(*commands_)[order_[next_++]];
}

// A missing object or button is logged with the script's line and the script goes on. The two
// cases have separate messages, so a misspelt name can be told from an object of the wrong kind.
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

// Handles a failed lookup as ClickObject does, with a warning and no change to the game. The
// parser guarantees the text in args[0]; a command built by hand must supply it.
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
