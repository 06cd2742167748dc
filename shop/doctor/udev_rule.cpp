/*
 * Builds the text of udev rules and tests values against udev match patterns. RuleMatch chooses
 * the keys that identify a device, and both rule builders embed its result, so they match the same
 * device. UdevGlob is independent of them: it cuts a pattern at each '|' and hands the parts to
 * GlobOne, which asks SetHolds about bracket sets.
 */
#include "shop/doctor/udev_rule.h"

#include <optional>

namespace shop::doctor {
namespace {

// A [...] set at pattern[i]; moves i past it. Nothing when the set has no closing bracket (then '[' is itself).
std::optional<bool> SetHolds(std::string_view pattern, std::size_t& i, char c) {
  std::size_t k = i + 1;
  const bool negated = k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^');
  if (negated) ++k;
  bool found = false;
  // A ']' in first place is a member of the set, not its end: "[]a]" holds ']' and 'a'.
  bool first = true;
  for (; k < pattern.size() && (first || pattern[k] != ']'); ++k, first = false) {
    // A '-' makes a range only with a character other than ']' after it, so "[a-]" holds 'a' and
    // '-'.
    if (k + 2 < pattern.size() && pattern[k + 1] == '-' && pattern[k + 2] != ']') {
      found = found || (pattern[k] <= c && c <= pattern[k + 2]);
      k += 2;
    } else {
      found = found || pattern[k] == c;
    }
  }
  if (k >= pattern.size()) return std::nullopt;
  i = k + 1;
  return found != negated;
}

// One glob, with the usual backtracking over the last '*'.
bool GlobOne(std::string_view pattern, std::string_view value) {
  std::size_t p = 0;
  std::size_t v = 0;
  std::size_t starP = std::string_view::npos;
  std::size_t starV = 0;
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starV = v;
      continue;
    }
    if (p < pattern.size()) {
      std::size_t next = p;
      bool holds = false;
      if (pattern[p] == '?') {
        holds = true;
        next = p + 1;
      } else if (pattern[p] == '[') {
        // SetHolds moves next, a copy, so p stays put unless the character matches.
        const std::optional<bool> set = SetHolds(pattern, next, value[v]);
        holds = set ? *set : value[v] == '[';
        if (!set) next = p + 1;
      } else {
        holds = pattern[p] == value[v];
        next = p + 1;
      }
      if (holds) {
        p = next;
        ++v;
        continue;
      }
    }
    // On a mismatch, or a pattern used up too early, the last '*' swallows one more character and
    // matching resumes behind it. "tty*0" against "ttyS10": the '*' takes nothing, then "S", then
    // "S1", and '0' fits.
    if (starP == std::string_view::npos) return false;
    p = starP + 1;
    v = ++starV;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::string RuleMatch(const RuleTarget& target) {
  // The vendor id alone decides. ATTRS also searches parent devices, where a USB adapter's ids are
  // found; KERNEL looks at the device itself.
  if (!target.vendorId.empty()) {
    return "ATTRS{idVendor}==\"" + target.vendorId + "\", ATTRS{idProduct}==\"" + target.productId + "\"";
  }
  return "KERNEL==\"" + target.kernelName + "\"";
}

std::string AccessRule(const RuleTarget& target) {
  return "SUBSYSTEM==\"tty\", " + RuleMatch(target) + ", GROUP=\"dialout\", MODE=\"0660\"";
}

std::string ModemManagerRule(const RuleTarget& target) { return RuleMatch(target) + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\""; }

bool UdevGlob(std::string_view pattern, std::string_view value) {
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = pattern.find('|', start);
    // The cut comes before any set is read, so a '|' inside brackets separates too. An empty part
    // matches only an empty value.
    if (GlobOne(pattern.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start), value)) return true;
    if (bar == std::string_view::npos) return false;
    start = bar + 1;
  }
}

}  // namespace shop::doctor
