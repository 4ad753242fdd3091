#!/usr/bin/env bash
# Writes the seed inputs of every fuzz target of a list (or of the named
# targets) anew: each target program makes its own (QRV_FUZZ_SEEDS in its
# source) into the seed folder the list gives it, under its Fuzz folder.
#   tools/fuzz-seeds.sh <targets file> [target name...]
set -uo pipefail

list=${1:?targets file}
shift
[ -r "$list" ] || { echo "fuzz-seeds: no list of targets at $list (build the fuzz preset first)" >&2; exit 2; }
wanted=" $* "
status=0 made=0
while IFS=$'\t' read -r prog seeds _; do
  [ -n "$prog" ] || continue
  name=$(basename "$prog")
  [ $# -eq 0 ] || [[ "$wanted" == *" $name "* ]] || continue
  [ -x "$prog" ] || { echo "fuzz-seeds: $prog is not built" >&2; exit 2; }
  rm -rf "$seeds"
  mkdir -p "$seeds"
  # -help=1: a program that does not know the request only prints its help.
  if ! QRV_FUZZ_WRITE_SEEDS="$seeds" timeout 120 "$prog" -help=1 >/dev/null 2>"$seeds.log"; then
    echo "fuzz-seeds: $name failed:" >&2
    cat "$seeds.log" >&2
    status=1
  elif [ -z "$(ls -A "$seeds")" ]; then
    echo "fuzz-seeds: $name wrote no seed (no QRV_FUZZ_SEEDS in its source?)" >&2
    status=1
  else
    echo "$name: $(ls "$seeds" | wc -l) seeds, $(cat "$seeds"/* | wc -c) bytes"
    made=$((made + 1))
  fi
  rm -f "$seeds.log"
done <"$list"
[ "$made" -gt 0 ] || [ "$status" -ne 0 ] || { echo "fuzz-seeds: no target matched" >&2; exit 2; }
exit $status
