#!/usr/bin/env bash
# scripts/check-layers passes on the tree and fails on each kind of regression, in a copy.
set -u
here="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$here/scripts/check-layers" "$here/src" || fail "the tree itself does not pass"
for case in host-include render-include render-host switch render-switch; do
  rm -rf "$tmp/src"; cp -r "$here/src" "$tmp/src"
  case $case in
    host-include) echo '#include "match/game_manager.h"' >> "$tmp/src/desktop/pacing.cpp" ;;
    render-include) echo '#include "presentation/feedback.h"' >> "$tmp/src/render/ui_renderer.cpp" ;;
    render-host) echo '#include "desktop/host_probes.h"' >> "$tmp/src/render/gl_util.cpp" ;;
    render-switch) printf '#ifdef __EMSCRIPTEN__\n#endif\n' >> "$tmp/src/render/gl_util.cpp" ;;
    switch) printf '#ifdef __EMSCRIPTEN__\n#endif\n' >> "$tmp/src/platform/world.cpp" ;;
  esac
  "$here/scripts/check-layers" "$tmp/src" 2>"$tmp/said" && fail "$case passed the check"
  grep -q "check-layers:" "$tmp/said" || fail "$case: no word of what is wrong"
done
echo "ok"
