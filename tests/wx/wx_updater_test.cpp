// The updater's windows on the wx backend: start-up, the designer's Special Settings, the splash.
#include <atomic>
#include <cctype>
#include <thread>
#include <fstream>

#include "app/splash_wnd.h"
#include "build_settings.h"
#include "tests/wx/wx_fixture.h"
#include "ui/dialog_template.h"

namespace {
using namespace std::chrono_literals;
using ui::wx::BoxRecord;

const char* const kInvalidImage = "The firmware file selected is not valid for this model.";

// With lower false the keyword comes back as built. The cast to unsigned char is needed because
// tolower is undefined for negative char values.
std::string Keyword(bool lower) {
  std::string k = hlx520::build::kDesignerKeyword;
  for (char& c : k) c = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(c)) : c);
  return k;
}

// The pixel rectangle of a template rectangle under the backend's base units for that template.
ui::CRect Pixels(int templateId, ui::CRect du) {
  // Dialog units are quarters of the base width and eighths of the base height. With a base of 8
  // by 16, left 195 gives 195 * 8 / 4 = 390 and top 84 gives 84 * 16 / 8 = 168. The division drops
  // fractions: a base width of 7 gives 341 for 195.
  const ui::CSize base = Wx().Backend().DialogBaseUnits(*ui::FindDialogTemplate(templateId));
  return ui::CRect{du.left * base.cx / 4, du.top * base.cy / 8, du.right * base.cx / 4, du.bottom * base.cy / 8};
}

class WxStartup : public WxUpdaterTest {};
class WxSpecialSettings : public WxUpdaterTest {
 protected:
  // Looked up afresh at each call, because the dialog comes and goes during a test. The handle
  // tests false once the dialog has closed, and the waits below rely on that.
  ui::HWND Settings() const { return Wx().FindDialog(res::IDD_SPECIAL_SETTINGS); }
  // Opens Special Settings from the ready main window.
  void OpenSettings() {
    // Queues steps and returns at once; they run inside RunUpdater. The button is hidden without
    // the designer keyword, so a test that calls this must pass the keyword on the command line.
    Wx().WaitUntil(MainReady, 60s, "the main window")
        .Then([] { EXPECT_TRUE(Wx().NativeClick(MainHwnd(), res::IDC_SPECIAL_SETTINGS)); })
        .WaitUntil([this] { return View(Settings()).shown; }, 10s, "Special Settings");
  }
  void ExitAfterwards() {
    // Queue this last. The fixture's default answer confirms the exit question with OK, which ends
    // the application and lets RunUpdater return.
    Wx().WaitUntil(MainReady, 20s, "the main window again")
        .Then([] { EXPECT_TRUE(Wx().NativeClick(MainHwnd(), ui::IDCANCEL)); });
  }
};

TEST_F(WxStartup, ShowsTemplate102WithTheStartupTitleAndLeavesOnConfirmation) {
  // Filled in by a queued step, so it is captured by reference and still empty until RunUpdater
  // has run.
  std::string title;
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([&] {
    const ui::HWND main = MainHwnd();
    title = View(main).text;
    EXPECT_TRUE(View(main).hasIcon);
    // Shown, in place and usable as the template says.
    for (int id : {ui::IDCANCEL, res::IDC_WRITE, res::IDC_PROGRESS, res::IDC_COMBO_PORT}) {
      EXPECT_TRUE(View(main, id).shown) << id;
    }
    EXPECT_EQ(View(main, ui::IDCANCEL).text, "&Exit");
    EXPECT_EQ(View(main, res::IDC_WRITE).text, "&Write");
    EXPECT_TRUE(View(main, res::IDC_WRITE).enabled);
    const ui::CRect write = View(main, res::IDC_WRITE).rect;
    // The position comes from the same base units the backend uses for this template, so the check
    // holds for whatever font the display has. Just the left and top edges are compared.
    const ui::CRect expected = Pixels(res::IDD_UPDATER_DIALOG, ui::RectXYWH(195, 84, 55, 14));
    EXPECT_EQ(write.left, expected.left);
    EXPECT_EQ(write.top, expected.top);
    EXPECT_EQ(View(main, res::IDC_PROGRESS).value, 0);
    // Never shown, and the designer's button hidden without the keyword.
    for (int id : {ui::IDOK, res::IDC_HIDDEN_EDIT, res::IDC_OPEN, res::IDC_SPECIAL_SETTINGS}) {
      EXPECT_FALSE(View(main, id).shown) << id;
    }
  });
  // "&Exit" answered with Cancel changes nothing; then with OK the program ends.
  int confirmations = 0;
  // The first question gets Cancel and later ones OK, so two attempts to leave are needed and the
  // final count must be 2.
  answer = [&](const BoxRecord& box) {
    if (box.caption == "Confirmation") return ++confirmations == 1 ? ui::IDCANCEL : ui::IDOK;
    return ui::IDOK;
  };
  // The count already reaches 1 while the box is being answered. Waiting for MainReady as well
  // keeps the Escape from being sent before the main window takes input again.
  Wx().Then([] { EXPECT_TRUE(Wx().NativeClick(MainHwnd(), ui::IDCANCEL)); })
      .WaitUntil([&] { return confirmations == 1 && MainReady(); }, 10s, "the first confirmation")
      .Then([] { EXPECT_TRUE(Wx().NativeKey(MainHwnd(), ui::VK_ESCAPE)); });

  EXPECT_EQ(RunUpdater({"hlx520-updater"}), 0);
  EXPECT_EQ(title, "HLX-520_Z_R_Updater(E1.00)");
  EXPECT_EQ(confirmations, 2);
  EXPECT_TRUE(BoxShown("Confirmation", "Do you wish to exit this program?"));
  EXPECT_FALSE(BoxShown("Updater for HLX-520", "This is Special Version for Designer!"));
}

TEST_F(WxStartup, AnOpenBoxStillHandlesAWorkersSendMessage) {
  // Atomic because the worker sets it while the UI thread reads it. The plain bool below is
  // written in the box's answer and read after the run.
  std::atomic<bool> sent{false};
  bool sentWhileBoxOpen = false;
  answer = [&](const BoxRecord& box) {
    // Sampled while the box is still open. It is true just when SendMessage has returned by then,
    // which needs the UI thread to have handled the message from within the box's own loop.
    if (box.caption == "Probe") sentWhileBoxOpen = sent.load();
    return ui::IDOK;
  };
  std::thread worker;
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([&] {
    const ui::HWND main = MainHwnd();
    worker = std::thread([&sent, main] {
      // Gives the box time to open first; a message sent before that could be handled without the
      // box's loop being tested.
      std::this_thread::sleep_for(50ms);
      ui::SendMessage(main, ui::WM_NULL, 0, 0);
      sent = true;
    });
    // Blocks this step until the box is answered, so the click on Exit comes after the probe.
    Main()->MessageBox("A box while a worker sends", "Probe", ui::MB_OK);
    Wx().NativeClick(MainHwnd(), ui::IDCANCEL);
  });
  EXPECT_EQ(RunUpdater({"hlx520-updater"}), 0);
  // Must come before the thread object and the flag it refers to go out of scope; destroying a
  // joinable std::thread terminates the program.
  worker.join();
  EXPECT_TRUE(sentWhileBoxOpen) << "the worker's send waited for the box to close";
}

TEST_F(WxStartup, ShowsTheSplashCentredDuringThePortSearchAndRemovesIt) {
  // Popups of earlier tests stay in the driver's list, so the test counts what this run adds.
  const std::size_t popupsBefore = Wx().Popups().size();
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([] {
    // The splash is already gone when the main window is ready. Its size, place and painting are
    // therefore checked from the driver's record after the run.
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    Wx().NativeClick(MainHwnd(), ui::IDCANCEL);
  });
  EXPECT_EQ(RunUpdater({"hlx520-updater"}), 0);
  ASSERT_EQ(Wx().Popups().size(), popupsBefore + 1);
  const auto& splash = Wx().Popups().back();
  EXPECT_TRUE(splash.painted);
  EXPECT_EQ(splash.rect.Width(), 438);
  EXPECT_EQ(splash.rect.Height(), 270);
  const ui::CSize screen = Wx().Backend().ScreenSize();
  // One pixel of tolerance covers the rounding of the halved difference. On a screen 1280 wide the
  // left edge is expected at (1280 - 438) / 2 = 421.
  EXPECT_NEAR(splash.rect.left, (screen.cx - 438) / 2, 1);
  EXPECT_NEAR(splash.rect.top, (screen.cy - 270) / 2, 1);
}

TEST_F(WxStartup, DesignerKeywordInAnyCaseShowsTheBoxPerOccurrenceAndTheButton) {
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([] {
    EXPECT_TRUE(View(MainHwnd(), res::IDC_SPECIAL_SETTINGS).shown);
    EXPECT_TRUE(View(MainHwnd(), res::IDC_SPECIAL_SETTINGS).enabled);
    Wx().NativeClick(MainHwnd(), ui::IDCANCEL);
  });
  // The keyword stands first and third among the arguments, once in lower case and once as built,
  // so two boxes are due and "other" adds none.
  EXPECT_EQ(RunUpdater({"hlx520-updater", Keyword(true), "other", Keyword(false)}), 0);
  int designerBoxes = 0;
  for (std::size_t i = boxesBefore_; i < Wx().Boxes().size(); ++i)
    designerBoxes += Wx().Boxes()[i].text == "This is Special Version for Designer!";
  EXPECT_EQ(designerBoxes, 2);
}

TEST_F(WxSpecialSettings, OpensWithDefaultsAndCancelChangesNothing) {
  std::string titleBefore;
  // Queued ahead of OpenSettings, so the title is read before the dialog can affect it.
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([&] { titleBefore = View(MainHwnd()).text; });
  OpenSettings();
  Wx().Then([this] {
    const ui::HWND s = Settings();
    EXPECT_EQ(View(s).text, "Special Settings");
    EXPECT_FALSE(View(MainHwnd()).enabled) << "the main window takes no input meanwhile";
    EXPECT_TRUE(View(s, res::IDC_BAUD_38400).checked);
    EXPECT_FALSE(View(s, res::IDC_BAUD_57600).checked);
    EXPECT_FALSE(View(s, res::IDC_BAUD_19200).shown);
    EXPECT_TRUE(View(s, res::IDC_STOP_BIT_2).checked);
    EXPECT_FALSE(View(s, res::IDC_STOP_BIT_1).checked);
    EXPECT_FALSE(View(s, res::IDC_PLAIN_LINK).checked);
    EXPECT_FALSE(View(s, res::IDC_USE_OWN_FILE).checked);
    EXPECT_FALSE(View(s, res::IDC_REFER).enabled);
    EXPECT_FALSE(View(s, res::IDC_OWN_FILE_PATH).enabled);
    EXPECT_EQ(View(s, res::IDC_OWN_FILE_PATH).text, "");
    EXPECT_EQ(View(s, ui::IDC_STATIC).text.empty(), false);
    // Change everything, then leave with Escape.
    for (int id : {res::IDC_BAUD_57600, res::IDC_STOP_BIT_1, res::IDC_PLAIN_LINK, res::IDC_USE_OWN_FILE})
      EXPECT_TRUE(Wx().NativeClick(s, id)) << id;
  });
  // Refer becomes enabled through the last of the four clicks, so this wait lets the clicks take
  // effect before the radio group is checked.
  Wx().WaitUntil([this] { return View(Settings(), res::IDC_REFER).enabled; }, 5s, "Refer enabled")
      .Then([this] {
        EXPECT_FALSE(View(Settings(), res::IDC_BAUD_38400).checked) << "the group follows the click";
        EXPECT_TRUE(Wx().NativeKey(Settings(), ui::VK_ESCAPE));
      })
      .WaitUntil([this] { return !Settings(); }, 5s, "Special Settings closed")
      .Then([&] {
        // Escape must drop all four edits. For example, stopBits is still 2 although the button
        // for one stop bit was clicked.
        CZR7081_UpdaterDlg* d = Main();
        EXPECT_EQ(d->m_settings.baudSelector, 5);
        EXPECT_EQ(d->m_settings.stopBits, 2);
        EXPECT_EQ(d->m_settings.plainLink, 0);
        EXPECT_EQ(d->m_settings.useOwnFile, 0);
        EXPECT_EQ(View(MainHwnd()).text, titleBefore);
        EXPECT_TRUE(View(MainHwnd(), res::IDC_WRITE).enabled);
      });
  ExitAfterwards();
  EXPECT_EQ(RunUpdater({"hlx520-updater", Keyword(false)}), 0);
}

TEST_F(WxSpecialSettings, OwnFileChosenThroughTheFileDialogIsLoadedAndTitledPlainly) {
  std::vector<ui::FileDialogRequest> requests;
  // Replaces the fixture's answerer, which fails the test on any file dialog. Each request is kept
  // so that its fields can be checked after the run.
  Wx().SetFileAnswerer([&](const ui::FileDialogRequest& r) -> std::optional<std::string> {
    requests.push_back(r);
    return std::string(HLX520_SAMPLE_SREC);
  });
  OpenSettings();
  Wx().Then([this] { Wx().NativeClick(Settings(), res::IDC_USE_OWN_FILE); })
      .WaitUntil([this] { return View(Settings(), res::IDC_REFER).enabled; }, 5s, "Refer enabled")
      .Then([this] { Wx().NativeClick(Settings(), res::IDC_REFER); })
      .WaitUntil([this] { return !View(Settings(), res::IDC_OWN_FILE_PATH).text.empty(); }, 5s, "the path shown")
      .Then([this] {
        EXPECT_EQ(View(Settings(), res::IDC_OWN_FILE_PATH).text, HLX520_SAMPLE_SREC);
        Wx().NativeClick(Settings(), ui::IDOK);
      })
      .WaitUntil([this] { return !Settings() && MainReady(); }, 10s, "the image reloaded")
      .Then([] {
        // Setting the file reloads the image, and the title now comes from the chosen file, unlike
        // the built-in image's title in the start-up test.
        EXPECT_EQ(View(MainHwnd()).text, "HLX-520_Updater(E1.00.00)");
        EXPECT_TRUE(View(MainHwnd(), res::IDC_WRITE).enabled);
        EXPECT_EQ(Main()->m_settings.useOwnFile, 1);
        EXPECT_EQ(Main()->m_settings.ownFilePath, HLX520_SAMPLE_SREC);
      });
  // Reopened: the box is ticked but the path box is empty, so "Set" at once is refused.
  OpenSettings();
  Wx().Then([this] {
        EXPECT_TRUE(View(Settings(), res::IDC_USE_OWN_FILE).checked);
        EXPECT_TRUE(View(Settings(), res::IDC_REFER).enabled);
        EXPECT_EQ(View(Settings(), res::IDC_OWN_FILE_PATH).text, "");
        // Return acts as the "Set" button here. The refusal is awaited through the recorded boxes,
        // because the dialog itself stays open and gives no other sign.
        Wx().NativeKey(Settings(), ui::VK_RETURN);
      })
      .WaitUntil([this] { return BoxShown("ERROR", "Must input file name"); }, 5s, "the refusal")
      .Then([this] {
        EXPECT_TRUE(View(Settings()).shown) << "the dialog stays open";
        // Leaves through the window's close button, since "Set" would be refused again.
        Wx().NativeClose(Settings());
      })
      .WaitUntil([this] { return !Settings(); }, 5s, "Special Settings closed");
  ExitAfterwards();
  EXPECT_EQ(RunUpdater({"hlx520-updater", Keyword(false)}), 0);
  // One request in total: reopening the dialog and the refused "Set" did not bring up the file
  // chooser.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].filter, "MOT File(*.mot)|*.mot||");
  EXPECT_EQ(requests[0].defaultExtension, "");
  EXPECT_EQ(requests[0].fileName, "");
}

TEST_F(WxSpecialSettings, InvalidOwnFileGivesOneErrorBoxAndDisablesWrite) {
  const std::string bad = ::testing::TempDir() + "wx_not_firmware.mot";
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // the updater reads it.
  std::ofstream(bad) << "this is not firmware\n";
  Wx().SetFileAnswerer([&](const ui::FileDialogRequest&) -> std::optional<std::string> { return bad; });
  OpenSettings();
  Wx().Then([this] { Wx().NativeClick(Settings(), res::IDC_USE_OWN_FILE); })
      .WaitUntil([this] { return View(Settings(), res::IDC_REFER).enabled; }, 5s, "Refer enabled")
      .Then([this] { Wx().NativeClick(Settings(), res::IDC_REFER); })
      .WaitUntil([this] { return !View(Settings(), res::IDC_OWN_FILE_PATH).text.empty(); }, 5s, "the path shown")
      .Then([this] { Wx().NativeClick(Settings(), ui::IDOK); })
      .WaitUntil([this] { return !Settings() && View(MainHwnd(), ui::IDCANCEL).enabled; }, 10s, "the check done")
      .Then([] {
        EXPECT_EQ(View(MainHwnd()).text, "HLX-520_Updater(Invalid Firm)");
        // Exit stays enabled while Write is locked, so MainReady still holds and ExitAfterwards
        // can end the run.
        EXPECT_FALSE(View(MainHwnd(), res::IDC_WRITE).enabled);
      });
  ExitAfterwards();
  EXPECT_EQ(RunUpdater({"hlx520-updater", Keyword(false)}), 0);
  // Counted rather than merely looked for, so that a second report of the same bad file would fail
  // the test.
  int errors = 0;
  for (std::size_t i = boxesBefore_; i < Wx().Boxes().size(); ++i) errors += Wx().Boxes()[i].text == kInvalidImage;
  EXPECT_EQ(errors, 1);
}

TEST_F(WxStartup, HiddenGestureCountsReleasesOverTheDialogWithTheKeyHeld) {
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([] {
    // The gesture reads the state of Ctrl, so the override must stay in force until both releases
    // have been handled.
    Wx().OverrideKey(ui::VK_CONTROL, true);
    // Two hits of the first two targets (top-left, then bottom-left corner, in dialog units).
    const ui::CRect a = Pixels(res::IDD_UPDATER_DIALOG, ui::RectXYWH(2, 2, 1, 1));
    // With a base of 8 by 16 the two points are (4, 4) and (4, 200) in pixels.
    const ui::CRect b = Pixels(res::IDD_UPDATER_DIALOG, ui::RectXYWH(2, 100, 1, 1));
    Wx().NativeRightUp(MainHwnd(), ui::CPoint{a.left, a.top});
    Wx().NativeRightUp(MainHwnd(), ui::CPoint{b.left, b.top});
  });
  // Two hits in the right order bring the level to 2. Waiting for that before lifting the key
  // keeps the second release from being judged with Ctrl up.
  Wx().WaitUntil([] { return Main()->m_hiddenLevel == 2; }, 5s, "level 2").Then([] {
    Wx().OverrideKey(ui::VK_CONTROL, false);
    Wx().NativeRightUp(MainHwnd(), ui::CPoint{1, 1});
  });
  // One release with the key up takes the level from 2 straight back to 0, not down by one.
  Wx().WaitUntil([] { return Main()->m_hiddenLevel == 0; }, 5s, "level 0").Then([] {
    Wx().NativeClick(MainHwnd(), ui::IDCANCEL);
  });
  EXPECT_EQ(RunUpdater({"hlx520-updater"}), 0);
}

}  // namespace
