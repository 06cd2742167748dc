// The station window on the scripted backend, fed the updates a station's worker posts: the tiles' words and
// spoken names for each state, the header and its count from the service log, the grid that scrolls, the
// keyboard's reach and a scanner's work order.
#include "station/station_window.h"

#include "station/setup_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shop/batch/station_count.h"
#include "shop/log/service_log.h"
#include "shop/sha256.h"
#include "testing/ui/scripted_backend.h"
#include "tests/support/temp_dir.h"
#include "ui/dynamic.h"
#include "ui/input.h"

namespace {

using shop::batch::SlotState;
using station::StationWindow;
using station::TilePiece;
using station::Update;

// Tests adjust settings_ and the log first, then call Start, then hand updates straight to the
// window's Apply and read the tiles back through the scripted backend.
class StationWindowTest : public ::testing::Test {
 protected:
  // A step the script cannot carry out is reported through the handler as a failure of the running
  // test. Two of the four slots have a nickname and two have none, so both ways of naming a tile
  // are covered.
  StationWindowTest() {
    backend_.SetFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
    settings_.setup.name = "bench";
    settings_.setup.log = dir_.Path().string();
    settings_.setup.slots = {{"usb-path:1-1", "left"}, {"usb-path:1-2", ""}, {"/dev/hlx-none-3", ""},
                             {"/dev/hlx-none-4", "right"}};
  }

  // The window is built from settings_ here, so changes a test needs come before this call.
  // Pumping handles the messages that creation left queued before the test looks at any text. A
  // failed ASSERT leaves only this helper, not the test that called it.
  void Start() {
    window_ = std::make_unique<StationWindow>(settings_);
    ASSERT_TRUE(window_->Create());
    ui::PumpPending();
  }

  // Puts a record of today into the service log, which the window counts from; the window itself
  // is not told. The serial stays empty, and such records are counted one by one: two written on
  // the same slot make 2, where records sharing a serial would count as one radio.
  void AppendRecord(const std::string& slot, const std::string& result) {
    shop::log::ServiceRecord r;
    r.time = shop::batch::UtcToday() + "T08:00:00Z";
    r.station = "bench";
    r.slot = slot;
    r.result = result;
    // Another PC's own file in the shared folder.
    const std::filesystem::path month = dir_.Path() / shop::batch::UtcToday().substr(0, 7);
    // The month is the first seven characters of the day, as 2027-01 of 2027-01-03. The folder may
    // be there already from an earlier call, which is no error, and the file is opened for
    // appending so that earlier records stay.
    std::filesystem::create_directories(month);
    std::ofstream(month / "pc.ana.jsonl", std::ios::app) << shop::log::ToLine(r);
  }

  std::string Text(std::size_t slot, TilePiece piece) const { return ui::GetWindowText(window_->Tile(slot, piece)); }
  std::string Spoken(std::size_t slot) const {
    return ui::GetWindowState(window_->Tile(slot, TilePiece::kName))->accessibleName;
  }

  // The port is the slot's index from 0, while the spoken name counts from 1: port 0 is read out
  // as "Slot 1".
  static Update SlotUpdate(std::size_t port, SlotState state, std::string why = "") {
    Update u;
    u.kind = Update::Kind::kSlot;
    u.port = port;
    u.status = {state, std::move(why)};
    return u;
  }
  static Update Progress(std::size_t port, std::uint64_t done, std::uint64_t total) {
    Update u;
    u.kind = Update::Kind::kProgress;
    u.port = port;
    u.done = done;
    u.total = total;
    u.serial = "SN1";
    u.versionBefore = "E1.00.00";
    return u;
  }
  // The serial follows from the port, so port 2 gives SN2. Only a written radio gets a new version
  // and an empty failure class; any other result keeps the old version and is classed as a
  // transfer failure.
  static Update Recorded(std::size_t port, const std::string& result, const std::string& cause = "") {
    Update u;
    u.kind = Update::Kind::kRecorded;
    u.port = port;
    u.record.serial = "SN" + std::to_string(port);
    u.record.versionBefore = "E1.00.00";
    u.record.versionAfter = result == "written" ? "E1.02.00" : "E1.00.00";
    u.record.result = result;
    u.record.cause = cause;
    u.record.failureClass = result == "written" ? "" : "transfer";
    return u;
  }

  // Members are destroyed in reverse order, so the window goes first, while the backend it draws
  // on is still in use and the log folder still exists. Keep window_ last and use_ after backend_.
  test_support::TempDir dir_{"station_window"};
  ui::ScriptedBackend backend_;
  ui::ScopedBackend use_{backend_};
  station::WindowSettings settings_;
  std::unique_ptr<StationWindow> window_;
};

TEST_F(StationWindowTest, TilesSayEachStateInWordsAndToAReader) {
  Start();
  EXPECT_EQ(Text(0, TilePiece::kName), "left");
  EXPECT_EQ(Text(1, TilePiece::kName), "usb-path:1-2");  // no nickname: where its cable is plugged in
  EXPECT_EQ(Text(2, TilePiece::kName), "/dev/hlx-none-3");
  EXPECT_EQ(Text(0, TilePiece::kState), "Waiting for a radio");
  EXPECT_EQ(Spoken(0), "Slot 1: Waiting for a radio");

  // A slot being written says "Connecting" until its first progress arrives; then 430 of 1000
  // bytes becomes 43 %.
  window_->Apply(SlotUpdate(0, SlotState::kWriting));
  EXPECT_EQ(Text(0, TilePiece::kState), "Connecting");
  window_->Apply(Progress(0, 430, 1000));
  EXPECT_EQ(Text(0, TilePiece::kState), "Writing 43 %");
  EXPECT_EQ(Text(0, TilePiece::kLine), "SN1 E1.00.00");

  window_->Apply(SlotUpdate(1, SlotState::kWriting));
  // The record comes first and the state after it. On a failure the tile's line gives the cause in
  // place of the serial and versions.
  window_->Apply(Recorded(1, "failed", "line hung up"));
  window_->Apply(SlotUpdate(1, SlotState::kFailed, "line hung up"));
  EXPECT_EQ(Text(1, TilePiece::kState), "FAIL");
  EXPECT_EQ(Text(1, TilePiece::kLine), "line hung up");
  EXPECT_EQ(Text(1, TilePiece::kAdvice), "Check the cable, then connect the radio again");
  EXPECT_EQ(Spoken(1), "Slot 2: FAIL, line hung up");

  window_->Apply(SlotUpdate(2, SlotState::kWriting));
  window_->Apply(Recorded(2, "written"));
  window_->Apply(SlotUpdate(2, SlotState::kPassed));
  EXPECT_EQ(Text(2, TilePiece::kState), "PASS");
  EXPECT_EQ(Text(2, TilePiece::kLine), "SN2  E1.00.00 \u2192 E1.02.00");
  EXPECT_EQ(Spoken(2), "Slot 3: PASS, SN2");
  // PASS has to stand out from across the bench: its font is taller than that of the waiting tile
  // 0, and its background differs from that of the failed tile 1.
  const auto pass = ui::GetWindowState(window_->Tile(2, TilePiece::kState));
  ASSERT_TRUE(pass->font);
  EXPECT_GT(pass->font->height, ui::GetWindowState(window_->Tile(0, TilePiece::kState))->font->height);
  ASSERT_TRUE(pass->backColor);
  EXPECT_NE(*pass->backColor, *ui::GetWindowState(window_->Tile(1, TilePiece::kState))->backColor);

  // Both updates carry the same state; only the reason's text tells them apart. A missing device
  // reads as an unplugged cable, while a busy one names the program that holds the port.
  window_->Apply(SlotUpdate(3, SlotState::kUnusable, "hlx520-flash: cannot open /dev/hlx-none-4: No such file or directory"));
  EXPECT_EQ(Text(3, TilePiece::kState), "Cable unplugged");
  EXPECT_EQ(Spoken(3), "Slot 4: Cable unplugged");
  window_->Apply(SlotUpdate(3, SlotState::kUnusable, "hlx520-flash: /dev/hlx-none-4 is busy: held by minicom"));
  EXPECT_EQ(Text(3, TilePiece::kState), "Port held by minicom");
  EXPECT_EQ(Spoken(3), "Slot 4: Port held by minicom");
  // A reader on the state line hears the same as on the slot's button.
  EXPECT_EQ(ui::GetWindowState(window_->Tile(3, TilePiece::kState))->accessibleName, Spoken(3));
}

TEST_F(StationWindowTest, TheHeaderCountsTodayFromTheLogAndAgainAfterEachRecord) {
  // Written before Start, because the window takes its first count from the log as it is created.
  // Two written of three gives 66.7, shown as 66 since the yield is rounded down.
  AppendRecord("usb-path:1-1", "written");
  AppendRecord("usb-path:1-1", "written");
  AppendRecord("usb-path:1-2", "failed");
  Start();
  const std::string firmware = ui::GetWindowText(ui::GetDlgItem(window_->m_hWnd, station::IDC_FIRMWARE));
  EXPECT_TRUE(firmware.starts_with("Firmware ")) << firmware;
  EXPECT_NE(firmware.find(" \u00b7 SHA-256 "), std::string::npos) << firmware;
  // The length of the last word: everything after the final space.
  EXPECT_EQ(firmware.size() - firmware.rfind(' ') - 1, 12u) << "the first 12 digits of the image's SHA-256";
  EXPECT_EQ(ui::GetWindowText(ui::GetDlgItem(window_->m_hWnd, station::IDC_TOTALS)),
            "Today: 2 written, 1 failed, yield 66 %");
  const std::string name = ui::GetWindowText(ui::GetDlgItem(window_->m_hWnd, station::IDC_STATION_NAME));
  EXPECT_NE(name.find("Station bench"), std::string::npos) << name;
  EXPECT_NE(name.find(dir_.Path().string()), std::string::npos) << name;
  EXPECT_EQ(Text(0, TilePiece::kCounts), "2 written, 0 failed");
  EXPECT_EQ(Text(1, TilePiece::kCounts), "0 written, 1 failed");
  EXPECT_NE(ui::GetWindowText(window_->m_hWnd).find("Station"), std::string::npos);

  // Another PC's record, or this one's, is counted once it is in the log: the log is the count.
  AppendRecord("usb-path:1-2", "written");
  // The update makes the window read the log again, so the record has to be in the file before it.
  // The update's own record is not added on top: written goes from 2 to 3, not 4, and 3 of 4 is 75
  // %.
  window_->Apply(Recorded(1, "written"));
  EXPECT_EQ(ui::GetWindowText(ui::GetDlgItem(window_->m_hWnd, station::IDC_TOTALS)),
            "Today: 3 written, 1 failed, yield 75 %");
  EXPECT_EQ(Text(1, TilePiece::kCounts), "1 written, 1 failed");
}

TEST_F(StationWindowTest, AFirmwareFileIsShownByItsVersionAndDigestAndABadOneWritesNothing) {
  settings_.file = HLX520_SAMPLE_SREC;
  Start();
  const std::string text = test_support::ReadAll(HLX520_SAMPLE_SREC);
  const std::string digest = shop::Sha256Hex(text);
  EXPECT_EQ(ui::GetWindowText(ui::GetDlgItem(window_->m_hWnd, station::IDC_FIRMWARE)),
            "Firmware E1.00.00 \u00b7 SHA-256 " + digest.substr(0, 12));
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(window_->m_hWnd, station::IDC_START)));
  // The first window is destroyed before Start makes the next one; assigning over the pointer
  // would build the second while the first still existed.
  window_.reset();

  const auto bad = dir_.Path() / "bad.mot";
  // The first line is a well-formed S-record header, its checksum FC being the complement of 03 +
  // 00 + 00. The second is no record at all.
  std::ofstream(bad) << "S0030000FC\nnot a record\n";
  settings_.file = bad.string();
  Start();
  EXPECT_EQ(ui::GetWindowText(ui::GetDlgItem(window_->m_hWnd, station::IDC_FIRMWARE)),
            "Firmware: none that can be written");
  EXPECT_TRUE(ui::GetWindowText(ui::GetDlgItem(window_->m_hWnd, station::IDC_NOTICE))
                  .starts_with("The firmware file selected is not valid for this model: " + bad.string()));
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(window_->m_hWnd, station::IDC_START)));
}

// Looks at the tab stop style of the visible child windows rather than pressing Tab. A hidden
// control is left out, since the keyboard could not reach it.
TEST_F(StationWindowTest, TabReachesEveryControlAndEveryTile) {
  Start();
  std::vector<int> stops;
  for (const ui::HWND child : ui::GetChildWindows(window_->m_hWnd)) {
    const auto s = ui::GetWindowState(child);
    if ((s->style & ui::style::kTabStop) && s->visible) stops.push_back(s->id);
  }
  for (const int id : {station::IDC_WORK_ORDER, station::IDC_APPLY, station::IDC_SETUP}) {
    EXPECT_NE(std::find(stops.begin(), stops.end(), id), stops.end()) << id;
  }
  for (std::size_t i = 0; i < window_->SlotCount(); ++i) {
    const int id = ui::GetWindowState(window_->Tile(i, TilePiece::kName))->id;
    EXPECT_NE(std::find(stops.begin(), stops.end(), id), stops.end()) << "tile " << i;
  }
}

TEST_F(StationWindowTest, ALockedStationHidesTheSetup) {
  settings_.setup.locked = true;
  Start();
  EXPECT_FALSE(ui::IsWindowVisible(ui::GetDlgItem(window_->m_hWnd, station::IDC_SETUP)));
}

TEST_F(StationWindowTest, SlotsBeyondTheWindowScrollIntoView) {
  settings_.setup.slots.clear();
  for (int i = 0; i < 20; ++i) settings_.setup.slots.push_back({"/dev/hlx-none-" + std::to_string(i), ""});
  Start();
  const auto dialog = ui::GetWindowState(window_->m_hWnd);
  // Twenty slots at four a row make 5 rows, of which 4 fit. Tile 15 ends the fourth row and is
  // still visible; tile 16 starts the fifth. Scrolled down by one row, tiles 4 to 19 are in view.
  EXPECT_EQ(dialog->scrollRange, 5);  // four tiles a row
  EXPECT_EQ(dialog->scrollPage, 4);
  EXPECT_TRUE(ui::IsWindowVisible(window_->Tile(15, TilePiece::kName)));
  EXPECT_FALSE(ui::IsWindowVisible(window_->Tile(16, TilePiece::kName)));
  ui::NotifyScrolled(window_->m_hWnd, 1);
  ui::PumpPending();
  EXPECT_FALSE(ui::IsWindowVisible(window_->Tile(0, TilePiece::kName)));
  EXPECT_TRUE(ui::IsWindowVisible(window_->Tile(19, TilePiece::kName)));

  // A narrower window takes fewer tiles a row, and more rows to scroll.
  const ui::CSize base = ui::GetDialogBaseUnits(window_->m_hWnd);
  // Dialog units across are quarters of the base width, so this is 2 x 160 units in pixels, with
  // the height unchanged. Two tiles a row turn 20 slots into 10 rows.
  ui::NotifyResized(window_->m_hWnd, {2 * 160 * base.cx / 4, ui::GetClientSize(window_->m_hWnd).cy});
  ui::PumpPending();
  EXPECT_EQ(ui::GetWindowState(window_->m_hWnd)->scrollRange, 10);
}

TEST_F(StationWindowTest, AScannersWorkOrderComesFromAnywhereInTheWindow) {
  Start();
  struct Ending {
    const char* name;
    std::string keys;
  };
  // Typed as the backend gives typed characters, the focus on a tile's button, nowhere near the field.
  for (const Ending& e : {Ending{"Enter", "WO-123\r"}, Ending{"Tab", "WO-124\t"}, Ending{"CR LF", "WO-125\r\n"}}) {
    // Each ending comes with a different number, so a work order left from the round before cannot
    // pass. The first six characters are the order without its ending; in the last case the line
    // feed after the carriage return must not clear it.
    backend_.Focus(ui::GetWindowState(window_->Tile(1, TilePiece::kName))->id).Type(e.keys);
    backend_.RunScript();
    EXPECT_EQ(window_->WorkOrder(), e.keys.substr(0, 6)) << e.name;
    EXPECT_EQ(ui::GetWindowText(ui::GetDlgItem(window_->m_hWnd, station::IDC_WORK_ORDER)), e.keys.substr(0, 6));
  }
  // The ending keys as the dialog takes them: Enter presses the focused tile's button, Tab moves the focus on.
  const int tile = ui::GetWindowState(window_->Tile(0, TilePiece::kName))->id;
  backend_.Focus(tile).Type("WO-9").Key(ui::VK_RETURN);
  backend_.RunScript();
  EXPECT_EQ(window_->WorkOrder(), "WO-9");
  // Here the script itself waits for the work order, for up to ten seconds, before it ends.
  backend_.Focus(tile).Type("WO-10").Key(ui::VK_TAB).WaitUntil([&] { return window_->WorkOrder() == "WO-10"; },
                                                               std::chrono::seconds(10));
  backend_.RunScript();
  EXPECT_EQ(window_->WorkOrder(), "WO-10");
  // Typed into the field itself, and Enter: the default button applies it.
  backend_.Focus(station::IDC_WORK_ORDER).EditText(station::IDC_WORK_ORDER, "WO-77").Key(ui::VK_RETURN);
  backend_.RunScript();
  EXPECT_EQ(window_->WorkOrder(), "WO-77");
  // Covers the whole test: none of the scans or keys above may have opened a message box.
  EXPECT_TRUE(backend_.LogStartingWith("box ").empty()) << backend_.LogText();
}

// The port list comes from the settings, so it does not depend on what is plugged into the
// machine. The steps are only queued by the chain and run in RunScript, where the Call step looks
// at the setup dialog while it is open.
TEST_F(StationWindowTest, TheSetupAddsASlotFromThePortListAndRemovesOneAndIsSaved) {
  platform::SystemPort usb;
  usb.path = "/dev/ttyUSB7";
  usb.usbSerial = "A10K7XQ2";
  usb.usbPath = "3-1.4";
  platform::SystemPort uart;
  uart.path = "/dev/ttyS0";
  settings_.ports = {uart, usb};
  settings_.stationFile = (dir_.Path() / "cfg" / "station.ini").string();
  Start();
  backend_.Click(station::IDC_SETUP)
      .Call([&] {
        const auto ports = ui::GetWindowState(ui::GetDlgItem(backend_.ActiveDialog(), station::IDC_SETUP_PORTS));
        ASSERT_EQ(ports->items.size(), 2u);
        EXPECT_EQ(ports->items[1].text, "/dev/ttyUSB7  usb:A10K7XQ2 usb-path:3-1.4");
      })
      .Select(station::IDC_SETUP_PORTS, 1)
      .EditText(station::IDC_SETUP_NICKNAME, "bench-7")
      .Click(station::IDC_SETUP_ADD)
      .Select(station::IDC_SETUP_SLOTS, 1)  // usb-path:1-2 goes
      .Click(station::IDC_SETUP_REMOVE)
      .Click(ui::IDOK);
  backend_.RunScript();
  // Four slots and the added one make five, less the one removed at index 1. The third slot moves
  // up to index 1 and the new one ends at index 3.
  ASSERT_EQ(window_->SlotCount(), 4u);
  EXPECT_EQ(Text(3, TilePiece::kName), "bench-7");
  EXPECT_EQ(Text(1, TilePiece::kName), "/dev/hlx-none-3");
  EXPECT_FALSE(window_->Tile(4, TilePiece::kName)) << "the fifth tile went with the slot removed";
  station::StationSetup saved;
  std::string error;
  ASSERT_TRUE(station::LoadSetup(settings_.stationFile, saved, error)) << error;
  // LoadSetup also succeeds when there is no file, giving an empty setup, so it is the slot count
  // that shows the file was saved.
  ASSERT_EQ(saved.slots.size(), 4u);
  // The USB port is saved by where it is plugged in, not by its device path or its adapter's
  // serial, though the list shows all three.
  EXPECT_EQ(saved.slots[3], (station::SlotSetting{"usb-path:3-1.4", "bench-7"}));
  EXPECT_EQ(saved.log, dir_.Path().string());
}

}  // namespace
