#!/usr/bin/env bash
# Runs a command as root in a throw-away copy of the Debian 13 root (tools/debian13-root.sh).
#   in-debian13.sh [--upper DIR] [--layer DIR] [--network] [--bind PATH]... -- COMMAND [ARG...]
# The copy is an overlay whose writable layer is DIR (kept afterwards) or a folder of this run's
# own (removed afterwards): the cached root is never written. It runs in mount, PID and network
# namespaces of its own (the last so that X servers elsewhere on the machine leave it every
# display number), with /proc, /sys, /dev, a private /dev/shm and fresh /tmp and /run; each
# --bind PATH shows a host file or folder at the same path inside. Every mount belongs to the
# namespace, and every process inside ends with COMMAND, so whatever way COMMAND ends, killed
# too, no mount and no process of the run is left behind. --network keeps the machine's network
# (and its abstract sockets), for apt to install more into an --upper layer kept to try them;
# --layer DIR then lays such a layer, read only, over the root of a copy.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/wine-env.sh"
root=${VORLANE_DEBIAN13_ROOT:-$VORLANE_CACHE/debian13}

usage() { echo "usage: in-debian13.sh [--upper DIR] [--layer DIR] [--network] [--bind PATH]... -- COMMAND [ARG...]" >&2; exit 2; }
upper=
lower=
net=--net
binds=()
while [ $# -gt 0 ]; do
  case $1 in
    --upper) [ $# -ge 2 ] || usage; upper=$2; shift 2 ;;
    --network) net=; shift ;;
    --layer) [ $# -ge 2 ] || usage; lower=$(realpath -e -- "$2"):; shift 2 ;;
    --bind) [ $# -ge 2 ] || usage; binds+=("$(realpath -e -- "$2")"); shift 2 ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[ $# -gt 0 ] || usage
[ -f "$root/.vorlane-stamp" ] || { echo "in-debian13: no Debian 13 root in $root (run tools/setup.sh)" >&2; exit 1; }

# A run killed before it could tidy up leaves its folder, named by its pid: the next run
# removes those whose run has ended.
base_dir=${TMPDIR:-/tmp}
for old in "$base_dir"/vorlane-debian13.*; do
  [ -d "$old" ] || continue
  pid=${old##*.}
  [ -d "/proc/$pid" ] || rm -rf --one-file-system "$old" 2>/dev/null || true
done
run_dir=$base_dir/vorlane-debian13.$$
mkdir -p "$run_dir"
[ -n "$upper" ] || upper=$run_dir/upper
mkdir -p "$upper" "$run_dir/work" "$run_dir/merged"
upper=$(realpath "$upper")

# The namespaces' first process: it mounts the copy, then runs the command as its child, so
# that the command is not the PID namespace's init (which would ignore SIGTERM).
inner='
set -eu
root=$1 upper=$2 work=$3 merged=$4 lower=$5
shift 5
binds=()
while [ "$1" != "--" ]; do binds+=("$1"); shift; done
shift
mount -t overlay overlay -o "lowerdir=$lower$root,upperdir=$upper,workdir=$work" "$merged"
mount -t proc proc "$merged/proc"
mount --rbind /sys "$merged/sys"
mount --rbind /dev "$merged/dev"
mount -t tmpfs -o mode=1777 tmpfs "$merged/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$merged/tmp"
mount -t tmpfs -o mode=755 tmpfs "$merged/run"
for b in "${binds[@]}"; do
  if [ -d "$b" ]; then mkdir -p "$merged$b"; else mkdir -p "$(dirname "$merged$b")"; touch "$merged$b"; fi
  mount --bind "$b" "$merged$b"
done
chroot "$merged" "$@" &
child=$!
trap "kill -TERM $child 2>/dev/null" TERM
trap "kill -INT $child 2>/dev/null" INT
trap "kill -HUP $child 2>/dev/null" HUP
status=0
wait $child || status=$?
# A trapped signal ends the first wait early: wait again for the command itself.
while kill -0 $child 2>/dev/null; do wait $child || status=$?; done
exit $status
'
# unshare ignores SIGTERM and SIGINT itself, so they go to the namespace's first process; and
# a run killed outright takes unshare with it (the parent-death signal), which takes the rest.
status=0
setpriv --pdeathsig KILL unshare --mount --propagation private --pid $net --fork --kill-child \
  bash -c "$inner" in-debian13 "$root" "$upper" "$run_dir/work" "$run_dir/merged" "$lower" \
  "${binds[@]}" -- "$@" &
ns=$!
forward() { pkill "-$1" -P "$ns" 2>/dev/null || true; }
trap 'forward TERM' TERM
trap 'forward INT' INT
trap 'forward HUP' HUP
wait $ns || status=$?
while kill -0 $ns 2>/dev/null; do wait $ns || status=$?; done
rm -rf --one-file-system "$run_dir"
exit $status
