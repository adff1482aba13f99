#!/usr/bin/env python3
# The kill loop: kills the game with SIGKILL at random moments while it writes its
# profile, then checks the file with PRAGMA integrity_check and that every write the
# game had reported done is in it.
#
# When a write is "reported done": the store traces a write as it starts it, and it
# returns only once the write (or its whole transaction) is durable; transactions end
# within the frame that opened them. So every write of a frame before the frame of the
# last trace line that came out is done. The trace goes to a pseudo-terminal, where the
# game's standard output is flushed at every line.
#
# What the file must hold: the run is deterministic (same seed, same script, same
# trace), so an unkilled reference run gives the whole sequence of writes. The killed
# game's file must equal the state after some prefix of that sequence no shorter than
# the writes reported done: nothing reported is lost, nothing appears out of order.
import argparse
import concurrent.futures
import json
import math
import os
import pty
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))


def command(game, seed, profile, script):
    return [game, '--headless', '--seconds', '45', '--seed', str(seed), '--profile', profile,
            '--script', script, '--trace', '-']


def store_writes(lines):
    writes = []
    for line in lines:
        e = json.loads(line)
        if e.get('kind') == 'store':
            writes.append((e['frame'], e['key'], e['type'], e['value']))
    return writes


def same_value(type_, want, got):
    if type_ == 'float':
        if want is None or (isinstance(want, float) and math.isnan(want)):
            return got is None
        return got is not None and math.isclose(float(want), float(got), rel_tol=1e-6, abs_tol=1e-6)
    return want == got


TYPES = {'int': 0, 'float': 1, 'string': 2}


def read_profile(path):
    """The file's rows as {key: (type, value)}, and its integrity_check answer."""
    if not os.path.exists(path):
        return {}, 'ok'
    db = sqlite3.connect(path)
    try:
        check = db.execute('PRAGMA integrity_check').fetchall()
        rows = db.execute('SELECT key, type, value FROM kv').fetchall()
    except sqlite3.OperationalError as e:
        # Killed before the table was made: an empty profile.
        if 'no such table' in str(e):
            return {}, 'ok'
        raise
    finally:
        db.close()
    out = {}
    for key, type_, value in rows:
        key = bytes(key).decode('utf-8', 'replace') if isinstance(key, (bytes, memoryview)) else key
        if isinstance(value, (bytes, memoryview)):
            value = bytes(value).decode('utf-8', 'replace')
        out[key] = (type_, value)
    return out, '; '.join(str(r[0]) for r in check)


def matches(state, profile):
    if set(state) != set(profile):
        return False
    for key, (type_, want) in state.items():
        got_type, got = profile[key]
        if got_type != TYPES[type_] or not same_value(type_, want, got):
            return False
    return True


def find_prefix(writes, done, profile):
    """The shortest prefix of at least `done` writes whose state is the profile, or None."""
    state = {}
    for i, (_, key, type_, value) in enumerate(writes):
        if i >= done and matches(state, profile):
            return i
        state[key] = (type_, value)
    return len(writes) if matches(state, profile) else None


def self_check(writes):
    """The checker must tell a good file from a file that lost or changed a reported write."""
    full = {}
    for _, key, type_, value in writes:
        full[key] = (TYPES[type_], value)
    assert find_prefix(writes, len(writes), full) == len(writes), 'the checker refused a whole profile'
    lost = dict(full)
    lost.pop(writes[-1][1])
    assert find_prefix(writes, len(writes), lost) is None, 'the checker missed a lost write'
    changed = dict(full)
    key = next(k for k, (t, _) in full.items() if t == 0)
    changed[key] = (0, full[key][1] + 12345)
    assert find_prefix(writes, len(writes), changed) is None, 'the checker missed a changed write'


def run_killed(game, seed, script, workdir, delay, rng):
    profile = os.path.join(workdir, 'profile.db')
    for suffix in ('', '-journal', '-wal', '-shm'):
        if os.path.exists(profile + suffix):
            os.unlink(profile + suffix)
    master, slave = pty.openpty()
    # Raw mode: no "\r\n" for "\n", no echo.
    tty.setraw(slave)
    proc = subprocess.Popen(command(game, seed, profile, script), stdout=slave, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL, close_fds=True)
    os.close(slave)
    # Read as it comes: a full terminal buffer would hold the game up in its writes.
    chunks = []

    def read():
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            chunks.append(chunk)

    reader = threading.Thread(target=read)
    reader.start()
    time.sleep(delay)
    proc.send_signal(signal.SIGKILL)
    proc.wait()
    reader.join()
    os.close(master)
    lines = b''.join(chunks).decode('utf-8', 'replace').split('\n')
    complete = [l for l in lines[:-1] if l.strip()]
    return profile, complete, proc.returncode


def one(args, i, references):
    rng = random.Random(args.seed_base * 100003 + i)
    seed = args.seed_base + i % args.seeds
    ref_lines, ref_writes, wall = references[seed]
    workdir = tempfile.mkdtemp(prefix='kill-%d-' % i, dir=args.workdir)
    delay = rng.uniform(0, wall)
    profile, lines, rc = run_killed(args.game, seed, args.script, workdir, delay, rng)
    problems = []
    if lines != ref_lines[:len(lines)]:
        problems.append('the killed run\'s trace is not a prefix of the reference run\'s')
    last_frame = json.loads(lines[-1])['frame'] if lines else 0
    done = sum(1 for w in ref_writes if w[0] < last_frame)
    rows, check = read_profile(profile)
    if check != 'ok':
        problems.append('integrity_check: ' + check)
    at = find_prefix(ref_writes, done, rows)
    if at is None:
        problems.append('the profile is not the state after the %d writes reported done (or later ones)' % done)
    for suffix in ('', '-journal', '-wal', '-shm'):
        if os.path.exists(profile + suffix):
            os.unlink(profile + suffix)
    os.rmdir(workdir)
    return {'i': i, 'seed': seed, 'delay': delay, 'killed': rc == -signal.SIGKILL, 'done': done,
            'kept': at, 'writes': len(ref_writes), 'problems': problems}


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument('--game', default='build/release/dialbrawl')
    p.add_argument('--kills', type=int, default=1000)
    p.add_argument('--jobs', type=int, default=os.cpu_count() or 2)
    p.add_argument('--seeds', type=int, default=4, help='distinct seeds the kills cycle through')
    p.add_argument('--seed-base', type=int, default=1)
    p.add_argument('--script', default=os.path.join(HERE, 'kill_script.txt'))
    p.add_argument('--workdir', default=None, help='where the profiles are written (default: a temporary folder)')
    args = p.parse_args()
    own = args.workdir is None
    if own:
        args.workdir = tempfile.mkdtemp(prefix='dialbrawl-kill-')

    references = {}
    for seed in range(args.seed_base, args.seed_base + args.seeds):
        profile = os.path.join(args.workdir, 'reference-%d.db' % seed)
        start = time.monotonic()
        out = subprocess.run(command(args.game, seed, profile, args.script), capture_output=True, check=True)
        wall = time.monotonic() - start
        lines = [l for l in out.stdout.decode('utf-8').split('\n') if l.strip()]
        writes = store_writes(lines)
        rows, check = read_profile(profile)
        # The whole run's file must pass the same check as a killed one.
        if check != 'ok' or find_prefix(writes, len(writes), rows) != len(writes):
            sys.exit('kill loop: the reference run\'s own profile does not hold its writes (seed %d)' % seed)
        self_check(writes)
        references[seed] = (lines, writes, wall)
        for suffix in ('', '-journal', '-wal', '-shm'):
            if os.path.exists(profile + suffix):
                os.unlink(profile + suffix)

    start = time.monotonic()
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for r in pool.map(lambda i: one(args, i, references), range(args.kills)):
            results.append(r)
            for problem in r['problems']:
                print('kill %d (seed %d, after %.3f s): %s' % (r['i'], r['seed'], r['delay'], problem), flush=True)
    elapsed = time.monotonic() - start
    if own:
        os.rmdir(args.workdir)
    failed = [r for r in results if r['problems']]
    killed = sum(1 for r in results if r['killed'])
    mid = sum(1 for r in results if r['killed'] and 0 < r['done'] < r['writes'])
    extra = sum(1 for r in results if r['kept'] is not None and r['kept'] > r['done'])
    writes = references[args.seed_base][1]
    print('kill loop: %d runs, %d killed by SIGKILL (%d of them part-way through the %d writes); '
          '%d failed integrity_check or lost a reported write; %d kept writes beyond those reported; %.0f s'
          % (len(results), killed, mid, len(writes), len(failed), extra, elapsed))
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
