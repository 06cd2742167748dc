// The caller's rights under sudo, on POSIX: the effective user, group and groups become the caller's, while the
// real user stays root, so that only the port's open and close take root's back. The effective ids decide
// every other open, mkdir and rename, links higher up in a path included: no check of a path's parts is
// needed when the kernel itself refuses what the caller could not do. A root run without sudo keeps root.
#include "shop/caller_rights.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "platform/posix/sysfs_port.h"
#include "platform/whole_number.h"
#include "shop/port_option.h"

namespace shop {
namespace {

struct Caller {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

std::optional<Caller>& TheCaller() {
  static std::optional<Caller> caller;
  return caller;
}

std::string Failed(const char* what) { return std::string("cannot take the rights of the user who ran sudo: ") + what + ": " + std::strerror(errno); }

// The caller's groups from the group database, their own group first.
std::vector<gid_t> GroupsOf(const passwd* pw, gid_t gid) {
  std::vector<gid_t> groups{gid};
  if (pw == nullptr || pw->pw_name == nullptr) return groups;
  int n = 64;
  for (int round = 0; round < 4; ++round) {
    std::vector<gid_t> found(static_cast<std::size_t>(n));
    if (::getgrouplist(pw->pw_name, gid, found.data(), &n) >= 0) {
      found.resize(static_cast<std::size_t>(n));
      return found;
    }
  }
  return groups;
}

// Sets the effective ids to the caller's (down) or to root's (up). Root's effective user comes back first and
// goes last, as only it may change the groups.
bool Become(bool root) {
  const std::optional<Caller>& caller = TheCaller();
  if (root) {
    if (::seteuid(0) != 0 || ::setegid(0) != 0) return false;
    const gid_t rootGroup = 0;
    return ::setgroups(1, &rootGroup) == 0;
  }
  return ::setgroups(caller->groups.size(), caller->groups.data()) == 0 && ::setegid(caller->gid) == 0 &&
         ::seteuid(caller->uid) == 0;
}

// Root's rights for the lifetime of the object, when the process runs with a caller's.
class AsRoot {
 public:
  AsRoot() : raised_(TheCaller().has_value()) {
    if (raised_) (void)Become(true);  // an id that did not come back makes the open fail as the caller's would
  }
  ~AsRoot() {
    // Going on as root would give root's rights to every name the caller gave: the process ends instead.
    if (raised_ && !Become(false)) std::abort();
  }
  AsRoot(const AsRoot&) = delete;
  AsRoot& operator=(const AsRoot&) = delete;

 private:
  bool raised_;
};

std::string& Refusal() {
  static std::string text;
  return text;
}

// The descriptors open now that are character devices, by number.
std::set<int> OpenDevices() {
  std::set<int> found;
  rlimit limit{};
  const int highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 4096 ? static_cast<int>(limit.rlim_cur) : 4096;
  for (int fd = 0; fd < highest; ++fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) found.insert(fd);
  }
  return found;
}

// What a usb: or usb-path: name asks of the opened device; nothing for any other --port value.
struct UsbName {
  bool bySerial = true;
  std::string wanted;
};
std::optional<UsbName> UsbNameOf(const std::string& value) {
  if (value.starts_with("usb:")) return UsbName{true, value.substr(4)};
  if (value.starts_with("usb-path:")) return UsbName{false, value.substr(9)};
  return std::nullopt;
}

// Why the device open on fd is not the adapter the name finds; empty when it is. The kernel's own record of
// the device number (sysfs) says which adapter it is, whatever node led to it.
std::string NotTheNamedAdapter(int fd, const std::string& path, const UsbName& name, const std::string& value,
                               const std::string& sysRoot) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return path + ": cannot tell which device was opened: " + std::strerror(errno);
  const std::string number = std::to_string(::major(st.st_rdev)) + ":" + std::to_string(::minor(st.st_rdev));
  const std::optional<platform::TtyFacts> facts = platform::TtyOfDevice(::major(st.st_rdev), ::minor(st.st_rdev), sysRoot);
  const std::string has = !facts ? "" : name.bySerial ? facts->usbSerial : facts->usbLocation;
  if (facts && has == name.wanted) return {};
  const std::string now = !facts              ? "a device that is no USB adapter (" + number + ")"
                          : has.empty()       ? facts->name + " (" + number + "), which has no such name"
                          : name.bySerial     ? facts->name + " (" + number + ", usb:" + has + ")"
                                              : facts->name + " (" + number + ", usb-path:" + has + ")";
  return path + " was found for --port " + value + " but now leads to " + now +
         ": the adapters changed while the port was opened; nothing was sent, run the command again";
}

class GuardedDevice final : public platform::SerialDevice {
 public:
  GuardedDevice(std::unique_ptr<platform::SerialDevice> inner, PortGuardOptions options)
      : inner_(std::move(inner)), options_(std::move(options)) {}
  // A port still open when the link goes is given back as Close does, its lock file removed as root.
  ~GuardedDevice() override {
    if (inner_->IsOpen()) (void)Close();
  }

  platform::SerialError Open(const std::string& path) override {
    Refusal().clear();
    const std::optional<UsbName> name = UsbNameOf(LastChosenPort());
    const std::set<int> before = name ? OpenDevices() : std::set<int>{};
    if (options_.beforeOpen) options_.beforeOpen(path);
    platform::SerialError error;
    {
      const AsRoot root;
      error = inner_->Open(path);
    }
    if (error != platform::SerialError::kNone || !name) return error;
    // The device this open took is the character device that was not open before it.
    std::string why;
    bool seen = false;
    for (const int fd : OpenDevices()) {
      if (before.count(fd) != 0) continue;
      seen = true;
      if (why.empty()) why = NotTheNamedAdapter(fd, path, *name, LastChosenPort(), options_.sysRoot);
    }
    if (!seen) why = path + ": cannot tell which device was opened for --port " + LastChosenPort();
    if (why.empty()) return error;
    (void)Close();
    Refusal() = why;
    return platform::SerialError::kNotFound;
  }
  platform::SerialError Close() override {
    const AsRoot root;
    return inner_->Close();
  }
  bool IsOpen() const override { return inner_->IsOpen(); }
  platform::SerialError Configure(const platform::LineSettings& s) override { return inner_->Configure(s); }
  platform::SerialError SetModemLines(bool dtr, bool rts) override { return inner_->SetModemLines(dtr, rts); }
  platform::ReadResult Read(std::uint8_t* buf, std::size_t n, std::uint32_t timeoutMs) override {
    return inner_->Read(buf, n, timeoutMs);
  }
  platform::SerialError Write(const std::uint8_t* buf, std::size_t n) override { return inner_->Write(buf, n); }
  platform::SerialError FlushInput() override { return inner_->FlushInput(); }
  platform::SerialCheck IsSerialPort() override { return inner_->IsSerialPort(); }
  int LastErrno() const override { return Refusal().empty() ? inner_->LastErrno() : ENODEV; }
  platform::FailureCause LastCause() const override { return inner_->LastCause(); }

 private:
  std::unique_ptr<platform::SerialDevice> inner_;
  PortGuardOptions options_;
};

}  // namespace

std::string TakeCallerRights() {
  if (::getuid() != 0 && ::geteuid() != 0) return {};
  const char* uidText = std::getenv("SUDO_UID");
  const char* gidText = std::getenv("SUDO_GID");
  if (uidText == nullptr || gidText == nullptr) return {};
  const std::optional<unsigned> uid = platform::WholeNumber(uidText);
  const std::optional<unsigned> gid = platform::WholeNumber(gidText);
  if (!uid || !gid) {
    return "SUDO_UID=" + std::string(uidText) + " and SUDO_GID=" + gidText +
           " name no user and group, so the rights of the user who ran sudo cannot be taken; unset both to run as root";
  }
  if (*uid == 0) return {};  // sudo to root by root: root throughout
  // A child of a run that took the rights starts with the caller's effective ids; root's real one brings
  // root's back, so that the groups can be set.
  if (::geteuid() != 0 && ::seteuid(0) != 0) return Failed("seteuid");
  const passwd* pw = ::getpwuid(*uid);
  Caller caller{*uid, *gid, GroupsOf(pw, *gid)};
  if (pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0') ::setenv("HOME", pw->pw_dir, 1);
  TheCaller() = std::move(caller);
  if (!Become(false)) {
    const std::string why = Failed("setgroups, setegid or seteuid");
    TheCaller().reset();
    return why;
  }
  return {};
}

bool RunsWithCallerRights() { return TheCaller().has_value(); }

std::unique_ptr<platform::SerialDevice> GuardedPort(std::unique_ptr<platform::SerialDevice> device,
                                                    PortGuardOptions options) {
  return std::make_unique<GuardedDevice>(std::move(device), std::move(options));
}

std::string OpenGuardRefusal() { return Refusal(); }

}  // namespace shop
