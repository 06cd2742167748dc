// The station window on real windows (wx backend) under a virtual X server: a scanner's work order typed as
// the toolkit delivers keys, with the focus on a tile and no field focused, ending with Enter; the tiles'
// state words, colours and the window's title as the native windows show them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "station/station_window.h"
#include "tests/support/temp_dir.h"
#include "ui/ui.h"
#include "ui/wx/wx_impl.h"
#include "ui/wx/wx_session.h"

namespace {

using namespace std::chrono_literals;
using station::StationWindow;
using station::TilePiece;

ui::wx::WxBackend* g_backend = nullptr;

wxWindow* Native(ui::HWND h) { return ui::wx::WxInternals::NativeWindow(*g_backend, h); }

bool RunUntil(const std::function<bool()>& pred, std::chrono::seconds patience = 20s) {
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    ui::wx::WxInternals::ProcessNativeEvents(*g_backend);
    ui::PumpPending();
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

void Key(wxWindow* target, wxEventType type, int code) {
  wxKeyEvent key(type);
  key.m_uniChar = static_cast<wxChar>(code);
  key.m_keyCode = code;
  key.SetEventObject(target);
  target->ProcessWindowEvent(key);
}

TEST(WxStation, AScannerTypesAWorkOrderIntoTheWindowWithNoFieldFocused) {
  test_support::TempDir dir("wx_station");
  station::WindowSettings settings;
  settings.setup.name = "bench-wx";
  settings.setup.log = dir.Path().string();
  settings.setup.slots = {{"/dev/hlx-none-1", "left"}, {"/dev/hlx-none-2", ""}};
  StationWindow window(settings);
  ASSERT_TRUE(window.Create());
  ASSERT_TRUE(RunUntil([&] { return Native(window.m_hWnd) != nullptr && Native(window.m_hWnd)->IsShown(); }));
  EXPECT_NE(Native(window.m_hWnd)->GetLabel().ToStdString().find("Station"), std::string::npos);

  const ui::HWND tile = window.Tile(1, TilePiece::kName);
  ui::SetFocus(tile);
  for (const char c : std::string("WO-123")) Key(Native(tile), wxEVT_CHAR, c);
  // Enter goes to the dialog manager, as the toolkit's key hook hands it over.
  Key(Native(window.m_hWnd), wxEVT_CHAR_HOOK, WXK_RETURN);
  ASSERT_TRUE(RunUntil([&] { return window.WorkOrder() == "WO-123"; })) << window.WorkOrder();
  auto* field = dynamic_cast<wxTextCtrl*>(Native(ui::GetDlgItem(window.m_hWnd, station::IDC_WORK_ORDER)));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetValue().ToStdString(), "WO-123");

  // A work order typed into the field and applied with Enter.
  field->SetValue("WO-124");
  ui::SetFocus(ui::GetDlgItem(window.m_hWnd, station::IDC_WORK_ORDER));
  Key(Native(window.m_hWnd), wxEVT_CHAR_HOOK, WXK_RETURN);
  ASSERT_TRUE(RunUntil([&] { return window.WorkOrder() == "WO-124"; })) << window.WorkOrder();

  // A failed slot: the word and the colour on the native label.
  station::Update failed;
  failed.kind = station::Update::Kind::kSlot;
  failed.port = 0;
  failed.status = {shop::batch::SlotState::kFailed, "line hung up"};
  window.Apply(failed);
  RunUntil([] { return true; });
  wxWindow* state = Native(window.Tile(0, TilePiece::kState));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->GetLabel().ToStdString(), "FAIL");
  EXPECT_NE(state->GetBackgroundColour(), Native(window.Tile(1, TilePiece::kState))->GetBackgroundColour());
  window.DestroyWindow();
  RunUntil([] { return true; });
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ui::wx::WxSession session(argc, argv);
  if (!session.Ok()) {
    std::fprintf(stderr, "no display: run these tests under xvfb-run\n");
    return 1;
  }
  g_backend = &session.Backend();
  return RUN_ALL_TESTS();
}
