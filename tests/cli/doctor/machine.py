"""Builds a small copy of a Linux machine's files for hlx520-flash doctor under HLX520_SYSROOT: the device
tree (sysfs) with an FTDI adapter and an on-board UART, device nodes, the process table, the user and group
files, the udev database and rules. Links are relative, as the kernel's and udev's own are, so the tree reads
the same wherever it lies. Device nodes need root (or fakeroot)."""
import os
import shutil

PCI = "sys/devices/pci0000:00/0000:00:14.0/usb1"


class Machine:
    def __init__(self, root):
        self.root = root
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)

    def path(self, rel):
        return os.path.join(self.root, rel)

    def write(self, rel, text):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def link(self, rel, target):
        """A relative link at rel that leads to target (both under the root)."""
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if os.path.lexists(full):
            os.remove(full)
        os.symlink(os.path.relpath(self.path(target), os.path.dirname(full)), full)

    def remove(self, rel):
        full = self.path(rel)
        if os.path.isdir(full) and not os.path.islink(full):
            shutil.rmtree(full)
        elif os.path.lexists(full):
            os.remove(full)

    def node(self, rel, major, minor, uid=0, gid=20, mode=0o660):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        if os.path.lexists(full):
            os.remove(full)
        os.mknod(full, 0o600 | 0o020000, os.makedev(major, minor))
        os.chown(full, uid, gid)
        os.chmod(full, mode)

    # --- the device tree ---

    def tty_class(self, name, device_dir, number):
        """The class/tty entry of a terminal, its dev number and its link from /sys/dev/char."""
        tty_dir = f"{device_dir}/tty/{name}" if device_dir else f"sys/devices/virtual/tty/{name}"
        self.write(f"{tty_dir}/dev", f"{number[0]}:{number[1]}\n")
        self.link(f"{tty_dir}/subsystem", "sys/class/tty")
        if device_dir:
            self.link(f"{tty_dir}/device", device_dir)
        self.link(f"sys/class/tty/{name}", tty_dir)
        self.link(f"sys/dev/char/{number[0]}:{number[1]}", tty_dir)
        return tty_dir

    def usb_device(self, location, vendor, product, maker="FTDI", name="FT232R USB UART", serial=None, driver=None,
                   interface_class="ff"):
        dev = f"{PCI}/{location}"
        self.write(f"{dev}/idVendor", vendor + "\n")
        self.write(f"{dev}/idProduct", product + "\n")
        self.write(f"{dev}/bcdDevice", "0600\n")
        self.write(f"{dev}/manufacturer", maker + "\n")
        self.write(f"{dev}/product", name + "\n")
        if serial:
            self.write(f"{dev}/serial", serial + "\n")
        intf = f"{dev}/{location}:1.0"
        self.write(f"{intf}/bInterfaceNumber", "00\n")
        self.write(f"{intf}/bInterfaceClass", interface_class + "\n")
        self.write(f"{intf}/bInterfaceSubClass", "00\n")
        if driver:
            self.link(f"{intf}/driver", f"sys/bus/usb/drivers/{driver}")
            os.makedirs(self.path(f"sys/bus/usb/drivers/{driver}"), exist_ok=True)
        self.link(f"sys/bus/usb/devices/{location}", dev)
        self.link(f"sys/bus/usb/devices/{location}:1.0", intf)
        return intf

    def usb_serial(self, tty, location, minor, vendor="0403", product="6001", driver="ftdi_sio", latency="1",
                   serial="A10KXYZ", **usb):
        """A USB-serial adapter with its ttyUSB port, node and udev names."""
        intf = self.usb_device(location, vendor, product, serial=serial, driver=driver, **usb)
        port = f"{intf}/{tty}"
        os.makedirs(self.path(f"sys/bus/usb-serial/drivers/{driver}"), exist_ok=True)
        self.link(f"{port}/driver", f"sys/bus/usb-serial/drivers/{driver}")
        self.link(f"{port}/subsystem", "sys/bus/usb-serial")
        if latency is not None:
            self.write(f"{port}/latency_timer", latency + "\n")
        self.tty_class(tty, port, (188, minor))
        self.node(f"dev/{tty}", 188, minor)
        by_id = f"usb-{usb.get('maker', 'FTDI')}_{usb.get('name', 'FT232R USB UART').replace(' ', '_')}" + \
                (f"_{serial}" if serial else "") + "-if00-port0"
        by_path = f"pci-0000:00:14.0-usb-0:{location.split('-')[1]}:1.0-port0"
        self.link(f"dev/serial/by-id/{by_id}", f"dev/{tty}")
        self.link(f"dev/serial/by-path/{by_path}", f"dev/{tty}")
        self.write(f"run/udev/data/c188:{minor}", f"S:serial/by-id/{by_id}\nS:serial/by-path/{by_path}\n"
                   f"E:ID_VENDOR_ID={vendor}\nE:ID_MODEL_ID={product}\n")

    def uart(self, tty, minor):
        dev = f"sys/devices/platform/serial8250/serial8250:0/{tty}"
        os.makedirs(self.path("sys/bus/platform/drivers/serial8250"), exist_ok=True)
        self.link(f"{dev}/driver", "sys/bus/platform/drivers/serial8250")
        self.link(f"{dev}/subsystem", "sys/bus/platform")
        tty_dir = self.tty_class(tty, dev, (4, 64 + minor))
        self.write(f"{tty_dir}/type", "4\n")
        self.node(f"dev/{tty}", 4, 64 + minor)
        self.write(f"run/udev/data/c4:{64 + minor}", "E:DEVNAME=/dev/" + tty + "\n")

    def pnp_uart(self, tty, minor):
        """An on-board UART as kernels with the serial core's own devices show it: pnp 00:01 (driver
        serial), its controller 00:01:0 (ctrl) and port 00:01:0.0 (port), the tty below the port."""
        pnp = "sys/devices/pnp0/00:01"
        for dev, bus, driver in ((pnp, "pnp", "serial"), (f"{pnp}/00:01:0", "serial-base", "ctrl"),
                                 (f"{pnp}/00:01:0/00:01:0.0", "serial-base", "port")):
            os.makedirs(self.path(f"sys/bus/{bus}/drivers/{driver}"), exist_ok=True)
            self.link(f"{dev}/driver", f"sys/bus/{bus}/drivers/{driver}")
            self.link(f"{dev}/subsystem", f"sys/bus/{bus}")
        tty_dir = self.tty_class(tty, f"{pnp}/00:01:0/00:01:0.0", (4, 64 + minor))
        self.write(f"{tty_dir}/type", "4\n")
        self.node(f"dev/{tty}", 4, 64 + minor)
        self.write(f"run/udev/data/c4:{64 + minor}", "E:DEVNAME=/dev/" + tty + "\n")

    def process(self, pid, comm, holds=None):
        self.write(f"proc/{pid}/comm", comm + "\n")
        self.write(f"proc/{pid}/cmdline", comm + "\0")
        os.makedirs(self.path(f"proc/{pid}/fd"), exist_ok=True)
        if holds:
            self.link(f"proc/{pid}/fd/3", holds)

    def session(self, uid=1000, groups=(20, 1000), members_of_dialout="op"):
        self.write("proc/self/status", f"Name:\thlx520-flash\nUid:\t{uid}\t{uid}\t{uid}\t{uid}\n"
                   f"Gid:\t1000\t1000\t1000\t1000\nGroups:\t{' '.join(str(g) for g in groups)}\n")
        self.write("etc/passwd", "root:x:0:0:root:/root:/bin/sh\nop:x:1000:1000:Operator:/home/op:/bin/bash\n")
        self.write("etc/group", f"root:x:0:\ntty:x:5:\ndialout:x:20:{members_of_dialout}\nop:x:1000:\n")


def healthy(root):
    """An FTDI adapter with a serial number and its latency timer at 1, two on-board UARTs, the console and a
    virtual terminal; the user in dialout in this session; udev running; brltty installed for other devices."""
    m = Machine(root)
    m.session()
    m.usb_serial("ttyUSB0", "1-1", 0)
    m.uart("ttyS0", 0)
    m.pnp_uart("ttyS1", 1)
    m.tty_class("console", None, (5, 1))
    m.node("dev/console", 5, 1, gid=5, mode=0o600)
    m.tty_class("tty1", None, (4, 1))
    m.node("dev/tty1", 4, 1, gid=5, mode=0o620)
    m.process(1, "init")
    m.process(640, "bash")
    m.write("usr/lib/udev/rules.d/85-brltty.rules",
            "# Device: 1A86:7523\nENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", GOTO=\"brltty_usb_run\"\n"
            "# Device: 10C4:EA60\nENV{PRODUCT}==\"10c4/ea60/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"sk\", GOTO=\"brltty_usb_run\"\n")
    m.write("usr/lib/udev/rules.d/60-serial.rules", "ACTION==\"remove\", GOTO=\"serial_end\"\n")
    return m
