#!/usr/bin/env bash
# Runs every fuzz target of a list for a while, several at once, and prints one
# summary line per target (executions, executions per second of the run and
# per second of processor time, coverage, result) and a total.
#   tools/fuzz-campaign.sh <targets file> <seconds> <jobs> [target name...]
# The targets file has one line per target: program, seed folder, dictionary
# and a file of fuzzer flags of the target's own (one a line, '#' comments),
# separated by tabs (all but the program may be empty). With names given,
# only those targets run. Each target keeps its corpus under
# $QRV_FUZZ_CORPUS/<name> (default build/fuzz/corpus; the seeds are read, never
# written), its log under build/fuzz/logs, what it finds under
# build/fuzz/artifacts/<name> and, as TMPDIR, a temporary folder of its own
# (in memory under /dev/shm when there is one: the code under test writes and
# syncs files), removed after the run however the run ended. The status is 0
# only when every target ran clean.
# QRV_FUZZ_TIMEOUT: seconds one input may take before it counts as a hang
# (default 25).
set -uo pipefail

# The address checker keeps the stack of every allocation and free, read by
# its fast unwinder along the frame pointers. The system's libraries keep
# none (the JSON parsers, the standard library's own code): past the
# allocator's caller the unwinder takes whatever the frame slot holds (a
# pointer into the input's copy) for a frame, nearly every stack is new, and
# the store of stacks grows without end until a campaign of minutes stops on
# memory with nothing wrong. Every target keeps two frames, the allocator and
# its caller; a report's own stack is still unwound in full, and options
# given in ASAN_OPTIONS come after these and win.
export ASAN_OPTIONS="malloc_context_size=2${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

list=${1:?targets file}
seconds=${2:?seconds}
jobs=${3:?jobs}
shift 3
case "$seconds" in ''|*[!0-9]*) echo "fuzz: the time must be whole seconds, not '$seconds'" >&2; exit 2 ;; esac
case "$jobs" in ''|*[!0-9]*|0) echo "fuzz: the number of jobs must be a positive number, not '$jobs'" >&2; exit 2 ;; esac
[ -r "$list" ] || { echo "fuzz: no list of targets at $list (build the fuzz preset first)" >&2; exit 2; }

base=$(dirname "$list")
corpus_root=${QRV_FUZZ_CORPUS:-$base/corpus}
logs=$base/logs
artifacts=$base/artifacts
summaries=$(mktemp -d)
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  temporary=$(mktemp -d /dev/shm/qrv-fuzz-XXXXXX)
else
  mkdir -p "$base/tmp"
  temporary=$(mktemp -d "$(cd "$base/tmp" && pwd)/run-XXXXXX")
fi
trap 'rm -rf "$summaries" "$temporary"' EXIT
hang=${QRV_FUZZ_TIMEOUT:-25}
mkdir -p "$logs" "$artifacts" "$corpus_root"

# One target: run it, then read its figures back from its log.
run_one() {
  local prog=$1 seeds=$2 dict=$3 options=$4 name
  name=$(basename "$prog")
  local log=$logs/$name.log art=$artifacts/$name corpus=$corpus_root/$name tmp=$temporary/$name
  mkdir -p "$art" "$corpus" "$tmp"
  # -entropic=0: libFuzzer 14's entropic scheduling spends most of an input's
  # time on its feature bookkeeping in targets with many features, and finds
  # no more in runs of minutes. A target's options file may say otherwise.
  local args=(-max_total_time="$seconds" -timeout="$hang" -print_final_stats=1 -entropic=0
              -artifact_prefix="$art/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  if [ -n "$options" ]; then
    local flag
    while read -r flag || [ -n "$flag" ]; do
      flag=${flag%%#*}
      flag=${flag//[[:space:]]/}
      [ -n "$flag" ] && args+=("$flag")
    done <"$options"
  fi
  local dirs=("$corpus")
  [ -n "$seeds" ] && [ -d "$seeds" ] && dirs+=("$seeds")
  local rc=0 TIMEFORMAT='%U %S'
  # The fuzzer stops itself after the given time; this bounds a target that
  # hangs outside an input (its start, its exit). The processor time it used
  # (all its threads) gives the executions per processor second, which the
  # load of the machine does not change.
  { time TMPDIR=$tmp timeout -k 10 $((seconds + 120)) "$prog" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || rc=$?; } \
    2>"$tmp.cpu"
  local cpu
  cpu=$(awk '{ printf "%.1f", $1 + $2 }' "$tmp.cpu" 2>/dev/null)
  rm -rf "$tmp" "$tmp.cpu"

  local execs eps percpu cov result repro
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  eps=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [ -z "$execs" ]; then
    execs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
  fi
  cov=$(sed -n 's/^#[0-9].* cov: \([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
  percpu=$(awk -v e="${execs:-0}" -v c="${cpu:-0}" 'BEGIN { if (c > 0) printf "%d", e / c; else print "?" }')
  # The input that failed (a clean run may have written its slowest unit).
  repro=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | grep -v '/slow-unit-' | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    result=clean
  elif [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    result=hung
  elif grep -q 'ERROR: libFuzzer: timeout' "$log"; then
    result=timeout
  elif grep -q 'ERROR: libFuzzer: out-of-memory' "$log"; then
    result=out-of-memory
  elif grep -q 'ERROR: LeakSanitizer' "$log"; then
    result=leak
  elif grep -q 'runtime error:' "$log"; then
    result=undefined
  else
    result=crash
  fi
  [ -n "$repro" ] && result="$result $repro"
  [ "$result" = clean ] || result="$result (log $log)"
  printf '%-36s %12s %8s %8s %7s  %s\n' "$name" "${execs:-?}" "${eps:-?}" "$percpu" "${cov:-?}" "$result" \
    >"$summaries/$name"
  cat "$summaries/$name"
}

wanted=" $* "
printf '%-36s %12s %8s %8s %7s  %s\n' target executions exec/s exec/cpu cover result
running=0
while IFS=$'\t' read -r prog seeds dict options; do
  [ -n "$prog" ] || continue
  [ $# -eq 0 ] || [[ "$wanted" == *" $(basename "$prog") "* ]] || continue
  [ -x "$prog" ] || { echo "fuzz: $prog is not built" >&2; exit 2; }
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$prog" "${seeds:-}" "${dict:-}" "${options:-}" &
  running=$((running + 1))
done <"$list"
wait

total=0 red=0 execs=0
for f in "$summaries"/*; do
  [ -e "$f" ] || continue
  total=$((total + 1))
  read -r _ e _ _ _ r _ <"$f"
  case "$e" in ''|*[!0-9]*) ;; *) execs=$((execs + e)) ;; esac
  [ "$r" = clean ] || red=$((red + 1))
done
[ "$total" -gt 0 ] || { echo "fuzz: no target matched" >&2; exit 2; }
echo "total: $total targets, $((total - red)) clean, $red red, $execs executions in ${seconds}s each"
[ "$red" -eq 0 ]
