// The splash window shown during the start-up port search: the updater's picture with text lines over it.
#pragma once
#include <string>

#include "ui/ui.h"

class CSplashWnd : public ui::CWnd {
 public:
  CSplashWnd();
  ~CSplashWnd() override;

  static void EnableSplash(int enable);
  static void SetSplashTexts(const std::string& line1, const std::string& line2, const std::string& line3,
                             const std::string& line4, const std::string& line5, const std::string& line6,
                             const std::string& line7);
  static void ShowSplash(ui::CWnd* parent);
  static void HideSplash();
  // The splash on screen now, or null (tests look at it).
  static CSplashWnd* Current();

 protected:
  bool Create(ui::CWnd* parent);
  int OnCreate(ui::CREATESTRUCT* create);
  void OnPaint();
  void OnTimer(ui::UINT_PTR id);
  void PostNcDestroy() override;
  const ui::MessageMap* GetMessageMap() const override;

 private:
  ui::CBitmap m_bitmap;
  ui::CFont m_fontTitle;
  ui::CFont m_fontStatus;
  ui::CFont m_fontSmall;
};
