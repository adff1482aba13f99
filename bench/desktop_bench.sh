#!/usr/bin/env bash
# Times the window on the software renderer: start to first frame, the frame time over a scripted
# match at 720 x 1280, and the peak resident memory; and, for reading those, the same for an empty
# window with a GL context (bench_gl_floor). bench/peer_bench sets them beside a general engine's.
# Usage: bench/desktop_bench.sh [BUILD_DIR]   (default build/release; configured Release if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
build=${1:-build/release}
bench_build "$build"
exe=$build/dialbrawl
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Start to first frame: the game runs one frame and quits. The game itself says when that frame
# was drawn, counted from the launch; the whole process, exit included, is timed as well.
first=()
whole=()
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  first+=($(bench_game_first "$exe" 720x1280 "$tmp/start.time"))
  t1=$(date +%s%N)
  whole+=($(( (t1 - t0) / 1000000 )))
done
firstMedian=$(bench_median "${first[@]}")
wholeMedian=$(bench_median "${whole[@]}")

# A match: 15 seconds of the fixed-step clock, each frame's simulate-and-draw time logged.
bench_game_match "$exe" 720x1280 "$tmp/frames.txt" "$tmp/time.txt"
peakKb=$(bench_peak_kb "$tmp/time.txt")
cpuS=$(bench_cpu_s "$tmp/time.txt")
# The first frames build meshes and textures: the steady state starts after a second.
# Column 1: the frame's wall time; column 2: the game thread's CPU time in it.
tail -n +61 "$tmp/frames.txt" | awk '{print $1}' | sort -n > "$tmp/sorted.txt"
cpuMedian=$(tail -n +61 "$tmp/frames.txt" | awk '{print $2}' | bench_pick 0.5)
n=$(wc -l < "$tmp/sorted.txt")
median=$(bench_pick 0.5 < "$tmp/sorted.txt")
p99=$(bench_pick 0.99 < "$tmp/sorted.txt")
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
  floorFirst+=($(bench_floor "$build" 720x1280 120 "$tmp/floor.time"))
done
floorKb=$(bench_peak_kb "$tmp/floor.time")
echo "an empty window with a GL context, for comparison: first frame drawn $(bench_median "${floorFirst[@]}") ms, peak memory $(( floorKb / 1024 )) MB"
