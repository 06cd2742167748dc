// A fixture that runs the main dialog on the scripted backend: an embedded image of the test's choosing,
// the command line, COM numbers 1 to 20 pinned (to serial lines of the test's own or to nothing) and a
// virtual clock for the port search's busy-waits.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "platform/clock.h"
#include "resources/resources.h"
#include "tests/app/test_ports.h"
#include "testing/ui/scripted_backend.h"

namespace app_test {

using Bytes = std::vector<std::uint8_t>;

// Firmware texts (Motorola S-records) for the image checks.
struct ImageSpec {
  std::string version = "E1.00.00";
  bool identity = true;       // the identification block with the model's text
  bool bootIdRecord = true;   // the low-area record that carries the boot identity
  std::uint8_t bootIdFirst = 0x40;  // first byte of the boot identity (the rest counts up)
};
std::string ImageText(const ImageSpec& spec);

// Registers a text, scrambled, as the embedded firmware for the life of the object.
class EmbeddedImage {
 public:
  explicit EmbeddedImage(const std::string& text);

 private:
  std::vector<unsigned char> bytes_;
  std::optional<res::ResourceRegistration> registration_;
};

// Names the cases of a parameter table by their `name` field.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

// The index of the first log line equal to `line`, or -1.
int IndexOf(const std::vector<std::string>& log, const std::string& line);
// The index of the first log line starting with `prefix`, or -1.
int IndexOfPrefix(const std::vector<std::string>& log, const std::string& prefix);

// Why a case that needs serial lines skips where the system gives it none.
inline constexpr const char* kNoPortsHere =
    "no serial lines for the test here (under Wine, scripts/test-windows.sh maps COM ports to pseudo-terminals)";

class MainDialogTest : public ::testing::Test {
 protected:
  MainDialogTest();
  ~MainDialogTest() override;

  // The embedded image for the next start; nothing = the program carries none.
  void UseImage(std::optional<ImageSpec> spec);
  void SetArguments(std::vector<std::string> args);
  // Whether this system can give the case `count` serial lines; a case that cannot have them skips.
  bool CanAddPorts(int count) const { return ports_.CanTake(count); }
  // Pins COM n to a serial line of the test's own and returns the line's path; every other number from 1
  // to 20 leads nowhere.
  std::string AddPort(int n);

  // Creates the dialog without a modal loop (the state can be looked at afterwards).
  void Start();
  // Runs the queued script actions against the started dialog.
  void Run() { backend_.RunScript(); }

  ui::ScriptedBackend backend_;
  std::unique_ptr<CZR7081_UpdaterDlg> dlg_;

 private:
  ui::ScopedBackend use_{backend_};
  platform::VirtualClock clock_;
  std::optional<EmbeddedImage> image_;
  std::optional<res::ResourceHider> noImage_;
  TestPorts ports_;
};

}  // namespace app_test
