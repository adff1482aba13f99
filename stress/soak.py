#!/usr/bin/env python3
# The soak: many whole matches under the sanitizers, spread over the cores, with no
# report allowed; then one process playing match after match (claim, the menu, start
# again) whose resident memory is sampled at the end of every match.
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import time

# A main-scene match driven as a player would: the first-run panels, the start, a tap
# every second (it lands on the player's turns), the claim on the end panel, and the
# start again. Taps on buttons not shown do nothing, so one line per second does all.
MATCH_SECONDS = 200


def main_script(seconds):
    lines = ['0.5 type InputF "Soak"', '1 click NameConfirm', '1.5 click Character2']
    for t in range(2, int(seconds) + 1):
        lines += ['%d click main' % t, '%d.5 click TapArea' % t, '%d.75 click eButton' % t]
    return '\n'.join(lines) + '\n'


SANITIZER_ENV = {'ASAN_OPTIONS': 'detect_leaks=1:abort_on_error=1', 'UBSAN_OPTIONS': 'print_stacktrace=1'}


def one_match(game, i, script):
    # Even runs: the self-playing versus scene; odd runs: the main scene by script.
    if i % 2 == 0:
        cmd = [game, '--headless', '--scene', 'Multiplayer', '--seconds', '200', '--seed', str(i)]
    else:
        cmd = [game, '--headless', '--seconds', str(MATCH_SECONDS), '--seed', str(i), '--script', script,
               '--trace', '-']
    env = dict(os.environ, **SANITIZER_ENV)
    out = subprocess.run(cmd, capture_output=True, env=env)
    err = out.stderr.decode('utf-8', 'replace')
    reported = 'Sanitizer' in err or 'runtime error' in err
    ended = i % 2 == 0 or b'"Match Ended"' in out.stdout
    return i, out.returncode, reported, ended, err[-2000:]


def rss_kb(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


def slope(xs, ys):
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    den = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den if den else 0.0


def matches_in_a_row(game, count, workdir):
    script = os.path.join(workdir, 'in_a_row.txt')
    with open(script, 'w') as f:
        f.write(main_script(count * MATCH_SECONDS * 1.2))
    cmd = [game, '--headless', '--seconds', str(int(count * MATCH_SECONDS * 1.2)), '--seed', '7', '--script', script,
           '--trace', '-']
    env = dict(os.environ, **SANITIZER_ENV)
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    samples = []
    for line in proc.stdout:
        if b'"Match Ended"' in line:
            samples.append(rss_kb(proc.pid))
            if len(samples) == count:
                break
    proc.kill()
    proc.wait()
    err = proc.stderr.read().decode('utf-8', 'replace')
    return samples, err


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument('--game', default='build/asan/dialbrawl', help='an asan build of the game')
    p.add_argument('--rss-game', default='build/release/dialbrawl',
                   help='the build whose memory is sampled (ASan holds freed memory back on purpose)')
    p.add_argument('--matches', type=int, default=1000)
    p.add_argument('--in-a-row', type=int, default=50)
    p.add_argument('--jobs', type=int, default=os.cpu_count() or 2)
    args = p.parse_args()
    workdir = tempfile.mkdtemp(prefix='dialbrawl-soak-')
    failed = 0
    try:
        script = os.path.join(workdir, 'match.txt')
        with open(script, 'w') as f:
            f.write(main_script(MATCH_SECONDS))
        start = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda i: one_match(args.game, i, script), range(args.matches)))
        elapsed = time.monotonic() - start
        for i, rc, reported, ended, err in results:
            if rc != 0 or reported or not ended:
                failed += 1
                print('match %d: status %d%s%s\n%s' % (i, rc, ', sanitizer report' if reported else '',
                                                        '' if ended else ', the match did not end', err))
        reports = sum(1 for r in results if r[2])
        print('soak: %d matches (%d versus, %d main scene by script) under %s on %d jobs in %.0f s: '
              '%d sanitizer reports, %d failed' % (len(results), (len(results) + 1) // 2, len(results) // 2,
                                                   args.game, args.jobs, elapsed, reports, failed))

        if args.in_a_row > 0:
            samples, err = matches_in_a_row(args.rss_game, args.in_a_row, workdir)
            if len(samples) < args.in_a_row:
                failed += 1
                print('in a row: only %d matches ended\n%s' % (len(samples), err[-2000:]))
            elif 'Sanitizer' in err or 'runtime error' in err:
                failed += 1
                print('in a row: sanitizer report\n' + err[-2000:])
            if len(samples) > 2:
                # The first matches fill caches and pools; the slope is taken from the fifth on.
                first = min(4, len(samples) - 2)
                xs = list(range(first + 1, len(samples) + 1))
                s = slope(xs, samples[first:])
                print('in a row: %d matches in one process (%s); resident memory %d KB after the first, %d KB after '
                      'the last, %.1f KB per match from the %dth on' % (len(samples), args.rss_game, samples[0],
                                                                       samples[-1], s, first + 1))
    finally:
        for name in os.listdir(workdir):
            os.unlink(os.path.join(workdir, name))
        os.rmdir(workdir)
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
