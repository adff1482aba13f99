#!/bin/bash
# The balance lab's command for several hosts, GNU parallel over ssh, with a stand-in for ssh that
# runs the command on this machine in a folder of the host's own: each shard's summary and CSV come
# back (--return, by rsync), --cleanup removes them there, and the merge is the unsharded run.
#   parallel_ssh_test.sh DIALBRAWL_EXE
set -uo pipefail
exe=$1
for tool in parallel rsync; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed (DIALBRAWL_SETUP_BALANCE=1 scripts/setup)"; exit 77; }
done
tmp=$(mktemp -d /tmp/dialbrawl-parallel.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/hosts" "$tmp/here"
# ssh [options] HOST [--] COMMAND: the command runs in hosts/HOST, that host's home.
cat > "$tmp/ssh" <<'STANDIN'
#!/bin/bash
while [[ $# -gt 0 && "$1" == -* ]]; do case "$1" in -o|-p|-l|-i|-S|-F) shift 2 ;; *) shift ;; esac; done
host=$1; shift
[[ "${1:-}" == -- ]] && shift
mkdir -p "$HOSTS/$host" && cd "$HOSTS/$host" && HOME=$PWD exec bash -c "$*"
STANDIN
chmod +x "$tmp/ssh"
export HOSTS=$tmp/hosts
# GNU parallel words a remote job for the login shell it reads from $SHELL, which a real ssh login
# always has; CI's environment may not set it, and then each job quietly runs nowhere.
export SHELL=${SHELL:-/bin/bash}
flags="--archetype novice,expert --players 2 --matches 2 --seed 5"
"$exe" --simulate $flags --jobs 2 --quiet --no-report --out "$tmp/whole" || { echo "FAIL: the unsharded run"; exit 1; }
cd "$tmp/here"
# The command of docs/balance-lab.md, with the stand-in for ssh and this build's dialbrawl.
parallel --will-cite --ssh "$tmp/ssh" --sshlogin 1/host1,1/host2,1/host3 \
  --return out{}/matches.csv --return out{}/summary.json --cleanup \
  "$exe --simulate $flags --shard {}/3 --out out{} --quiet" ::: 1 2 3 || { echo "FAIL: parallel"; exit 1; }
"$exe" --simulate --merge out1 out2 out3 --out merged --no-report || { echo "FAIL: the merge"; exit 1; }
status=0
for f in matches.csv summary.json; do
  cmp -s "$tmp/whole/$f" merged/$f || { echo "FAIL: the merged $f is not the unsharded run's"; status=1; }
done
left=$(find "$tmp/hosts" -name matches.csv -o -name summary.json)
[[ -z "$left" ]] || { echo "FAIL: --cleanup left on the hosts: $left"; status=1; }
[[ $status == 0 ]] && echo "three shards over the stand-in ssh came back and merged into the unsharded run"
exit $status
