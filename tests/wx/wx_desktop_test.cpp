// The updater as a desktop user meets it: message boxes with their icons and whole captions, controls
// drawn at their template sizes, a main window that cannot be maximised, and a file filter that is
// blind to letter case. Run under a window manager (scripts/with_wm.sh); the checks that need one skip
// without it.
#include <dlfcn.h>
#include <fnmatch.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>

#include "build_settings.h"
#include "tests/wx/wx_fixture.h"
#include "ui/controls.h"
#include "ui/dialog_template.h"
#include "ui/wx/wx_impl.h"

namespace {
using namespace std::chrono_literals;
using ui::wx::BoxRecord;
using BoxView = ui::wx::WxDriver::BoxView;

ui::CSize BaseUnits(int templateId) { return Wx().Backend().DialogBaseUnits(*ui::FindDialogTemplate(templateId)); }

// What a shell command prints, or nothing when it fails.
std::optional<std::string> Output(const std::string& command) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), p)) out += chunk.data();
  return ::pclose(p) == 0 ? std::optional(out) : std::nullopt;
}

// What the top-level window with this title shows in `r` (its own pixels), as the X server has it: the
// toolkit cannot read the screen back.
std::optional<wxImage> WindowPicture(const std::string& title, const wxRect& r) {
  const std::string file = ::testing::TempDir() + "wx_window_part.png";
  const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                           std::to_string(r.y);
  if (!Output("import -window '" + title + "' -crop " + crop + " +repage '" + file + "' 2>&1")) return std::nullopt;
  wxImage image;
  if (!image.LoadFile(file, wxBITMAP_TYPE_PNG) || image.GetSize() != r.GetSize()) return std::nullopt;
  return image;
}

bool WindowManagerRuns() {
  auto out = Output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null");
  return out && out->find("window id") != std::string::npos;
}

class WxDesktop : public WxUpdaterTest {
 protected:
  // Runs `action` once the operator's main window is ready, then leaves the program.
  void OnReadyWindow(std::function<void()> action) {
    Wx().WaitUntil(MainReady, 60s, "the main window").Then(std::move(action)).Then([] {
      Wx().NativeClick(MainHwnd(), ui::IDCANCEL);
    });
    EXPECT_EQ(RunUpdater({"hlx520-updater"}), 0);
  }
  // The template's rectangles, in pixels, for every control the operator sees in both dialogs. The
  // drop-down list's height is that of its open list, so only its width counts; a check box or radio
  // button whose text is wider than its rectangle grows to its text.
  static void ExpectTemplateSizes(ui::HWND dialog, int templateId) {
    const ui::DialogTemplate& t = *ui::FindDialogTemplate(templateId);
    const ui::CSize base = BaseUnits(t.id);
    for (const ui::ControlTemplate& c : t.controls) {
      if (c.id <= 0 || !View(dialog, c.id).shown) continue;
      SCOPED_TRACE(testing::Message() << "template " << templateId << ", control " << c.id);
      const ui::CRect shown = View(dialog, c.id).rect;
      const int width = c.rect.Width() * base.cx / 4;
      if (c.kind == ui::WindowKind::kCheckBox || c.kind == ui::WindowKind::kRadioButton) {
        EXPECT_GE(shown.Width(), width);
      } else {
        EXPECT_EQ(shown.Width(), width);
      }
      if (c.kind != ui::WindowKind::kComboBox) {
        EXPECT_EQ(shown.Height(), c.rect.Height() * base.cy / 8);
      }
    }
  }
};

struct BoxCase {
  const char* name;
  const char* caption;
  const char* text;
  ui::UINT type;
  const char* icon;
  std::vector<std::string> buttons;  // left to right, as GTK orders them
};

TEST_F(WxDesktop, EveryBoxTypeShowsItsIconTheWholeCaptionAndItsButtons) {
  const std::vector<BoxCase> cases = {
      {"warning", "Vortane Updater", "Operation has been canceled", ui::MB_OK | ui::MB_ICONWARNING, "wxART_WARNING", {"OK"}},
      {"information", "Updater for HLX-520", "Writing completed.", ui::MB_OK | ui::MB_ICONINFORMATION,
       "wxART_INFORMATION", {"OK"}},
      {"question", "Confirmation", "Do you wish to exit this program?", ui::MB_OKCANCEL | ui::MB_ICONQUESTION,
       "wxART_QUESTION", {"Cancel", "OK"}},
      {"error", "ERROR", "Must input file name", ui::MB_OK | ui::MB_ICONSTOP, "wxART_ERROR", {"OK"}},
      {"plain", "Error", "The firmware file selected is not valid for this model.", ui::MB_OK, "", {"OK"}},
      // An ampersand in a text is a character of it, not a mnemonic.
      {"ampersand", "Probe & check", "Read & write", ui::MB_OK | ui::MB_ICONINFORMATION, "wxART_INFORMATION", {"OK"}},
  };
  std::map<std::string, BoxView> seen;
  answer = [&](const BoxRecord& box) {
    if (auto v = Wx().InspectOpenBox()) seen[box.caption] = *v;
    return ui::IDOK;
  };
  OnReadyWindow([&] {
    for (const BoxCase& c : cases) Main()->MessageBox(c.text, c.caption, c.type);
  });

  // A title bar shows the caption in a bold face and keeps room for its buttons; a generous estimate.
  wxFont titleFont(wxFontInfo(11).Bold());
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(seen.count(c.caption));
    const BoxView& v = seen[c.caption];
    EXPECT_EQ(v.caption, c.caption);
    EXPECT_EQ(v.text, c.text);
    EXPECT_EQ(v.icon, c.icon);
    EXPECT_EQ(v.buttons, c.buttons);
    EXPECT_EQ(v.defaultButton, "OK");
    int titleWidth = 0;
    int titleHeight = 0;
    wxScreenDC().GetTextExtent(c.caption, &titleWidth, &titleHeight, nullptr, nullptr, &titleFont);
    EXPECT_GE(v.size.cx, titleWidth + 3 * 2 * titleHeight) << "the window manager would cut the caption";
  }
}

TEST_F(WxDesktop, EscapeAndTheCloseBoxGiveTheBoxsCancelAnswer) {
  struct Case {
    const char* name;
    ui::UINT type;
    bool closeBox;  // else Escape
    int expected;
  } const cases[] = {
      {"Escape on OK/Cancel", ui::MB_OKCANCEL | ui::MB_ICONWARNING, false, ui::IDCANCEL},
      {"close box on OK/Cancel", ui::MB_OKCANCEL | ui::MB_ICONQUESTION, true, ui::IDCANCEL},
      {"Escape on OK", ui::MB_OK | ui::MB_ICONINFORMATION, false, ui::IDOK},
      {"close box on OK", ui::MB_OK | ui::MB_ICONSTOP, true, ui::IDOK},
  };
  const Case* current = nullptr;
  answer = [&](const BoxRecord& box) {
    if (box.caption != "Probe") return ui::IDOK;  // the exit confirmation at the end
    EXPECT_TRUE(current->closeBox ? Wx().BoxCloseBox() : Wx().BoxKey(ui::VK_ESCAPE));
    return 0;
  };
  std::vector<int> results;
  OnReadyWindow([&] {
    for (const Case& c : cases) {
      current = &c;
      results.push_back(Main()->MessageBox("Leave?", "Probe", c.type));
    }
  });
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], cases[i].expected) << cases[i].name;
}

TEST_F(WxDesktop, ControlsTakeTheirTemplateSizes) {
  Wx().WaitUntil(MainReady, 60s, "the main window")
      .Then([] {
        ExpectTemplateSizes(MainHwnd(), res::IDD_UPDATER_DIALOG);
        Wx().NativeClick(MainHwnd(), res::IDC_SPECIAL_SETTINGS);
      })
      .WaitUntil([] { return View(Wx().FindDialog(res::IDD_SPECIAL_SETTINGS)).shown; }, 10s, "Special Settings")
      .Then([] {
        const ui::HWND settings = Wx().FindDialog(res::IDD_SPECIAL_SETTINGS);
        ExpectTemplateSizes(settings, res::IDD_SPECIAL_SETTINGS);
        Wx().NativeKey(settings, ui::VK_ESCAPE);
      })
      .WaitUntil(MainReady, 10s, "the main window again")
      .Then([] { Wx().NativeClick(MainHwnd(), ui::IDCANCEL); });
  EXPECT_EQ(RunUpdater({"hlx520-updater", hlx520::build::kDesignerKeyword}), 0);
}

// Read from the screen: the toolkit's own bar drew a few pixels in the middle of its rectangle.
TEST_F(WxDesktop, ProgressBarFillsItsWholeTemplateHeight) {
  wxRect r;
  std::optional<wxImage> image;
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([&] {
    const ui::HWND bar = ui::GetDlgItem(MainHwnd(), res::IDC_PROGRESS);
    ui::SendMessage(bar, ui::PBM_SETRANGE32, 0, 100);
    ui::SendMessage(bar, ui::PBM_SETPOS, 50, 0);
    r = ui::wx::WxInternals::NativeWindow(Wx().Backend(), bar)->GetRect();
  });
  // Once the window has drawn the change, the screen shows it.
  Wx().Pause(500ms, "the drawing")
      .Then([&] {
        image = WindowPicture(View(MainHwnd()).text, r);
        Wx().NativeClick(MainHwnd(), ui::IDCANCEL);
      });
  EXPECT_EQ(RunUpdater({"hlx520-updater"}), 0);

  EXPECT_EQ(r.height, 14 * BaseUnits(res::IDD_UPDATER_DIALOG).cy / 8);
  ASSERT_TRUE(image.has_value()) << "cannot read the screen";
  const wxColour done = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  auto doneRows = [&](int x) {
    int rows = 0;
    for (int y = 0; y < r.height; ++y)
      rows += image->GetRed(x, y) == done.Red() && image->GetGreen(x, y) == done.Green() && image->GetBlue(x, y) == done.Blue();
    return rows;
  };
  EXPECT_EQ(doneRows(r.width / 4), r.height - 2) << "the done part fills the bar inside its frame";
  EXPECT_EQ(doneRows(3 * r.width / 4), 0) << "half way, the right half is empty";
}

TEST_F(WxDesktop, MainWindowCannotBeMaximisedOrResized) {
  if (!WindowManagerRuns()) GTEST_SKIP() << "no window manager on this display";
  wxSize before;
  wxTopLevelWindow* top = nullptr;
  std::optional<std::string> hints;
  Wx().WaitUntil(MainReady, 60s, "the main window").Then([&] {
    top = dynamic_cast<wxTopLevelWindow*>(ui::wx::WxInternals::NativeWindow(Wx().Backend(), MainHwnd()));
    ASSERT_NE(top, nullptr);
    before = top->GetSize();
    hints = Output("xprop -name '" + View(MainHwnd()).text + "' WM_NORMAL_HINTS _NET_WM_ALLOWED_ACTIONS");
    top->Maximize(true);
  });
  // The manager answers a maximise request, if it grants it, within a moment.
  Wx().Pause(1s, "the manager's answer")
      .Then([&] {
        EXPECT_FALSE(top->IsMaximized());
        EXPECT_EQ(top->GetSize(), before);
        Wx().NativeClick(MainHwnd(), ui::IDCANCEL);
      });
  EXPECT_EQ(RunUpdater({"hlx520-updater"}), 0);
  ASSERT_TRUE(hints.has_value());
  const std::regex minimum(R"(minimum size: (\d+) by (\d+))");
  const std::regex maximum(R"(maximum size: (\d+) by (\d+))");
  std::smatch lo;
  std::smatch hi;
  ASSERT_TRUE(std::regex_search(*hints, lo, minimum)) << *hints;
  ASSERT_TRUE(std::regex_search(*hints, hi, maximum)) << *hints;
  EXPECT_EQ(lo.str(0).substr(8), hi.str(0).substr(8)) << "the window manager may resize it";
  EXPECT_EQ(hints->find("MAXIMIZE"), std::string::npos) << *hints;
  EXPECT_EQ(hints->find("_NET_WM_ACTION_RESIZE"), std::string::npos) << *hints;
}

// The filter the native chooser holds, as GTK prints it; read through the toolkit's C interface, found
// at run time since the program is not built against it.
std::optional<std::string> NativeFilter(wxFileDialog& dialog) {
  using GetFilter = void* (*)(void*);
  using ToVariant = void* (*)(void*);
  using Print = char* (*)(void*, int);
  using Free = void (*)(void*);
  auto getFilter = reinterpret_cast<GetFilter>(::dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filter"));
  auto toVariant = reinterpret_cast<ToVariant>(::dlsym(RTLD_DEFAULT, "gtk_file_filter_to_gvariant"));
  auto print = reinterpret_cast<Print>(::dlsym(RTLD_DEFAULT, "g_variant_print"));
  auto unref = reinterpret_cast<Free>(::dlsym(RTLD_DEFAULT, "g_variant_unref"));
  auto release = reinterpret_cast<Free>(::dlsym(RTLD_DEFAULT, "g_free"));
  if (!getFilter || !toVariant || !print || !unref || !release) return std::nullopt;
  void* filter = getFilter(dialog.GetHandle());
  if (!filter) return std::nullopt;
  void* variant = toVariant(filter);
  char* text = print(variant, 0);
  std::string out = text;
  release(text);
  unref(variant);
  return out;
}

TEST_F(WxDesktop, FileChooserListsMotFilesInAnyLetterCase) {
  ui::FileDialogRequest request;
  request.filter = "MOT File(*.mot)|*.mot||";
  auto dialog = ui::wx::WxInternals::MakeFileDialog(Wx().Backend(), request);
  const std::optional<std::string> filter = NativeFilter(*dialog);
  if (!filter) GTEST_SKIP() << "the toolkit is not GTK";
  // e.g. ('MOT File(*.mot)', [(0, '*.[mM][oO][tT]')]): the patterns are the quoted texts after a 0.
  std::vector<std::string> patterns;
  const std::regex pattern(R"(\((?:uint32 )?0, '([^']*)'\))");
  for (std::sregex_iterator it(filter->begin(), filter->end(), pattern), end; it != end; ++it) patterns.push_back((*it)[1]);
  ASSERT_FALSE(patterns.empty()) << *filter;
  EXPECT_NE(filter->find("MOT File(*.mot)"), std::string::npos) << *filter;
  auto listed = [&](const char* name) {
    for (const std::string& p : patterns)
      if (::fnmatch(p.c_str(), name, FNM_PERIOD) == 0) return true;
    return false;
  };
  for (const char* name : {"A.MOT", "b.mot", "FW_UPPER.MOT", "mixed.Mot"}) EXPECT_TRUE(listed(name)) << name;
  for (const char* name : {"notes.txt", "b.mot.bak", "a.mo"}) EXPECT_FALSE(listed(name)) << name;
}

}  // namespace
