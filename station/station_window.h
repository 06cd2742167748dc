// The station's window: a header with the firmware, the station, its log and today's count, the work order
// and Start/Stop, and one tile per slot in a grid that scrolls past what the window shows. The station runs
// on a worker (station_run.h); the window only shows what it posts.
#pragma once
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/port_list.h"
#include "shop/batch/station_count.h"
#include "station/scanner.h"
#include "station/station_file.h"
#include "station/station_run.h"
#include "station/tile_view.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"

namespace station {

struct WindowSettings {
  StationSetup setup;
  std::string stationFile;  // where the setup is saved; empty when it came from the command line
  std::string file;         // the firmware file; empty: the embedded image
  bool start = false;       // start writing as soon as the window is up
  std::string workOrder;    // the first records' work order
  std::chrono::milliseconds interval{3000};
  int retries = 0;  // more attempts after a failed write
  std::vector<std::string> programs;  // hlx520-flash, for every look and write
  std::vector<platform::SystemPort> ports;  // the machine's ports, for the slots' names
};

enum : int {
  IDD_STATION = 520,
  IDC_FIRMWARE = 1001,
  IDC_STATION_NAME,
  IDC_TOTALS,
  IDC_WORK_ORDER_LABEL,
  IDC_WORK_ORDER,
  IDC_APPLY,
  IDC_START,
  IDC_STOP,
  IDC_SETUP,
  IDC_NOTICE,
  IDC_TILE_FIRST = 2000,  // tile i: IDC_TILE_FIRST + i * kTileIds + piece
};

enum class TilePiece { kFrame, kName, kState, kLine, kAdvice, kCounts };
inline constexpr int kTileIds = 8;

// The message the worker's updates arrive with.
inline constexpr ui::UINT WM_STATION_UPDATES = ui::WM_USER + 52;

// Hands the characters typed on a control to its dialog, where a scanner's work order is gathered.
class CharRelay : public ui::CWnd {
 public:
  ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
};

class StationWindow : public ui::CDialog {
 public:
  explicit StationWindow(WindowSettings settings);
  ~StationWindow() override;

  // For tests and the window's own use.
  std::size_t SlotCount() const { return slots_.size(); }
  const SlotModel& Slot(std::size_t i) const { return slots_[i]; }
  ui::HWND Tile(std::size_t i, TilePiece piece) const;
  bool Running() const { return run_ != nullptr; }
  const shop::batch::DayCount& Today() const { return today_; }
  const std::string& WorkOrder() const { return workOrder_; }
  // Takes the updates as the worker's message would; tests give their own.
  void Apply(const Update& update);
  // A character typed where the focus is not the work order field (a scanner's).
  void TypedChar(char c);

  ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  const ui::MessageMap* GetMessageMap() const override;

 private:
  void OnStart();
  void OnStop();
  void OnApply();
  void OnSetup();
  ui::LRESULT OnUpdates(ui::WPARAM, ui::LPARAM);
  ui::LRESULT OnSize(ui::WPARAM, ui::LPARAM);
  ui::LRESULT OnVScroll(ui::WPARAM, ui::LPARAM);
  void OnTimer(ui::UINT_PTR id);
  void OnTile(std::size_t i);

  void MakeSlots();
  void MakeTiles();
  void RelayChars();
  void Layout();
  void ShowTile(std::size_t i);
  void ShowHeader();
  void Recount();
  void SetWorkOrder(const std::string& workOrder);
  void Notice(const std::string& text);
  void Buttons();
  bool AnyWriting() const;
  std::string DoctorVerdict(std::size_t i);
  std::string LogPath() const;
  std::string CountPath() const;

  WindowSettings settings_;
  ui::DialogTemplate template_;
  std::vector<SlotModel> slots_;
  std::vector<TileView> shown_;
  std::vector<std::deque<std::string>> said_;  // the station's last words on each slot, for its details
  std::map<std::string, std::string> verdicts_;  // the doctor's line, by the station's words on a port
  std::unique_ptr<StationRun> run_;
  bool closing_ = false;
  std::string imageVersion_;
  std::string imageSha256_;
  std::string stationName_;
  std::string caption_;  // the template keeps a view of it
  std::string workOrder_;
  shop::batch::DayCount today_;
  ScannerInput scanner_;
  ui::HWND scanFocus_;  // where the focus was when the scan began
  std::vector<std::unique_ptr<CharRelay>> relays_;
  int columns_ = 4;
  int visibleRows_ = 4;
  int firstRow_ = 0;
};

}  // namespace station
