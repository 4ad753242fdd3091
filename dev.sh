#!/usr/bin/env bash
# Developer entry point: installs what is missing, then builds, tests, runs,
# benchmarks or fuzzes the product.
#   ./dev.sh test            build (dev preset: Debug, ASan+UBSan) and run every test;
#                            it fails, as tsan does, when tests left shared memories or files,
#                            and when the tree configured again would build anything
#   ./dev.sh run [args]      build the release tree (not its benchmark programs) and run the
#                            main job, simulated, on build/sim-root (QRV_ROOT: another root)
#   ./dev.sh bench           build the benchmark programs in the same tree and run each, then
#                            print the figures that have a baseline in one table; exits 0
#                            when every goal was met, 1 when one was not, 3 when none was
#                            missed but some were not judged (the host held the processors),
#                            2 when a program could not be built or failed
#   ./dev.sh tsan [program]  build (tsan preset: ThreadSanitizer) and run every test, or
#                            only the named test programs (e.g. OsLayerTests)
#   ./dev.sh fuzz [seconds] [target...]
#                            build the fuzz targets with clang and run each (or the
#                            named ones) from its seeds for the given time (default
#                            60), QRV_JOBS at once; one summary line per target
#   ./dev.sh fuzz-seeds [target...]
#                            write every target's seeds anew into its Fuzz folder
# QRV_JOBS limits the build, test and fuzzing parallelism (default: number of cores).
set -euo pipefail
cd "$(dirname "$(readlink -f "$0")")"

jobs=${QRV_JOBS:-$(nproc)}

install_packages() {
  local wanted missing=()
  wanted=$(sed -e 's/#.*//' tools/packages.txt | tr -s ' \t' '\n' | sed '/^$/d')
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "dev.sh: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

# After a failed run: the end of each failed test's output once more, last,
# where a reader of only the log's tail sees it.
failure_tails() {
  local dir=$1/Testing/Temporary name
  [ -f "$dir/LastTestsFailed.log" ] || return 0
  while IFS= read -r name; do
    name=${name#*:}
    echo "== output of the failed test $name (last 40 lines)"
    awk -v t="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Test: " t "$" { on = 1; out = 0; next }
      on && /^Output:/ { out = 1; next }
      on && out && /^<end of output>/ { exit }
      on && out && !/^-+$/ { print }
    ' "$dir/LastTest.log" | tail -n 40
  done < "$dir/LastTestsFailed.log"
}

# This run of the tests has a tag of its own: every test's inter-process
# names carry it (Tests/Support/QrvTest/IpcPrefix.h), so whatever is left in
# /dev/shm with it at the end is this run's, whichever other runs go on.
start_test_run() {
  QRV_TEST_RUN=run$(od -An -N5 -tx1 /dev/urandom | tr -d ' \n')
  export QRV_TEST_RUN
  server_names_before=$(server_names_present)
  start_test_tmpdir
}

# And a temporary folder of its own (TMPDIR, which every test and helper
# takes as the machine's): whatever is in it at the end is this run's.
# Always under /tmp and short, whatever TMPDIR the caller has: the unix
# sockets the tests make a few folders down keep within their 107
# characters, and the disk image paths the installer's 80-column screens show
# within their lines.
start_test_tmpdir() {
  caller_tmpdir=${TMPDIR-}
  test_tmpdir=$(mktemp -d /tmp/qrvt-XXXXXX)
  export TMPDIR=$test_tmpdir
  trap 'rm -rf "$test_tmpdir"' EXIT
}

# Names (and removes) what this run's tests left in its temporary folder,
# with a few of the files each holds; false when there was anything.
test_tmpdir_left_nothing() {
  local left name status=0
  left=$(find "$test_tmpdir" -mindepth 1 -maxdepth 1 -printf '%P\n' | sort)
  if [ -n "$left" ]; then
    echo "dev.sh: the tests left these in the temporary folder (removed now):"
    while IFS= read -r name; do
      echo "  $name"
      find "$test_tmpdir/$name" -mindepth 1 \( -type f -o -type s -o -type l \) -printf '    %P\n' | sort | sed -n 1,5p
    done <<< "$left"
    status=1
  fi
  rm -rf "$test_tmpdir" || echo "dev.sh: could not remove $test_tmpdir"
  # What runs after the tests (the check of the tree) has the caller's again.
  if [ -n "$caller_tmpdir" ]; then export TMPDIR=$caller_tmpdir; else unset TMPDIR; fi
  return $status
}

# The server's own inter-process names (no prefix): no test may make them,
# since on a server they are the running system's.
server_names="ConfigData ConfigMetaData ConfigurationCriticalSectionHolder sem.ConfigurationCriticalSection TavrolixDebugMemory snmp"
server_names_present() {
  local n
  for n in $server_names; do
    [ -e "/dev/shm/$n" ] && echo "$n"
  done
  return 0
}

# Names (and removes) what this run's tests left in /dev/shm and in its
# temporary folder, and names the server's own names that appeared
# meanwhile; false when there was any of these.
test_run_left_nothing() {
  local left made n status=0
  test_tmpdir_left_nothing || status=1
  left=$(ls -A /dev/shm 2>/dev/null | grep -F "_${QRV_TEST_RUN}_" || true)
  if [ -n "$left" ]; then
    echo "dev.sh: the tests left these in /dev/shm (removed now):"
    printf '  %s\n' $left
    (cd /dev/shm && rm -f -- $left)
    status=1
  fi
  made=""
  for n in $(server_names_present); do
    printf '%s\n' $server_names_before | grep -qxF "$n" || made="$made $n"
  done
  if [ -n "$made" ]; then
    # Named, not removed: these carry no run's tag, so another program on
    # this machine may be the one that made them and uses them still.
    echo "dev.sh: the server's own names appeared in /dev/shm during the run, without a prefix (not removed; a test must never make them):"
    printf '  %s\n' $made
    status=1
  fi
  return $status
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  test)
    install_packages
    build dev
    start_test_run
    status=0
    ctest --preset dev -j "$jobs" || { status=$?; failure_tails build/dev; }
    test_run_left_nothing || [ "$status" -ne 0 ] || status=1
    # Configured again after its build and tests, the tree builds nothing.
    # (Not after a red run: its status already says it.)
    [ "$status" -ne 0 ] || QRV_JOBS=$jobs tools/check-reconfigure.sh dev || status=1
    exit $status
    ;;
  run)
    install_packages
    build release
    # The simulated server keeps its configuration, saved tables, IP
    # documents and logs between runs, unless the caller chose a root.
    export QRV_ROOT="${QRV_ROOT:-$PWD/build/sim-root}"
    mkdir -p "$QRV_ROOT"
    exec build/release/appcore/appcore --simulate "$@"
    ;;
  bench)
    install_packages
    # The release tree as ./dev.sh run configures it; only the benchmark
    # programs (and what they run) are built on top of it.
    # Its status: 0 when every goal of the table was met, 1 when one was not,
    # 3 when none was missed but some were not judged (too few of their pairs
    # or rounds ran while the virtual machine's host left the processors
    # alone), 2 when the programs could not be built or one of them failed
    # (or the table could not be made).
    cmake --preset release >/dev/null || exit 2
    cmake --build --preset release -j "$jobs" --target qrv_bench_all || exit 2
    # The programs' temporary files go into a folder of this run's own,
    # removed at its end, however it ends (a program that crashed included).
    bench_tmp=$(mktemp -d "${TMPDIR:-/tmp}/qrv-bench-run-XXXXXX")
    trap 'rm -rf -- "$bench_tmp"' EXIT
    trap 'exit 130' INT HUP TERM
    export TMPDIR=$bench_tmp
    failed=0
    results=build/release/bench-results
    rm -rf "$results"
    mkdir -p "$results"
    while IFS= read -r prog; do
      [ -n "$prog" ] || continue
      name=$(basename "$prog")
      echo "== $name"
      "$prog" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" || failed=1
    done < build/release/bench-programs.txt
    # Last, every figure that has a baseline, in one table.
    status=0
    build/release/tools/bench-summary/bench-summary tools/bench-ratios.txt "$results" || status=$?
    case $status in
      0 | 1 | 3) ;;
      *) status=2 ;;
    esac
    [ "$failed" -eq 0 ] || status=2
    exit $status
    ;;
  tsan)
    install_packages
    cmake --preset tsan >/dev/null
    export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 history_size=7 suppressions=$PWD/tools/tsan-suppressions.txt}"
    start_test_run
    status=0
    if [ $# -eq 0 ]; then
      cmake --build --preset tsan -j "$jobs"
      ctest --preset tsan -j "$jobs" || status=$?
    else
      cmake --build --preset tsan -j "$jobs" --target "$@"
      for name in "$@"; do
        prog=$(find build/tsan -type f -perm -u+x -name "$name" | head -n 1)
        [ -n "$prog" ] || { echo "dev.sh: no test program $name" >&2; exit 2; }
        echo "== $name"
        "$prog" || status=1
      done
    fi
    test_run_left_nothing || [ "$status" -ne 0 ] || status=1
    exit $status
    ;;
  fuzz)
    install_packages
    seconds=${1:-60}
    [ $# -gt 0 ] && shift
    build fuzz
    exec tools/fuzz-campaign.sh build/fuzz/fuzz-targets.txt "$seconds" "$jobs" "$@"
    ;;
  fuzz-seeds)
    install_packages
    build fuzz
    exec tools/fuzz-seeds.sh build/fuzz/fuzz-targets.txt "$@"
    ;;
  *)
    sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
