#!/usr/bin/env python3
"""The league server under load from wrk on 127.0.0.1: GET /opponent and POST /matches at 200
connections, on SQLite and on a throwaway PostgreSQL, with GHOSTS generated ghosts stored;
requests a second, latency percentiles and the server's resident memory at 10,000 ghosts and at
GHOSTS. Bounded: each load runs SECONDS.

    bench/league_bench.py [--build build/release] [--ghosts 1000000] [--seconds 10]
                          [--connections 200] [--threads 4] [--server-threads 64] [--store both]
                          [--store-connections N] [--opponent-only] [--server-cores 2-5] [--load-cores 6-9]

Needs wrk and PostgreSQL's server (DIALBRAWL_SETUP_LEAGUE_BENCH=1 scripts/setup)."""

import argparse
import hashlib
import json
import os
import pwd
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SECRET = "b" * 64
HASH = hashlib.sha256(SECRET.encode()).hexdigest()


def as_postgres(cmd):
    return (["runuser", "-u", "postgres", "--"] + cmd) if os.geteuid() == 0 else cmd


class Postgres:
    def __init__(self, cores):
        bins = sorted(Path("/usr/lib/postgresql").glob("*/bin/initdb"))
        if not bins:
            sys.exit("league_bench: no PostgreSQL server programs")
        self.bin = bins[-1].parent
        self.dir = tempfile.mkdtemp(prefix="dialbrawl-pg-bench-", dir="/tmp")
        if os.geteuid() == 0:
            pg = pwd.getpwnam("postgres")
            os.chown(self.dir, pg.pw_uid, pg.pw_gid)
        subprocess.run(as_postgres([str(self.bin / "initdb"), "-D", self.dir + "/data", "-A", "trust", "-U", "postgres",
                                    "--no-sync"]), check=True, stdout=subprocess.DEVNULL)
        # Started under the server's cores: its back ends inherit them, so the figures are of those cores.
        pin = ["taskset", "-c", cores] if cores else []
        subprocess.run(pin + as_postgres([str(self.bin / "pg_ctl"), "-D", self.dir + "/data", "-w", "-l", self.dir + "/log",
                                    "-o", f"-k {self.dir} -c listen_addresses= -c max_connections=400 -c fsync=off",
                                    "start"]), check=True, stdout=subprocess.DEVNULL)
        self.url = f"postgresql:///postgres?host={self.dir}&user=postgres"

    def sql(self, text):
        subprocess.run(["psql", "-q", "-h", self.dir, "-U", "postgres", "-d", "postgres", "-v", "ON_ERROR_STOP=1",
                        "-c", text], check=True, stdout=subprocess.DEVNULL)

    def stop(self):
        subprocess.run(as_postgres([str(self.bin / "pg_ctl"), "-D", self.dir + "/data", "-w", "-m", "fast", "stop"]),
                       stdout=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)


class Server:
    def __init__(self, exe, db, threads, log, cores=None, connections=0):
        self.log = log
        pin = ["taskset", "-c", cores] if cores else []
        self.proc = subprocess.Popen(pin + [exe, "--db", db, "--listen", "127.0.0.1:0", "--threads", str(threads),
                                      "--rate", "1000000"] +
                                     (["--store-connections", str(connections)] if connections else []),
                                     stdout=subprocess.DEVNULL, stderr=open(log, "w"))
        deadline = time.time() + 120
        self.port = None
        while time.time() < deadline and self.port is None:
            for line in Path(log).read_text().splitlines():
                m = re.search(r'"port":(\d+)', line)
                if '"listening"' in line and m:
                    self.port = int(m.group(1))
            if self.proc.poll() is not None:
                sys.exit("league_bench: the server exited: " + Path(log).read_text())
            time.sleep(0.05)
        if self.port is None:
            sys.exit("league_bench: the server did not listen")

    def rss_kb(self):
        for line in Path(f"/proc/{self.proc.pid}/status").read_text().splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
        return 0

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=60)


def seed(store, pg, path, first, last):
    """Players first..last (ids p0000001...), each on the board with a ghost of 200 taps."""
    taps = ",".join("%.4f" % ((i * 37 % 100) / 100) for i in range(200))
    if store == "postgresql":
        pg.sql(f"INSERT INTO players SELECT 'p' || lpad(i::text, 7, '0'), 'G' || i, '{HASH}',"
               f" 900 + (i::bigint * 7919 % 1200), 80, 0.06, 1, 0 FROM generate_series({first}, {last}) i")
        pg.sql(f"INSERT INTO ghosts SELECT 'p' || lpad(i::text, 7, '0'), 'G' || i, i % 4, i % 30, i % 30, '{taps}', 0"
               f" FROM generate_series({first}, {last}) i")
        pg.sql("ANALYZE")
    else:
        db = sqlite3.connect(path)
        db.execute(f"INSERT INTO players WITH RECURSIVE c(i) AS (SELECT {first} UNION ALL SELECT i + 1 FROM c"
                   f" WHERE i < {last}) SELECT printf('p%07d', i), 'G' || i, '{HASH}', 900 + (i * 7919 % 1200), 80,"
                   " 0.06, 1, 0 FROM c")
        db.execute(f"INSERT INTO ghosts WITH RECURSIVE c(i) AS (SELECT {first} UNION ALL SELECT i + 1 FROM c"
                   f" WHERE i < {last}) SELECT printf('p%07d', i), 'G' || i, i % 4, i % 30, i % 30, '{taps}', 0 FROM c")
        db.commit()
        db.execute("ANALYZE")
        db.close()


def offers(store, pg, path, n):
    """Player i may upload a match against the ghost of player n + i."""
    now = int(time.time() * 1000)
    sql = (f"INSERT INTO offers SELECT 'p' || lpad(i::text, 7, '0'), 'p' || lpad((i + {n})::text, 7, '0'), {now}"
           f" FROM generate_series(1, {n}) i")
    if store == "postgresql":
        pg.sql(sql)
    else:
        db = sqlite3.connect(path)
        db.execute(f"INSERT INTO offers WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < {n})"
                   f" SELECT printf('p%07d', i), printf('p%07d', i + {n}), {now} FROM c")
        db.commit()
        db.close()


def uploads(exe, n, out):
    """n versus replays of a minute or two, each with the result its own play gives."""
    pack = subprocess.run([str(Path(exe).parent / "dialbrawl"), "--check-pack", str(ROOT / "data/default-pack.json")],
                          capture_output=True, text=True).stdout.strip().split()[-1]
    with open(out, "w") as f, tempfile.TemporaryDirectory() as tmp:
        seed = 1000
        for i in range(1, n + 1):
            # A seed whose match is still on after four minutes is passed over.
            while True:
                seed += 1
                replay = (f"# dialbrawl replay 1 build 0.1.0\nseed {seed}\nscene 1\ndev off\nprofile memory\n"
                          f"pack {pack}\nf0 store set GameLevel int 5\nf1 step 0.016666666666666666\n")
                replay += "".join(f"f{t} tap TapArea\n" for t in range(240 + seed % 13, 14400, 45))
                replay += "f14400 end\n"
                Path(tmp, "r").write_text(replay)
                got = subprocess.run([exe, "--verify-replay", str(Path(tmp, "r"))], capture_output=True, text=True)
                if got.returncode == 0:
                    break
            result = json.loads(got.stdout)
            result.pop("frames")
            f.write(json.dumps({"player": "p%07d" % i, "opponent": "p%07d" % (i + n), "replay": replay,
                                "result": result}) + "\n")


def wrk(args, port, script, env):
    pin = ["taskset", "-c", args.load_cores] if args.load_cores else []
    cmd = pin + ["wrk", "-t", str(args.threads), "-c", str(args.connections), "-d", f"{args.seconds}s", "--latency",
           "--timeout", "30s", "-s", str(ROOT / "bench/league" / script), f"http://127.0.0.1:{port}"]
    out = subprocess.run(cmd, capture_output=True, text=True, env={**os.environ, **env}).stdout
    rps = re.search(r"Requests/sec:\s+([\d.]+)", out)
    p50 = re.search(r"50%\s+([\d.]+\w+)", out)
    p99 = re.search(r"99%\s+([\d.]+\w+)", out)
    bad = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return {"rps": float(rps.group(1)) if rps else 0, "p50": p50.group(1) if p50 else "?",
            "p99": p99.group(1) if p99 else "?", "non2xx": int(bad.group(1)) if bad else 0}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(ROOT / "build/release"))
    ap.add_argument("--ghosts", type=int, default=1_000_000)
    ap.add_argument("--seconds", type=int, default=10)
    ap.add_argument("--connections", type=int, default=200)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--server-threads", type=int, default=64)
    ap.add_argument("--server-cores", default="", help="taskset list for the server (and PostgreSQL), e.g. 2-5")
    ap.add_argument("--load-cores", default="", help="taskset list for wrk, e.g. 6-9")
    ap.add_argument("--uploads", type=int, default=1500)
    ap.add_argument("--store-connections", type=int, default=0, help="the server's connections to the store (default: its threads)")
    ap.add_argument("--store", choices=["sqlite", "postgresql", "both"], default="both")
    ap.add_argument("--opponent-only", action="store_true", help="measure GET /opponent only (no uploads prepared or sent)")
    args = ap.parse_args()
    exe = str(Path(args.build) / "dialbrawl-league")
    if not shutil.which("wrk"):
        sys.exit("league_bench: wrk is not installed (DIALBRAWL_SETUP_LEAGUE_BENCH=1 scripts/setup)")
    # The servers' logs stay there after the run, for a look at what was refused.
    work = os.path.join(args.build, "league-bench")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    upload_file = os.path.join(work, "uploads.jsonl")
    started = time.time()
    if not args.opponent_only:
        uploads(exe, args.uploads, upload_file)
        print(f"{args.uploads} uploads prepared in {time.time() - started:.1f} s")
    env = {"LEAGUE_BENCH_SECRET": SECRET, "LEAGUE_BENCH_PLAYERS": "10000", "LEAGUE_BENCH_UPLOADS": upload_file,
           "LEAGUE_BENCH_THREADS": str(args.threads)}
    stores = ["sqlite", "postgresql"] if args.store == "both" else [args.store]
    for store in stores:
        pg = Postgres(args.server_cores) if store == "postgresql" else None
        path = os.path.join(work, "league.db")
        db = pg.url if pg else path
        try:
            Server(exe, db, 1, os.path.join(work, "migrate.log")).stop()
            seed(store, pg, path, 1, 10000)
            server = Server(exe, db, args.server_threads, os.path.join(work, f"{store}.log"), args.server_cores,
                            args.store_connections)
            small = wrk(args, server.port, "opponent.lua", env)
            rss_small = server.rss_kb()
            server.stop()
            started = time.time()
            seed(store, pg, path, 10001, args.ghosts)
            seeded = time.time() - started
            offers(store, pg, path, args.uploads)
            server = Server(exe, db, args.server_threads, os.path.join(work, f"{store}.log"), args.server_cores,
                            args.store_connections)
            big = wrk(args, server.port, "opponent.lua", env)
            rss_big = server.rss_kb()
            if not args.opponent_only:
                up = wrk(args, server.port, "upload.lua", env)
                rss_up = server.rss_kb()
            server.stop()
            print(f"\n{store}: {args.ghosts} ghosts ({seeded:.0f} s to seed), {args.connections} connections,"
                  f" {args.server_threads} server threads, {args.store_connections or args.server_threads} store"
                  f" connections, {args.seconds} s each,"
                  f" server on cores {args.server_cores or 'any'}, wrk on {args.load_cores or 'any'}")
            print(f"  GET /opponent at 10,000 ghosts: {small['rps']:.0f}/s, P50 {small['p50']}, P99 {small['p99']},"
                  f" non-2xx {small['non2xx']}; server RSS {rss_small // 1024} MB")
            print(f"  GET /opponent at {args.ghosts} ghosts: {big['rps']:.0f}/s, P50 {big['p50']}, P99 {big['p99']},"
                  f" non-2xx {big['non2xx']}; server RSS {rss_big // 1024} MB")
            if not args.opponent_only:
                print(f"  POST /matches: {up['rps']:.0f}/s, P50 {up['p50']}, P99 {up['p99']}, non-2xx {up['non2xx']}"
                      f" (past {args.uploads} they repeat: 409); server RSS {rss_up // 1024} MB")
        finally:
            if pg:
                pg.stop()
    print(f"\nthe servers' logs: {work}")


if __name__ == "__main__":
    main()
