#!/usr/bin/env bash
# A soak run of the simulated server: builds the release preset, starts
# `appcore --simulate` in a private tmux server on a private root and a
# board network of its own, drives it for the given time with remote
# controllers (build/release/Sim/MorbClient/morb-soak), which samples it every
# minute and prints a table and a verdict, then quits it with Ctrl-C as an
# operator does and shows how it ended.
#
#   tools/soak.sh [MINUTES]      default 60
#
# Settings (environment): QRV_SOAK_CLIENTS (4), QRV_SOAK_RATE (requests a
# second per client, 6), QRV_SOAK_SAMPLE (seconds between samples, 60),
# QRV_SOAK_SCREENS (the screens shown in turn, e.g. "110" for the microcode's
# interrupts; default a round of the hub's pages),
# QRV_SOAK_KEEP=1 keeps the run's folder (root and logs) in /tmp,
# QRV_JOBS limits the build. Every answer's latency goes to
# build/soak/answers-<date>-<time>.csv, outside the run's folder, which the
# run's end removes (and something else may remove before). Exit status: 0
# nothing to report, 1 the verdict or the quit found something, 2 the run
# could not start.
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

minutes=${1:-60}
case $minutes in
  ''|*[!0-9]*) echo "usage: tools/soak.sh [MINUTES]" >&2; exit 2 ;;
esac
[ "$minutes" -ge 1 ] || { echo "usage: tools/soak.sh [MINUTES] (at least 1)" >&2; exit 2; }

command -v tmux >/dev/null || { echo "soak: tmux is not installed (tools/packages.txt)" >&2; exit 2; }
jobs=${QRV_JOBS:-$(nproc)}
cmake --preset release >/dev/null
echo "soak: building appcore and morb-soak (build/release)"
cmake --build build/release -j "$jobs" --target appcore morb-soak
appcore=$PWD/build/release/appcore/appcore
soak=$PWD/build/release/Sim/MorbClient/morb-soak

folder=$(mktemp -d /tmp/qrv-soak-XXXXXX)
root=$folder/root
mkdir -p "$root"
net=$("$soak" --free-net) || exit 2
mkdir -p build/soak
answers=$PWD/build/soak/answers-$(date +%Y%m%d-%H%M%S)-$$.csv
tmuxName=qrv-soak-$$
pid=""

finish() {
  tmux -L "$tmuxName" kill-server 2>/dev/null || true
  # A run that did not quit in time (only the pid this script started).
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
  fi
  if [ "${QRV_SOAK_KEEP:-0}" = 1 ]; then
    echo "soak: the run's folder is kept: $folder"
  else
    rm -rf "$folder"
  fi
}
trap finish EXIT

echo "soak: $minutes min on root $root, board network $net"
tmux -L "$tmuxName" -f /dev/null new-session -d -s soak -x 80 -y 25 \
  "echo \$\$ > $folder/pid; exec env QRV_ROOT=$root QRV_BOARD_NET=$net $appcore --simulate; "
# The pane's shell execs appcore: the pane's pid is appcore's.
for _ in $(seq 1 100); do
  [ -s "$folder/pid" ] && break
  sleep 0.1
done
pid=$(cat "$folder/pid" 2>/dev/null || true)
[ -n "$pid" ] || { echo "soak: appcore did not start" >&2; exit 2; }
started=""
for _ in $(seq 1 120); do
  if grep -qs "appcore: started in" "$root"/mnt/APPS/data/log/*.log; then
    started=yes
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$started" ]; then
  echo "soak: appcore did not start within 60 s; its screen:" >&2
  tmux -L "$tmuxName" capture-pane -p -t soak >&2 || true
  exit 2
fi
echo "soak: appcore runs (pid $pid)"

status=0
"$soak" --pid "$pid" --root "$root" --host "$net.1" --seconds $((minutes * 60)) \
  --clients "${QRV_SOAK_CLIENTS:-4}" --rate "${QRV_SOAK_RATE:-6}" --sample "${QRV_SOAK_SAMPLE:-60}" \
  --answers "$answers" ${QRV_SOAK_SCREENS:+--screens "$QRV_SOAK_SCREENS"} || status=$?
[ "$status" -le 1 ] || exit 2

# The quit, as an operator does it.
tmux -L "$tmuxName" send-keys -t soak C-c
quit=""
for _ in $(seq 1 240); do
  if ! kill -0 "$pid" 2>/dev/null; then
    quit=yes
    break
  fi
  sleep 0.5
done
if [ -z "$quit" ]; then
  echo "soak: [!] appcore did not quit within 120 s of Ctrl-C"
  status=1
else
  echo "soak: appcore quit"
fi
report=$root/mnt/APPS/data/log/monitoring.log
if [ -f "$report" ]; then
  echo "soak: the supervisor's report at exit (monitoring.log):"
  grep -E "IRQ divergence|Intr errors|Exiting" "$report" | tail -n 5 | sed 's/^/  /'
else
  echo "soak: [!] no supervisor's report at exit: $report is gone"
  status=1
fi
echo "soak: every answer's latency is in $answers"
exit "$status"
