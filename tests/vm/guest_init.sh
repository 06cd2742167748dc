#!/bin/busybox sh
# shellcheck shell=dash
# The guest's init: the kernel's filesystems, the USB serial drivers, then a shell on the console that the
# host drives one line at a time. Each line is "r ID 'COMMAND'": the command's output is printed between
# "@@out ID" and its exit status "@@rc ID STATUS", so the host can tell answers apart from kernel messages.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mkdir -p /run/lock /tmp /var/log
while read -r module; do insmod "$module"; done </etc/modules.list
export PATH=/bin HOME=/tmp HLX520_LOG=/var/log/hlx520
stty -F /dev/console -echo -onlcr 2>/dev/null
r() {
  id=$1
  shift
  eval "$*" >"/tmp/out.$id" 2>&1 </dev/null
  rc=$?
  echo "@@out $id"
  cat "/tmp/out.$id"
  echo "@@rc $id $rc"
}
echo "@@ready"
# The shell is process 1 and keeps the jobs that a command starts in the background, for a later "wait".
while read -r line; do eval "$line"; done </dev/console
