#!/usr/bin/env python3
"""hlx520-flash doctor run as root over copies of a machine that another user built to mislead it, a table of
cases: links that lead out of the root, FIFOs in place of the files it reads, a device and a 3 GiB sparse file,
control characters in every string it prints. Each case is made by another uid and run as root with nothing
dropped; each must end within 10 s, read nothing outside the root (a canary file's text appears neither in
the output nor, under strace when it is there, in any read), take no more than 64 KiB of a file, and print
nothing a terminal would obey. Then: as root the environment's HLX520_SYSROOT is left aside with one line, and
another user's run takes it.

Usage: planted_test.py HLX520_FLASH. Needs root (77 without)."""
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import machine  # noqa: E402

FLASH = sys.argv[1]
CANARY = "CANARY-7f3a9c-outside-the-root"
OTHER_UID = 65534
USB = f"{machine.PCI}/1-1"
STRACE = shutil.which("strace")


def out_link(m, rel, target):
    """A link planted at rel that leads to an absolute path outside the root."""
    full = m.path(rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    if os.path.lexists(full):
        os.remove(full)
    os.symlink(target, full)


def fifo(m, rel):
    m.remove(rel)
    os.makedirs(os.path.dirname(m.path(rel)), exist_ok=True)
    os.mkfifo(m.path(rel))


def held_by(m, name=None):
    m.process(4711, "minicom", holds="dev/ttyUSB0")
    if name is not None:
        with open(m.path("proc/4711/cmdline"), "wb") as f:
            f.write(name.encode() + b"\0")


def links_out(m, canary):
    held_by(m)
    out_link(m, "proc/4711/cmdline", canary)
    out_link(m, f"{USB}/product", canary)
    out_link(m, "etc/passwd", canary)
    out_link(m, "proc/self/status", "../../" * 12 + canary.lstrip("/"))
    out_link(m, "usr/lib/udev/rules.d/90-brltty.rules", canary)
    out_link(m, "run/udev/data/c188:0", "/" + "../" * 12 + canary.lstrip("/"))


def hard_links(m, canary):
    """Second names of a file of root's (as a user may make where the system does not forbid it)."""
    held_by(m)
    for rel in ("etc/passwd", "proc/4711/cmdline", f"{USB}/product"):
        m.remove(rel)
        os.link(canary, m.path(rel))


def fifo_at(rel, holder=False):
    def change(m, canary):
        if holder:
            held_by(m)
        fifo(m, rel)
    return change


def device_and_zero(m, canary):
    # /dev/zero named by an absolute link is the root's own /dev/zero, here a real device node of the same number.
    m.node("dev/zero", 1, 5, mode=0o666)
    out_link(m, f"{USB}/manufacturer", "/dev/zero")
    m.node(f"{USB}/product", 1, 5, mode=0o666)


def sparse(m, canary):
    for rel in (f"{USB}/manufacturer", "etc/group"):
        m.remove(rel)
        with open(m.path(rel), "wb") as f:
            f.write(b"M" * (100 * 1024))
            f.truncate(3 << 30)


ESC = "\x1b[2J\x1b]0;owned\x07\r\x9b"


def control_characters(m, canary):
    m.write(f"{USB}/manufacturer", f"FTDI{ESC}\n")
    m.write(f"{USB}/product", f"FT232R{ESC}\n")
    held_by(m, f"/usr/bin/cat{ESC}")
    # The user and the group are named in the permission line of a user outside the group.
    m.session(groups=(1000,), members_of_dialout="")
    m.write("etc/passwd", f"root:x:0:0::/root:/bin/sh\no{ESC}p:x:1000:1000::/home/op:/bin/sh\n")
    m.write("etc/group", f"root:x:0:\ndial{ESC}out:x:20:\nop:x:1000:\n")
    with open(m.path("run/udev/data/c188:0"), "w") as f:
        f.write(f"S:serial/by-id/usb-{ESC}-if00-port0\n")
    # A terminal's folder name and an adapter's own folder name, as a copy may carry them.
    m.usb_serial(f"ttyUSB{ESC}", f"1-2{ESC}", 1, serial=f"A1{ESC}")
    m.usb_device(f"1-4{ESC}", "0403", "0000", maker=f"F{ESC}", name=f"N{ESC}")


# name, change, --port or None, and for a port what its device line must say
CASES = [
    ("links out of the root", links_out, None),
    ("--port climbing out", None, "/../../../../../../../../{canary}", "device: no such device"),
    ("--port through a link out", lambda m, c: out_link(m, "dev/ttyUSB0", c), "/dev/ttyUSB0", "device: no such device"),
    ("hard links to a file of root's", hard_links, None),
    ("FIFO proc/self/status", fifo_at("proc/self/status"), None),
    ("FIFO etc/passwd", fifo_at("etc/passwd"), None),
    ("FIFO manufacturer", fifo_at(f"{USB}/manufacturer"), None),
    ("FIFO proc/<pid>/comm", fifo_at("proc/640/comm"), None),
    ("FIFO proc/<pid>/cmdline of a holder", fifo_at("proc/4711/cmdline", holder=True), None),
    ("FIFO udev data", fifo_at("run/udev/data/c188:0"), None),
    ("FIFO brltty rule", fifo_at("usr/lib/udev/rules.d/85-brltty.rules"), None),
    ("FIFO console/active", fifo_at("sys/devices/virtual/tty/console/active"), None),
    ("FIFO latency_timer", fifo_at(f"{USB}/1-1:1.0/ttyUSB0/latency_timer"), None),
    ("FIFO lock file", fifo_at("run/lock/LCK..ttyUSB0"), None),
    ("a device and /dev/zero", device_and_zero, None),
    ("3 GiB sparse files", sparse, None),
    ("control characters", control_characters, None),
]

# What a terminal would obey: C0 controls but the line break, DEL, and C1 controls in UTF-8.
OBEYED = re.compile(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")


def owned_by_other(root):
    """The whole copy belongs to another user, links included; only the device nodes and the hard links to
    root's files stay root's, as no other user can make the one or change the other."""
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            st = os.lstat(path)
            if not stat.S_ISCHR(st.st_mode) and not (stat.S_ISREG(st.st_mode) and st.st_nlink > 1):
                os.lchown(path, OTHER_UID, OTHER_UID)
    os.lchown(root, OTHER_UID, OTHER_UID)


def run(args, env, trace=None):
    command = [FLASH, "doctor"] + args
    if trace and STRACE:
        command = [STRACE, "-f", "-qq", "-e", "trace=read,pread64,readv", "-e", "signal=none", "-s", "80", "-o", trace] + command
    # A process group of its own, so that a doctor that hangs is ended with strace and not left behind.
    child = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = child.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.communicate()
        raise
    return subprocess.CompletedProcess(command, child.returncode, out, err)


def bytes_read(trace):
    total = 0
    with open(trace, errors="replace") as f:
        for line in f:
            m = re.search(r"= (\d+)$", line)
            if m:
                total += int(m.group(1))
    return total


def check_case(work, canary, name, change, port, device=None):
    root = os.path.join(work, re.sub(r"\W+", "_", name))
    m = machine.healthy(root)
    if change:
        change(m, canary)
    owned_by_other(root)
    env = {k: v for k, v in os.environ.items() if k != "HLX520_SYSROOT"}
    problems = []
    trace = os.path.join(work, re.sub(r"\W+", "_", name) + ".strace")
    for form in ([], ["--json"]):
        args = ["--sysroot", root] + (["--port", port.format(canary=canary.lstrip("/"))] if port else []) + form
        try:
            r = run(args, env, trace if not form else None)
        except subprocess.TimeoutExpired:
            problems.append(f"{' '.join(form) or 'text'}: still running after 10 s")
            continue
        text = r.stdout + r.stderr
        if r.returncode not in (0, 20):
            problems.append(f"exit {r.returncode}: {r.stderr[-300:]!r}")
        if CANARY.encode() in text:
            problems.append("the canary's text was printed")
        if not form:
            hits = OBEYED.findall(r.stdout)
            if hits:
                problems.append(f"control characters reach the terminal: {hits[:5]}")
            if b"M" * (64 * 1024 + 1) in r.stdout:
                problems.append("more than 64 KiB of a file was taken")
            if STRACE:
                with open(trace, errors="replace") as f:
                    if CANARY in f.read():
                        problems.append("the canary was read (strace)")
                if bytes_read(trace) > 4 << 20:
                    problems.append(f"{bytes_read(trace)} bytes read in all")
        else:
            try:
                doc = json.loads(r.stdout.decode("utf-8"))
                if doc["root"] != root:
                    problems.append(f"root {doc['root']}")
            except (ValueError, KeyError) as e:
                problems.append(f"--json is no JSON document: {e}")
        if device and not form and device.encode() not in r.stdout:
            problems.append(f"the port is not '{device}': {r.stdout[:200]!r}")
        if name == "control characters" and not form and b"\\x1b[2J" not in r.stdout:
            problems.append("the escape sequences are not shown escaped")
    if problems:
        return [f"{name}: " + "; ".join(problems)]
    return []


def check_environment(work, canary):
    """As root the environment's copy is left aside with one line; another user's run takes it; --sysroot of
    no folder, or with --radio (a radio of this machine), is a usage error."""
    failures = []
    root = os.path.join(work, "environment")
    m = machine.healthy(root)
    m.write(f"{USB}/product", "PLANTED-PRODUCT\n")
    owned_by_other(root)
    env = dict(os.environ, HLX520_SYSROOT=root)
    r = run(["--json"], env)
    notes = [l for l in r.stderr.decode().splitlines() if "HLX520_SYSROOT" in l]
    if len(notes) != 1 or "--sysroot" not in notes[0]:
        failures.append(f"root with HLX520_SYSROOT: no one line that says so: {r.stderr!r}")
    if json.loads(r.stdout)["root"] != "/" or b"PLANTED-PRODUCT" in r.stdout:
        failures.append("root with HLX520_SYSROOT read the copy")
    r = run(["--sysroot", os.path.join(work, "no-such-folder")], env)
    if r.returncode != 2 or b"--sysroot takes a folder that exists" not in r.stderr:
        failures.append(f"--sysroot of no folder: exit {r.returncode} {r.stderr!r}")
    r = run(["--sysroot", root, "--port", "1", "--radio"], env)
    if r.returncode != 2 or b"takes no --sysroot" not in r.stderr:
        failures.append(f"--radio with --sysroot: exit {r.returncode} {r.stderr!r}")
    setpriv = shutil.which("setpriv")
    if setpriv:
        as_other = [setpriv, f"--reuid={OTHER_UID}", f"--regid={OTHER_UID}", "--clear-groups", FLASH, "doctor", "--json"]
        r = subprocess.run(as_other, env=env, capture_output=True, timeout=10)
        if r.returncode in (0, 20):
            doc = json.loads(r.stdout)
            if doc["root"] != root or b"PLANTED-PRODUCT" not in r.stdout or r.stderr:
                failures.append(f"another user's HLX520_SYSROOT was not taken: {r.stdout[:300]!r} {r.stderr!r}")
    return failures


def main():
    if os.geteuid() != 0:
        print("runs as root; skipped")
        return 77
    failures = []
    with tempfile.TemporaryDirectory(prefix="hlx_planted_") as work:
        os.chmod(work, 0o755)
        canary = os.path.join(work, "canary")
        with open(canary, "w") as f:
            f.write(CANARY + "\n")
        os.chmod(canary, 0o600)
        for case in CASES:
            failures += check_case(work, canary, *case)
        environment = check_environment(work, canary)
    for f in failures + environment:
        print("FAIL", f)
    failed = len(failures) + (1 if environment else 0)
    print(f"{len(CASES) + 1 - failed} passed, {failed} failed")
    failures += environment
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
