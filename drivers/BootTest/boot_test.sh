#!/usr/bin/env bash
# Boot test of the kernel modules: boots the kernel whose headers the modules
# were built against in a small virtual machine (emulated, no KVM needed),
# with an initramfs made here of busybox, the modules and the probe program,
# lets the probe load, drive and unload every module, and judges the result
# and the guest's kernel log. The machine has no network.
#
# boot_test.sh QEMU KERNEL BUSYBOX PROBE WORKDIR TIMEOUT MODULE.ko...
# boot_test.sh --judge LOG      judges a guest log alone
# Exit 0 passed, 1 failed, 77 skipped (the machine cannot be started here).
set -uo pipefail

problems=()

# What a sound run never shows in the guest's kernel log, and what it always does.
judge_log() {
  local log=$1 line
  while IFS= read -r line; do
    problems+=("kernel: $line")
  done < <(grep -aE "WARNING:|BUG[: ]|Oops|general protection fault|Call Trace:|INFO: task .* blocked|soft lockup|hard LOCKUP|rcu.*stall|Kernel panic|Unable to handle" "$log" | head -40)
  grep -aq "wzd-boot: probe exit 0" "$log" || problems+=("the probe did not finish with success")
}

# Prints the probe's failures and summary; on any problem the whole log too.
report() {
  local log=$1 summary p
  grep -a "^FAIL " "$log" | while IFS= read -r line; do echo "probe: $line"; done
  summary=$(grep -aE "^[0-9]+ passed, [0-9]+ failed" "$log" | tail -1)
  echo "probe: ${summary:-no summary}"
  if [ ${#problems[@]} -ne 0 ]; then
    echo "===== guest kernel log ($log) ====="
    cat "$log"
    echo "===== end of guest kernel log ====="
    for p in "${problems[@]}"; do echo "FAIL: $p"; done
    exit 1
  fi
  echo "boot test passed"
  exit 0
}

if [ "${1:-}" = "--judge" ] && [ $# -eq 2 ]; then
  [ -r "$2" ] || { echo "FAIL: cannot read $2"; exit 1; }
  judge_log "$2"
  report "$2"
fi

if [ $# -lt 7 ]; then
  echo "usage: boot_test.sh QEMU KERNEL BUSYBOX PROBE WORKDIR TIMEOUT MODULE.ko..." >&2
  exit 2
fi
qemu=$1 kernel=$2 busybox=$3 probe=$4 work=$5 limit=$6
shift 6
here=$(dirname "$(readlink -f "$0")")

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

command -v "$qemu" >/dev/null 2>&1 || skip "no $qemu (install qemu-system-x86)"
[ -r "$kernel" ] || skip "no kernel image $kernel (install the linux-image package of the headers' version)"
[ -x "$busybox" ] || skip "no $busybox (install busybox-static)"
command -v cpio >/dev/null 2>&1 || skip "no cpio (install cpio)"
[ -x "$probe" ] || fail "the probe $probe was not built"
for ko in "$@"; do
  [ -r "$ko" ] || fail "module $ko was not built"
done

# The image, made fresh in this test's own folder.
case "$work" in
  /*/*) ;;
  *) fail "the work folder must be an absolute path below /: '$work'" ;;
esac
rm -rf "$work"
mkdir -p "$work/root/bin" "$work/root/lib/wzd" || fail "cannot make $work"
cp "$busybox" "$work/root/bin/busybox"
cp "$probe" "$work/root/bin/wzd_probe"
cp "$here/guest_init.sh" "$work/root/init"
chmod 755 "$work/root/init"
cp "$@" "$work/root/lib/wzd/"
(cd "$work/root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet >"$work/initramfs.cpio") ||
  fail "cannot make the initramfs"

log="$work/guest.log"
start=$(date +%s%N)
# One processor, no network, no display. The I/O board's revision register
# (port 0x303) answers 0xC5, an older genlock; a plain UART on each of the
# board's interrupt lines (7 and 11) lets the probe raise them; the PCI test
# device stands in for the PCIe board (the probe binds the driver to it).
timeout --kill-after=10 "$limit" "$qemu" \
  -machine q35 -accel tcg -smp 1 -m 256 \
  -nodefaults -no-user-config -display none -no-reboot -nic none \
  -serial "file:$log" -monitor none \
  -chardev null,id=glkrev -device isa-debugcon,iobase=0x303,chardev=glkrev,readback=0xc5 \
  -chardev null,id=irq7 -device isa-serial,iobase=0x3e8,irq=7,chardev=irq7 \
  -chardev null,id=irq11 -device isa-serial,iobase=0x2e8,irq=11,chardev=irq11 \
  -device edu \
  -kernel "$kernel" -initrd "$work/initramfs.cpio" \
  -append "console=ttyS0 ignore_loglevel slub_debug=FZPU panic=-1 rdinit=/init" \
  </dev/null >"$work/qemu.out" 2>&1
rc=$?
took_ms=$((($(date +%s%N) - start) / 1000000))
took="$((took_ms / 1000)).$(printf %03d $((took_ms % 1000)))"
echo "boot test: the machine ran ${took} s (limit ${limit} s)"

if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
  problems+=("the machine did not finish within ${limit} s")
elif [ $rc -ne 0 ]; then
  if grep -qiE "could not|failed to|unsupported" "$work/qemu.out"; then
    cat "$work/qemu.out"
    skip "the machine cannot be started here (qemu exit $rc)"
  fi
  problems+=("qemu exited with $rc: $(head -c 500 "$work/qemu.out")")
fi
[ -f "$log" ] || { cat "$work/qemu.out"; skip "the machine wrote no console log"; }
judge_log "$log"
report "$log"
