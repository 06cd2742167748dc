/*
 * Runs the updater for the tests inside one toolkit session. Main starts the session and one
 * driver before the tests, and Wx() hands that driver to them. A test queues its steps first and
 * then calls RunUpdater, which returns once the application has ended, so results are checked
 * after it. Since the driver outlives each test, SetUp and TearDown put its answerers and
 * overrides back.
 */
#include "tests/wx/wx_fixture.h"

#include <cstdio>

#include "ui/wx/wx_session.h"

namespace {
ui::wx::WxDriver* g_driver = nullptr;
}

ui::wx::WxDriver& Wx() { return *g_driver; }

void WxUpdaterTest::SetUp() {
  answer = [](const ui::wx::BoxRecord&) { return ui::IDOK; };
  Wx().SetAbort(false);
  Wx().SetFailureHandler([](const std::string& f) { ADD_FAILURE() << f; });
  // Looks up the member at each box, so a test can assign a new answer after SetUp.
  Wx().SetBoxAnswerer([this](const ui::wx::BoxRecord& box) { return answer(box); });
  Wx().SetFileAnswerer([](const ui::FileDialogRequest&) -> std::optional<std::string> {
    ADD_FAILURE() << "unexpected file dialog";
    return std::nullopt;
  });
  // The driver's list still holds earlier tests' boxes; BoxShown searches from this index.
  boxesBefore_ = Wx().Boxes().size();
}

void WxUpdaterTest::TearDown() {
  EXPECT_EQ(Wx().PendingSteps(), 0u) << "the script did not run to its end";
  Wx().SetAbort(false);
  Wx().OverrideKey(ui::VK_CONTROL, std::nullopt);
  ui::WaitForThreads();
}

int WxUpdaterTest::RunUpdater(std::vector<std::string> args) {
  // These pointers borrow from args, which lives until the run returns.
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  CZR7081_UpdaterApp app;
  return ui::RunApplication(app, static_cast<int>(argv.size()), argv.data());
}

CZR7081_UpdaterDlg* WxUpdaterTest::Main() { return dynamic_cast<CZR7081_UpdaterDlg*>(ui::AfxGetMainWnd()); }

ui::HWND WxUpdaterTest::MainHwnd() {
  CZR7081_UpdaterDlg* d = Main();
  return d ? d->m_hWnd : ui::HWND{};
}

bool WxUpdaterTest::MainReady() {
  auto v = Wx().Inspect(MainHwnd());
  // Checks Exit, not Write, because Write stays disabled after an invalid image.
  return v && v->shown && v->enabled && View(MainHwnd(), ui::IDCANCEL).enabled;
}

ui::wx::WxDriver::NativeView WxUpdaterTest::View(ui::HWND dialog, int id) {
  auto v = Wx().Inspect(ui::GetDlgItem(dialog, id));
  return v ? *v : ui::wx::WxDriver::NativeView{};
}

ui::wx::WxDriver::NativeView WxUpdaterTest::View(ui::HWND window) {
  auto v = Wx().Inspect(window);
  return v ? *v : ui::wx::WxDriver::NativeView{};
}

bool WxUpdaterTest::BoxShown(const std::string& caption, const std::string& text) const {
  const auto& boxes = Wx().Boxes();
  for (std::size_t i = boxesBefore_; i < boxes.size(); ++i)
    if (boxes[i].caption == caption && boxes[i].text == text) return true;
  return false;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ui::wx::WxSession session(argc, argv);
  if (!session.Ok()) {
    std::fprintf(stderr, "no display: run these tests under xvfb-run\n");
    return 1;
  }
  ui::wx::WxDriver driver(session.Backend());
  g_driver = &driver;
  return RUN_ALL_TESTS();
}
