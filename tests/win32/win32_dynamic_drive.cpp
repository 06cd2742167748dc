// What a window laid out at run time asks of the Win32 backend (ui/dynamic.h), read off the native windows
// of a resizable, scrolling test dialog under the system's dialog manager:
//   - controls made on the shown dialog are native controls of the right class and style, at their dialog
//     units, in the tab order after the template's, with the dialog's font; one made like a template
//     control looks like it; one destroyed leaves the dialog with its name label
//   - a control's own font (WM_GETFONT), and the dialog's again; fonts replaced are freed
//   - text and background colours through WM_CTLCOLORSTATIC and WM_CTLCOLORDLG; labels take the dialog's,
//     edit boxes do not; brushes replaced are freed
//   - an edit box's and a progress bar's accessible name: a hidden label just before it in z-order
//   - a control moved and the dialog resized, both in dialog units
//   - the frame resized natively reaches the dialog as WM_SIZE with the new client size
//   - the dialog's own scroll bar: its range, page and position, and each native scroll (line, page,
//     ends, thumb, wheel) reaching the dialog as WM_VSCROLL with the new position
// Prints one line per check and PASSED or FAILED last; exits 0 when every check held.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/win32/drive_native.h"
#include "tests/win32/drive_steps.h"
#include "ui/dynamic.h"
#include "ui/ui.h"
#include "ui/win32/win32_backend.h"

namespace {
namespace s = ui::style;

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  std::fflush(stdout);
  g_failures += ok ? 0 : 1;
}

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof(text), "%06x", v);
  return text;
}

constexpr int kDialogId = 9101;
constexpr int kTemplateEdit = 1001, kTemplateFramed = 1002;
constexpr int kBigLabel = 2001, kRetry = 2002, kRuntimeEdit = 2003, kBar = 2004, kRuntimeFramed = 2005;
constexpr std::uint32_t kWsVScroll = 0x00200000;

constexpr ui::ControlTemplate kControls[] = {
    {ui::WindowKind::kLabel, ui::IDC_STATIC, "Template label", ui::RectXYWH(7, 7, 80, 10), s::kVisible},
    {ui::WindowKind::kEdit, kTemplateEdit, "", ui::RectXYWH(7, 20, 80, 14),
     s::kVisible | s::kBorder | s::kTabStop | s::kAutoHScroll},
    {ui::WindowKind::kPushButton, ui::IDOK, "OK", ui::RectXYWH(143, 101, 50, 14),
     s::kVisible | s::kTabStop | s::kDefault},
    {ui::WindowKind::kLabel, kTemplateFramed, "Framed", ui::RectXYWH(7, 101, 60, 12), s::kVisible | s::kBorder},
};
const ui::DialogTemplate kTemplate = {
    kDialogId, "Dynamic Station", "MS Shell Dlg", 8,
    s::kPopup | s::kCaption | s::kSysMenu | s::kThickFrame | s::kVScroll, ui::CSize{200, 120}, kControls,
};

// The test dialog keeps what its message map heard.
class DynamicDlg : public ui::CDialog {
 public:
  DynamicDlg() : CDialog(kDialogId) {}
  std::vector<ui::CSize> sizes;
  std::vector<int> scrolls;

  const ui::MessageMap* GetMessageMap() const override {
    using M = ui::MessageMapFor<DynamicDlg>;
    static const M map(CDialog::GetMessageMap(), {
                                                     M::Message(ui::WM_SIZE, &DynamicDlg::OnSize),
                                                     M::Message(ui::WM_VSCROLL, &DynamicDlg::OnVScroll),
                                                 });
    return &map;
  }

 private:
  ui::LRESULT OnSize(ui::WPARAM, ui::LPARAM l) {
    const ui::CPoint p = ui::PointFromLParam(l);
    sizes.push_back(ui::CSize{p.x, p.y});
    return 0;
  }
  ui::LRESULT OnVScroll(ui::WPARAM w, ui::LPARAM) {
    if (ui::LoWord(w) == ui::SB_THUMBPOSITION) scrolls.push_back(static_cast<int>(ui::HiWord(w)));
    return 0;
  }
};

// Runs its steps whenever the modal loop is idle: each waits for its condition, then acts.
class Drive : public ui::win32::Win32TestHooks {
 public:
  Drive(ui::win32::Win32Backend& backend, DynamicDlg& dialog) : backend_(backend), dialog_(dialog) {}

  Drive& When(std::function<bool()> condition, std::string what, std::function<void()> action) {
    steps_.When(std::move(condition), std::move(what), std::move(action));
    return *this;
  }
  bool Finished() const { return steps_.Finished(); }

  ui::HWND Dialog() const { return dialog_.m_hWnd; }
  void* Native(ui::HWND h) const { return backend_.NativeWindow(h); }
  void* Native(int id) const { return Native(ui::GetDlgItem(Dialog(), id)); }
  void* NativeDialog() const { return Native(Dialog()); }
  bool Ready() const { return Dialog() && ui::IsWindowVisible(Dialog()) && drive::IsVisible(NativeDialog()); }
  // Dialog units to pixels as the dialog manager rounds them, position and size each.
  drive::Rect Pixels(ui::CRect du) const {
    const ui::CSize b = backend_.DialogBaseUnits(kTemplate);
    auto x = [&](int v) { return (v * b.cx + 2) / 4; };
    auto y = [&](int v) { return (v * b.cy + 4) / 8; };
    return {x(du.left), y(du.top), x(du.left) + x(du.Width()), y(du.top) + y(du.Height())};
  }

  int AnswerBox(const std::string& text, const std::string&, ui::UINT) override {
    Check(false, "no box in this drive: " + text);
    return ui::IDOK;
  }
  void BoxEnded(const std::string&, const std::string&, ui::UINT, int) override {}
  bool AnswersFiles() const override { return true; }
  std::optional<std::string> AnswerFile(const ui::FileDialogRequest&) override { return std::nullopt; }
  std::optional<bool> KeyOverride(int) const override { return std::nullopt; }
  void PopupPainted(const ui::CRect&) override {}

  void Idle() override { steps_.Idle(); }

 private:
  ui::win32::Win32Backend& backend_;
  DynamicDlg& dialog_;
  drive::Steps steps_;
};

bool Same(drive::Rect a, drive::Rect b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Text(drive::Rect r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Controls made on the shown dialog: class, style, place, tab order, font, colours and names.
void RuntimeControls(Drive& d) {
  const ui::HWND dialog = d.Dialog();
  void* nativeDialog = d.NativeDialog();
  Check(drive::Resizable(nativeDialog), "a thick-frame dialog has a sizing frame or a maximise box");
  Check((drive::Style(nativeDialog) & kWsVScroll) == 0, "a scrolling dialog with nothing to scroll shows no bar");
  const drive::Font dialogFont = drive::FontOf(nativeDialog);

  const ui::CRect bigRect = ui::RectXYWH(100, 7, 90, 30);
  const ui::HWND big = ui::CreateControl(dialog, ui::WindowKind::kLabel, kBigLabel, "PASS", bigRect,
                                         s::kVisible | s::kBigText);
  const ui::HWND retry = ui::CreateControl(dialog, ui::WindowKind::kPushButton, kRetry, "&Retry",
                                           ui::RectXYWH(100, 44, 50, 14), s::kVisible | s::kTabStop);
  const ui::HWND edit = ui::CreateControl(dialog, ui::WindowKind::kEdit, kRuntimeEdit, "WO-123",
                                          ui::RectXYWH(7, 40, 80, 14),
                                          s::kVisible | s::kBorder | s::kTabStop | s::kAutoHScroll);
  const ui::HWND bar = ui::CreateControl(dialog, ui::WindowKind::kProgressBar, kBar, "",
                                         ui::RectXYWH(7, 60, 80, 10), s::kVisible | s::kSmooth);
  const ui::HWND framed = ui::CreateControl(dialog, ui::WindowKind::kLabel, kRuntimeFramed, "Framed",
                                            ui::RectXYWH(70, 101, 60, 12), s::kVisible | s::kBorder);
  Check(big && retry && edit && bar && framed, "five controls made on the shown dialog");

  struct Expect {
    int id;
    const char* cls;
    const char* text;
  };
  for (const Expect& e : {Expect{kBigLabel, "Static", "PASS"}, Expect{kRetry, "Button", "&Retry"},
                          Expect{kRuntimeEdit, "Edit", "WO-123"}, Expect{kBar, "msctls_progress32", ""}}) {
    void* w = d.Native(e.id);
    const std::string what = "control " + std::to_string(e.id);
    Check(drive::Exists(w) && drive::IsVisible(w), what + " is a shown native window");
    Check(drive::ClassName(w) == e.cls, what + " is of class " + e.cls + " (" + drive::ClassName(w) + ")");
    Check(drive::Text(w) == e.text, what + " reads \"" + drive::Text(w) + "\"");
    Check(drive::FontOf(w).handle == dialogFont.handle, what + " has the dialog's font");
  }
  Check(drive::CentredText(d.Native(kBigLabel)), "a big-text label is centred both ways");
  const drive::Rect bigAt = drive::RectInParent(d.Native(kBigLabel));
  Check(Same(bigAt, d.Pixels(bigRect)), "the label stands at its dialog units: " + Text(bigAt) + ", want " +
                                            Text(d.Pixels(bigRect)));
  // Made as the template made its twin, a control looks the same: the dialog manager's 3-D border included.
  for (auto [made, twin] : {std::pair{kRuntimeEdit, kTemplateEdit}, std::pair{kRuntimeFramed, kTemplateFramed}}) {
    void* a = d.Native(made);
    void* b = d.Native(twin);
    Check(drive::Style(a) == drive::Style(b) && drive::ExStyle(a) == drive::ExStyle(b),
          "control " + std::to_string(made) + " has the styles of its template twin (" + Hex(drive::Style(a)) + "/" +
              Hex(drive::ExStyle(a)) + " against " + Hex(drive::Style(b)) + "/" + Hex(drive::ExStyle(b)) + ")");
  }
  std::vector<void*> want;
  for (ui::HWND child : ui::GetChildWindows(dialog)) want.push_back(d.Native(child));
  Check(drive::Children(d.NativeDialog()) == want, "the native z-order (tab order) is the dialog's child order");

  // A font of its own, replaced, then the dialog's again: each font the control gave up is freed.
  ui::SetWindowFont(big, ui::FontSpec{"Arial", 28, ui::FW_BOLD});
  drive::Font f = drive::FontOf(d.Native(kBigLabel));
  Check(f.handle != dialogFont.handle && f.face == "Arial" && f.height == 28 && f.weight == 700,
        "the label's own font: " + f.face + " " + std::to_string(f.height) + " px, weight " + std::to_string(f.weight));
  Check(drive::FontOf(d.Native(kRetry)).handle == dialogFont.handle, "the others keep the dialog's font");
  ui::SetWindowFont(big, ui::FontSpec{"", 20, ui::FW_NORMAL});
  const drive::Font second = drive::FontOf(d.Native(kBigLabel));
  Check(!drive::GdiObjectAlive(f.handle), "the replaced font is freed");
  Check(second.face == dialogFont.face && second.height == 20 && second.weight == 400,
        "a font without a face takes the dialog's face (" + second.face + ")");
  ui::SetWindowFont(big, std::nullopt);
  Check(drive::FontOf(d.Native(kBigLabel)).handle == dialogFont.handle && !drive::GdiObjectAlive(second.handle),
        "no font gives the dialog's back and frees the control's");

  // Colours: the label's own, the dialog's for the template label, none for the edit box.
  const drive::Colors none = drive::ColorsOf(d.Native(kBigLabel));
  Check(none.brushColor == drive::FaceColor() && none.background == drive::FaceColor(),
        "a label without colours is left to the system (" + Hex(none.brushColor) + ")");
  ui::SetWindowColors(big, ui::RGB(255, 255, 255), ui::RGB(0, 128, 0));
  drive::Colors c = drive::ColorsOf(d.Native(kBigLabel));
  Check(c.text == 0xFFFFFF && c.background == 0x008000 && c.brush && c.brushColor == 0x008000,
        "the label paints white on green: text " + Hex(c.text) + ", background " + Hex(c.background) + ", brush " +
            Hex(c.brushColor));
  ui::SetWindowColors(big, ui::RGB(255, 255, 255), ui::RGB(192, 0, 0));
  Check(!drive::GdiObjectAlive(c.brush), "the replaced background brush is freed");
  c = drive::ColorsOf(d.Native(kBigLabel));
  Check(c.brushColor == 0x0000C0 && c.background == 0x0000C0, "white on red now (" + Hex(c.brushColor) + ")");
  ui::SetWindowColors(dialog, std::nullopt, ui::RGB(240, 240, 255));
  const drive::Colors dlg = drive::ColorsOf(nativeDialog);
  Check(dlg.brush && dlg.brushColor == 0xFFF0F0, "the dialog's background brush (" + Hex(dlg.brushColor) + ")");
  void* templateLabel = drive::Children(nativeDialog).front();
  const drive::Colors inherited = drive::ColorsOf(templateLabel);
  Check(inherited.brush == dlg.brush && inherited.background == 0xFFF0F0,
        "a label without colours of its own takes the dialog's background");
  Check(drive::ColorsOf(d.Native(kBigLabel)).brushColor == 0x0000C0, "a label's own colours come before the dialog's");
  const drive::Colors editColors = drive::ColorsOf(d.Native(kRuntimeEdit));
  Check(editColors.brushColor == none.brushColor && editColors.text == none.text,
        "an edit box keeps the system's colours (" + Hex(editColors.brushColor) + ")");
  ui::SetWindowColors(big, ui::RGB(0, 0, 128), std::nullopt);
  c = drive::ColorsOf(d.Native(kBigLabel));
  Check(c.text == 0x800000 && c.brush == dlg.brush, "a text colour alone keeps the dialog's background behind it");

  // Accessible names: a hidden label just before the control in z-order, following the name.
  ui::SetAccessibleName(bar, "Slot 2: Writing 43 %");
  ui::SetAccessibleName(edit, "Work order");
  auto labelBefore = [&](int id) -> void* {
    const std::vector<void*> children = drive::Children(d.NativeDialog());
    for (std::size_t i = 1; i < children.size(); ++i)
      if (children[i] == d.Native(id)) return children[i - 1];
    return nullptr;
  };
  for (auto [id, name] : {std::pair{kBar, "Slot 2: Writing 43 %"}, std::pair{kRuntimeEdit, "Work order"}}) {
    void* label = labelBefore(id);
    Check(label && drive::ClassName(label) == "Static" && !drive::IsVisible(label) && drive::Text(label) == name,
          std::string("a hidden label before control ") + std::to_string(id) + " names it \"" +
              (label ? drive::Text(label) : "") + "\"");
  }
  Check(drive::AccessibleName(d.Native(kRuntimeEdit)) == "Work order",
        "the system's accessibility names the edit box \"" + drive::AccessibleName(d.Native(kRuntimeEdit)) + "\"");
  ui::SetAccessibleName(bar, "Slot 2: PASS");
  Check(drive::Text(labelBefore(kBar)) == "Slot 2: PASS", "the name label follows a new name");
  // A button is named by its own text; a name of its own is annotated over it, where the system keeps
  // annotations (Wine keeps none), and never shows.
  Check(drive::AccessibleName(d.Native(kRetry)) == "Retry", "a button without a name is named by its text");
  ui::SetAccessibleName(retry, "Slot 1: PASS");
  const std::string said = drive::AccessibleName(d.Native(kRetry));
  Check(drive::Text(d.Native(kRetry)) == "&Retry" && (said == "Slot 1: PASS" || said == "Retry"),
        "a button's name leaves its text; a reader says \"" + said + "\"");
  void* nameLabel = labelBefore(kBar);
  ui::SetAccessibleName(bar, "");
  Check(!drive::Exists(nameLabel) && labelBefore(kBar) == d.Native(kRuntimeEdit), "an empty name removes the label");
  ui::SetAccessibleName(bar, "Slot 2: PASS");
  nameLabel = labelBefore(kBar);

  // Moved in dialog units; destroyed with its name label.
  const ui::CRect moved = ui::RectXYWH(20, 80, 60, 12);
  ui::MoveWindow(big, moved);
  Check(Same(drive::RectInParent(d.Native(kBigLabel)), d.Pixels(moved)),
        "the label moved to " + Text(drive::RectInParent(d.Native(kBigLabel))) + ", want " + Text(d.Pixels(moved)));
  void* nativeBar = d.Native(kBar);
  ui::DestroyWindow(bar);
  Check(!drive::Exists(nativeBar) && !drive::Exists(nameLabel), "a destroyed control leaves with its name label");

  // The tab order reaches a control made at run time: Tab from OK goes on to Retry.
  ui::SetFocus(ui::GetDlgItem(dialog, ui::IDOK));
  drive::PostKey(nativeDialog, ui::VK_TAB);
}

// A size of the dialog's own, in its units.
constexpr ui::CRect kResized = ui::RectXYWH(0, 0, 260, 160);

// The frame resized natively, then the dialog resized by the model: each ends in WM_SIZE with the client size.
void ResizeFrame(Drive& d, DynamicDlg& dlg) {
  void* w = d.NativeDialog();
  const drive::Rect outer = drive::WindowRect(w);
  dlg.sizes.clear();
  drive::SetWindowSize(w, outer.right - outer.left + 120, outer.bottom - outer.top + 60);
}

void Resized(Drive& d, DynamicDlg& dlg) {
  const drive::Rect client = drive::ClientRect(d.NativeDialog());
  const ui::CSize got = dlg.sizes.back();
  Check(got.cx == client.right && got.cy == client.bottom,
        "WM_SIZE tells the native client size " + std::to_string(got.cx) + "x" + std::to_string(got.cy));
  const ui::CSize kept = ui::GetClientSize(d.Dialog());
  Check(kept == got, "GetClientSize keeps it (" + std::to_string(kept.cx) + "x" + std::to_string(kept.cy) + ")");
  dlg.sizes.clear();
  const drive::Rect before = drive::WindowRect(d.NativeDialog());
  ui::MoveWindow(d.Dialog(), kResized);
  const drive::Rect resized = drive::ClientRect(d.NativeDialog());
  const drive::Rect want = d.Pixels(kResized);
  Check(resized.right == want.right && resized.bottom == want.bottom,
        "the dialog's rect makes its client area " + std::to_string(resized.right) + "x" +
            std::to_string(resized.bottom) + " px, want " + std::to_string(want.right) + "x" + std::to_string(want.bottom));
  const drive::Rect after = drive::WindowRect(d.NativeDialog());
  Check(after.left == before.left && after.top == before.top, "and it stays where it stood");
}

void Moved(Drive& d, DynamicDlg& dlg) {
  const drive::Rect client = drive::ClientRect(d.NativeDialog());
  Check(dlg.sizes.back() == (ui::CSize{client.right, client.bottom}), "and WM_SIZE tells its client size");
  Check(ui::GetClientSize(d.Dialog()) == (ui::CSize{client.right, client.bottom}), "as GetClientSize does");
}

// The dialog's own scroll bar: what the model sets, and each native scroll, whose positions the dialog
// must hear as WM_VSCROLL (returned).
std::vector<int> ScrollBar(Drive& d, DynamicDlg& dlg) {
  void* w = d.NativeDialog();
  ui::SetScrollRange(d.Dialog(), 40, 10);
  ui::SetScrollPos(d.Dialog(), 5);
  const drive::Scroll set = drive::VScroll(w);
  Check((drive::Style(w) & kWsVScroll) != 0, "the bar shows once there is more to scroll than a page");
  Check(set.min == 0 && set.max == 39 && set.page == 10 && set.pos == 5,
        "the scroll bar spans 0..39, 10 rows a page, at 5 (" + std::to_string(set.max) + ", " +
            std::to_string(set.page) + ", " + std::to_string(set.pos) + ")");
  struct Case {
    const char* what;
    int code, thumb, pos;  // the native scroll and the position it leaves; the same position tells nothing
  };
  constexpr int kWheel = -1;  // a turn of the mouse wheel by `thumb` (120 a notch, forward up)
  static const Case kCases[] = {
      {"a line down", 1 /* SB_LINEDOWN */, 0, 6},
      {"a page down", 3 /* SB_PAGEDOWN */, 0, 16},
      {"to the end", 7 /* SB_BOTTOM */, 0, 30},
      {"a line past the end", 1, 0, 30},
      {"the thumb dropped", 4 /* SB_THUMBPOSITION */, 12, 12},
      {"a page up", 2 /* SB_PAGEUP */, 0, 2},
      {"a page before the top", 2, 0, 0},
      {"a line before the top", 0 /* SB_LINEUP */, 0, 0},
      {"the thumb dropped past the end", 4, 90, 30},
      {"to the top", 6 /* SB_TOP */, 0, 0},
      {"a notch of the wheel back", kWheel, -120, 3},
      {"two notches forward", kWheel, 240, 0},
  };
  std::vector<int> expected;
  int last = set.pos;
  dlg.scrolls.clear();
  for (const Case& c : kCases) {
    if (c.code == kWheel)
      drive::SendWheel(w, c.thumb);
    else
      drive::SendVScroll(w, c.code, c.thumb);
    const int pos = drive::VScroll(w).pos;
    Check(pos == c.pos, std::string(c.what) + " leaves the bar at " + std::to_string(pos));
    if (c.pos != last) expected.push_back(c.pos);
    last = c.pos;
  }
  return expected;
}

}  // namespace

int main() {
  ui::RegisterDialogTemplate(kTemplate);
  ui::win32::Win32Backend backend;
  if (!backend.Ok()) return 1;
  ui::ScopedBackend use(backend);
  DynamicDlg dlg;
  Drive d(backend, dlg);
  backend.SetTestHooks(&d);
  void* ownFont = nullptr;
  void* ownBrush = nullptr;
  std::vector<int> scrolls;
  d.When([&] { return d.Ready(); }, "the dialog", [&] { RuntimeControls(d); })
      .When([&] { return drive::Focused() == d.Native(kRetry); }, "Tab from OK to Retry",
            [&] {
              Check(true, "Tab goes from the template's OK to the Retry made at run time");
              ResizeFrame(d, dlg);
            })
      .When([&] { return !dlg.sizes.empty(); }, "WM_SIZE after the frame was resized", [&] { Resized(d, dlg); })
      .When([&] { return !dlg.sizes.empty(); }, "WM_SIZE after the dialog was resized", [&] {
        Moved(d, dlg);
        scrolls = ScrollBar(d, dlg);
      })
      .When([&] { return dlg.scrolls.size() >= scrolls.size(); }, "WM_VSCROLL for every move", [&] {
        std::string heard;
        for (int p : dlg.scrolls) heard += " " + std::to_string(p);
        Check(dlg.scrolls == scrolls, "the dialog heard WM_VSCROLL at" + heard);
        // What the dialog still holds when it goes must be freed with it.
        ui::SetWindowFont(ui::GetDlgItem(d.Dialog(), kRetry), ui::FontSpec{"Arial", 18, ui::FW_BOLD});
        ownFont = drive::FontOf(d.Native(kRetry)).handle;
        ownBrush = drive::ColorsOf(d.NativeDialog()).brush;
        dlg.EndDialog(ui::IDOK);
      });
  Check(dlg.DoModal() == ui::IDOK, "the dialog ends with OK");
  Check(ownFont && !drive::GdiObjectAlive(ownFont) && ownBrush && !drive::GdiObjectAlive(ownBrush),
        "fonts and brushes go with their dialog");
  backend.SetTestHooks(nullptr);
  Check(d.Finished(), "the drive ran to its end");
  std::printf("%s\n", g_failures == 0 ? "PASSED" : "FAILED");
  return g_failures == 0 ? 0 : 1;
}
