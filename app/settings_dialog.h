// The designer's Special Settings dialog (template 103): stop bits, plain link, own firmware file.
#pragma once
#include <string>

#include "ui/ui.h"

class SpecialSettings : public ui::CDialog {
 public:
  explicit SpecialSettings(ui::CWnd* parent = nullptr);

  // The dialog's own copy of the link settings, in the order of LinkSettings.
  int baudSelector = 5;
  int stopBits = 2;
  int plainLink = 0;
  int useOwnFile = 0;
  std::string ownFilePath;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  const ui::MessageMap* GetMessageMap() const override;

 private:
  void OnBaud57600();
  void OnBaud19200();
  void OnBaud38400();
  void OnStopBit1();
  void OnStopBit2();
  void OnPlainLink();
  void OnUseOwnFile();
  void OnRefer();
};
