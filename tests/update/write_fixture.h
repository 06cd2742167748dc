// The main dialog on the scripted backend, its link on the fake serial device and a virtual clock, and
// the simulated loader behind the device: a whole Write runs in memory, in a fraction of a second.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "firmware/firmware_record.h"
#include "link/radio_com.h"
#include "platform/clock.h"
#include "resources/templates/resource_ids.h"
#include "testing/serial/fake_serial_device.h"
#include "testing/serial/sim_radio.h"
#include "testing/ui/scripted_backend.h"
#include "ui/ui.h"

class WriteTest : public ::testing::Test {
 protected:
  WriteTest() : clock_(platform::LocalTime{2024, 5, 1, 10, 17, 25}) {
    auto device = std::make_unique<platform::FakeSerialDevice>(clock_);
    dev_ = device.get();
    radio_link::CRadioCom& link = radio_link::TheLink();
    link.UseClock(clock_);
    link.UseDevice(std::move(device));
    link.m_nKey = 0;
    link.m_strSettings = "9600,N,8,2";
    link.m_nReadTimeout = 1000;
    backend_.SetFailureHandler([](const std::string& failure) { ADD_FAILURE() << failure; });
    backend_.SetBitmap(res::IDB_SPLASH, ui::CSize{438, 270});  // the drawn splash picture
  }

  ~WriteTest() override {
    ui::WaitForThreads();
    radio_link::CRadioCom& link = radio_link::TheLink();
    link.UseDevice(std::make_unique<platform::FakeSerialDevice>(platform::RealClock()));
    link.UseClock(platform::RealClock());
  }

  SimRadio& MakeRadio(radio_sim::SimConfig config = radio_sim::DefaultConfig()) {
    radio_ = std::make_unique<SimRadio>(*dev_, config);
    return *radio_;
  }

  // Runs the dialog: `before` once it is up, then one Write per entry of `afterEach`, which looks at the
  // dialog after that Write; last_ holds how the Write ended.
  void RunWrites(std::function<void(CZR7081_UpdaterDlg&)> before,
                 std::vector<std::function<void(CZR7081_UpdaterDlg&)>> afterEach) {
    backend_.Call([&] { if (before) before(dlg_); });
    for (auto& after : afterEach) {
      backend_.Call([&] { last_ = dlg_.Write(); }).Call([&] { after(dlg_); });
    }
    EXPECT_EQ(dlg_.DoModal(), ui::kModalFailed);
    ui::WaitForThreads();
  }

  // The closing and confirmation boxes, as the scripted backend logged them.
  std::vector<std::string> Boxes() const { return backend_.LogStartingWith("box "); }

  // The flash the image describes, 0xFF where no record writes.
  std::vector<std::uint8_t> ImageFlash() const {
    std::vector<std::uint8_t> flash(0x20000, 0xFF);
    for (const firmware::RecordList* area : {&dlg_.m_lowArea, &dlg_.m_midArea, &dlg_.m_highArea}) {
      for (const firmware::FirmwareRecord& r : *area) {
        for (std::int32_t k = 0; k < r.count; ++k) {
          flash[static_cast<std::size_t>(r.address + k)] = firmware::DecodeByte(&r.data[2 * k]);
        }
      }
    }
    return flash;
  }

  // The first address in [first, last] where the simulated flash differs from the image, or -1.
  long FirstFlashDifference(std::uint32_t first = firmware::kLowStart, std::uint32_t last = firmware::kHighEnd) const {
    const std::vector<std::uint8_t> image = ImageFlash();
    for (std::uint32_t a = first; a <= last; ++a) {
      if (radio_->Flash().At(a) != image[a]) return static_cast<long>(a);
    }
    return -1;
  }

  // Puts the image's low area into the radio's flash, so its boot identity equals the image's.
  void PreloadLowArea() {
    const std::vector<std::uint8_t> image = ImageFlash();
    auto bytes = radio_->Flash().MutableBytes();
    std::copy(image.begin() + firmware::kLowStart, image.begin() + firmware::kLowEnd + 1,
              bytes.begin() + firmware::kLowStart);
  }

  platform::VirtualClock clock_;
  platform::FakeSerialDevice* dev_ = nullptr;  // owned by the link
  std::unique_ptr<SimRadio> radio_;
  ui::ScriptedBackend backend_;
  ui::ScopedBackend useBackend_{backend_};
  CZR7081_UpdaterDlg dlg_;
  update::WriteOutcome last_;
};
