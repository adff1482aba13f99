// The page's faces of other scripts than DejaVu's, each a file of its own fetched when the game
// first wants it: at start for the player's language, else the first time a letter of its script
// is drawn. Until it comes that text draws with the faces there; once it comes the font shapes
// it again (render::Font::FaceArrived).
#include <emscripten.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>

#include "render/font.h"
#include "runner/system_language.h"

// clang-format off
// Fetches the face's files (the pre-compressed copies the host sends), writes each where the
// font looks for it, and tells the font once all of them are there. A failed fetch is tried
// again the next time a letter of the script asks.
EM_JS(void, dialbrawl_fetch_face, (int script, const char* files), {
  var list = UTF8ToString(files).split('\n').filter(function(p) { return p; });
  Promise.all(list.map(function(p) {
    return fetch('fonts/' + p.split('/').pop()).then(function(r) {
      if (!r.ok) throw new Error('the face ' + p + ' answered ' + r.status);
      return r.arrayBuffer();
    });
  })).then(function(bytes) {
    list.forEach(function(p, i) {
      FS.mkdirTree(p.substring(0, p.lastIndexOf('/')));
      FS.writeFile(p, new Uint8Array(bytes[i]));
    });
    Module['_dialbrawl_face_arrived'](script, 1);
    // A face fetched before the service worker took the page (a first visit's) is handed to it
    // to keep; later ones it keeps as they pass through it.
    if (navigator.serviceWorker)
      navigator.serviceWorker.ready.then(function(r) {
        list.forEach(function(p) { if (r.active) r.active.postMessage({keep: 'fonts/' + p.split('/').pop()}); });
      });
  }).catch(function(e) {
    console.warn('dialbrawl: ' + e);
    Module['_dialbrawl_face_arrived'](script, 0);
  });
});
// clang-format on

namespace {

// The scripts of the chain after DejaVu, in render::Font::Fallbacks' order.
enum Script { kArabic, kDevanagari, kCjk, kSymbols, kScripts };
enum class State { Wanted, Fetching, Here };
State gState[kScripts] = {};

Script ScriptOf(uint32_t cp) {
  if ((cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0x08A0 && cp <= 0x08FF) ||
      (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF))
    return kArabic;
  if ((cp >= 0x0900 && cp <= 0x097F) || (cp >= 0xA8E0 && cp <= 0xA8FF) || (cp >= 0x1CD0 && cp <= 0x1CFF)) return kDevanagari;
  if ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x2E80 && cp <= 0x2FDF) || (cp >= 0x3000 && cp <= 0x31FF) ||
      (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA960 && cp <= 0xA97F) ||
      (cp >= 0xAC00 && cp <= 0xD7FF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
      (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF))
    return kCjk;
  return kSymbols;
}

void Fetch(Script s) {
  if (gState[s] != State::Wanted) return;
  const auto& chain = render::Font::Fallbacks();
  if (static_cast<size_t>(s) >= chain.size()) return;
  gState[s] = State::Fetching;
  std::string files = chain[s].regular;
  // The bold face where the page ships one (not the Chinese, Japanese and Korean one's).
  if (chain[s].bold && s != kCjk) files += std::string("\n") + chain[s].bold;
  dialbrawl_fetch_face(s, files.c_str());
}

// Is there a catalogue of this language (in any of its regions) in the page's /locale?
bool HasCatalogue(const std::string& primary) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(runner::LocaleFolder(), ec)) {
    const std::string name = e.path().filename().string();
    if (name == primary || name.rfind(primary + "_", 0) == 0) return true;
  }
  return false;
}

void Wanted(uint32_t codepoint) { Fetch(ScriptOf(codepoint)); }

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void dialbrawl_face_arrived(int script, int ok) {
  if (script < 0 || script >= kScripts) return;
  gState[script] = ok ? State::Here : State::Wanted;
  if (ok) render::Font::FaceArrived();
}

namespace web {

// Before the font is loaded: every face of the chain keeps its place, and the faces of the
// languages the browser asks for first (up to the first one the page has) start coming now.
void StartFaces() {
  render::Font::SetFaceWanted(Wanted);
  for (const std::string& tag : runner::SystemLanguages()) {
    std::string primary;
    for (char c : tag) {
      if (c == '-' || c == '_') break;
      primary += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (primary == "ar") Fetch(kArabic);
    else if (primary == "hi") Fetch(kDevanagari);
    else if (primary == "ja" || primary == "zh" || primary == "ko") Fetch(kCjk);
    else if (primary != "en" && !HasCatalogue(primary))
      continue;  // a language the page has no catalogue for: the next one is chosen
    break;
  }
}

}  // namespace web
