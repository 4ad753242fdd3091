#!/usr/bin/env bash
# The boot test's verdict on guest logs: a clean run passes; each fault, in
# the words a real kernel reports it, fails it; so does a probe that failed
# or never finished.
set -uo pipefail
judge="$(dirname "$(readlink -f "$0")")/boot_test.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

clean='[    4.972442] kmd_comram: loading out-of-tree module taints kernel.
[    5.303512] Glk> Error -2/0xFFFFFFFE in init process->Cleanup
ok   load of kmd_genlock within 2000 ms (44 ms)
[    4.350918] x86/mm: Checked W+X mappings: passed, no W+X pages found.
447 passed, 0 failed
wzd-boot: probe exit 0'

faults=(
  "[    5.271415] WARNING: CPU: 0 PID: 85 at arch/x86/kernel/apic/vector.c:860 apic_set_affinity+0x7c/0x90"
  "[   20.012925] BUG: unable to handle page fault for address: 000000000001b301"
  "[   20.014565] Oops: 0002 [#1] PREEMPT SMP NOPTI"
  "[    9.100000] BUG kmalloc-64 (Tainted: G    B      OE     ): Poison overwritten"
  "[    9.100000] general protection fault, probably for non-canonical address 0x6b6b6b6b6b6b6b6b: 0000 [#1]"
  "[   30.100000] INFO: task wzd_probe:85 blocked for more than 10 seconds."
  "[   30.100000] watchdog: BUG: soft lockup - CPU#0 stuck for 22s! [wzd_probe:85]"
  "[   30.100000] rcu: INFO: rcu_preempt self-detected stall on CPU"
  "[   30.100000] Kernel panic - not syncing: Fatal exception"
  "[   10.100000] Call Trace:"
)

status=0
verdict() { # name, expected exit, log text
  printf '%s\n' "$3" >"$dir/guest.log"
  "$judge" --judge "$dir/guest.log" >"$dir/out" 2>&1
  local rc=$?
  if [ $rc -eq "$2" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: exit $rc, expected $2"
    cat "$dir/out"
    status=1
  fi
}

verdict "clean run" 0 "$clean"
for f in "${faults[@]}"; do
  verdict "$f" 1 "$clean
$f"
done
verdict "probe failed" 1 "${clean/probe exit 0/probe exit 1}"
verdict "probe never finished" 1 "${clean%wzd-boot: probe exit 0}"
exit $status
