#!/usr/bin/env bash
# Plays MATCHES short matches in one window (offscreen driver, fixed step), claiming and
# starting again each time, and samples the game's resident memory after every match:
# a long session must not grow. Prints one line a match and the slope in MB a match.
#   bench/window_soak.sh [MATCHES] [BUILD_DIR] [WxH]
set -euo pipefail
cd "$(dirname "$0")/.."
matches=${1:-30}
build=${2:-build/release}
size=${3:-360x640}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A match: start, taps for five seconds, the end forced, the end panel's CLAIM; 12 s a match.
cycle=12
python3 - "$matches" "$cycle" >"$work/script.txt" <<'PY'
import sys
matches, cycle = int(sys.argv[1]), float(sys.argv[2])
print('0 store set IsNameEntered int 99\n0 store set IsFirstCharacterSelected int 99\n0 store set UserName string "Soak"')
for m in range(matches):
    t = 0.5 + m * cycle
    print(f'{t:.2f} click main')
    for k in range(10):
        print(f'{t + 0.5 + k * 0.5:.2f} click TapArea')
    print(f'{t + 5.5:.2f} call GameManager.OnGameEnd true')
    print(f'{t + 10.5:.2f} click eButton')
PY
seconds=$(python3 -c "print($matches * $cycle + 1)")

SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/dialbrawl" --profile :memory: --size "$size" \
  --seconds "$seconds" --script "$work/script.txt" --trace "$work/trace.jsonl" >"$work/log.txt" 2>&1 &
pid=$!
# Sampled by wall time; the trace's scene loads say which match each sample belongs to.
: >"$work/rss.txt"
while kill -0 "$pid" 2>/dev/null; do
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [[ -n $rss ]] && echo "$(date +%s.%N) $rss" >>"$work/rss.txt"
  sleep 0.5
done
wait "$pid"
python3 - "$work/rss.txt" "$matches" <<'PY'
import sys
samples = [tuple(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
matches = int(sys.argv[2])
t0, t1 = samples[0][0], samples[-1][0]
# Each match takes the same share of the run (a fixed step and the same script every match).
per = (t1 - t0) / matches
peak = {}
for t, rss in samples:
    m = min(matches - 1, int((t - t0) / per))
    peak[m] = max(peak.get(m, 0), rss)
for m in sorted(peak):
    print(f"match {m + 1:3d}: {peak[m] / 1024:7.1f} MB")
# The slope over the second half, once caches and the allocator have settled.
xs = [m for m in sorted(peak) if m >= matches // 2]
ys = [peak[m] / 1024 for m in xs]
n = len(xs)
if n >= 2:
    mx, my = sum(xs) / n, sum(ys) / n
    slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
    print(f"slope over matches {xs[0] + 1}-{xs[-1] + 1}: {slope:+.3f} MB a match")
PY
