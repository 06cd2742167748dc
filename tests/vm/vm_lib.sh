# shellcheck shell=bash
# The test machine: Debian's own kernel (fetched once into a cache folder, never installed), an initramfs made
# from busybox, the hlx520-flash under test with its libraries and the kernel's USB serial modules, and QEMU
# (TCG, one CPU) driven over its console and its monitor. The sourcing script sets FLASH (the program to put
# in the guest) and VM_CACHE (the folder that keeps the kernel between runs).

VM_TIMEOUT=${VM_TIMEOUT:-120}  # seconds a boot or one guest command may take before the run gives up
VM_MODULES=(xhci_pci ftdi_sio 8250)  # 8250 is built into Debian's kernel; --show-depends then names no file

# vm_kernel: sets KERNEL (the vmlinuz) and KMODS (the unpacked root holding lib/modules/KVER) and KVER, from
# the image package that linux-image-amd64 depends on, downloading and unpacking it only when the cache lacks
# it. Without package lists (offline), the newest kernel in the cache serves.
vm_kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}
vm_kernel() {
  local pkg dir sudo_cmd=()
  mkdir -p "$VM_CACHE" && VM_CACHE=$(realpath "$VM_CACHE")
  pkg=$(vm_kernel_package)
  # A machine whose package lists were never fetched (a fresh container) knows no kernel package yet.
  if [ -z "$pkg" ] && [ -z "$(ls -A "$VM_CACHE")" ]; then
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq && pkg=$(vm_kernel_package)
  fi
  if [ -z "$pkg" ]; then
    pkg=$(find "$VM_CACHE" -mindepth 1 -maxdepth 1 -name 'linux-image-*' -printf '%f\n' 2>/dev/null | sort -V | tail -n 1)
    [ -n "$pkg" ] || { echo "vm: apt-cache names no kernel package and the cache holds none" >&2; return 1; }
  fi
  KVER=${pkg#linux-image-}
  dir=$VM_CACHE/$pkg
  KMODS=$dir/root
  KERNEL=$KMODS/boot/vmlinuz-$KVER
  [ -s "$KMODS/lib/modules/$KVER/modules.dep" ] && [ -e "$KERNEL" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir"
  (cd "$dir" && apt-get download -q "$pkg" 2>&1) || { echo "vm: apt-get download $pkg failed" >&2; return 1; }
  dpkg-deb -x "$dir"/*.deb "$KMODS" && rm -f "$dir"/*.deb || return 1
  depmod -b "$KMODS" "$KVER"
}

# vm_initramfs OUT: writes the guest's initramfs (gzip'd cpio) with busybox, $FLASH and the libraries ldd
# names, the modules of VM_MODULES and what they depend on (loaded in that order), and the init.
vm_initramfs() {
  local out=$1 root lib module
  root=$(mktemp -d)
  mkdir -p "$root"/{bin,etc,proc,sys,dev}
  cp /bin/busybox "$root/bin/busybox"
  # Without its debugging sections the program is a tenth of the size, and so is the initramfs.
  strip -o "$root/bin/hlx520-flash" "$FLASH"
  for lib in $(ldd "$FLASH" | grep -o '/[^ ]*'); do cp -L --parents "$lib" "$root"; done
  for module in $(for m in "${VM_MODULES[@]}"; do
    modprobe -d "$KMODS" -S "$KVER" --show-depends "$m" | awk '$1 == "insmod" { print $2 }'
  done | awk '!seen[$0]++'); do
    (cd "$KMODS" && cp --parents "./${module#"$KMODS"/}" "$root")
    echo "${module#"$KMODS"}" >>"$root/etc/modules.list"
  done
  cp "$(dirname "${BASH_SOURCE[0]}")/guest_init.sh" "$root/init"
  (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$out"
  rm -rf "$root"
}

# vm_prepare DIR: the kernel and a fresh initramfs in DIR (made once per run, for the program just built).
vm_prepare() {
  vm_kernel || return 1
  INITRD=$1/initramfs.gz
  vm_initramfs "$INITRD"
}

VM_PID='' VM_IN='' VM_CAT='' VM_DIR='' VM_SEQ=0
VM_DEVICES=()  # the QEMU options of the devices under test, added by with_ftdi and with_uart

# vm_start DIR: boots the guest with VM_DEVICES, its console in DIR/console.log and its monitor on
# DIR/monitor.sock, and waits for the init's "@@ready".
vm_start() {
  VM_DIR=$1
  mkdir -p "$VM_DIR"
  rm -f "$VM_DIR"/con.in "$VM_DIR"/con.out "$VM_DIR"/console.log "$VM_DIR"/monitor.log
  mkfifo "$VM_DIR/con.in" "$VM_DIR/con.out"
  # Never KVM, even where /dev/kvm exists: this kernel hangs under it when the host is itself a VM.
  qemu-system-x86_64 -accel tcg -smp 1 -m 256 -nodefaults -display none -no-reboot \
    -kernel "$KERNEL" -initrd "$INITRD" -append "console=ttyS0 panic=-1 quiet loglevel=3" \
    -chardev pipe,id=console,path="$VM_DIR/con" -serial chardev:console \
    -monitor unix:"$VM_DIR/monitor.sock",server=on,wait=off \
    -device qemu-xhci,id=xhci "${VM_DEVICES[@]}" >"$VM_DIR/qemu.out" 2>&1 &
  VM_PID=$!
  exec {VM_IN}<>"$VM_DIR/con.in"
  cat "$VM_DIR/con.out" >"$VM_DIR/console.log" &
  VM_CAT=$!
  vm_wait_for '^@@ready' || { fail "the guest did not boot: $(cat "$VM_DIR/qemu.out")"; return 1; }
}

# vm_wait_for PATTERN: waits until a line of the console matches the extended regular expression.
vm_wait_for() {
  local deadline=$((SECONDS + VM_TIMEOUT))
  until grep -qaE -- "$1" "$VM_DIR/console.log" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    kill -0 "$VM_PID" 2>/dev/null || return 1
    sleep 0.05
  done
}

# guest COMMAND: runs the shell command in the guest and waits for it; sets GUEST_RC and GUEST_OUT (its
# standard output and error). A command that does not end in time fails the case with GUEST_RC 255.
guest() {
  local id=$((++VM_SEQ)) quoted
  quoted=${1//\'/\'\\\'\'}
  printf "r %d '%s'\n" "$id" "$quoted" >&"$VM_IN"
  GUEST_OUT='' GUEST_RC=255
  if ! vm_wait_for "^@@rc $id [0-9]+\$"; then
    fail "the guest did not finish: $1"
    return 1
  fi
  GUEST_RC=$(grep -aE "^@@rc $id [0-9]+\$" "$VM_DIR/console.log" | awk '{ print $3 }')
  GUEST_OUT=$(awk -v from="@@out $id" -v to="@@rc $id " '{ sub(/\r$/, "") } index($0, to) == 1 { on = 0 }
    on { print } $0 == from { on = 1 }' "$VM_DIR/console.log")
}

# guest_expect STATUS COMMAND: runs it and fails the case unless it ends with STATUS.
guest_expect() {
  guest "$2" || return 1
  [ "$GUEST_RC" -eq "$1" ] || { fail "'$2' ended with $GUEST_RC, expected $1: $GUEST_OUT"; return 1; }
}

# expect_out TEXT: the last guest command printed TEXT (fixed string).
expect_out() { grep -qF -- "$1" <<<"$GUEST_OUT" || fail "the guest printed no '$1': $GUEST_OUT"; }

# guest_file_has FILE TEXT: waits in the guest until FILE holds TEXT (fixed string).
guest_file_has() {
  guest_expect 0 "n=0; until grep -qF '$2' $1 || [ \$n -ge 600 ]; do sleep 0.1; n=\$((n + 1)); done; grep -F '$2' $1" ||
    { guest "cat $1"; fail "$1 never held '$2': $GUEST_OUT"; return 1; }
}
# guest_gone PATH: waits in the guest until the device has gone.
guest_gone() { guest_expect 0 "n=0; while [ -e $1 ] && [ \$n -lt 600 ]; do sleep 0.05; n=\$((n + 1)); done; [ ! -e $1 ]"; }

# monitor COMMAND: one command to QEMU's human monitor; the command and QEMU's answer (without the banner,
# the prompt and the line editor's echo) are appended to DIR/monitor.log.
monitor() {
  echo "> $1" >>"$VM_DIR/monitor.log"
  printf '%s\n' "$1" | socat -t 1 - UNIX-CONNECT:"$VM_DIR/monitor.sock" 2>&1 | tr -d '\r' |
    grep -av $'\e' | grep -avE '^(QEMU .* monitor|\(qemu\) ?$)' >>"$VM_DIR/monitor.log"
}

vm_stop() {
  VM_DEVICES=()
  [ -n "$VM_PID" ] || return 0
  kill "$VM_PID" 2>/dev/null
  wait "$VM_PID" 2>/dev/null
  [ -n "$VM_IN" ] && exec {VM_IN}>&-
  wait "$VM_CAT" 2>/dev/null
  VM_PID='' VM_IN='' VM_CAT=''
}

# vm_dump: what the guest said, for a case that failed.
vm_dump() {
  [ -n "$VM_DIR" ] && [ -e "$VM_DIR/console.log" ] || return 0
  echo "--- the guest's console ---"
  tr -d '\r' <"$VM_DIR/console.log"
  [ -s "$VM_DIR/monitor.log" ] && { echo "--- QEMU's monitor ---"; tr -d '\r' <"$VM_DIR/monitor.log"; }
  echo "---"
}

# with_ftdi ID PTY SERIAL [USB_PORT], with_uart ID PTY: the next guest joins the host pseudo-terminal to an
# emulated FTDI adapter (usb-serial on the xHCI bus, with that USB serial number, on that root port when
# given; its chardev is cID) or to a second 16550 (the guest's ttyS1; ttyS0 is its console). with_chardev
# ID PTY makes only the chardev, for an adapter plugged in later (monitor "device_add $(ftdi_device ...)").
ftdi_device() { echo "usb-serial,bus=xhci.0,chardev=c$1,serial=$2,id=$1${3:+,port=$3}"; }
with_chardev() { VM_DEVICES+=(-chardev "serial,id=c$1,path=$2"); }
with_ftdi() { with_chardev "$1" "$2" && VM_DEVICES+=(-device "$(ftdi_device "$1" "$3" "${4:-}")"); }
with_uart() { with_chardev "$1" "$2" && VM_DEVICES+=(-device "isa-serial,chardev=c$1,id=$1"); }
