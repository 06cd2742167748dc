// Start-up of the main dialog: image check and title, designer keyword, area sums, the order of what the
// operator sees, and the boot identity of an image that has none.

#include "firmware/file_extractor.h"
#include "firmware/image_check.h"
#include "link/radio_com.h"
#include "build_settings.h"
#include "resources/templates/resource_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/support/temp_file.h"

namespace app_test {
namespace {

// Both texts stop before the answer; the log adds " -> OK" once the box is answered, so
// comparisons of whole lines append it.
const std::string kInvalidBox = "box Error: The firmware file selected is not valid for this model. [OK]";
const std::string kDesignerBox = "box Updater for HLX-520: This is Special Version for Designer! [OK,INFORMATION]";

// An empty image means the program carries none. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores.
struct TitleCase {
  std::string name;
  std::optional<ImageSpec> image;
  std::string title;
};

class StartupTitle : public MainDialogTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(StartupTitle, ShowsTheImageVersion) {
  const TitleCase& c = GetParam();
  UseImage(c.image);
  // Validity hangs on the identification block alone; an unfamiliar version such as X1.00.00
  // changes the title but leaves "&Write" enabled.
  const bool valid = c.image && c.image->identity;
  if (!valid) backend_.AnswerBox(ui::IDOK);
  Start();
  EXPECT_EQ(dlg_->GetWindowText(), c.title);
  EXPECT_EQ(ui::IsWindowEnabled(ui::GetDlgItem(dlg_->m_hWnd, res::IDC_WRITE)), valid);
  EXPECT_TRUE(ui::IsWindowEnabled(ui::GetDlgItem(dlg_->m_hWnd, ui::IDCANCEL)));
  EXPECT_EQ(backend_.LogStartingWith("box ").size(), valid ? 0u : 1u) << backend_.LogText();
}

ImageSpec Version(const char* v) {
  ImageSpec s;
  s.version = v;
  return s;
}
ImageSpec NoIdentity() {
  ImageSpec s;
  s.identity = false;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Images, StartupTitle,
    ::testing::Values(TitleCase{"E_Shortened", Version("E1.00.00"), "HLX-520_Z_R_Updater(E1.00)"},
                      TitleCase{"E_Full", Version("E1.00.10"), "HLX-520_Z_R_Updater(E1.00.10)"},
                      TitleCase{"V_Full", Version("V1.02.03"), "HLX-520_V_H_Updater(V1.02.03)"},
                      TitleCase{"OtherFamily", Version("X1.00.00"), "HLX-520_Updater(X1.00)"},
                      TitleCase{"LowerCaseE", Version("e1.00.00"), "HLX-520_Updater(e1.00)"},
                      TitleCase{"NoIdentity", NoIdentity(), "HLX-520_Updater(Invalid Firm)"},
                      TitleCase{"NoImage", std::nullopt, "HLX-520_Updater(Invalid Firm)"}),
    CaseName{});

using Startup = MainDialogTest;

TEST_F(Startup, PlainStartShowsNoDesignerBoxAndHidesSpecialSettings) {
  Start();
  EXPECT_FALSE(dlg_->m_designerMode);
  EXPECT_TRUE(backend_.LogStartingWith("box ").empty()) << backend_.LogText();
  EXPECT_FALSE(ui::IsWindowVisible(ui::GetDlgItem(dlg_->m_hWnd, res::IDC_SPECIAL_SETTINGS)));
  EXPECT_TRUE(ui::IsWindowVisible(dlg_->m_hWnd));
  EXPECT_EQ(dlg_->m_hiddenLevel, 0);
}

// Of the four arguments two are the keyword in some spelling, so two boxes and two answers are
// expected. The keyword with an X after it does not count, since the whole argument has to match.
TEST_F(Startup, DesignerKeywordInAnyCaseShowsOneBoxPerOccurrence) {
  const std::string keyword = hlx520::build::kDesignerKeyword;
  std::string lower, upper;
  for (char ch : keyword) {
    // The cast to unsigned char is required because tolower and toupper are undefined for negative
    // values other than EOF.
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  std::string mixed = lower;
  mixed[0] = upper[0];
  SetArguments({lower, "other", mixed, upper + "X"});
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  Start();
  EXPECT_TRUE(dlg_->m_designerMode);
  EXPECT_EQ(backend_.LogStartingWith("box "), (std::vector<std::string>{kDesignerBox + " -> OK", kDesignerBox + " -> OK"}));
  EXPECT_TRUE(ui::IsWindowVisible(ui::GetDlgItem(dlg_->m_hWnd, res::IDC_SPECIAL_SETTINGS)));
}

TEST_F(Startup, TheProgramNameIsNeverTakenForTheKeyword) {
  // The command line is set directly, since SetArguments would put the program name in front and
  // move the keyword out of first place.
  ui::SetCommandLine({hlx520::build::kDesignerKeyword});
  Start();
  EXPECT_FALSE(dlg_->m_designerMode);
  EXPECT_TRUE(backend_.LogStartingWith("box ").empty());
}

TEST_F(Startup, DesignerKeywordWithAnInvalidImage) {
  SetArguments({hlx520::build::kDesignerKeyword});
  UseImage(std::nullopt);
  // One answer for the designer box and one for the invalid-firmware box, used in that order.
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  Start();
  // Designer box, invalid-firmware box, splash with the title, search, splash gone, then the window.
  const std::vector<std::string> order = {
      kDesignerBox + " -> OK",
      kInvalidBox + " -> OK",
      "create popup",
      "paint popup text \"HLX-520_Updater(Invalid Firm)\"",
      "paint popup text \"Checking COM Port Connection.....\"",
      "cursor wait",
      "cursor arrow",
      "destroy popup",
      "show dlg102 1",
  };
  // Each lookup finds the first line with the prefix and must lie beyond the one before. A missing
  // line gives -1, which can never exceed previous, so absence fails as well as wrong order.
  int previous = -1;
  for (const std::string& line : order) {
    const int at = IndexOfPrefix(backend_.Log(), line);
    EXPECT_GT(at, previous) << line << "\n" << backend_.LogText();
    previous = at;
  }
  EXPECT_EQ(dlg_->GetWindowText(), "HLX-520_Updater(Invalid Firm)");
  EXPECT_FALSE(ui::IsWindowEnabled(ui::GetDlgItem(dlg_->m_hWnd, res::IDC_WRITE)));
  EXPECT_TRUE(ui::IsWindowVisible(ui::GetDlgItem(dlg_->m_hWnd, res::IDC_SPECIAL_SETTINGS)));
}

TEST_F(Startup, ButtonsStayDisabledUntilTheSearchIsOver) {
  Start();
  const auto& log = backend_.Log();
  // The wait cursor marks the start of the port search and splits the log: "&Write" (1003) and
  // "&Exit" (2) are disabled before it and enabled after it.
  const int search = IndexOf(log, "cursor wait");
  ASSERT_GE(search, 0) << backend_.LogText();
  EXPECT_LT(IndexOf(log, "enable 1003 0"), search);
  EXPECT_LT(IndexOf(log, "enable 2 0"), search);
  EXPECT_GT(IndexOf(log, "enable 1003 1"), search);
  EXPECT_GT(IndexOf(log, "enable 2 1"), search);
  EXPECT_TRUE(backend_.Logged("icon dlg102 152"));
  EXPECT_EQ(ui::GetWindowState(dlg_->m_hWnd)->focus, ui::GetDlgItem(dlg_->m_hWnd, ui::IDCANCEL))
      << "the focus goes to \"&Exit\"";
}

// The expected sums are computed again from the dialog's own areas, so this checks which sum went
// to which member rather than the arithmetic.
TEST_F(Startup, AreaSumsOfAValidImageGoToTheirOwnAreas) {
  Start();
  firmware::CFileExtractor extractor;
  EXPECT_EQ(dlg_->m_midArea.size(), 1u);
  std::uint16_t mid = 0, low = 0, high = 0;
  // Mind the order: the areas go in as mid, high, low, but the sums come out as mid, low, high.
  firmware::ComputeAreaSums(extractor, dlg_->m_midArea, dlg_->m_highArea, dlg_->m_lowArea, mid, low, high);
  // Equal sums would let a mix-up pass unnoticed; the different ramps in ImageText keep them
  // apart.
  EXPECT_NE(mid, low);
  EXPECT_NE(mid, high);
  EXPECT_EQ(dlg_->m_midSum, mid);
  EXPECT_EQ(dlg_->m_lowSum, low);
  EXPECT_EQ(dlg_->m_highSum, high);
}

TEST_F(Startup, InvalidImageLeavesTheSumsAtZero) {
  UseImage(NoIdentity());
  backend_.AnswerBox(ui::IDOK);
  Start();
  EXPECT_EQ(dlg_->m_midSum, 0);
  EXPECT_EQ(dlg_->m_lowSum, 0);
  EXPECT_EQ(dlg_->m_highSum, 0);
}

// These tests start with the embedded image and then load a file into the same dialog, to see what
// carries over. path_ is a reference into file_, so file_ has to be declared first.
class OwnFileReload : public MainDialogTest {
 protected:
  const std::string& Write(const std::string& text) { return file_.Write(text); }
  test_support::TempFile file_{"hlx520_app_test"};
  const std::string& path_ = file_.Path();
};

TEST_F(OwnFileReload, ImageWithoutBootIdentityDoesNotInheritThePreviousOne) {
  Start();
  // Shows there is an earlier identity that could be inherited; without it the check below would
  // prove little.
  ASSERT_EQ(dlg_->m_imageBootId[0], 0x40);
  ImageSpec noBootId;
  noBootId.bootIdRecord = false;
  firmware::CFileExtractor extractor;
  ASSERT_TRUE(dlg_->LoadAndCheckImage(extractor, Write(ImageText(noBootId)), true));
  // Without the low-area records every byte has to read 0xFF, not the 0x40 onwards of the embedded
  // image.
  for (std::uint8_t b : dlg_->m_imageBootId) EXPECT_EQ(b, 0xFF);
}

TEST_F(OwnFileReload, ImageWithBootIdentityReplacesThePreviousOne) {
  Start();
  ImageSpec other;
  other.bootIdFirst = 0x90;
  firmware::CFileExtractor extractor;
  ASSERT_TRUE(dlg_->LoadAndCheckImage(extractor, Write(ImageText(other)), true));
  EXPECT_EQ(dlg_->m_imageBootId[0], 0x90);
  // The ramp counts up by one per byte, so the sixteenth is 0x90 + 15 = 0x9F.
  EXPECT_EQ(dlg_->m_imageBootId[15], 0x9F);
}

TEST_F(OwnFileReload, InvalidFileShowsOneBoxAndReleasesThePort) {
  if (!CanAddPorts(1)) GTEST_SKIP() << kNoPortsHere;
  // Number 20 is the last one the search tries and the only one that opens, so the link is still
  // open when start-up ends.
  AddPort(20);
  Start();
  ASSERT_EQ(radio_link::TheLink().m_bOpen, 1);
  backend_.AnswerBox(ui::IDOK);
  // Dropping the start-up log leaves only what the load itself shows.
  backend_.ClearLog();
  firmware::CFileExtractor extractor;
  EXPECT_FALSE(dlg_->LoadAndCheckImage(extractor, path_ + ".missing", true));
  EXPECT_EQ(backend_.LogStartingWith("box "), std::vector<std::string>{kInvalidBox + " -> OK"});
  EXPECT_EQ(radio_link::TheLink().m_bOpen, 0);
}

TEST_F(OwnFileReload, HexRecordOfUnknownTypeShowsFileUnknownThenTheInvalidBox) {
  Start();
  backend_.AnswerBox(ui::IDOK);
  backend_.AnswerBox(ui::IDOK);
  backend_.ClearLog();
  firmware::CFileExtractor extractor;
  // The leading colon makes this Intel HEX. Its second record has type 06, one past the last
  // defined type 05, with a correct checksum (06 + FA = 0x100), so the type is what gets it
  // refused.
  EXPECT_FALSE(dlg_->LoadAndCheckImage(extractor, Write(":0000000000\n:00000006FA\n:00000001FF\n"), true));
  const std::vector<std::string> boxes = backend_.LogStartingWith("box ");
  // Stops here on a wrong count, since the lines below index both entries.
  ASSERT_EQ(boxes.size(), 2u) << backend_.LogText();
  EXPECT_EQ(boxes[0], "box " + ui::AppTitle() + ": File unknown [OK] -> OK");
  EXPECT_EQ(boxes[1], kInvalidBox + " -> OK");
}

}  // namespace
}  // namespace app_test
