// The Special Settings dialog on the scripted backend: what each opening shows, what the clicks do to the
// dialog's fields, the file choice and the refusal of "Set" without a file.
#include <gtest/gtest.h>

#include "app/settings_dialog.h"
#include "resources/templates/resource_ids.h"
#include "tests/ui/fixture.h"

namespace {

// Each test queues its clicks, keys, answers and checks on the backend first; DoModal then plays
// them in order. Checks on controls sit inside Call because the window exists only while the modal
// loop runs, whereas the fields of dlg can still be read after it returns.
class SpecialSettingsTest : public ScriptedTest {
 protected:
  SpecialSettings dlg;
  ui::HWND H() const { return dlg.m_hWnd; }
  bool Checked(int id) const { return ui::SendMessage(ui::GetDlgItem(H(), id), ui::BM_GETCHECK, 0, 0) != 0; }
  bool Enabled(int id) const { return ui::IsWindowEnabled(ui::GetDlgItem(H(), id)); }
  std::string Text(int id) const { return ui::GetWindowText(ui::GetDlgItem(H(), id)); }
};

TEST_F(SpecialSettingsTest, FirstOpeningShows38400StopBit2AndNothingTicked) {
  backend.Call([&] {
    EXPECT_TRUE(Checked(res::IDC_BAUD_38400));
    EXPECT_FALSE(Checked(res::IDC_BAUD_57600));
    EXPECT_FALSE(Checked(res::IDC_BAUD_19200));
    EXPECT_TRUE(Checked(res::IDC_STOP_BIT_2));
    EXPECT_FALSE(Checked(res::IDC_STOP_BIT_1));
    EXPECT_FALSE(Checked(res::IDC_PLAIN_LINK));
    EXPECT_FALSE(Checked(res::IDC_USE_OWN_FILE));
    EXPECT_FALSE(Enabled(res::IDC_OWN_FILE_PATH));
    EXPECT_FALSE(Enabled(res::IDC_REFER));
    EXPECT_FALSE(ui::IsWindowVisible(ui::GetDlgItem(H(), res::IDC_BAUD_19200)));
  }).Click(ui::IDOK);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  // Selector 5 stands for 38400; the table in the next test pairs 6 with 57600 and 1 with 19200.
  EXPECT_EQ(dlg.baudSelector, 5);
  EXPECT_EQ(dlg.stopBits, 2);
  EXPECT_EQ(dlg.plainLink, 0);
  EXPECT_EQ(dlg.useOwnFile, 0);
}

// The first three columns go into the fields, the last three are what the controls must show. An
// unknown baud selector falls back to 38400, any stop value but 2 shows stop bit 1, and only
// exactly 1 ticks the plain link.
TEST_F(SpecialSettingsTest, OpeningSetsTheGroupsFromTheFieldsWhateverTheirValues) {
  struct Case {
    int baud, stop, plain;
    int baudChecked, stopChecked;
    bool plainTicked;
  };
  const Case cases[] = {
      {1, 1, 1, res::IDC_BAUD_19200, res::IDC_STOP_BIT_1, true},
      {6, 2, 0, res::IDC_BAUD_57600, res::IDC_STOP_BIT_2, false},
      {5, 0, 2, res::IDC_BAUD_38400, res::IDC_STOP_BIT_1, false},  // not 2: stop bit 1; not 1: unticked
      {0, 3, -1, res::IDC_BAUD_38400, res::IDC_STOP_BIT_1, false},
  };
  for (const Case& c : cases) {
    dlg.baudSelector = c.baud;
    dlg.stopBits = c.stop;
    dlg.plainLink = c.plain;
    backend.Call([&] {
      // Every button of the group is compared, so a second one left checked fails as well as a
      // wrong one.
      for (int id : {res::IDC_BAUD_19200, res::IDC_BAUD_38400, res::IDC_BAUD_57600})
        EXPECT_EQ(Checked(id), id == c.baudChecked) << "baud " << c.baud << " button " << id;
      for (int id : {res::IDC_STOP_BIT_1, res::IDC_STOP_BIT_2})
        EXPECT_EQ(Checked(id), id == c.stopChecked) << "stop " << c.stop << " button " << id;
      EXPECT_EQ(Checked(res::IDC_PLAIN_LINK), c.plainTicked) << "plain " << c.plain;
    }).Key(ui::VK_ESCAPE);
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    // Opening changes no field.
    EXPECT_EQ(dlg.baudSelector, c.baud);
    EXPECT_EQ(dlg.stopBits, c.stop);
    EXPECT_EQ(dlg.plainLink, c.plain);
  }
}

TEST_F(SpecialSettingsTest, ClicksSetTheFieldsAndTogglesTurnAnythingButZeroIntoZero) {
  // A value of 2 opens unticked, yet the first click takes it to 0 rather than 1, because the
  // toggle tests for zero. The second click below then gives 1.
  dlg.plainLink = 2;
  backend.Click(res::IDC_BAUD_57600).Click(res::IDC_STOP_BIT_1).Click(res::IDC_PLAIN_LINK).Call([&] {
    // Clicks write the fields at once, without waiting for "Set".
    EXPECT_EQ(dlg.baudSelector, 6);
    EXPECT_EQ(dlg.stopBits, 1);
    EXPECT_EQ(dlg.plainLink, 0);
  });
  backend.Click(res::IDC_BAUD_38400).Click(res::IDC_STOP_BIT_2).Click(res::IDC_PLAIN_LINK).Call([&] {
    EXPECT_EQ(dlg.baudSelector, 5);
    EXPECT_EQ(dlg.stopBits, 2);
    EXPECT_EQ(dlg.plainLink, 1);
    EXPECT_FALSE(Checked(res::IDC_BAUD_57600));
  });
  backend.Click(ui::IDOK);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
}

// The path box opens empty even though ownFilePath still holds the earlier file, and "Set" judges
// the box, not the field. The refusal leaves the field as it was.
TEST_F(SpecialSettingsTest, ReopeningAfterAnOwnFileTicksTheBoxButSetNeedsAFileAgain) {
  dlg.useOwnFile = 1;
  dlg.ownFilePath = "/firmware/own.mot";
  // The answer is queued ahead of the click that raises the error box.
  backend.AnswerBox(ui::IDOK);
  backend.Call([&] {
    EXPECT_TRUE(Checked(res::IDC_USE_OWN_FILE));
    EXPECT_TRUE(Enabled(res::IDC_REFER));
    EXPECT_TRUE(Enabled(res::IDC_OWN_FILE_PATH));
    EXPECT_EQ(Text(res::IDC_OWN_FILE_PATH), "");
  });
  backend.Click(ui::IDOK).Call([&] { EXPECT_TRUE(ui::IsWindowVisible(H())) << "the dialog stays open"; });
  // The refused "Set" did not end the loop, so a cancel is needed for DoModal to return.
  backend.Click(ui::IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_TRUE(backend.Logged("box ERROR: Must input file name [OK,STOP] -> OK"));
  EXPECT_EQ(dlg.ownFilePath, "/firmware/own.mot");
}

TEST_F(SpecialSettingsTest, ReferShowsTheChosenPathAndUntickingKeepsIt) {
  backend.AnswerFile(std::string("/firmware/chosen.mot"));
  backend.Click(res::IDC_USE_OWN_FILE).Call([&] {
    EXPECT_EQ(dlg.useOwnFile, 1);
    EXPECT_TRUE(Enabled(res::IDC_REFER));
  });
  backend.Click(res::IDC_REFER).Call([&] { EXPECT_EQ(Text(res::IDC_OWN_FILE_PATH), "/firmware/chosen.mot"); });
  // The second click unticks the box and disables both controls, but neither clears the path nor
  // makes "Set" ask for a file, so the dialog closes with OK.
  backend.Click(res::IDC_USE_OWN_FILE).Call([&] {
    EXPECT_FALSE(Enabled(res::IDC_REFER));
    EXPECT_FALSE(Enabled(res::IDC_OWN_FILE_PATH));
  });
  backend.Click(ui::IDOK);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.useOwnFile, 0);
  EXPECT_EQ(dlg.ownFilePath, "/firmware/chosen.mot");
  EXPECT_TRUE(backend.Logged("file \"MOT File(*.mot)|*.mot||\" -> \"/firmware/chosen.mot\""));
}

// An empty answer stands for a cancelled file dialog. The box stays empty, so "Set" is refused
// although ownFilePath has a value from before.
TEST_F(SpecialSettingsTest, CancelledFileChoiceChangesNothing) {
  dlg.ownFilePath = "/firmware/before.mot";
  backend.AnswerFile(std::nullopt);
  backend.AnswerBox(ui::IDOK);
  backend.Click(res::IDC_USE_OWN_FILE).Click(res::IDC_REFER).Call([&] {
    EXPECT_EQ(Text(res::IDC_OWN_FILE_PATH), "");
    EXPECT_EQ(dlg.ownFilePath, "/firmware/before.mot");
  });
  // "Set" only raises the error box here; Escape is what closes the dialog.
  backend.Click(ui::IDOK).Key(ui::VK_ESCAPE);
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_TRUE(backend.Logged("box ERROR: Must input file name [OK,STOP] -> OK"));
}

}  // namespace
