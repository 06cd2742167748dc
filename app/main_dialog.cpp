// The main dialog's start-up sequence, image check, designer keyword, exit confirmation and window chores.
#include "app/main_dialog.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/image_boxes.h"
#include "app/splash_wnd.h"
#include "build_settings.h"
#include "firmware/image_check.h"
#include "firmware/image_title.h"
#include "link/radio_com.h"
#include "resources/templates/resource_ids.h"
#include "resources/templates/templates.h"

namespace {

constexpr const char* kDesignerText = "This is Special Version for Designer!";
constexpr const char* kDesignerCaption = "Updater for HLX-520";
constexpr const char* kExitText = "Do you wish to exit this program?";
constexpr const char* kExitCaption = "Confirmation";
constexpr const char* kSplashChecking = "Checking COM Port Connection.....";

// std::ranges::equal also compares the lengths, so a keyword that is only the start of an argument
// does not match. The casts matter: std::tolower is undefined for a negative char other than EOF.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

// m_specialSettings registers the templates in its own constructor, which runs before this body,
// so RegisterDialogTemplates has to bear being called more than once.
CZR7081_UpdaterDlg::CZR7081_UpdaterDlg(ui::CWnd* parent)
    : CDialog(res::IDD_UPDATER_DIALOG, parent), m_specialSettings(this) {
  res::RegisterDialogTemplates();
  m_hIcon = ui::LoadIcon(res::IDR_MAINFRAME);
}

// Both members must be bound to their controls before ProbePorts fills the port list and before a
// transfer moves the bar.
void CZR7081_UpdaterDlg::DoDataExchange(ui::CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  ui::DDX_Control(dx, res::IDC_COMBO_PORT, m_comboPort);
  ui::DDX_Control(dx, res::IDC_PROGRESS, m_progress);
}

const ui::MessageMap* CZR7081_UpdaterDlg::GetMessageMap() const {
  using M = ui::MessageMapFor<CZR7081_UpdaterDlg>;
  // Built once, on the first call, and static so that the returned address stays valid for every
  // later call.
  static const M map(CDialog::GetMessageMap(), {
                                                   M::Paint(&CZR7081_UpdaterDlg::OnPaint),
                                                   M::QueryDragIcon(&CZR7081_UpdaterDlg::OnQueryDragIcon),
                                                   M::BnClicked(res::IDC_WRITE, &CZR7081_UpdaterDlg::OnWrite),
                                                   M::CbnSelChange(res::IDC_COMBO_PORT,
                                                                   &CZR7081_UpdaterDlg::OnPortSelChange),
                                                   M::BnClicked(res::IDC_SPECIAL_SETTINGS,
                                                                &CZR7081_UpdaterDlg::OnSpecialSettings),
                                                   M::Close(&CZR7081_UpdaterDlg::OnClose),
                                                   M::Message(WM_TRANSFER_DONE, &CZR7081_UpdaterDlg::OnTransferDone),
                                                   M::RButtonUp(&CZR7081_UpdaterDlg::OnRButtonUp),
                                               });
  return &map;
}

// Runs in a fixed order: settings, keyword, image, title, port search, buttons. The extractor
// lives through all of it because the area sums at the end still need it.
bool CZR7081_UpdaterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);

  // Nothing may start until the image is checked and the ports are known.
  GetDlgItem(res::IDC_WRITE)->EnableWindow(false);
  // Exit is locked along with Write and comes back whatever the image check says; Write comes back
  // only with a valid image.
  GetDlgItem(ui::IDCANCEL)->EnableWindow(false);

  m_hiddenLevel = 0;
  // Reset before the image load below, which takes its path from these settings.
  m_settings = LinkSettings{};
  CheckDesignerSwitch();

  firmware::CFileExtractor extractor;
  const bool valid = LoadAndCheckImage(extractor, m_settings.ownFilePath, false);

  // Kept in a variable because the window and the splash show the same title.
  const std::string title = firmware::StartupTitle(valid, m_imageVersion);
  SetWindowText(title);

  // The splash has to be up before ProbePorts, which pumps no messages while it searches.
  CSplashWnd::EnableSplash(1);
  CSplashWnd::SetSplashTexts(title, kSplashChecking, "", "", "", "", "");
  CSplashWnd::ShowSplash(this);
  // ProbePorts selects a port only while this is 0, so with ports 3 and 7 found it becomes 3 and
  // stays 3. A skipped search leaves it at 0.
  m_firstPort = 0;
  if (!m_skipPortSearch) ProbePorts();
  CSplashWnd::HideSplash();

  // Depends on CheckDesignerSwitch having run above.
  GetDlgItem(res::IDC_SPECIAL_SETTINGS)->ShowWindow(m_designerMode ? ui::SW_SHOW : ui::SW_HIDE);
  GetDlgItem(res::IDC_WRITE)->EnableWindow(valid);
  GetDlgItem(ui::IDCANCEL)->EnableWindow(true);

  // An invalid image keeps the sums it had: nothing can be written with them.
  if (valid) firmware::ComputeAreaSums(extractor, m_midArea, m_highArea, m_lowArea, m_midSum, m_lowSum, m_highSum);
  return true;
}

// Shared by start-up and TakeSettings. It refills the three areas, the version and the boot
// identity, and the caller keeps the extractor for ComputeAreaSums.
bool CZR7081_UpdaterDlg::LoadAndCheckImage(firmware::CFileExtractor& extractor, const std::string& path,
                                           bool useOwnFile) {
  // An image without a boot identity record must not keep the identity of the image loaded before it:
  // the Write would then take the radio's low area for up to date and skip it.
  std::fill(std::begin(m_imageBootId), std::end(m_imageBootId), std::uint8_t{0xFF});
  ImageBoxes boxes(this);
  m_imageValid = firmware::LoadAndCheckImage(extractor, m_midArea, m_highArea, m_lowArea, m_imageVersion,
                                             m_imageBootId, path, useOwnFile, &boxes);
  // Copied out here because the extractor is a local of the caller and is gone once that returns.
  m_imageProblem = extractor.LoadProblem();
  if (!m_imageValid) radio_link::RadioClosePort(radio_link::TheLink(), nullptr);
  return m_imageValid;
}

// The flag is cleared first, so it reflects this command line alone. Index 0 is the program's own
// name and is skipped.
void CZR7081_UpdaterDlg::CheckDesignerSwitch() {
  m_designerMode = false;
  const std::vector<std::string>& args = ui::CommandLine();
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (!EqualsIgnoringCase(args[i], hlx520::build::kDesignerKeyword)) continue;
    m_designerMode = true;
    MessageBox(kDesignerText, kDesignerCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
  }
}

// Any answer but Cancel ends the dialog, and the dialog's result is then IDCANCEL.
void CZR7081_UpdaterDlg::OnCancel() {
  if (MessageBox(kExitText, kExitCaption, ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDCANCEL)
    EndDialog(ui::IDCANCEL);
}

void CZR7081_UpdaterDlg::OnClose() { CWnd::OnClose(); }

// Draws by hand only while the window is minimised; otherwise the base class paints.
void CZR7081_UpdaterDlg::OnPaint() {
  if (!IsIconic()) {
    CWnd::OnPaint();
    return;
  }
  ui::CPaintDC dc(this);
  ui::CRect client;
  GetClientRect(&client);
  // Centres the icon, the added 1 rounding an odd remainder up: a client width of 101 and an icon
  // of 32 give (101 - 32 + 1) / 2 = 35.
  const int x = (client.Width() - ui::GetSystemMetrics(ui::SM_CXICON) + 1) / 2;
  const int y = (client.Height() - ui::GetSystemMetrics(ui::SM_CYICON) + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

ui::HICON CZR7081_UpdaterDlg::OnQueryDragIcon() { return m_hIcon; }

// Handles the message that ends the wait in SendArea. SendArea clears the flag before it starts
// the worker and pumps until it reads 1 here, so without this handler the wait would not end.
ui::LRESULT CZR7081_UpdaterDlg::OnTransferDone(ui::WPARAM, ui::LPARAM) {
  m_transferDone = 1;
  return 0;
}
