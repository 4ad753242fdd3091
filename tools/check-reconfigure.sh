#!/usr/bin/env bash
# Configures a built tree of a preset again and builds it: a configure of an
# unchanged, built tree leaves nothing to build. Fails naming the steps that
# ran (a compile line that changed, a glob that met a file a build or a test
# made, a value that differs from one configure to the next).
#   tools/check-reconfigure.sh <preset> [target...]
# The tree (build/<preset>) must have been built, with the same targets,
# before: ./dev.sh test checks its dev tree so after the tests; by hand, for
# the release tree: cmake --preset release && cmake --build --preset release
# && tools/check-reconfigure.sh release.
# QRV_JOBS limits the build (default: number of cores).
set -uo pipefail
cd "$(dirname "$(readlink -f "$0")")/.."

preset=${1:?preset}
shift
dir=build/$preset
[ -f "$dir/build.ninja" ] || { echo "check-reconfigure: $dir is not a configured tree" >&2; exit 2; }
targets=()
[ $# -eq 0 ] || targets=(--target "$@")

cmake --preset "$preset" >/dev/null || exit 2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "check-reconfigure: $dir configured again; building it (nothing is left to build)"
# Each step's line begins with the status that ninja is told to print here,
# whatever the caller's environment asks of it.
NINJA_STATUS='[%f/%t] ' cmake --build "$dir" -j "${QRV_JOBS:-$(nproc)}" "${targets[@]}" 2>&1 | tee "$log" || exit 2
# Every build checks its globbed folders first; any other step is work.
steps=$(grep -E '^\[[0-9]+/[0-9]+\] ' "$log" | grep -v 'Re-checking globbed directories' || true)
[ -z "$steps" ] && exit 0
echo "check-reconfigure: the configure of the built $dir changed the build; $(printf '%s\n' "$steps" | wc -l) steps ran:"
printf '%s\n' "$steps" | head -n 20 | sed 's/^/  /'
exit 1
