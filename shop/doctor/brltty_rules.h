// Which of brltty's udev rule lines take a USB serial adapter: a line takes it only when every condition of
// the line holds for it (its ids, its manufacturer, product and serial strings, the event of plugging it
// in), and may take it when the line asks for something the doctor cannot read.
#pragma once
#include <string>
#include <vector>

#include "platform/doctor_facts.h"

namespace shop::doctor {

// What a brltty rule line can be judged by: the USB device's ids and strings.
struct UsbStrings {
  std::string vendorId;
  std::string productId;
  std::string bcd;  // empty when it was not read
  std::string manufacturer;
  std::string product;
  std::string serial;
};

// How a brltty rule line stands to one device: it takes it, it may (a key cannot be read: `unread`), or
// it does not (`failed` names a key that does not hold).
struct Judgement {
  const platform::doctor::BrlttyClaim* claim = nullptr;
  bool certain = false;
  std::string unread;
  std::string failed;
};

// The lines that name the device's ids: those that take it first, then those that may, then those that do not.
std::vector<Judgement> JudgeBrlttyRules(const std::vector<platform::doctor::BrlttyClaim>& claims, const UsbStrings& u);

}  // namespace shop::doctor
