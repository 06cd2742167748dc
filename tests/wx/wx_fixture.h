// The updater on real windows under a virtual X server: one toolkit session for the whole program, and a
// fixture that runs the updater as hlx520-updater does while the backend's script drives it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "resources/templates/resource_ids.h"
#include "testing/wx/wx_driver.h"

// The driver of the program's toolkit session (set up by main).
ui::wx::WxDriver& Wx();

class WxUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the updater with this command line until its main dialog ends; returns the exit code.
  int RunUpdater(std::vector<std::string> args);

  static CZR7081_UpdaterDlg* Main();
  static ui::HWND MainHwnd();
  // The main dialog is on screen and ready for the operator.
  static bool MainReady();
  // What the native control `id` of a dialog (or a window) shows; all false and empty when it has none.
  static ui::wx::WxDriver::NativeView View(ui::HWND dialog, int id);
  static ui::wx::WxDriver::NativeView View(ui::HWND window);

  // Boxes are answered by this (default: OK); every box is in Wx().Boxes().
  std::function<int(const ui::wx::BoxRecord&)> answer;
  bool BoxShown(const std::string& caption, const std::string& text) const;
  std::size_t boxesBefore_ = 0;
};
