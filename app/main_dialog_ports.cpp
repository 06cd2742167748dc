// The start-up port search, the port choice, and the discarding of input given during the search.
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "link/port_search.h"
#include "link/radio_com.h"

namespace {
constexpr int kFirstPort = 1;
constexpr int kLastPort = 20;
}  // namespace

void CZR7081_UpdaterDlg::ProbePorts() {
  const ui::HCURSOR previous = ui::SetCursor(ui::LoadCursor(ui::IDC_WAIT));

  // The search busy-waits without pumping; the list is filled once it is over.
  for (const int n : radio_link::SearchPorts(radio_link::TheLink(), kFirstPort, kLastPort)) {
    const int index = m_comboPort.AddString(std::to_string(n));
    m_comboPort.SetItemData(index, static_cast<ui::DWORD_PTR>(n));
    if (m_firstPort == 0) {
      m_comboPort.SetCurSel(index);
      m_firstPort = n;
    }
  }
  if (m_firstPort != 0) OnPortSelChange();
  else m_comboPort.EnableWindow(false);

  // Keys and clicks given while the window could not answer are not meant for what comes next.
  ui::DiscardPendingMessages(ui::WM_KEYFIRST, ui::WM_KEYLAST);
  ui::DiscardPendingMessages(ui::WM_MOUSEFIRST, ui::WM_MOUSELAST);
  ui::SetCursor(previous ? previous : ui::LoadCursor(ui::IDC_ARROW));
}

void CZR7081_UpdaterDlg::OnPortSelChange() {
  const int selection = m_comboPort.GetCurSel();
  // With no item selected there is no port number to hand over; the link keeps the one it has.
  if (selection < 0) return;
  radio_link::TheLink().SelectPort(static_cast<int>(m_comboPort.GetItemData(selection)));
}
