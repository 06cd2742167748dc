// Placeholder until the Special Settings dialog lands.
#include "app/special_settings.h"

#include "resources/templates/resource_ids.h"

// Builds the dialog from its template and leaves initialising, OK, Cancel and message lookup to
// CDialog, so no code here changes the settings fields.
SpecialSettings::SpecialSettings(ui::CWnd* parent) : CDialog(res::IDD_SPECIAL_SETTINGS, parent) {}
bool SpecialSettings::OnInitDialog() { return CDialog::OnInitDialog(); }
void SpecialSettings::OnOK() { CDialog::OnOK(); }
void SpecialSettings::OnCancel() { CDialog::OnCancel(); }
// Hands out the base map itself, with no entries added for this class, so messages are matched
// against CDialog's handlers.
const ui::MessageMap* SpecialSettings::GetMessageMap() const { return CDialog::GetMessageMap(); }
void SpecialSettings::OnBaud57600() {}
void SpecialSettings::OnBaud19200() {}
void SpecialSettings::OnBaud38400() {}
void SpecialSettings::OnStopBit1() {}
void SpecialSettings::OnStopBit2() {}
void SpecialSettings::OnPlainLink() {}
void SpecialSettings::OnUseOwnFile() {}
void SpecialSettings::OnRefer() {}
