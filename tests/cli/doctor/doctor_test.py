#!/usr/bin/env python3
"""hlx520-flash doctor run as a program over fixture trees (HLX520_SYSROOT), a table of cases: the healthy
machine gives only ok lines and exit 0; each broken one gives its line, with the thing to do, and its status.
--json output is validated against docs/schema/doctor.schema.json.

Usage: doctor_test.py HLX520_FLASH SCHEMA VALIDATOR. Device nodes need root: without it the test runs itself
again under fakeroot, or is skipped (77) when there is none."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import machine  # noqa: E402

FLASH, SCHEMA, VALIDATOR = sys.argv[1:4]
USB0 = "/dev/ttyUSB0"
BOTH = "/dev/tty(USB0|S0|S1)"  # the adapter and the on-board UARTs alike


def no_permission(m):
    m.node("dev/ttyUSB0", 188, 0, gid=0, mode=0o600)


def not_in_group(m):
    m.session(groups=(1000,), members_of_dialout="")


def not_in_session(m):
    m.session(groups=(1000,))


def held(m):
    m.process(4711, "minicom", holds="dev/ttyUSB0")


def locked(m):
    m.process(5120, "cu")
    m.write("run/lock/LCK..ttyUSB0", "      5120\n")


def stale_lock(m):
    m.write("run/lock/LCK..ttyUSB0", "      5121\n")


def modem_manager(m):
    m.process(812, "ModemManager")


def modem_manager_told(m):
    modem_manager(m)
    for entry in ("c188:0", "c4:64", "c4:65"):
        with open(m.path("run/udev/data/" + entry), "a") as f:
            f.write("E:ID_MM_DEVICE_IGNORE=1\n")


def brltty_claims_ch340(m):
    m.remove("sys/devices/pci0000:00/0000:00:14.0/usb1/1-1")
    m.remove("dev/serial")
    m.usb_serial("ttyUSB0", "1-1", 0, vendor="1a86", product="7523", driver="ch341", latency=None, serial=None,
                 maker="QinHeng", name="USB Serial")


def brltty_rule(line):
    """The CH340 adapter, and brltty's rule for such adapters as one line with its other conditions."""
    def change(m):
        brltty_claims_ch340(m)
        m.write("usr/lib/udev/rules.d/85-brltty.rules", "# Device: 1A86:7523\n" + line + "\n")
    return change


def brltty_took_it(m):
    m.usb_device("1-3", "1a86", "7523", maker="QinHeng", name="USB Serial", driver="usbfs")
    m.process(733, "brltty")


def brltty_runs_and_took_a_cp2102(m):
    m.remove("usr/lib/udev/rules.d/85-brltty.rules")
    m.usb_device("1-3", "10c4", "ea60", maker="Silicon Labs", name="CP2102", driver="usbfs")
    m.process(733, "brltty")


def ftdi_pid_0000(m):
    m.usb_device("1-4", "0403", "0000", name="FT232R USB UART")


def no_driver(m):
    m.usb_device("1-5", "10c4", "ea60", maker="Silicon Labs", name="CP2102 USB to UART Bridge Controller")


def duplicate_by_id(m):
    m.remove("sys/devices/pci0000:00/0000:00:14.0/usb1/1-1")
    m.remove("dev/serial")
    m.usb_serial("ttyUSB0", "1-1", 0, serial=None)
    m.usb_serial("ttyUSB1", "1-2", 1, serial=None)


def duplicate_without_udev(m):
    duplicate_by_id(m)
    m.remove("run/udev")
    m.remove("dev/serial")


def latency_16(m):
    m.write("sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/latency_timer", "16\n")
    os.chown(m.path("sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/ttyUSB0/latency_timer"), 0, 0)


def latency_16_as_root(m):
    latency_16(m)
    m.session(uid=0)


def no_udev(m):
    m.remove("run/udev")
    m.remove("dev/serial")


def no_process_table(m):
    m.remove("proc/self")


def pseudo_terminal(m, uid=1000):
    """A pseudo-terminal whose master side a simulator holds."""
    m.node("dev/pts/7", 136, 7, uid=uid, gid=5, mode=0o620)
    m.node("dev/ptmx", 5, 2, gid=5, mode=0o666)
    m.process(4713, "hlx520-radio-sim", holds="dev/ptmx")
    m.write("proc/4713/fdinfo/3", "pos:\t0\nflags:\t02\ntty-index:\t7\n")


def pty_held(m):
    pseudo_terminal(m)
    m.process(4712, "cat", holds="dev/pts/7")


def pty_locked(m):
    pseudo_terminal(m)
    m.process(4714, "minicom")
    m.write("run/lock/LCK..pts_7", "      4714\n")


def pty_of_another_user(m):
    pseudo_terminal(m, uid=0)


def regular_file(m):
    m.write("dev/ttyFAKE", "")


def kernel_console_on_ttys0(m):
    m.write("sys/class/tty/console/active", "tty0 ttyS0\n")


# name, change, --port, expected status, [(status word, port, check, text pattern, fix pattern or None)]; the
# lines that are not ok are exactly those named, and an ok line named must be there.
CASES = [
    ("healthy", None, None, 0, []),
    ("no udev running", no_udev, None, 0, []),
    ("ModemManager told to keep away", modem_manager_told, None, 0, []),
    ("no permission", no_permission, None, 20,
     [("fail", USB0, "permission", r"crw------- root:root: no group of users may open it",
       r'SUBSYSTEM=="tty", ATTRS\{idVendor\}=="0403", ATTRS\{idProduct\}=="6001", GROUP="dialout", MODE="0660" to /etc/udev/rules.d/')]),
    ("not in the group", not_in_group, None, 20,
     [("fail", BOTH, "permission", r"op is not in the group dialout", r"sudo usermod -aG dialout op, then log out and in again")]),
    ("in the group, not in this session", not_in_session, None, 20,
     [("fail", BOTH, "permission", r"in the group dialout but not yet in this login session", r"log out and in again")]),
    ("held by another program", held, None, 20,
     [("fail", USB0, "holders", r"held by minicom \(pid 4711\)", r"close that program")]),
    ("a lock file of a running program", locked, None, 20,
     [("fail", USB0, "holders", r"the lock file /run/lock/LCK..ttyUSB0 names cu \(pid 5120\), which runs", r"end that program")]),
    ("a stale lock file", stale_lock, None, 0, []),
    ("ModemManager without the ignore tag", modem_manager, None, 20,
     [("fail", USB0, "ModemManager", r"running", r'ATTRS\{idVendor\}=="0403", ATTRS\{idProduct\}=="6001", ENV\{ID_MM_DEVICE_IGNORE\}="1"'),
      ("fail", "/dev/ttyS[01]", "ModemManager", r"running", r'KERNEL=="ttyS[01]", ENV\{ID_MM_DEVICE_IGNORE\}="1"')]),
    ("brltty's rules claim 1a86:7523", brltty_claims_ch340, None, 20,
     [("fail", USB0, "brltty", r"85-brltty.rules claims 1a86:7523 adapters", r"apt-get remove brltty.*ln -s /dev/null /etc/udev/rules.d/85-brltty.rules")]),
    ("brltty's rule names the ids alone", brltty_rule('ENV{PRODUCT}=="1a86/7523/*", ENV{BRLTTY_BRAILLE_DRIVER}="bm", GOTO="brltty_usb_run"'), None, 20,
     [("fail", USB0, "brltty", r"claims 1a86:7523 adapters", r"ln -s /dev/null /etc/udev/rules.d/85-brltty.rules")]),
    ("brltty's rule asks for this maker", brltty_rule('ENV{PRODUCT}=="1a86/7523/*", ATTRS{manufacturer}=="QinHeng|WCH", ENV{BRLTTY_BRAILLE_DRIVER}="bm", GOTO="brltty_usb_run"'), None, 20,
     [("fail", USB0, "brltty", r"claims 1a86:7523 adapters", r"apt-get remove brltty")]),
    ("brltty's rule asks for another product", brltty_rule('ENV{PRODUCT}=="1a86/7523/*", ATTRS{product}=="Braille*", ENV{BRLTTY_BRAILLE_DRIVER}="bm", GOTO="brltty_usb_run"'), None, 0,
     [("ok", USB0, "brltty", r'claim no 1a86:7523 adapter like this one \(its rule in \S+85-brltty.rules asks for ATTRS\{product\}=="Braille\*"\)', None)]),
    ("brltty's rule asks what cannot be read", brltty_rule('ENV{PRODUCT}=="1a86/7523/*", ATTRS{configuration}=="Braille*", ENV{BRLTTY_BRAILLE_DRIVER}="bm", GOTO="brltty_usb_run"'), None, 0,
     [("warn", USB0, "brltty", r'may claim this 1a86:7523 adapter: it asks for ATTRS\{configuration\}=="Braille\*", which cannot be read here', r"apt-get remove brltty")]),
    ("brltty took a CH340 adapter", brltty_took_it, None, 20,
     [("fail", "usb 1-3", "adapter", r"1a86:7523 .*taken by brltty", r"apt-get remove brltty")]),
    ("brltty runs and took a CP2102 without a rule of its own", brltty_runs_and_took_a_cp2102, None, 20,
     [("fail", "usb 1-3", "adapter", r"10c4:ea60 .*taken by brltty, which runs", r"apt-get remove brltty")]),
    ("FTDI product id 0000", ftdi_pid_0000, None, 20,
     [("fail", "usb 1-4", "adapter", r"0403:0000 .*product id reads 0000", r"new_id.*EEPROM")]),
    ("an adapter with no driver", no_driver, None, 20,
     [("fail", "usb 1-5", "adapter", r"10c4:ea60 .*no driver is bound", r"sudo modprobe cp210x")]),
    ("duplicate by-id name", duplicate_by_id, None, 20,
     [("fail", USB0, "by-id", r"same name /dev/serial/by-id/usb-FTDI_FT232R_USB_UART-if00-port0",
       r"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0 or usb-path:1-1"),
      ("fail", "/dev/ttyUSB1", "by-id", r"same name", r"usb-path:1-2")]),
    ("duplicate by-id name, no udev", duplicate_without_udev, None, 20,
     [("fail", USB0, "by-id", r"same name /dev/serial/by-id/usb-FTDI_FT232R_USB_UART-if00-port0", r"usb-path:1-1"),
      ("fail", "/dev/ttyUSB1", "by-id", r"same name", r"usb-path:1-2")]),
    ("latency timer this user may not lower", latency_16, None, 0,
     [("warn", USB0, "latency", r"latency timer 16 ms, and this user may not lower it", r'ATTR\{latency_timer\}="1"')]),
    ("latency timer a write lowers", latency_16_as_root, None, 0, []),
    ("a copy without /proc/self/status", no_process_table, USB0, 0,
     [("warn", USB0, "permission", r"cannot be told", r"/proc/self/status")]),
    ("the console", None, "/dev/console", 20,
     [("fail", "/dev/console", "device", r"the console or a virtual terminal", r"hlx520-flash ports")]),
    ("the kernel's console on a UART", kernel_console_on_ttys0, "/dev/ttyS0", 20,
     [("fail", "/dev/ttyS0", "device", r"ttyS0 is the kernel's console", r"without console=ttyS0")]),
    ("a pseudo-terminal held by another program", pty_held, "/dev/pts/7", 20,
     [("fail", "/dev/pts/7", "holders", r"^held by cat \(pid 4712\)$", r"close that program \(or kill 4712\)")]),
    ("a pseudo-terminal locked by a running program", pty_locked, "/dev/pts/7", 20,
     [("fail", "/dev/pts/7", "holders", r"the lock file /run/lock/LCK..pts_7 names minicom \(pid 4714\), which runs", r"end that program")]),
    ("a pseudo-terminal of another user", pty_of_another_user, "/dev/pts/7", 20,
     [("fail", "/dev/pts/7", "permission", r"crw--w---- root:tty: op may not open this pseudo-terminal", r"run the write as the user who started")]),
    ("a file", regular_file, "/dev/ttyFAKE", 20, [("fail", "/dev/ttyFAKE", "device", r"a file, not a serial line", r".")]),
    ("port 2 is the first on-board UART", None, "2", 0, []),
    ("no port has the number", None, "9", 20, [("fail", "9", "device", r"no port has the number 9 now", r"hlx520-flash ports")]),
    ("no such device", None, "/dev/ttyUSB7", 20, [("fail", "/dev/ttyUSB7", "device", r"no such device", r"plug the cable in")]),
]

LINE = re.compile(r"^(ok|warn|fail) +(\S+(?: \S+)?) (\S+): (.*?)(?:; fix: (.*))?$")


def run(root, port, json=False):
    # As root only --sysroot is taken; the environment's copy is left aside.
    args = [FLASH, "doctor", "--sysroot", root] + (["--port", port] if port else []) + (["--json"] if json else [])
    env = {k: v for k, v in os.environ.items() if k != "HLX520_SYSROOT"}
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=10)


def parse(out):
    lines = []
    for text in out.splitlines():
        m = LINE.match(text)
        if not m:
            raise AssertionError(f"not a doctor line: {text!r}")
        lines.append(m.groups())
    return lines


def check_case(work, name, change, port, status, wanted):
    root = os.path.join(work, re.sub(r"\W+", "_", name))
    m = machine.healthy(root)
    if change:
        change(m)
    r = run(root, port)
    problems = []
    if r.returncode != status:
        problems.append(f"exit {r.returncode}, wanted {status}")
    lines = parse(r.stdout)
    not_ok = [l for l in lines if l[0] != "ok"]
    for word, where, check, text, fix in wanted:
        hits = [l for l in (lines if word == "ok" else not_ok) if l[0] == word and re.fullmatch(where, l[1]) and l[2] == check and re.search(text, l[3])
                and (fix is None or (l[4] and re.search(fix, l[4])))]
        if not hits:
            problems.append(f"no line {word} {where} {check}: /{text}/ fix /{fix}/")
    unexpected = [l for l in not_ok if not any(l[0] == w[0] and re.fullmatch(w[1], l[1]) and l[2] == w[2] for w in wanted)]
    if unexpected:
        problems.append(f"unexpected lines {unexpected}")
    if any(l[0] != "ok" and not l[4] for l in lines):
        problems.append("a line that is not ok has no fix")
    if not lines:
        problems.append("no line at all")
    # Every healthy case names the adapter, its driver and its timer.
    if not wanted and not port:
        device = [l for l in lines if l[1] == USB0 and l[2] == "device"]
        if not device or "FTDI 0403:6001" not in device[0][3] or "driver ftdi_sio" not in device[0][3]:
            problems.append(f"the adapter is not named: {device}")
        for uart, driver in (("/dev/ttyS0", "serial8250"), ("/dev/ttyS1", "serial")):
            if not any(l[1] == uart and l[2] == "device" and l[3] == f"16550 UART, driver {driver}" for l in lines):
                problems.append(f"{uart} is not named a 16550 UART with the driver {driver}")
    # A number counts among the ports of the machine under the root: 1 the adapter, 2 the first UART.
    if port == "2" and any(l[1] != "/dev/ttyS0" for l in lines):
        problems.append("--port 2 is not /dev/ttyS0")
    if problems:
        return [f"{name}: " + "; ".join(problems) + "\n" + r.stdout + r.stderr]
    return []


def check_json(work):
    failures = []
    for name, change in (("json healthy", None), ("json broken", held)):
        root = os.path.join(work, name.replace(" ", "_"))
        m = machine.healthy(root)
        if change:
            change(m)
        r = run(root, None, json=True)
        doc = os.path.join(work, name.replace(" ", "_") + ".json")
        with open(doc, "w") as f:
            f.write(r.stdout)
        v = subprocess.run([sys.executable, VALIDATOR, SCHEMA, doc], capture_output=True, text=True)
        if v.returncode != 0:
            failures.append(f"{name}: {v.stderr}")
        if r.returncode != (20 if change else 0) or f'"exit_status": {r.returncode}' not in r.stdout:
            failures.append(f"{name}: exit {r.returncode}\n{r.stdout}")
    return failures


def main():
    if os.geteuid() != 0 and "FAKEROOTKEY" not in os.environ:
        fakeroot = shutil.which("fakeroot")
        if not fakeroot:
            print("device nodes need root or fakeroot; skipped")
            return 77
        return subprocess.call([fakeroot, sys.executable] + sys.argv)
    failures = []
    with tempfile.TemporaryDirectory(prefix="hlx_doctor_") as work:
        for case in CASES:
            failures += check_case(work, *case)
        failures += check_json(work)
    for f in failures:
        print("FAIL", f)
    print(f"{len(CASES) + 2 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
