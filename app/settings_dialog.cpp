// The designer's Special Settings dialog. The controls are set from the fields once at opening; from then
// on the fields follow the clicks, so nothing is read back from the controls when the dialog ends.
#include "app/settings_dialog.h"

#include "resources/templates/resource_ids.h"
#include "resources/templates/templates.h"

namespace {
// Pairs of label and pattern separated by bars; the double bar ends the list.
constexpr const char* kOwnFileFilter = "MOT File(*.mot)|*.mot||";

// 0 becomes 1, anything else becomes 0.
int Toggled(int value) { return value == 0 ? 1 : 0; }
}  // namespace

SpecialSettings::SpecialSettings(ui::CWnd* parent) : CDialog(res::IDD_SPECIAL_SETTINGS, parent) {
  res::RegisterDialogTemplates();
}

// The caller must fill the fields before DoModal, since the controls take their state from them
// here. The click handlers later flip or set the fields without looking at the controls, so both
// have to agree from the start.
bool SpecialSettings::OnInitDialog() {
  CDialog::OnInitDialog();

  // The path box and "Refer" are usable only while the own file is chosen; OnUseOwnFile keeps this
  // up after each click.
  const bool ownFile = useOwnFile != 0;
  GetDlgItem(res::IDC_OWN_FILE_PATH)->EnableWindow(ownFile);
  GetDlgItem(res::IDC_REFER)->EnableWindow(ownFile);
  CheckDlgButton(res::IDC_USE_OWN_FILE, ownFile ? ui::BST_CHECKED : ui::BST_UNCHECKED);

  CheckDlgButton(res::IDC_PLAIN_LINK, plainLink == 1 ? ui::BST_CHECKED : ui::BST_UNCHECKED);

  // The three rate buttons are not numbered in a row, so each is set by itself.
  CheckDlgButton(res::IDC_BAUD_19200, baudSelector == 1 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  CheckDlgButton(res::IDC_BAUD_57600, baudSelector == 6 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  // Takes every selector other than 1 and 6, so exactly one rate button is checked whatever value
  // comes in. The default 5 lands here.
  CheckDlgButton(res::IDC_BAUD_38400, baudSelector != 1 && baudSelector != 6 ? ui::BST_CHECKED : ui::BST_UNCHECKED);

  CheckDlgButton(res::IDC_STOP_BIT_2, stopBits == 2 ? ui::BST_CHECKED : ui::BST_UNCHECKED);
  // Any value other than 2 shows as one stop bit, so one of the two buttons is always checked.
  CheckDlgButton(res::IDC_STOP_BIT_1, stopBits == 2 ? ui::BST_UNCHECKED : ui::BST_CHECKED);

  // The path box stays empty: it only shows what "Refer" picks during this opening.
  return true;
}

void SpecialSettings::OnOK() {
  // Looks at the box and not at ownFilePath: the box opens empty, so a path kept from an earlier
  // opening does not satisfy it. Returning without the base call keeps the dialog open.
  if (useOwnFile == 1 && GetDlgItemText(res::IDC_OWN_FILE_PATH).empty()) {
    MessageBox("Must input file name", "ERROR", ui::MB_OK | ui::MB_ICONSTOP);
    return;
  }
  CDialog::OnOK();
}

// Clicks made before a Cancel stay in this object's fields, but OnSpecialSettings copies them to
// the main dialog only on IDOK and refills them before the next opening.
void SpecialSettings::OnCancel() { CDialog::OnCancel(); }

// These numbers are the selector codes of LinkSettings, not rates, and must match the ones
// OnInitDialog tests.
void SpecialSettings::OnBaud57600() { baudSelector = 6; }
void SpecialSettings::OnBaud19200() { baudSelector = 1; }
void SpecialSettings::OnBaud38400() { baudSelector = 5; }
void SpecialSettings::OnStopBit1() { stopBits = 1; }
void SpecialSettings::OnStopBit2() { stopBits = 2; }
// Flips the field with each click: 0 becomes 1, the next click makes it 0 again.
void SpecialSettings::OnPlainLink() { plainLink = Toggled(plainLink); }

void SpecialSettings::OnUseOwnFile() {
  useOwnFile = Toggled(useOwnFile);
  // Toggled leaves only 0 or 1, so comparing with 1 covers both cases here.
  const bool ownFile = useOwnFile == 1;
  GetDlgItem(res::IDC_OWN_FILE_PATH)->EnableWindow(ownFile);
  GetDlgItem(res::IDC_REFER)->EnableWindow(ownFile);
}

void SpecialSettings::OnRefer() {
  ui::CFileDialog dialog(true, nullptr, nullptr, 0, kOwnFileFilter, this);
  // A cancelled choice leaves both the path and the box as they were.
  if (dialog.DoModal() != ui::IDOK) return;
  ownFilePath = dialog.GetPathName();
  // Filling the box is also what lets OnOK accept the dialog while the own file is chosen.
  SetDlgItemText(res::IDC_OWN_FILE_PATH, ownFilePath);
}

const ui::MessageMap* SpecialSettings::GetMessageMap() const {
  using M = ui::MessageMapFor<SpecialSettings>;
  // Static for the same reason as the main dialog's map: the address is handed out and must
  // outlive the call.
  static const M map(CDialog::GetMessageMap(), {
                                                   M::BnClicked(res::IDC_BAUD_57600, &SpecialSettings::OnBaud57600),
                                                   M::BnClicked(res::IDC_BAUD_19200, &SpecialSettings::OnBaud19200),
                                                   M::BnClicked(res::IDC_BAUD_38400, &SpecialSettings::OnBaud38400),
                                                   M::BnClicked(res::IDC_STOP_BIT_1, &SpecialSettings::OnStopBit1),
                                                   M::BnClicked(res::IDC_STOP_BIT_2, &SpecialSettings::OnStopBit2),
                                                   M::BnClicked(res::IDC_PLAIN_LINK, &SpecialSettings::OnPlainLink),
                                                   M::BnClicked(res::IDC_USE_OWN_FILE, &SpecialSettings::OnUseOwnFile),
                                                   M::BnClicked(res::IDC_REFER, &SpecialSettings::OnRefer),
                                               });
  return &map;
}
