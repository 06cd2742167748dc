// The station's setup: slots added from the machine's port list (shown with their usb: and usb-path: names),
// each with a nickname, slots removed, the log folder and the station's name. OK leaves the new setup in
// Result(); the caller saves it in the station file.
#pragma once
#include <vector>

#include "platform/port_list.h"
#include "station/station_file.h"
#include "ui/dialog.h"

namespace station {

enum : int {
  IDD_STATION_SETUP = 521,
  IDC_SETUP_PORTS = 1101,
  IDC_SETUP_NICKNAME,
  IDC_SETUP_ADD,
  IDC_SETUP_SLOTS,
  IDC_SETUP_REMOVE,
  IDC_SETUP_LOG,
  IDC_SETUP_NAME,
};

class SetupDialog : public ui::CDialog {
 public:
  SetupDialog(StationSetup setup, std::vector<platform::SystemPort> ports, ui::CWnd* parent);
  const StationSetup& Result() const { return setup_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  const ui::MessageMap* GetMessageMap() const override;

 private:
  void OnAdd();
  void OnRemove();
  void ShowSlots();

  StationSetup setup_;
  std::vector<platform::SystemPort> ports_;
  ui::CComboBox portList_;
  ui::CComboBox slotList_;
};

}  // namespace station
