// Placeholder until the splash window lands: the start-up sequence may call it, nothing is shown.
#include "app/splash_wnd.h"

CSplashWnd::CSplashWnd() = default;
CSplashWnd::~CSplashWnd() = default;
void CSplashWnd::EnableSplash(int) {}
void CSplashWnd::SetSplashTexts(const std::string&, const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&, const std::string&) {}
void CSplashWnd::ShowSplash(ui::CWnd*) {}
void CSplashWnd::HideSplash() {}
CSplashWnd* CSplashWnd::Current() { return nullptr; }
bool CSplashWnd::Create(ui::CWnd*) { return false; }
int CSplashWnd::OnCreate(ui::CREATESTRUCT*) { return -1; }
void CSplashWnd::OnPaint() {}
void CSplashWnd::OnTimer(ui::UINT_PTR) {}
void CSplashWnd::PostNcDestroy() {}
const ui::MessageMap* CSplashWnd::GetMessageMap() const { return CWnd::GetMessageMap(); }
