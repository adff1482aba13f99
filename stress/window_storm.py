#!/usr/bin/env python3
# Input storms on the real window under Xvfb: random resizes (tiny and very wide ones too),
# the window hidden and shown again mid-match, F11 over and over, clicks and keys at random
# places a millisecond apart. The game must keep running (a watchdog fails a hang), quit
# cleanly when asked, print no sanitizer report, and leave a profile that passes its
# integrity check.
import argparse
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

KEYS = ['space', 'Return', 'Escape', 'F11', 'a', 'BackSpace', 'Up', 'Down', 'Left', 'Right', '1']


def storm_actions(rng, seconds):
    """More xdotool commands, a millisecond apart, than `seconds` of storm can send: the
    storm is stopped by the clock, as fast as xdotool delivers them."""
    out = []
    t = 0.0
    n = 0
    while t < seconds:
        roll = rng.random()
        if roll < 0.02:
            # The window's own minimum holds it back from the tiniest sizes; very wide ones letterbox.
            w, h = rng.choice([(1, 1), (120, 300), (4000, 300), (300, 2000), (640, 360), (540, 960)])
            out.append('windowsize $w %d %d' % (w, h))
        elif roll < 0.03:
            out.append('windowunmap $w')
            out.append('windowmap $w')
        elif roll < 0.05:
            out.append('key --delay 0 --window $w F11')
        elif roll < 0.55:
            out.append('mousemove --window $w %d %d click 1' % (rng.randrange(0, 540), rng.randrange(0, 960)))
        else:
            out.append('key --delay 0 --window $w %s' % rng.choice(KEYS))
        out.append('sleep 0.001')
        t += 0.001
        n += 1
    return out, n


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument('--game', required=True)
    ap.add_argument('--seconds', type=float, default=60, help='seconds of storm')
    ap.add_argument('--seed', type=int, default=1)
    args = ap.parse_args()
    for tool in ('xvfb-run', 'xdotool'):
        if not shutil.which(tool):
            print('window storm: %s is missing (DIALBRAWL_SETUP_WINDOW_TESTS=1 scripts/setup installs it)' % tool)
            return 1
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix='dialbrawl_storm_')
    profile = os.path.join(work, 'profile.db')
    actions, count = storm_actions(rng, args.seconds)
    with open(os.path.join(work, 'storm.xdo'), 'w') as f:
        f.write('\n'.join(actions) + '\n')
    # The storm itself: the game in real time (as a player has it), xdotool reading the
    # commands from a file, then a quit request and a watchdog on the way out. The window
    # it leaves is kept in the work folder, not in the user's own config.
    driver = os.path.join(work, 'drive.sh')
    with open(driver, 'w') as f:
        f.write('''
XDG_CONFIG_HOME='%(work)s' ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 SDL_AUDIODRIVER=dummy '%(game)s' --profile '%(profile)s' --size 540x960 &
pid=$!
w=
# A loaded machine (CI, or tests side by side) can take a minute or more to show the window.
for i in $(seq 3600); do w=$(xdotool search --name 'Dial Brawl' 2>/dev/null | head -1); [ -n "$w" ] && break; sleep 0.05; done
[ -n "$w" ] || { kill -9 $pid; echo "storm: no window after three minutes"; exit 3; }
sed "s/\\$w/$w/g" '%(work)s/storm.xdo' > '%(work)s/storm.run'
timeout %(seconds)s xdotool '%(work)s/storm.run' 2>/dev/null
kill -0 $pid || { echo "storm: the game ended during the storm"; wait $pid; exit 4; }
kill -TERM $pid
for i in $(seq 200); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then kill -9 $pid; echo "storm: the game did not quit within 20 s (hung)"; exit 5; fi
wait $pid
''' % {'game': os.path.abspath(args.game), 'profile': profile, 'work': work, 'seconds': args.seconds})
    display = str(300 + (os.getpid() * 8 + 7) % 30000)
    start = time.time()
    # The watchdog of the whole run: the storm's own length plus generous slack. -noreset: an X
    # server that resets when its last client leaves drops the game if it connects meanwhile.
    try:
        run = subprocess.run(['xvfb-run', '-n', display, '-s', '-screen 0 4200x2100x24 -noreset', 'sh', driver],
                             capture_output=True, timeout=args.seconds * 4 + 420)
    except subprocess.TimeoutExpired:
        print('window storm: hung (the watchdog ended it)')
        return 1
    took = time.time() - start
    out = (run.stdout + run.stderr).decode('utf-8', 'replace')
    failed = []
    if run.returncode != 0:
        failed.append('exit status %d' % run.returncode)
    if 'Sanitizer' in out or 'runtime error' in out:
        failed.append('a sanitizer report')
    integrity = 'no profile'
    if os.path.exists(profile):
        con = sqlite3.connect(profile)
        integrity = con.execute('PRAGMA integrity_check').fetchone()[0]
        con.close()
    if integrity != 'ok':
        failed.append('integrity_check: %s' % integrity)
    print('window storm: %.0f s of resizes, hiding, F11, clicks and keys a millisecond apart (%.0f s in all): %s; '
          'profile integrity %s' % (args.seconds, took, 'FAILED: ' + ', '.join(failed) if failed else 'no hang, no crash, no report',
           integrity))
    if failed:
        print(out[-4000:])
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
