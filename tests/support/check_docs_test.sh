#!/usr/bin/env bash
# scripts/check-docs holds on the README and docs/, and fails, in a copy, on each kind of
# drift: a link to no file, an anchor to no heading, a source file named that is not there, an option missing either way, a
# runnable block that fails.
set -u
here="$(cd "$(dirname "$0")/../.." && pwd)"
game="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$here/scripts/check-docs" --dialbrawl "$game" || fail "the docs themselves do not pass"
for case in none dead-link dead-anchor moved-file undocumented-option unknown-option failing-block; do
  rm -rf "$tmp/root"; mkdir -p "$tmp/root"
  cp -r "$here/README.md" "$here/docs" "$tmp/root/"
  for d in src tests bench scripts data fuzz stress .ci; do ln -s "$here/$d" "$tmp/root/$d"; done
  page="$tmp/root/docs/command-line.md"
  case $case in
    none) ;;
    dead-link) echo 'See [the old notes](notes-gone.md).' >> "$tmp/root/README.md" ;;
    dead-anchor) echo 'See [replays](scripts-and-replays.md#no-such-heading).' >> "$page" ;;
    moved-file) echo 'The drawing is in `src/desktop/renderer3d.cpp`.' >> "$tmp/root/docs/desktop.md" ;;
    undocumented-option) sed -i 's/--windowed/--in-a-window/g' "$page" ;;
    unknown-option) printf '\n| `--turbo` | nothing |\n' >> "$page" ;;
    failing-block) printf '\n```sh runnable\ndialbrawl --no-such-option\n```\n' >> "$page" ;;
  esac
  if [[ $case == none ]]; then
    "$here/scripts/check-docs" --dialbrawl "$game" --root "$tmp/root" >/dev/null || fail "the copy itself does not pass"
    continue
  fi
  "$here/scripts/check-docs" --dialbrawl "$game" --root "$tmp/root" 2>"$tmp/said" && fail "$case passed the check"
  grep -q "problem" "$tmp/said" || fail "$case: no word of what is wrong"
done
echo "ok"
