#!/bin/bash
# scripts/slurm-sweep on a single-node Slurm of this machine: munged, slurmctld and slurmd started
# here with a throwaway key and configuration in a temp folder, stopped after. Three shards and the
# merge job; the merged matches.csv and summary.json must be the unsharded run's, byte for byte.
# Skipped (status 77) only where the daemons are missing or cannot start, saying which.
#   slurm_test.sh DIALBRAWL_EXE SOURCE_DIR
set -uo pipefail
exe=$1 src=$2
skip() { echo "SKIP: $*"; exit 77; }
for tool in munged slurmctld slurmd sbatch squeue; do
  command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (DIALBRAWL_SETUP_BALANCE=1 scripts/setup)"
done

tmp=$(mktemp -d /tmp/dialbrawl-slurm.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

# A free port pair for the daemons, so a real Slurm on this machine is left alone.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
host=$(hostname -s)
cpus=$(nproc)
[[ $cpus -gt 4 ]] && cpus=4
mkdir -p "$tmp/state" "$tmp/spool" "$tmp/munge"
chmod 700 "$tmp/munge"
head -c 1024 /dev/urandom > "$tmp/munge/munge.key"
chmod 400 "$tmp/munge/munge.key"
user=$(id -un)
cat > "$tmp/slurm.conf" <<EOF
ClusterName=dialbrawltest
SlurmctldHost=$host
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=$user
AuthType=auth/munge
AuthInfo=socket=$tmp/munge/munge.sock
CredType=cred/munge
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool/%n
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
SlurmdTimeout=300
NodeName=$host CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$tmp/slurm.conf

munged --force --key-file="$tmp/munge/munge.key" --socket="$tmp/munge/munge.sock" \
  --pid-file="$tmp/munge/munged.pid" --log-file="$tmp/munge/munged.log" --seed-file="$tmp/munge/seed" \
  >"$tmp/munge/start.log" 2>&1 || skip "munged cannot start: $(cat "$tmp/munge/start.log" "$tmp/munge/munged.log" 2>/dev/null | tail -3)"
pids+=("$(cat "$tmp/munge/munged.pid")")
slurmctld -D -i >"$tmp/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N "$host" >"$tmp/slurmd.out" 2>&1 &
pids+=($!)

# Up when the node takes jobs; a generous deadline, for a loaded machine.
up=0
for _ in $(seq 600); do
  for pid in "${pids[@]:1}"; do
    kill -0 "$pid" 2>/dev/null || skip "the Slurm daemons cannot start here: $(tail -3 "$tmp"/slurm*.log "$tmp"/slurm*.out 2>/dev/null)"
  done
  state=$(sinfo -h -N -o %t 2>/dev/null | head -1)
  [[ "$state" == idle* || "$state" == mix* ]] && { up=1; break; }
  sleep 0.5
done
[[ $up == 1 ]] || skip "the Slurm node never came up: $(tail -5 "$tmp"/slurm*.log 2>/dev/null)"

flags=(--archetype novice,expert --players 3 --matches 3 --seed 5)
"$exe" --simulate "${flags[@]}" --jobs 2 --quiet --no-report --out "$tmp/whole" || { echo "FAIL: the unsharded run"; exit 1; }

ids=$("$src/scripts/slurm-sweep" --shards 3 --cpus 1 --out "$tmp/sweep" --exe "$exe" -- "${flags[@]}") ||
  { echo "FAIL: slurm-sweep did not submit"; exit 1; }
read -r array merge <<<"$ids"
echo "array job $array, merge job $merge"
# Done when neither job is queued or running any more (generous: a loaded CI machine).
for _ in $(seq 1200); do
  [[ -z "$(squeue -h -j "$array,$merge" 2>/dev/null)" ]] && break
  sleep 0.5
done
[[ -z "$(squeue -h -j "$array,$merge" 2>/dev/null)" ]] || { echo "FAIL: the jobs did not end in 10 minutes"; squeue; exit 1; }

status=0
for f in matches.csv summary.json; do
  if ! cmp -s "$tmp/whole/$f" "$tmp/sweep/merged/$f"; then
    echo "FAIL: the merged $f is not the unsharded run's"
    tail -n +1 "$tmp"/sweep/*.log 2>/dev/null | tail -20
    status=1
  fi
done
for k in 1 2 3; do
  [[ -s "$tmp/sweep/shard$k/summary.json" ]] || { echo "FAIL: shard $k wrote no summary"; status=1; }
done
[[ $status == 0 ]] && echo "the merged sweep of 3 array tasks is the unsharded run, byte for byte"
exit $status
