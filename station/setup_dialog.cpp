#include "station/setup_dialog.h"

#include "station/slot_name.h"
#include "ui/dynamic.h"
#include "ui/message_box.h"

namespace station {
namespace {

namespace st = ui::style;
constexpr ui::DWORD kField = st::kVisible | st::kTabStop;
constexpr ui::CRect kSlotsRect = ui::RectXYWH(60, 44, 190, 100);

constexpr ui::ControlTemplate kControls[] = {
    {ui::WindowKind::kLabel, ui::IDC_STATIC, "&Port:", ui::RectXYWH(6, 8, 50, 10), st::kVisible},
    {ui::WindowKind::kComboBox, IDC_SETUP_PORTS, "", ui::RectXYWH(60, 6, 190, 100), kField | st::kDropDownList},
    {ui::WindowKind::kLabel, ui::IDC_STATIC, "&Nickname:", ui::RectXYWH(6, 26, 50, 10), st::kVisible},
    {ui::WindowKind::kEdit, IDC_SETUP_NICKNAME, "", ui::RectXYWH(60, 24, 130, 13), kField | st::kBorder | st::kAutoHScroll},
    {ui::WindowKind::kPushButton, IDC_SETUP_ADD, "&Add slot", ui::RectXYWH(196, 24, 54, 14), kField},
    {ui::WindowKind::kLabel, ui::IDC_STATIC, "&Slots:", ui::RectXYWH(6, 46, 50, 10), st::kVisible},
    // The slots' list comes here, made anew each time it changes.
    {ui::WindowKind::kPushButton, IDC_SETUP_REMOVE, "&Remove slot", ui::RectXYWH(196, 62, 54, 14), kField},
    {ui::WindowKind::kLabel, ui::IDC_STATIC, "&Log folder:", ui::RectXYWH(6, 84, 50, 10), st::kVisible},
    {ui::WindowKind::kEdit, IDC_SETUP_LOG, "", ui::RectXYWH(60, 82, 190, 13), kField | st::kBorder | st::kAutoHScroll},
    {ui::WindowKind::kLabel, ui::IDC_STATIC, "Station &name:", ui::RectXYWH(6, 102, 50, 10), st::kVisible},
    {ui::WindowKind::kEdit, IDC_SETUP_NAME, "", ui::RectXYWH(60, 100, 190, 13), kField | st::kBorder | st::kAutoHScroll},
    {ui::WindowKind::kPushButton, ui::IDOK, "OK", ui::RectXYWH(146, 122, 50, 14), kField | st::kDefault},
    {ui::WindowKind::kPushButton, ui::IDCANCEL, "Cancel", ui::RectXYWH(200, 122, 50, 14), kField},
};
const ui::DialogTemplate kSetup = {IDD_STATION_SETUP, "Station setup", "Arial", 9,
                                   st::kPopup | st::kCaption | st::kSysMenu | st::kModalFrame, ui::CSize{258, 142},
                                   kControls};

}  // namespace

SetupDialog::SetupDialog(StationSetup setup, std::vector<platform::SystemPort> ports, ui::CWnd* parent)
    : CDialog(IDD_STATION_SETUP, parent), setup_(std::move(setup)), ports_(std::move(ports)) {
  ui::RegisterDialogTemplate(kSetup);
}

bool SetupDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  portList_.Attach(ui::GetDlgItem(m_hWnd, IDC_SETUP_PORTS));
  for (const platform::SystemPort& p : ports_) portList_.AddString(PortChoiceText(p));
  if (!ports_.empty()) portList_.SetCurSel(0);
  SetDlgItemText(IDC_SETUP_LOG, setup_.log);
  SetDlgItemText(IDC_SETUP_NAME, setup_.name);
  ShowSlots();
  return true;
}

// The list is made again, in the tab order after the Remove button's label, with a line per slot.
void SetupDialog::ShowSlots() {
  if (slotList_.m_hWnd) ui::DestroyWindow(slotList_.Detach());
  slotList_.Attach(ui::CreateControl(m_hWnd, ui::WindowKind::kComboBox, IDC_SETUP_SLOTS, "", kSlotsRect,
                                     kField | st::kDropDownList));
  for (const SlotSetting& s : setup_.slots) slotList_.AddString(s.port + (s.nickname.empty() ? "" : "  (" + s.nickname + ")"));
  if (!setup_.slots.empty()) slotList_.SetCurSel(static_cast<int>(setup_.slots.size()) - 1);
  ui::EnableWindow(ui::GetDlgItem(m_hWnd, IDC_SETUP_REMOVE), !setup_.slots.empty());
}

void SetupDialog::OnAdd() {
  const int chosen = portList_.GetCurSel();
  if (chosen < 0 || chosen >= static_cast<int>(ports_.size())) return;
  const std::string port = PortValueOf(ports_[static_cast<std::size_t>(chosen)]);
  for (const SlotSetting& s : setup_.slots) {
    if (s.port == port) {
      MessageBox(port + " is a slot already.", "Station setup", ui::MB_OK | ui::MB_ICONWARNING);
      return;
    }
  }
  setup_.slots.push_back({port, GetDlgItemText(IDC_SETUP_NICKNAME)});
  SetDlgItemText(IDC_SETUP_NICKNAME, "");
  ShowSlots();
}

void SetupDialog::OnRemove() {
  const int chosen = slotList_.GetCurSel();
  if (chosen < 0 || chosen >= static_cast<int>(setup_.slots.size())) return;
  setup_.slots.erase(setup_.slots.begin() + chosen);
  ShowSlots();
}

void SetupDialog::OnOK() {
  setup_.log = GetDlgItemText(IDC_SETUP_LOG);
  setup_.name = GetDlgItemText(IDC_SETUP_NAME);
  EndDialog(ui::IDOK);
}

const ui::MessageMap* SetupDialog::GetMessageMap() const {
  using M = ui::MessageMapFor<SetupDialog>;
  static const M map(CDialog::GetMessageMap(), {
      M::BnClicked(IDC_SETUP_ADD, &SetupDialog::OnAdd),
      M::BnClicked(IDC_SETUP_REMOVE, &SetupDialog::OnRemove),
  });
  return &map;
}

}  // namespace station
