#!/bin/busybox sh
# First process of the boot-test machine: mounts what the probe needs, runs
# it over the modules, reports its exit status and powers the machine off.
/bin/busybox --install -s /bin
mkdir -p /proc /sys /dev /probe
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs probe /probe
# A task stuck this long in a module is reported as hung (the default is 120 s).
echo 10 > /proc/sys/kernel/hung_task_timeout_secs
echo "wzd-boot: probe start"
/bin/wzd_probe /lib/wzd
echo "wzd-boot: probe exit $?"
sync
poweroff -f
