/*
 * Runs the station's dialog: builds one tile per slot, starts and stops the worker, and turns the
 * worker's updates into what the tiles and the header show. The worker posts WM_STATION_UPDATES,
 * OnUpdates takes the queued updates, Apply changes the slot's model, and ShowTile writes the
 * differences to the controls. settings_.setup.slots, slots_, shown_ and said_ share one index, so
 * they are rebuilt together and only while nothing runs. run_ is set from a start until the ended
 * update is applied, and the buttons, Setup and closing all go by it. Characters typed outside the
 * work order field are gathered as a scan.
 */
#include "station/station_window.h"

#include <algorithm>
#include <filesystem>

#include "shop/doctor/examine.h"
#include "shop/log/log_file.h"
#include "shop/log/log_options.h"
#include "shop/log/service_log.h"
#include "station/image.h"
#include "station/setup_dialog.h"
#include "station/slot_name.h"
#include "ui/dynamic.h"
#include "ui/message_box.h"
#include "ui/thread.h"

namespace station {
namespace {

using shop::batch::SlotState;
namespace st = ui::style;

// The grid in dialog units: four tiles across and four down fit a 1366x768 screen with the header.
constexpr int kMargin = 4;
constexpr int kTileW = 150;
constexpr int kTileH = 66;
constexpr int kGap = 4;
constexpr int kHeaderH = 58;
constexpr int kColumns = 4;
constexpr int kRows = 4;
// Gaps lie between the columns only: 8 + 4 * 150 + 3 * 4 = 620 units. The height counts a gap
// after every row: 58 + 4 * 70 + 4 = 342.
constexpr int kWidth = kMargin * 2 + kColumns * kTileW + (kColumns - 1) * kGap;
constexpr int kHeight = kHeaderH + kRows * (kTileH + kGap) + kMargin;
constexpr ui::UINT_PTR kClockTimer = 1;
// A scanner types its characters within milliseconds of each other; a Tab that ends a scan is taken by the
// dialog (it moves the focus) before the window could see it, so a scan whose focus moved this long after
// its last character ended there.
constexpr ui::UINT_PTR kScanTimer = 2;
constexpr ui::UINT kScanPauseMs = 250;
// How many of a slot's messages its details box can show; Apply drops the oldest beyond this.
constexpr std::size_t kWordsKept = 12;

constexpr ui::DWORD kLabel = st::kVisible;
constexpr ui::DWORD kButton = st::kVisible | st::kTabStop;

// The order matters to the keyboard: Tab follows it, and the label's Alt+W goes to the control
// after it, so the edit field must stay right behind its label. Stop begins disabled because
// nothing runs yet.
constexpr ui::ControlTemplate kHeader[] = {
    {ui::WindowKind::kLabel, IDC_FIRMWARE, "", ui::RectXYWH(kMargin, 4, 300, 10), kLabel},
    {ui::WindowKind::kLabel, IDC_TOTALS, "", ui::RectXYWH(312, 4, kWidth - 312 - kMargin, 10), kLabel},
    {ui::WindowKind::kLabel, IDC_STATION_NAME, "", ui::RectXYWH(kMargin, 16, kWidth - 2 * kMargin, 10), kLabel},
    {ui::WindowKind::kLabel, IDC_WORK_ORDER_LABEL, "&Work order:", ui::RectXYWH(kMargin, 30, 44, 10), kLabel},
    {ui::WindowKind::kEdit, IDC_WORK_ORDER, "", ui::RectXYWH(50, 28, 120, 13),
     st::kVisible | st::kTabStop | st::kBorder | st::kAutoHScroll},
    {ui::WindowKind::kPushButton, IDC_APPLY, "&Apply", ui::RectXYWH(174, 28, 40, 14), kButton | st::kDefault},
    {ui::WindowKind::kPushButton, IDC_START, "&Start", ui::RectXYWH(230, 28, 50, 14), kButton},
    {ui::WindowKind::kPushButton, IDC_STOP, "S&top", ui::RectXYWH(284, 28, 50, 14), kButton | st::kDisabled},
    {ui::WindowKind::kPushButton, IDC_SETUP, "Set&up...", ui::RectXYWH(338, 28, 50, 14), kButton},
    {ui::WindowKind::kLabel, IDC_NOTICE, "", ui::RectXYWH(kMargin, 44, kWidth - 2 * kMargin, 10), kLabel},
};

// Each tile owns a block of kTileIds ids, of which the pieces use the first six. The state of slot
// 3 is 2000 + 3 * 8 + 2 = 2026; WindowProc does the reverse to find the slot of a click.
int TileId(std::size_t i, TilePiece piece) {
  return IDC_TILE_FIRST + static_cast<int>(i) * kTileIds + static_cast<int>(piece);
}

// The doctor's first line that is not ok, as one line: what it found and the one thing to do.
std::string FirstTrouble(const std::vector<shop::doctor::Line>& lines) {
  for (const shop::doctor::Line& l : lines) {
    if (l.status != shop::doctor::Status::kOk) return l.text + (l.fix.empty() ? "" : "; " + l.fix);
  }
  return {};
}

}  // namespace

// The character goes to the parent instead of the control, so a scan does not act on whichever
// button has the focus. All other messages keep the control's normal handling.
ui::LRESULT CharRelay::WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (message == ui::WM_CHAR) return ui::SendMessage(ui::GetParent(m_hWnd), message, wParam, lParam);
  return CWnd::WindowProc(message, wParam, lParam);
}

StationWindow::StationWindow(WindowSettings settings)
    : CDialog(IDD_STATION), settings_(std::move(settings)) {
  // An empty name in the setup means the machine's host name. The resolved name is also what the
  // log is counted by, so it must be settled before Recount runs.
  stationName_ = settings_.setup.name.empty() ? shop::log::HostName() : settings_.setup.name;
  caption_ = "HLX-520 Station - " + stationName_;
  template_ = {IDD_STATION, caption_, "Arial", 9,
               st::kPopup | st::kCaption | st::kSysMenu | st::kThickFrame | st::kVScroll | st::kAppWindow,
               ui::CSize{kWidth, kHeight}, kHeader};
  // caption_ is a member because the template refers to its text; it has to be filled before the
  // template and outlive it.
  ui::RegisterDialogTemplate(template_);
  MakeSlots();
  workOrder_ = settings_.workOrder;
}

// A window that goes while its station still runs (its program is ending) stops the station as Stop does,
// and waits for every radio to be left safe before the worker's objects go.
void StationWindow::MakeSlots() {
  slots_.clear();
  for (const SlotSetting& s : settings_.setup.slots) {
    SlotModel m;
    m.name = SlotName(s, settings_.ports);
    slots_.push_back(m);
  }
  // The three per-slot lists get the same length here, which the other methods rely on when they
  // index them. Blank views also make the next ShowTile write every piece.
  shown_.assign(slots_.size(), {});
  said_.assign(slots_.size(), {});
}

StationWindow::~StationWindow() {
  // Applying the ended update clears run_, so a window closed in the ordinary way has nothing to
  // wait for. Otherwise the wait must happen in this body, because the members, run_ among them,
  // are destroyed right after it.
  if (!run_) return;
  run_->Stop();
  ui::WaitForThreads();
}

ui::HWND StationWindow::Tile(std::size_t i, TilePiece piece) const { return ui::GetDlgItem(m_hWnd, TileId(i, piece)); }

std::string StationWindow::LogPath() const { return shop::log::LogPathOf({settings_.setup.log, false, {}}); }

// A folder is read whole, so that every writer's file in it counts.
std::string StationWindow::CountPath() const {
  // Unlike LogPath, which names the one file for the header, this gives the folder when the log
  // setting names no single file.
  const shop::log::LogPlace place = shop::log::LogPlaceFor(settings_.setup.log, false);
  return place.file.empty() ? place.folder : place.file;
}

bool StationWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  // This first preparation names no ports and serves only to learn the firmware's version and hash
  // for the header. OnStart prepares again, with the ports, for the run itself.
  shop::batch::BatchOptions o;
  o.file = settings_.file;
  o.useOwnFile = !settings_.file.empty();
  shop::batch::Prepared image;
  std::string problem;
  // Zero means success. On failure imageVersion_ stays empty, which keeps Start disabled and makes
  // the header say there is no firmware, while the notice gives the reason.
  if (PrepareStation(o, image, problem) == 0) {
    imageVersion_ = image.imageVersion;
    imageSha256_ = image.imageSha256;
  } else {
    Notice(problem);
  }
  SetDlgItemText(IDC_WORK_ORDER, workOrder_);
  if (settings_.setup.locked) ui::ShowWindow(GetDlgItem(IDC_SETUP)->m_hWnd, ui::SW_HIDE);
  // A small bench gets a window no taller than its rows; from four rows on, the rest scroll.
  const int rows = std::clamp((static_cast<int>(slots_.size()) + kColumns - 1) / kColumns, 1, kRows);
  ui::MoveWindow(m_hWnd, ui::RectXYWH(0, 0, kWidth, kHeaderH + rows * (kTileH + kGap) + kMargin));
  // The counts come before the tiles so that the first showing has them, and the relays come after
  // the tiles because they attach to controls that already exist.
  Recount();
  MakeTiles();
  RelayChars();
  ShowHeader();
  Buttons();
  // Posted instead of called, so that the dialog finishes its setup first and the start takes the
  // same path as a click on the button.
  if (settings_.start) ui::PostMessage(m_hWnd, ui::WM_COMMAND, ui::MakeWParam(IDC_START, ui::BN_CLICKED), 0);
  return true;
}

// Every control but the work order field itself passes typed characters on to the window.
void StationWindow::RelayChars() {
  for (const ui::HWND child : ui::GetChildWindows(m_hWnd)) {
    // Controls that already have a relay are skipped, so this can run again after OnSetup has made
    // new tiles without attaching twice to the header's controls.
    if (child == GetDlgItem(IDC_WORK_ORDER)->m_hWnd ||
        std::any_of(relays_.begin(), relays_.end(), [&](const auto& r) { return r->m_hWnd == child; })) {
      continue;
    }
    // Held by pointer, so that a relay keeps its address when the list grows while it is attached
    // to a control.
    relays_.push_back(std::make_unique<CharRelay>());
    relays_.back()->Attach(child);
  }
}

void StationWindow::MakeTiles() {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // All pieces start at the same place; Layout moves them once they all exist.
    const ui::CRect none = ui::RectXYWH(0, 0, kTileW, kTileH);
    ui::CreateControl(m_hWnd, ui::WindowKind::kGroupBox, TileId(i, TilePiece::kFrame), "", none, st::kVisible);
    // The slot's name is a button, so that Tab reaches every tile and a reader says the tile's state on it.
    ui::CreateControl(m_hWnd, ui::WindowKind::kPushButton, TileId(i, TilePiece::kName), slots_[i].name, none, kButton);
    ui::CreateControl(m_hWnd, ui::WindowKind::kLabel, TileId(i, TilePiece::kState), "", none, kLabel | st::kBigText);
    ui::CreateControl(m_hWnd, ui::WindowKind::kLabel, TileId(i, TilePiece::kLine), "", none, kLabel);
    ui::CreateControl(m_hWnd, ui::WindowKind::kLabel, TileId(i, TilePiece::kAdvice), "", none, kLabel);
    ui::CreateControl(m_hWnd, ui::WindowKind::kLabel, TileId(i, TilePiece::kCounts), "", none, kLabel);
    // A blank view tells ShowTile that these controls are new and need every text, colour and
    // font.
    shown_[i] = {};
    ShowTile(i);
  }
  Layout();
}

// Places the tiles in as many columns as the window is wide, and shows the rows from firstRow_ down.
void StationWindow::Layout() {
  const ui::CSize client = ui::GetClientSize(m_hWnd);
  const ui::CSize base = ui::GetDialogBaseUnits(m_hWnd);
  // Turns pixels into dialog units, a quarter of the base width and an eighth of the base height
  // each. A client 1240 pixels wide with a base of 8 is 620 units. If a size is not known yet, the
  // full grid's size stands in.
  const int widthDu = base.cx > 0 && client.cx > 0 ? client.cx * 4 / base.cx : kWidth;
  const int heightDu = base.cy > 0 && client.cy > 0 ? client.cy * 8 / base.cy : kHeight;
  // The last column needs no gap after it, so one gap is added before dividing: (620 - 8 + 4) /
  // 154 = 4. At least one column is kept, since the row arithmetic below divides by it.
  columns_ = std::max(1, (widthDu - 2 * kMargin + kGap) / (kTileW + kGap));
  visibleRows_ = std::max(1, (heightDu - kHeaderH - kMargin + kGap) / (kTileH + kGap));
  const int rows = (static_cast<int>(slots_.size()) + columns_ - 1) / columns_;
  // A wider or taller window can leave the old scroll position past the end. With 20 slots in 4
  // columns there are 5 rows; if 4 are visible, the first row can be 0 or 1.
  firstRow_ = std::clamp(firstRow_, 0, std::max(0, rows - visibleRows_));
  ui::SetScrollRange(m_hWnd, rows, visibleRows_);
  ui::SetScrollPos(m_hWnd, firstRow_);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // Negative for rows scrolled off the top. Those tiles and the ones below the last visible row
    // are hidden, and are parked on the first row instead of outside the window.
    const int row = static_cast<int>(i) / columns_ - firstRow_;
    const int col = static_cast<int>(i) % columns_;
    const bool visible = row >= 0 && row < visibleRows_;
    const int x = kMargin + col * (kTileW + kGap);
    const int y = kHeaderH + (visible ? row : 0) * (kTileH + kGap);
    // The pieces are stacked without overlap inside the frame: the name ends at 17, the state runs
    // from 19 to 37, and the counts end at 64 of the tile's 66 units.
    const struct {
      TilePiece piece;
      ui::CRect rect;
    } places[] = {
        {TilePiece::kFrame, ui::RectXYWH(x, y, kTileW, kTileH)},
        {TilePiece::kName, ui::RectXYWH(x + 4, y + 4, kTileW - 8, 13)},
        {TilePiece::kState, ui::RectXYWH(x + 4, y + 19, kTileW - 8, 18)},
        {TilePiece::kLine, ui::RectXYWH(x + 4, y + 38, kTileW - 8, 8)},
        {TilePiece::kAdvice, ui::RectXYWH(x + 4, y + 47, kTileW - 8, 8)},
        {TilePiece::kCounts, ui::RectXYWH(x + 4, y + 56, kTileW - 8, 8)},
    };
    for (const auto& p : places) {
      const ui::HWND h = Tile(i, p.piece);
      ui::MoveWindow(h, p.rect);
      // Visibility is touched only when it changes, so a resize does not show or hide every
      // control again.
      if (ui::IsWindowVisible(h) != visible) ui::ShowWindow(h, visible ? ui::SW_SHOW : ui::SW_HIDE);
    }
  }
}

// Sets what changed on the tile since it was last shown.
void StationWindow::ShowTile(std::size_t i) {
  // Slots count from 0 here and from 1 for people, hence the + 1. The view is worked out afresh
  // each time and compared with the last one shown, so callers may call this freely after any
  // change.
  const TileView v = ViewOf(slots_[i], static_cast<int>(i) + 1, Clock::now());
  TileView& was = shown_[i];
  // ViewOf gives every view a name beginning with \"Slot\", so an empty one can only mean that the
  // tile has not been shown yet.
  const bool first = was.accessibleName.empty();
  auto text = [&](TilePiece piece, const std::string& now, const std::string& before) {
    if (first || now != before) ui::SetWindowText(Tile(i, piece), now);
  };
  text(TilePiece::kState, v.state, was.state);
  text(TilePiece::kLine, v.line, was.line);
  text(TilePiece::kAdvice, v.advice, was.advice);
  text(TilePiece::kCounts, v.counts, was.counts);
  if (first || v.colors.text != was.colors.text || v.colors.background != was.colors.background) {
    // The name is left out: it is a button and keeps its normal look.
    for (TilePiece piece : {TilePiece::kFrame, TilePiece::kState, TilePiece::kLine, TilePiece::kAdvice, TilePiece::kCounts}) {
      ui::SetWindowColors(Tile(i, piece), v.colors.text, v.colors.background);
    }
  }
  if (first || v.big != was.big) {
    const ui::HWND state = Tile(i, TilePiece::kState);
    if (v.big) {
      ui::SetWindowFont(state, ui::FontSpec{"Arial", 28, ui::FW_BOLD});
    } else {
      ui::SetWindowFont(state, ui::FontSpec{"Arial", 16, ui::FW_MEDIUM});
    }
  }
  // Set on the button, where the focus lands, and on the state text, so a screen reader gives the
  // same words on both.
  if (first || v.accessibleName != was.accessibleName) {
    ui::SetAccessibleName(Tile(i, TilePiece::kName), v.accessibleName);
    ui::SetAccessibleName(Tile(i, TilePiece::kState), v.accessibleName);
  }
  // Must come last, since the comparisons above need the earlier view.
  was = v;
}

void StationWindow::ShowHeader() {
  SetDlgItemText(IDC_FIRMWARE, imageVersion_.empty()
                                   ? "Firmware: none that can be written"
                                   : "Firmware " + imageVersion_ + " \u00b7 SHA-256 " + imageSha256_.substr(0, 12));
  const std::string log = LogPath();
  SetDlgItemText(IDC_STATION_NAME, "Station " + stationName_ + " \u00b7 log " + (log.empty() ? "none" : log));
  std::string totals = "Today: " + std::to_string(today_.written) + " written, " + std::to_string(today_.failed) +
                       " failed";
  // The yield is left out until something was written or failed, as there is no share of nothing.
  if (today_.written + today_.failed > 0) totals += ", yield " + std::to_string(today_.YieldPercent()) + " %";
  SetDlgItemText(IDC_TOTALS, totals);
}

// Today's totals and each slot's share, from the log: what any window on this log would count.
void StationWindow::Recount() {
  std::vector<std::string> ports;
  // The ports go in slot order, so that entry i of the per-slot counts belongs to slots_[i].
  for (const SlotSetting& s : settings_.setup.slots) ports.push_back(s.port);
  // The day is the UTC day, so the totals start again at midnight UTC and not at local midnight.
  today_ = shop::batch::CountDay(CountPath(), stationName_, ports, shop::batch::UtcToday());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].written = today_.writtenBySlot[i];
    slots_[i].failed = today_.failedBySlot[i];
  }
}

void StationWindow::Notice(const std::string& text) { SetDlgItemText(IDC_NOTICE, text); }

void StationWindow::Buttons() {
  const bool running = run_ != nullptr;
  // Start needs firmware, at least one slot and no run. Setup stays off during a run because it
  // would replace the slots that the worker's updates refer to by index.
  ui::EnableWindow(GetDlgItem(IDC_START)->m_hWnd, !running && !closing_ && !imageVersion_.empty() && !slots_.empty());
  ui::EnableWindow(GetDlgItem(IDC_STOP)->m_hWnd, running && !closing_);
  ui::EnableWindow(GetDlgItem(IDC_SETUP)->m_hWnd, !running);
}

// Goes by the updates applied so far; OnCancel uses it to decide whether closing needs a question.
bool StationWindow::AnyWriting() const {
  return std::any_of(slots_.begin(), slots_.end(), [](const SlotModel& s) { return s.state == SlotState::kWriting; });
}

void StationWindow::OnStart() {
  // The start may come from a posted command as well as from the button, so the button being
  // disabled is not enough to keep a second run out.
  if (run_ || closing_) return;
  shop::batch::BatchOptions o;
  for (const SlotSetting& s : settings_.setup.slots) o.ports.push_back(s.port);
  o.file = settings_.file;
  o.useOwnFile = !settings_.file.empty();
  o.yes = true;
  o.retries = settings_.retries;
  o.log.file = settings_.setup.log;
  shop::batch::StationSettings s;
  s.interval = settings_.interval;
  s.stationName = stationName_;
  s.workOrder = workOrder_;
  // With no programs given, the run keeps the default in StationSettings.
  if (!settings_.programs.empty()) s.programs = settings_.programs;
  // Built in a local first: if the preparation fails, run_ is still empty and the window remains
  // stopped. The window handle and message tell the run where to announce its updates.
  auto run = std::make_unique<StationRun>(std::move(s), m_hWnd, WM_STATION_UPDATES);
  std::string problem;
  if (PrepareStation(o, run->Prepared(), problem) != 0) {
    Notice(problem);
    MessageBox(problem, "Station", ui::MB_OK | ui::MB_ICONERROR);
    return;
  }
  run_ = std::move(run);
  if (!run_->Start()) {
    // An empty run_ is what marks the station as stopped, so a failed start has to clear it again.
    run_.reset();
    Notice("The station could not start: no thread or pipe for it");
    return;
  }
  // One tick a second keeps the time left on the writing tiles moving between progress updates.
  SetTimer(kClockTimer, 1000);
  Notice("Writing every radio connected to a slot");
  Buttons();
}

void StationWindow::OnStop() {
  if (!run_) return;
  // This only asks. run_ stays set until the ended update arrives, so Start and Setup remain
  // disabled while the radios are being finished.
  run_->Stop();
  Notice("Stopping: each radio being written is left safe");
  // Disabled directly, because Buttons would leave Stop enabled for as long as run_ is set and the
  // window is not closing.
  ui::EnableWindow(GetDlgItem(IDC_STOP)->m_hWnd, false);
}

void StationWindow::SetWorkOrder(const std::string& workOrder) {
  workOrder_ = workOrder;
  SetDlgItemText(IDC_WORK_ORDER, workOrder_);
  // A running station is told at once; otherwise OnStart passes workOrder_ along with the next
  // run's settings.
  if (run_) run_->Updates().SetWorkOrder(workOrder_);
  Notice(workOrder_.empty() ? "No work order: the next records carry none"
                            : "Work order " + workOrder_ + ": the next records carry it");
}

void StationWindow::OnApply() {
  // A scan still being gathered comes before the field's text. The Apply button, Enter, a click on
  // a tile and the scan timer all end up here, so each of them can finish a scan.
  if (const auto scanned = scanner_.Ended()) return SetWorkOrder(*scanned);
  SetWorkOrder(GetDlgItemText(IDC_WORK_ORDER));
}

void StationWindow::TypedChar(char c) {
  // Noted before the character is handed over, while the scanner is not gathering yet, so it holds
  // the focus from the start of the scan. OnTimer compares with it.
  if (!scanner_.Gathering()) scanFocus_ = ui::GetFocus();
  // A result means this character completed the scan, so the pause timer has nothing left to
  // decide.
  if (const auto scanned = scanner_.Char(c)) {
    KillTimer(kScanTimer);
    return SetWorkOrder(*scanned);
  }
  // Set again for each character, which restarts the pause; it runs out only after the characters
  // stop.
  if (scanner_.Gathering()) SetTimer(kScanTimer, kScanPauseMs);
}

// Enter presses the default button, Apply; IDOK itself comes from nothing the window shows.
void StationWindow::OnOK() { OnApply(); }

// Without a run the dialog ends at once. With one, this only begins the stop, and Apply ends the
// dialog when the ended update comes. Declining the question leaves everything running.
void StationWindow::OnCancel() {
  if (closing_) return;
  if (run_) {
    if (AnyWriting() && MessageBox("Radios are being written. Stop them safely and close the station?", "Station",
                                   ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK) {
      return;
    }
    // The window goes once every child has ended and each radio is safe.
    closing_ = true;
    // closing_ is already set here, so Buttons turns Stop off too and OnStart refuses a new run
    // while the old one ends.
    OnStop();
    Buttons();
    return;
  }
  EndDialog(ui::IDCANCEL);
}

void StationWindow::OnSetup() {
  // Replacing the slots during a run would make the worker's port numbers point at the wrong
  // tiles.
  if (run_) return;
  SetupDialog setup(settings_.setup, settings_.ports, this);
  if (setup.DoModal() != ui::IDOK) return;
  settings_.setup = setup.Result();
  std::string error;
  // Without a station file there is nowhere to save to, and the setup holds for this window only.
  // A failed save gives a warning but does not undo the change.
  if (!settings_.stationFile.empty() && !SaveSetup(settings_.stationFile, settings_.setup, error)) {
    MessageBox("The setup is used, but it could not be saved: " + error, "Station setup", ui::MB_OK | ui::MB_ICONWARNING);
  }
  // The tiles are made again for the new slots.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // Runs over the old slots, so it must come before MakeSlots. It also depends on kCounts being
    // the last piece in the enum.
    for (int piece = 0; piece <= static_cast<int>(TilePiece::kCounts); ++piece) {
      const ui::HWND tile = Tile(i, static_cast<TilePiece>(piece));
      // The relay lets go of the control before the control is destroyed. Dropping it from the
      // list also keeps RelayChars from taking a new control with the same handle for one already
      // relayed.
      std::erase_if(relays_, [&](const std::unique_ptr<CharRelay>& r) {
        if (r->m_hWnd != tile) return false;
        r->Detach();
        return true;
      });
      ui::DestroyWindow(tile);
    }
  }
  stationName_ = settings_.setup.name.empty() ? shop::log::HostName() : settings_.setup.name;
  SetWindowText("HLX-520 Station - " + stationName_);
  MakeSlots();
  firstRow_ = 0;
  // Follows the order of OnInitDialog: slots, counts, tiles, relays. MakeSlots emptied the counts,
  // so they are read again before the tiles show them.
  Recount();
  MakeTiles();
  RelayChars();
  ShowHeader();
  Buttons();
}

void StationWindow::OnTile(std::size_t i) {
  // Enter that ends a scan lands on the focused button; the scan is what it meant.
  if (scanner_.Gathering()) return OnApply();
  std::string words;
  for (const std::string& w : said_[i]) words += w + "\n";
  const TileView v = ViewOf(slots_[i], static_cast<int>(i) + 1, Clock::now());
  MessageBox(v.accessibleName + "\n" + settings_.setup.slots[i].port + "\n\n" + (words.empty() ? "Nothing said yet" : words),
             slots_[i].name, ui::MB_OK | ui::MB_ICONINFORMATION);
}

std::string StationWindow::DoctorVerdict(std::size_t i) {
  const std::string& why = slots_[i].why;
  // When the words already name the trouble, the tile shows that and the port is not examined.
  if (!TroubleOf(why).empty()) return {};
  // The same port failing with the same words is examined once; the answer is kept, even an empty
  // one, for repeated reports. Different words on that port lead to a new examination.
  const std::string key = settings_.setup.slots[i].port + "\n" + why;
  auto found = verdicts_.find(key);
  if (found == verdicts_.end()) {
    found = verdicts_.emplace(key, FirstTrouble(shop::doctor::Examine(settings_.setup.slots[i].port).lines)).first;
  }
  return found->second;
}

void StationWindow::Apply(const Update& u) {
  const auto now = Clock::now();
  // Warnings and the end concern the whole station, so they are handled before the port number is
  // looked at.
  if (u.kind == Update::Kind::kWarning) return Notice(u.text);
  if (u.kind == Update::Kind::kEnded) {
    // Destroys the run together with its queue, which is why OnUpdates checks run_ after each
    // update.
    run_.reset();
    KillTimer(kClockTimer);
    Notice("Stopped: every radio was left safe");
    if (closing_) return EndDialog(ui::IDCANCEL);
    return Buttons();
  }
  // The window takes its counts from the log when a record arrives, so this update adds nothing.
  if (u.kind == Update::Kind::kCounted) return;
  if (u.port >= slots_.size()) return;
  SlotModel& s = slots_[u.port];
  switch (u.kind) {
    case Update::Kind::kSlot:
      s.state = u.status.state;
      s.why = u.status.why;
      // A new write starts from nothing, so that the tile does not show the last radio's
      // percentage, pace or new version.
      if (s.state == SlotState::kWriting) {
        s.done = s.total = s.doneAtStart = 0;
        s.movingSince.reset();
        s.serial = u.serial;
        s.versionBefore = u.versionBefore;
        s.versionAfter.clear();
      }
      // DoctorVerdict reads the slot's why, so that must be set first. Any other state clears the
      // verdict.
      s.verdict = s.state == SlotState::kUnusable ? DoctorVerdict(u.port) : "";
      break;
    case Update::Kind::kProgress:
      // Progress that arrives after the write's result is dropped.
      if (s.state != SlotState::kWriting) break;
      // The pace is measured from the first progress with a known total, so the time spent
      // connecting does not slow the estimate. What was already done by then is kept as the
      // starting point.
      if (u.total != 0 && !s.movingSince) {
        s.movingSince = now;
        s.doneAtStart = u.done;
      }
      s.done = u.done;
      s.total = u.total;
      // An empty field means nothing new is known, and must not wipe what an earlier update gave.
      if (!u.serial.empty()) s.serial = u.serial;
      if (!u.versionBefore.empty()) s.versionBefore = u.versionBefore;
      break;
    case Update::Kind::kRecorded:
      s.serial = u.record.serial;
      s.versionBefore = u.record.versionBefore;
      s.versionAfter = u.record.versionAfter;
      s.failureClass = u.record.failureClass;
      // Counted again from the log instead of adding one, so records by other writers to the same
      // log appear as well. Any slot's numbers may have changed, hence the refresh of every tile.
      Recount();
      ShowHeader();
      for (std::size_t i = 0; i < slots_.size(); ++i) ShowTile(i);
      break;
    case Update::Kind::kMessage:
      said_[u.port].push_back(u.text);
      if (said_[u.port].size() > kWordsKept) said_[u.port].pop_front();
      break;
    default:
      break;
  }
  ShowTile(u.port);
}

ui::LRESULT StationWindow::OnUpdates(ui::WPARAM, ui::LPARAM) {
  // The message carries no data itself. One that was posted before the run ended may arrive
  // afterwards, when there is no queue to read.
  if (!run_) return 0;
  for (const Update& u : run_->Updates().Take()) {
    Apply(u);
    if (!run_) break;  // ended: the run and its queue are gone
  }
  return 0;
}

void StationWindow::OnTimer(ui::UINT_PTR id) {
  if (id == kScanTimer) {
    KillTimer(kScanTimer);
    // Focus that moved since the first character means a Tab ended the scan, so it is applied. If
    // the focus is where it was, the scan is left open for an Enter or more characters.
    if (scanner_.Gathering() && !(ui::GetFocus() == scanFocus_)) OnApply();
    return;
  }
  if (id != kClockTimer) return;
  // Only the time left changes by itself.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // Before the total is known the tile says only that it is connecting, which does not change
    // with time.
    if (slots_[i].state == SlotState::kWriting && slots_[i].total != 0) ShowTile(i);
  }
}

ui::LRESULT StationWindow::OnSize(ui::WPARAM, ui::LPARAM) {
  Layout();
  return 0;
}

ui::LRESULT StationWindow::OnVScroll(ui::WPARAM wParam, ui::LPARAM) {
  // Layout clamps the row, so a position past the end shows the last full page.
  firstRow_ = static_cast<int>(ui::HiWord(wParam));
  Layout();
  return 0;
}

ui::LRESULT StationWindow::WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (message == ui::WM_COMMAND && ui::HiWord(wParam) == ui::BN_CLICKED) {
    // Tile clicks are sorted out here because the number of tiles is known only at run time, while
    // the message map is fixed. Id 2025 is 2000 + 3 * 8 + 1, the name button of slot 3.
    const int id = static_cast<int>(static_cast<std::int16_t>(ui::LoWord(wParam)));
    if (id >= IDC_TILE_FIRST && id < IDC_TILE_FIRST + static_cast<int>(slots_.size()) * kTileIds &&
        (id - IDC_TILE_FIRST) % kTileIds == static_cast<int>(TilePiece::kName)) {
      OnTile(static_cast<std::size_t>((id - IDC_TILE_FIRST) / kTileIds));
      return 0;
    }
  }
  // Typed characters arrive here from the relays; they are used up as scan input and go no
  // further.
  if (message == ui::WM_CHAR) {
    TypedChar(static_cast<char>(wParam));
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

const ui::MessageMap* StationWindow::GetMessageMap() const {
  using M = ui::MessageMapFor<StationWindow>;
  // Built once on first use and shared by all windows of this class, so it holds no state of a
  // single window. The dialog's own map is chained behind it.
  static const M map(CDialog::GetMessageMap(), {
      M::BnClicked(IDC_START, &StationWindow::OnStart),
      M::BnClicked(IDC_STOP, &StationWindow::OnStop),
      M::BnClicked(IDC_APPLY, &StationWindow::OnApply),
      M::BnClicked(IDC_SETUP, &StationWindow::OnSetup),
      M::Message(WM_STATION_UPDATES, &StationWindow::OnUpdates),
      M::Message(ui::WM_SIZE, &StationWindow::OnSize),
      M::Message(ui::WM_VSCROLL, &StationWindow::OnVScroll),
      M::Timer(&StationWindow::OnTimer),
  });
  return &map;
}

}  // namespace station
