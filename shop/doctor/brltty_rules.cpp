#include "shop/doctor/brltty_rules.h"

#include <algorithm>
#include <optional>

#include "shop/doctor/udev_rule.h"

namespace shop::doctor {
namespace {

using platform::doctor::BrlttyClaim;
using platform::doctor::RuleKey;

// A hexadecimal id as the kernel writes it into PRODUCT: without leading zeros.
std::string Unpadded(const std::string& id) {
  const std::size_t first = id.find_first_not_of('0');
  return first == std::string::npos ? "0" : id.substr(first);
}

// Whether one key of a rule line holds for the device when it is plugged in: yes, no, or nothing when it
// asks for what the doctor cannot read. Keys that assign ask nothing.
std::optional<bool> Holds(const RuleKey& k, const UsbStrings& u) {
  if (k.op != "==" && k.op != "!=") return true;
  const bool attr = k.key == "ATTRS" || k.key == "ATTR";
  std::optional<bool> matched;
  const auto match = [&k](const std::string& value) { return UdevGlob(k.value, value); };
  if (k.key == "ENV" && k.attribute == "PRODUCT") {
    const std::string ids = Unpadded(u.vendorId) + "/" + Unpadded(u.productId) + "/";
    if (!u.bcd.empty()) {
      matched = match(ids + Unpadded(u.bcd));
    } else if (match(ids) && match(ids + "ffff")) {
      matched = true;  // any release of the device: the line ends in a wildcard
    }
  } else if ((attr && k.attribute == "idVendor") || (k.key == "ENV" && k.attribute == "ID_VENDOR_ID")) {
    matched = match(u.vendorId);
  } else if ((attr && k.attribute == "idProduct") || (k.key == "ENV" && k.attribute == "ID_MODEL_ID")) {
    matched = match(u.productId);
  } else if (attr && k.attribute == "manufacturer") {
    matched = match(u.manufacturer);
  } else if (attr && k.attribute == "product") {
    matched = match(u.product);
  } else if (attr && k.attribute == "serial") {
    matched = match(u.serial);
  } else if (attr && k.attribute == "bcdDevice" && !u.bcd.empty()) {
    matched = match(u.bcd);
  } else if (k.key == "SUBSYSTEM" || k.key == "SUBSYSTEMS") {
    matched = match("usb");
  } else if (k.key == "ACTION") {
    matched = match("add");
  } else if (k.key == "ENV" && k.attribute == "DEVTYPE") {
    matched = match("usb_device");
  }
  if (!matched) return std::nullopt;
  return k.op == "==" ? *matched : !*matched;
}

std::string KeyText(const RuleKey& k) {
  return k.key + (k.attribute.empty() ? "" : "{" + k.attribute + "}") + k.op + "\"" + k.value + "\"";
}

}  // namespace

std::vector<Judgement> JudgeBrlttyRules(const std::vector<BrlttyClaim>& claims, const UsbStrings& u) {
  std::vector<Judgement> found;
  for (const BrlttyClaim& claim : claims) {
    if (claim.vendorId != u.vendorId || claim.productId != u.productId) continue;
    Judgement j{&claim, true, {}, {}};
    for (const RuleKey& k : claim.keys) {
      const std::optional<bool> holds = Holds(k, u);
      if (!holds && j.unread.empty()) j.unread = KeyText(k);
      if (holds && !*holds && j.failed.empty()) j.failed = KeyText(k);
    }
    j.certain = j.unread.empty();
    found.push_back(j);
  }
  // The lines that take the device come first, then those that may, then those that do not.
  std::stable_sort(found.begin(), found.end(), [](const Judgement& a, const Judgement& b) {
    const auto rank = [](const Judgement& j) { return !j.failed.empty() ? 2 : j.certain ? 0 : 1; };
    return rank(a) < rank(b);
  });
  return found;
}

}  // namespace shop::doctor
