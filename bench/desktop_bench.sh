#!/usr/bin/env bash
# Times the window on the software renderer: start to first frame, the frame
# time over a scripted match at 720 x 1280, and the peak resident memory; and,
# for reading those, the same for an empty window with a GL context (bench_gl_floor).
# Usage: bench/desktop_bench.sh [BUILD_DIR]   (default build/release; configured Release if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [[ ! -x $build/dialbrawl ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target dialbrawl bench_gl_floor >/dev/null
exe=$build/dialbrawl
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Start to first frame: the game runs one frame and quits. The game itself says when that frame
# was drawn, counted from the launch (DIALBRAWL_PROFILE_START, read before the exec); the whole
# process, exit included, is timed as well.
first=()
whole=()
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  DIALBRAWL_PROFILE_START=$t0 "$exe" --profile :memory: --size 720x1280 --frames 1 >/dev/null 2>"$tmp/start.txt"
  t1=$(date +%s%N)
  first+=($(sed -n 's/^start: last frame drawn *at *\([0-9.]*\) ms.*/\1/p' "$tmp/start.txt"))
  whole+=($(( (t1 - t0) / 1000000 )))
done
firstMedian=$(printf '%s\n' "${first[@]}" | sort -n | sed -n 3p)
wholeMedian=$(printf '%s\n' "${whole[@]}" | sort -n | sed -n 3p)

# A match: 15 seconds of the fixed-step clock, each frame's simulate-and-draw time logged.
DIALBRAWL_FRAME_LOG="$tmp/frames.txt" /usr/bin/time -v "$exe" --profile :memory: --size 720x1280 --seconds 15 \
  --script docs/scripts/match.txt >/dev/null 2>"$tmp/time.txt"
peakKb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$tmp/time.txt")
cpuS=$(awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} END {print u + s}' "$tmp/time.txt")
# The first frames build meshes and textures: the steady state starts after a second.
# Column 1: the frame's wall time; column 2: the game thread's CPU time in it.
tail -n +61 "$tmp/frames.txt" | awk '{print $1}' | sort -n > "$tmp/sorted.txt"
cpuMedian=$(tail -n +61 "$tmp/frames.txt" | awk '{print $2}' | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
n=$(wc -l < "$tmp/sorted.txt")
median=$(sed -n "$(( (n + 1) / 2 ))p" "$tmp/sorted.txt")
p99=$(sed -n "$(( n * 99 / 100 ))p" "$tmp/sorted.txt")
max=$(tail -1 "$tmp/sorted.txt")
over=$(awk '$1 > 33 {c++} END {print c + 0}' "$tmp/sorted.txt")

echo "start to first frame drawn: ${firstMedian} ms (median of 5 runs; target < 150); the whole process, exit included: ${wholeMedian} ms"
echo "frame (simulate and draw, 720x1280, $(nproc) cores): median ${median} ms, 99th ${p99} ms, max ${max} ms; ${over} of ${n} over 33 ms (target median < 4, none over 33)"
echo "game thread CPU per frame: median ${cpuMedian} ms (the rest of the frame's time is waiting for the rasteriser's threads)"
echo "process CPU over the match, all threads: ${cpuS} s for $(( n + 60 )) frames"
echo "peak resident memory: $(( peakKb / 1024 )) MB (target < 120)"

# The platform alone: SDL, the GL context, one trivial program, 120 frames at 720 x 1280.
floorFirst=()
for _ in 1 2 3 4 5; do
  floorFirst+=($(DIALBRAWL_PROFILE_START=$(date +%s%N) "$build/bench/bench_gl_floor" | sed -n 's/^first frame drawn at \([0-9.]*\) ms.*/\1/p'))
done
floorKb=$( { /usr/bin/time -f '%M' "$build/bench/bench_gl_floor" >/dev/null; } 2>&1 | tail -1)
echo "an empty window with a GL context, for comparison: first frame drawn $(printf '%s\n' "${floorFirst[@]}" | sort -n | sed -n 3p) ms, peak memory $(( floorKb / 1024 )) MB"
