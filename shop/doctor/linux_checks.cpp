// The doctor's checks of a Linux machine, in the order a cable's problems are met: the device itself, who
// may open it, who has it open, the programs that take serial adapters (ModemManager, brltty), its name in
// /dev/serial/by-id, and an FTDI adapter's latency timer; then the USB adapters that gave no port at all.
#include <algorithm>
#include <map>

#include "shop/doctor/brltty_rules.h"
#include "shop/doctor/checks.h"
#include "shop/doctor/udev_rule.h"

namespace shop::doctor {
namespace {

using platform::doctor::Credentials;
using platform::doctor::FileFacts;
using platform::doctor::GroupEntry;
using platform::doctor::LinuxFacts;
using platform::doctor::LinuxPort;
using platform::doctor::UsbAdapter;

constexpr const char* kRulesFile = kCableRulesFile;
// Reloading makes udev read its rule files again, but rules act on events: a device that is
// already there keeps its permissions and properties until its next event, which plugging it in
// again brings.
constexpr const char* kReload = "then sudo udevadm control --reload and plug the cable in again";

// The mode as ls -l shows it: one letter for the type, then nine tested from the owner's read bit
// (0400) down to everyone's execute bit (0001). A character device with mode 0660 gives
// "crw-rw----".
std::string ModeText(const FileFacts& f) {
  std::string text = f.isCharDevice ? "c" : f.isRegular ? "-" : "?";
  const char* letters = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) text += (f.mode & (0400u >> bit)) != 0 ? letters[bit] : '-';
  return text;
}

// Null when the table has no entry for the gid; Permission then prints the number in place of a
// name.
const GroupEntry* GroupOf(const LinuxFacts& facts, unsigned gid) {
  for (const GroupEntry& g : facts.groups) {
    if (g.gid == gid) return &g;
  }
  return nullptr;
}

// Goes by the groups the process holds now, not by the member lists of the group table. Permission
// compares the two to find a user who was added to the group but has not logged in again.
bool InSession(const Credentials& c, unsigned gid) {
  return c.gid == gid || std::find(c.groups.begin(), c.groups.end(), gid) != c.groups.end();
}

// The permission bits that apply to this process: owner's, group's or everyone's, as the kernel picks them.
unsigned BitsFor(const Credentials& c, const FileFacts& f) {
  // The first class that matches decides alone, with no fall through: the owner of a file with
  // mode 0060 gets 0 even as a member of its group. With 0660 a group member gets (0660 >> 3) & 7
  // = 6, read and write.
  if (c.uid == f.uid) return (f.mode >> 6) & 7;
  if (InSession(c, f.gid)) return (f.mode >> 3) & 7;
  return f.mode & 7;
}

// Whether the mode bits grant this process every one of `wanted` (4 read, 2 write); root is granted all.
bool May(const Credentials& c, const FileFacts& f, unsigned wanted) {
  // A uid of 0 counts as root only when the credentials are known. All wanted bits must be there:
  // 4 does not satisfy a wanted 6.
  return (c.known && c.uid == 0) || (BitsFor(c, f) & wanted) == wanted;
}

std::string UserName(const Credentials& c) { return c.user.empty() ? "uid " + std::to_string(c.uid) : c.user; }

std::string Ids(const LinuxPort& p) { return p.vendorId + ":" + p.productId; }

// What a udev rule matches a port by: its adapter's ids on USB, its kernel name otherwise.
RuleTarget TargetOf(const LinuxPort& p) {
  // Without a kernel name the last part of the path stands in, "ttyS0" for "/dev/ttyS0". A path
  // without a slash is kept whole, as npos + 1 wraps to 0.
  return {p.vendorId, p.productId, p.kernelName.empty() ? p.path.substr(p.path.rfind('/') + 1) : p.kernelName};
}

// The first test that matches decides, so their order matters: a pseudo-terminal is let through
// before the tests for a kernel name and a driver, which ask for hardware it does not have. A fail
// here ends the port's checks in CheckLinux.
Line Device(const LinuxPort& p) {
  Line l{p.path, "device", Status::kOk, {}, {}};
  if (!p.node.exists) {
    l.status = Status::kFail;
    l.text = "no such device";
    l.fix = "plug the cable in, or run hlx520-flash ports for the ports there are";
  } else if (p.node.isRegular) {
    l.status = Status::kFail;
    l.text = "a file, not a serial line";
    l.fix = "name the serial device (hlx520-flash ports lists them)";
  } else if (p.pseudoTerminal) {
    l.text = "a pseudo-terminal (a simulator or another program's line), no adapter behind it";
  } else if (!p.node.isCharDevice || p.kernelName.empty() || p.ttyWithoutDevice) {
    l.status = Status::kFail;
    l.text = p.ttyWithoutDevice ? "the console or a virtual terminal, not a serial line" : "not a serial line";
    l.fix = "name the serial device (hlx520-flash ports lists them)";
  } else if (p.kernelConsole) {
    // The kernel's messages would reach the radio's boot loader in the middle of a Write.
    l.status = Status::kFail;
    l.text = p.kernelName + " is the kernel's console (console=" + p.kernelName + "), not free for a radio";
    l.fix = "use another serial port, or start the system without console=" + p.kernelName;
  } else if (p.driver.empty()) {
    l.status = Status::kFail;
    l.text = "no driver is bound to " + p.kernelName;
    l.fix = "load the adapter's driver (sudo modprobe usbserial) or plug the adapter in again";
  } else {
    // A port without USB ids passes an empty string, not the ":" that Ids would give, so its chip
    // is told by the driver alone.
    const std::string chip = ChipName(p.vendorId.empty() ? "" : Ids(p), p.driver);
    l.text = (chip.empty() ? std::string("serial line") : chip) + (p.vendorId.empty() ? "" : " " + Ids(p)) +
             (p.description.empty() ? "" : " (" + p.description + ")") + ", driver " + p.driver;
  }
  return l;
}

// Settles first whether the process is known and whether it may open the port; only a refusal goes
// on to the causes, each with its own fix: another user's pseudo-terminal, no usable group, a
// membership this session lacks, no membership.
Line Permission(const LinuxFacts& facts, const LinuxPort& p) {
  const Credentials& c = facts.credentials;
  const FileFacts& f = p.node;
  Line l{p.path, "permission", Status::kOk, {}, {}};
  const GroupEntry* group = GroupOf(facts, f.gid);
  const std::string name = group != nullptr ? group->name : std::to_string(f.gid);
  const std::string owned = ModeText(f) + " " + (f.uid == 0 ? std::string("root") : std::to_string(f.uid)) + ":" + name;
  if (!c.known) {
    l.status = Status::kWarn;
    l.text = owned + ", but whose process this is cannot be told: there is no proc/self/status under " + facts.root;
    l.fix = "copy /proc/self/status of a shell of the user along with the other files";
    return l;
  }
  // Read and write (4 + 2) are both needed. A yes in kernelAllows is enough even where the mode
  // bits refuse; when it holds no answer, the bits decide alone.
  const bool allowed = May(c, f, 6) || p.kernelAllows.value_or(false);
  if (allowed) {
    l.text = owned + ", " + UserName(c) + " may open it";
    return l;
  }
  l.status = Status::kFail;
  // Joining the group helps only when it has both read and write: 0660 leaves 6 here, 0640 leaves
  // 4. Group 0 is root's own, so no user is told to join it.
  const bool groupHelps = f.gid != 0 && ((f.mode >> 3) & 6) == 6;
  if (p.pseudoTerminal) {
    // No rule or group makes another user's pseudo-terminal ours: its maker decides who opens it.
    l.text = owned + ": " + UserName(c) + " may not open this pseudo-terminal";
    l.fix = "run the write as the user who started the program on its other side, or start that program as " + UserName(c);
    return l;
  }
  if (!groupHelps) {
    l.text = owned + ": no group of users may open it";
    l.fix = "add the rule " + AccessRule(TargetOf(p)) + " to " + kRulesFile + ", " + kReload;
    return l;
  }
  // Looks the user up by name in the group table. May has already found the session's own rights
  // too small, so a match means that the login lacks the membership. Without a user name nothing
  // can be looked up, and the user counts as not listed.
  const bool listed = group != nullptr && !c.user.empty() &&
                      std::find(group->members.begin(), group->members.end(), c.user) != group->members.end();
  if (listed) {
    l.text = owned + ": " + UserName(c) + " is in the group " + name + " but not yet in this login session";
    l.fix = "log out and in again (or start a shell with newgrp " + name + ")";
  } else {
    l.text = owned + ": " + UserName(c) + " is not in the group " + name;
    // The -a matters: usermod -G without it would replace the user's other supplementary groups.
    // When the name is unknown, $USER is left for the shell to fill in.
    l.fix = "sudo usermod -aG " + name + " " + (c.user.empty() ? "$USER" : c.user) + ", then log out and in again";
  }
  return l;
}

Line Holders(const LinuxFacts& facts, const LinuxPort& p) {
  // Other users' programs show in the process table only to root.
  Line l{p.path, "holders", Status::kOk,
         facts.credentials.uid == 0 ? "no other program has it open" : "no program this user may see has it open", {}};
  // The lock file is judged only when no holder was found; a program seen with the port open is
  // reported instead, further down.
  if (p.holders.empty() && !p.lockFile.empty()) {
    // A lock whose process is gone leaves the line ok, since it does not stop a write; the text
    // still mentions it.
    if (p.lockPid > 0 && !p.lockPidRuns) {
      l.text += "; the lock file " + p.lockFile + " of pid " + std::to_string(p.lockPid) + " is stale, a write takes it over";
      return l;
    }
    l.status = Status::kFail;
    const std::string pid = "pid " + std::to_string(p.lockPid);
    l.text = p.lockPid > 0 ? "the lock file " + p.lockFile + " names " + (p.lockProgram.empty() ? pid : p.lockProgram + " (" + pid + ")") + ", which runs"
                           : "the lock file " + p.lockFile + " is no regular file, so its owner cannot be told";
    l.fix = p.lockPid > 0 ? "end that program before a write" : "remove " + p.lockFile + " once no program uses the port";
    return l;
  }
  if (p.holders.empty()) return l;
  std::string who;
  for (const platform::Holder& h : p.holders) {
    who += (who.empty() ? "" : ", ") + (h.name.empty() ? std::string("a program") : h.name) + " (pid " + std::to_string(h.pid) + ")";
  }
  l.status = Status::kFail;
  l.text = "held by " + who;
  l.fix = "close that program (or kill " + std::to_string(p.holders.front().pid) + ") before a write";
  return l;
}

// Either property is enough, but only with the exact value "1"; a missing property or another
// value leaves the device open to ModemManager.
bool Ignored(const LinuxPort& p) {
  for (const char* key : {"ID_MM_DEVICE_IGNORE", "ID_MM_PORT_IGNORE"}) {
    const auto it = p.udevProperties.find(key);
    if (it != p.udevProperties.end() && it->second == "1") return true;
  }
  return false;
}

// Without a running ModemManager the line is ok even if no ignore property is set.
Line ModemManager(const LinuxFacts& facts, const LinuxPort& p) {
  Line l{p.path, "ModemManager", Status::kOk, "not running", {}};
  if (!facts.modemManagerRuns) return l;
  if (Ignored(p)) {
    l.text = "running, and told to leave this device alone";
    return l;
  }
  l.status = Status::kFail;
  l.text = "running, and may open this device to look for a modem";
  l.fix = "add the rule " + ModemManagerRule(TargetOf(p)) + " to " + kRulesFile + ", " + kReload;
  return l;
}

// Both overloads fill UsbStrings by position, so the order must stay that of its fields: vendor
// id, product id, bcd, manufacturer, product, serial. They let a port and an adapter without one
// be judged by the same rules.
UsbStrings StringsOf(const LinuxPort& p) {
  return {p.vendorId, p.productId, p.usbBcd, p.usbManufacturer, p.usbProduct, p.usbSerial};
}
UsbStrings StringsOf(const UsbAdapter& a) { return {a.vendorId, a.productId, a.bcd, a.manufacturer, a.product, a.serial}; }

// Each Judgement points into facts.brlttyClaims, so facts must outlive the result.
std::vector<Judgement> Judge(const LinuxFacts& facts, const UsbStrings& u) { return JudgeBrlttyRules(facts.brlttyClaims, u); }

// The lines that take the device or may.
std::vector<Judgement> ClaimsOn(const LinuxFacts& facts, const UsbStrings& u) {
  // Removing the failed lines keeps the order of the rest, so the front is a certain claim if
  // there is one. Adapter relies on that when it names a file.
  std::vector<Judgement> claims = Judge(facts, u);
  claims.erase(std::remove_if(claims.begin(), claims.end(), [](const Judgement& j) { return !j.failed.empty(); }), claims.end());
  return claims;
}

std::string BrlttyFix(const std::string& file) {
  // udev lets a file in /etc/udev/rules.d replace one of the same name in its system folder, and a
  // link to /dev/null turns it off. So only the name after the last slash is used, and it must
  // match exactly.
  return "if no braille display is used here, sudo apt-get remove brltty; else turn its rule off with sudo ln -s "
         "/dev/null /etc/udev/rules.d/" + file.substr(file.rfind('/') + 1) + " and plug the cable in again";
}

Line Brltty(const LinuxFacts& facts, const LinuxPort& p) {
  Line l{p.path, "brltty", Status::kOk, facts.brlttyRuns ? "running, but its rules claim no " + Ids(p) + " adapter" : "not running, and its rules claim no " + Ids(p) + " adapter", {}};
  const std::vector<Judgement> judged = Judge(facts, StringsOf(p));
  if (judged.empty()) return l;
  // The lines come sorted, certain claims first and failed ones last, so the front one settles the
  // verdict: if it failed, so did the others that name these ids.
  const Judgement& first = judged.front();
  if (!first.failed.empty()) {
    l.text += " like this one (its rule in " + first.claim->file + " asks for " + first.failed + ")";
    return l;
  }
  l.fix = BrlttyFix(first.claim->file);
  if (!first.certain) {
    l.status = Status::kWarn;
    l.text = "its rule in " + first.claim->file + " may claim this " + Ids(p) + " adapter: it asks for " + first.unread +
             ", which cannot be read here; if it does, the port can vanish a second after plugging in";
    return l;
  }
  l.status = Status::kFail;
  l.text = "its rule in " + first.claim->file + " claims " + Ids(p) + " adapters: the port can vanish a second after plugging in";
  return l;
}

// uses must hold a count for each of the port's links, as at() throws on a missing name;
// CheckLinux counts them over the same ports beforehand.
Line ById(const LinuxPort& p, const std::map<std::string, int>& uses) {
  Line l{p.path, "by-id", Status::kOk, {}, {}};
  for (const std::string& name : p.byIdLinks) {
    // A count of 2 means that two ports carry the same name. One link can lead to only one of
    // them, so the name may open the wrong cable.
    if (uses.at(name) < 2) continue;
    l.status = Status::kFail;
    l.text = "another adapter has the same name " + name + " (no USB serial number)";
    // Offers the by-path link first and adds usb-path: when the location is known; without a link,
    // usb-path: stands alone.
    l.fix = "name this cable by where it is plugged in: " +
            (p.byPathLink.empty() ? std::string("usb-path:") + p.usbLocation : p.byPathLink) +
            (p.byPathLink.empty() || p.usbLocation.empty() ? "" : " or usb-path:" + p.usbLocation);
    return l;
  }
  l.text = p.byIdLinks.empty() ? "no /dev/serial/by-id name" : p.byIdLinks.front() + " names this adapter alone";
  return l;
}

// Reads p.latencyTimer without a test, so it may be called only for a port that has one, as
// CheckLinux does.
Line Latency(const LinuxFacts& facts, const LinuxPort& p) {
  Line l{p.path, "latency", Status::kOk, "latency timer " + std::to_string(p.latencyMs) + " ms", {}};
  if (p.latencyMs <= 1) return l;
  // Asks for the write bit (2) on the timer's own file, whose owner and mode are not those of the
  // port.
  if (May(facts.credentials, *p.latencyTimer, 2)) {
    l.text += "; a write lowers it to 1 ms while it runs and puts it back after";
    return l;
  }
  l.status = Status::kWarn;
  l.text += ", and this user may not lower it: every answer can wait that long, which slows a write";
  // In a udev rule == compares and a single = assigns: the rule sets the timer to 1 as the adapter
  // is added, so the user needs no right to lower it.
  l.fix = "add the rule ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\" to " +
          std::string(kRulesFile) + ", " + kReload;
  return l;
}

// An adapter on the USB bus that gave no port, and why.
std::optional<Line> Adapter(const LinuxFacts& facts, const UsbAdapter& a) {
  // An adapter that has a tty gets no line here; this check is for those without a port.
  if (a.hasTty) return std::nullopt;
  const std::string ids = a.vendorId + ":" + a.productId;
  Line l{"usb " + a.location, "adapter", Status::kFail, {}, {}};
  const std::string what = ids + (a.description.empty() ? "" : " (" + a.description + ")");
  // usbfs is the kernel's way for ordinary programs to drive a USB device. An interface bound to
  // it is held by such a program, which keeps a serial driver from binding.
  const bool usbfs = std::find(a.interfaceDrivers.begin(), a.interfaceDrivers.end(), "usbfs") != a.interfaceDrivers.end();
  const std::vector<Judgement> claims = ClaimsOn(facts, StringsOf(a));
  if (a.vendorId == "0403" && a.productId == "0000") {
    l.text = what + ": an FTDI chip whose product id reads 0000 (its memory was overwritten), so no driver takes it";
    l.fix = "use it now with sudo modprobe ftdi_sio && echo 0403 0000 | sudo tee /sys/bus/usb-serial/drivers/ftdi_sio/new_id; "
            "for good, write product id 6001 back into its EEPROM (ftdi_eeprom) or replace the cable";
  } else if (usbfs) {
    // A rule that claims the adapter is the better evidence and gives the file to name; without
    // one, a running brltty is named, and failing that an unnamed program.
    const bool brltty = !claims.empty() || facts.brlttyRuns;
    l.text = what + ": taken by " +
             (!claims.empty() ? "brltty (" + claims.front().claim->file + ")" : brltty ? std::string("brltty, which runs") : std::string("a program through usbfs")) +
             ", so it has no port";
    l.fix = !claims.empty() ? BrlttyFix(claims.front().claim->file)
            : brltty ? "if no braille display is used here, sudo apt-get remove brltty; else stop it, then plug the cable in again"
                     : "close the program that holds the USB device, then plug the cable in again";
  } else {
    l.text = what + ": a serial adapter with no port: no driver is bound to it";
    const std::string chip = ChipName(ids, "");
    // With no driver bound, the chip is told by its ids alone. Any chip without a module of its
    // own in this list falls to cdc_acm.
    const std::string module = chip == "FTDI" ? "ftdi_sio" : chip == "CH340/CH341" ? "ch341" : chip == "CP210x" ? "cp210x"
                               : chip == "PL2303" ? "pl2303" : "cdc_acm";
    l.fix = "sudo modprobe " + module + ", then plug the cable in again";
  }
  return l;
}

}  // namespace

// Gives each port's lines in a fixed order, then those of the adapters without a port. The by-id
// names are counted over all ports first, since ById on the first port must already know of a
// later one with the same name.
std::vector<Line> CheckLinux(const LinuxFacts& facts) {
  std::vector<Line> lines;
  std::map<std::string, int> byIdUses;
  for (const LinuxPort& p : facts.ports) {
    for (const std::string& name : p.byIdLinks) ++byIdUses[name];
  }
  for (const LinuxPort& p : facts.ports) {
    const Line device = Device(p);
    lines.push_back(device);
    // The later checks build on a device that exists and is a serial line or a pseudo-terminal, so
    // a failed device line is the port's last.
    if (device.status == Status::kFail) continue;
    // A pseudo-terminal fails a write as a cable does when it is held or closed to this user.
    lines.push_back(Permission(facts, p));
    lines.push_back(Holders(facts, p));
    if (p.pseudoTerminal) continue;
    lines.push_back(ModemManager(facts, p));
    // Brltty's rules and the by-id names are judged by USB ids and links, so a port without a
    // vendor id, such as a built-in one, skips both.
    if (!p.vendorId.empty()) {
      lines.push_back(Brltty(facts, p));
      lines.push_back(ById(p, byIdUses));
    }
    if (p.latencyTimer) lines.push_back(Latency(facts, p));
  }
  for (const UsbAdapter& a : facts.usbAdapters) {
    if (auto line = Adapter(facts, a)) lines.push_back(std::move(*line));
  }
  // A report is never empty: with no port and no adapter to speak of, one failed line for the
  // machine ("-") says so.
  if (lines.empty()) {
    lines.push_back({"-", "ports", Status::kFail, "no serial port and no USB serial adapter found",
                     "plug the cable in; an adapter that still shows no port is named here once it is on the USB bus"});
  }
  return lines;
}

}  // namespace shop::doctor
