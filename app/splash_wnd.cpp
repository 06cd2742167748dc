// The splash window: the updater's picture with text lines over it, shown while the ports are searched.
// Every failure is silent: without a picture or a window the start-up simply goes on without a splash.
#include "app/splash_wnd.h"

#include <array>

#include "resources/templates/resource_ids.h"

namespace {
int g_splashEnabled = 0;
CSplashWnd* g_splash = nullptr;
std::array<std::string, 7> g_lines;
// Set while a splash window is being created: a window that fails during creation is destroyed before
// ShowSplash has handed it over, so the object must not delete itself then (ShowSplash deletes it).
bool g_creating = false;

constexpr ui::UINT_PTR kHideTimer = 1;
constexpr ui::UINT kHideAfterMs = 5000;

// The small right-aligned lines; lines 1 and 2 are centred on the picture. Line 6 (index 5) is kept but
// has no place on the picture.
struct LinePlacement {
  int line;  // index into g_lines
  int x;
  int y;
};
constexpr LinePlacement kSmallLines[] = {{2, 410, 195}, {3, 410, 208}, {4, 410, 221}, {6, 410, 247}};

// Destroys the splash window and has the main window repaint what it covered.
void DestroySplash(CSplashWnd* splash) {
  splash->DestroyWindow();
  if (ui::CWnd* main = ui::AfxGetMainWnd(); main && main->m_hWnd) main->UpdateWindow();
}
}  // namespace

CSplashWnd::CSplashWnd() {
  m_fontTitle.CreateFont(17, ui::FW_MEDIUM, "Arial");
  m_fontStatus.CreateFont(17, ui::FW_MEDIUM, "Arial");
  m_fontSmall.CreateFont(15, ui::FW_MEDIUM, "Arial");
}

CSplashWnd::~CSplashWnd() {
  m_fontTitle.DeleteObject();
  m_fontStatus.DeleteObject();
  m_fontSmall.DeleteObject();
  m_bitmap.DeleteObject();
  if (g_splash == this) g_splash = nullptr;
}

void CSplashWnd::EnableSplash(int enable) { g_splashEnabled = enable; }

void CSplashWnd::SetSplashTexts(const std::string& line1, const std::string& line2, const std::string& line3,
                                const std::string& line4, const std::string& line5, const std::string& line6,
                                const std::string& line7) {
  g_lines = {line1, line2, line3, line4, line5, line6, line7};
}

void CSplashWnd::ShowSplash(ui::CWnd* parent) {
  if (g_splashEnabled == 0 || g_splash != nullptr) return;
  auto* splash = new CSplashWnd;
  g_splash = splash;
  g_creating = true;
  const bool created = splash->Create(parent);
  g_creating = false;
  if (!created) {
    delete splash;  // clears g_splash
    return;
  }
  splash->UpdateWindow();
}

void CSplashWnd::HideSplash() {
  if (g_splashEnabled == 0 || g_splash == nullptr) return;
  DestroySplash(g_splash);
}

CSplashWnd* CSplashWnd::Current() { return g_splash; }

bool CSplashWnd::Create(ui::CWnd* parent) {
  if (!m_bitmap.LoadBitmap(res::IDB_SPLASH)) return false;
  const ui::CSize size = m_bitmap.GetSize();
  return CreateEx(0, "", ui::style::kPopup | ui::style::kVisible, 0, 0, size.cx, size.cy,
                  parent ? parent->m_hWnd : ui::HWND{});
}

int CSplashWnd::OnCreate(ui::CREATESTRUCT* create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  CenterWindow();
  SetTimer(kHideTimer, kHideAfterMs);
  return 0;
}

void CSplashWnd::OnPaint() {
  // The backend draws into a memory copy of the picture and puts it on screen in one copy; without a
  // surface nothing is drawn at all.
  ui::CPaintDC dc(this);
  if (!dc.IsValid()) return;
  const ui::CSize size = m_bitmap.GetSize();
  const int centre = size.cx / 2;
  dc.DrawBitmap(m_bitmap.ResourceId(), 0, 0);
  dc.DrawText(g_lines[0], m_fontTitle.Spec(), centre, 107, ui::TextAlign::kCenter);
  dc.DrawText(g_lines[1], m_fontStatus.Spec(), centre, 130, ui::TextAlign::kCenter);
  for (const LinePlacement& p : kSmallLines)
    dc.DrawText(g_lines[static_cast<std::size_t>(p.line)], m_fontSmall.Spec(), p.x, p.y, ui::TextAlign::kRight);
}

void CSplashWnd::OnTimer(ui::UINT_PTR) { DestroySplash(this); }

void CSplashWnd::PostNcDestroy() {
  if (!g_creating) delete this;
}

const ui::MessageMap* CSplashWnd::GetMessageMap() const {
  using M = ui::MessageMapFor<CSplashWnd>;
  static const M map(CWnd::GetMessageMap(), {
                                                M::Create(&CSplashWnd::OnCreate),
                                                M::Paint(&CSplashWnd::OnPaint),
                                                M::Timer(&CSplashWnd::OnTimer),
                                            });
  return &map;
}
