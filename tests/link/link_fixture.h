// A link object on the fake device and a virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "link/radio_com.h"
#include "platform/clock.h"
#include "testing/serial/fake_serial_device.h"

class FakeLinkTest : public ::testing::Test {
 protected:
  // 10:17:25, so a scrambled link's seed is 17 + 25 = 42.
  FakeLinkTest() : clock_(platform::LocalTime{2024, 5, 1, 10, 17, 25}) {
    auto device = std::make_unique<platform::FakeSerialDevice>(clock_);
    dev_ = device.get();
    link_.UseClock(clock_);
    link_.UseDevice(std::move(device));
  }

  void OpenLink() {
    int rc = 0;
    ASSERT_EQ(radio_link::RadioOpenPort(link_, &rc), 1);
  }

  platform::VirtualClock clock_;
  platform::FakeSerialDevice* dev_ = nullptr;  // owned by link_
  radio_link::CRadioCom link_;
};
