# What the window's benchmarks share (sourced by desktop_bench.sh and peer_bench): building the
# release targets, running the game, the empty GL window and any program under /usr/bin/time,
# and reading medians and percentiles of a column of numbers.

# bench_build BUILD_DIR: configures a Release build there if missing, then builds the game and the floor.
bench_build() {
  if [[ ! -x $1/dialbrawl ]]; then
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$1" --target dialbrawl bench_gl_floor >/dev/null
}

# bench_pick P: the value at fraction P (0.5 the median, 0.99 the 99th) of the numbers on stdin.
bench_pick() {
  sort -g | awk -v p="$1" '{a[NR] = $1} END {if (NR == 0) {print "nan"; exit} i = int(NR * p + 0.5); if (i < 1) i = 1; if (i > NR) i = NR; print a[i]}'
}

# bench_median V...: the median of its arguments.
bench_median() { printf '%s\n' "$@" | bench_pick 0.5; }

# bench_timed TIMEFILE CMD...: runs CMD with /usr/bin/time -v writing to TIMEFILE; CMD's own
# stderr goes to TIMEFILE.err, its stdout to stdout.
bench_timed() {
  local out=$1
  shift
  /usr/bin/time -v -o "$out" "$@" 2>"$out.err"
}
# bench_peak_kb TIMEFILE and bench_cpu_s TIMEFILE: the run's peak resident memory and its CPU
# time over all threads, user and system.
bench_peak_kb() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
bench_cpu_s() { awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {print u + s}' "$1"; }

# bench_game_first EXE SIZE TIMEFILE: the game runs one frame and quits; prints the milliseconds from
# the launch to that frame drawn, as the game itself reports it (DIALBRAWL_PROFILE_START, read
# before the exec). TIMEFILE keeps the whole process's timing.
bench_game_first() {
  DIALBRAWL_PROFILE_START=$(date +%s%N) bench_timed "$3" "$1" --profile :memory: --size "$2" --frames 1 >/dev/null
  sed -n 's/^start: last frame drawn *at *\([0-9.]*\) ms.*/\1/p' "$3.err"
}

# bench_game_match EXE SIZE FRAMELOG TIMEFILE: 15 seconds of the scripted match on the fixed-step
# clock (900 frames), each frame's simulate-and-draw milliseconds and the game thread's CPU
# milliseconds in it written to FRAMELOG.
bench_game_match() {
  DIALBRAWL_FRAME_LOG="$3" bench_timed "$4" "$1" --profile :memory: --size "$2" --seconds 15 \
    --script docs/scripts/match.txt >/dev/null
}

# bench_floor BUILD SIZE FRAMES TIMEFILE [FRAMELOG]: the empty GL window for FRAMES frames; prints
# the milliseconds from its launch to its first frame drawn.
bench_floor() {
  DIALBRAWL_FRAME_LOG="${5:-}" DIALBRAWL_PROFILE_START=$(date +%s%N) bench_timed "$4" "$1/bench/bench_gl_floor" \
    --size "$2" --frames "$3" | sed -n 's/^first frame drawn at \([0-9.]*\) ms.*/\1/p'
}
