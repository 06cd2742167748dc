// The Special Settings flow of the main dialog: edit a copy of the link settings, and on "Set" take them
// over, load and check the image again, and bring the title and the buttons in line with the result.
#include "app/main_dialog.h"
#include "firmware/image_check.h"
#include "firmware/image_title.h"
#include "resources/templates/resource_ids.h"

void CZR7081_UpdaterDlg::OnSpecialSettings() {
  SpecialSettings& dialog = m_specialSettings;
  dialog.baudSelector = m_settings.baudSelector;
  dialog.stopBits = m_settings.stopBits;
  dialog.plainLink = m_settings.plainLink;
  dialog.useOwnFile = m_settings.useOwnFile;
  dialog.ownFilePath = m_settings.ownFilePath;
  if (dialog.DoModal() != ui::IDOK) return;

  TakeSettings(LinkSettings{dialog.baudSelector, dialog.stopBits, dialog.plainLink, dialog.useOwnFile,
                            dialog.ownFilePath});
}

bool CZR7081_UpdaterDlg::TakeSettings(const LinkSettings& settings) {
  m_settings = settings;

  ui::CWnd* write = GetDlgItem(res::IDC_WRITE);
  ui::CWnd* exit = GetDlgItem(ui::IDCANCEL);
  write->EnableWindow(false);
  exit->EnableWindow(false);

  firmware::CFileExtractor extractor;
  const bool valid = LoadAndCheckImage(extractor, m_settings.ownFilePath, m_settings.useOwnFile != 0);
  // Unlike the start-up title, this one carries no family tag and the version as it stands.
  SetWindowText(firmware::SettingsTitle(valid, m_imageVersion));

  write->EnableWindow(valid);
  exit->EnableWindow(true);
  if (valid) firmware::ComputeAreaSums(extractor, m_midArea, m_highArea, m_lowArea, m_midSum, m_lowSum, m_highSum);
  return valid;
}
