// The boxes a firmware load ends in, shown by the window framework for the reader and the checks below it.
#pragma once
#include "firmware/image_notices.h"

namespace ui {
class CWnd;
}

inline constexpr const char* kInvalidImageText = "The firmware file selected is not valid for this model.";
inline constexpr const char* kInvalidImageCaption = "Error";

class ImageBoxes final : public firmware::ImageNotices {
 public:
  // The "not valid" box is owned by owner (null: the active window); "File unknown" carries the program's
  // title, as the reader's box always did.
  explicit ImageBoxes(ui::CWnd* owner = nullptr) : m_owner(owner) {}
  void UnknownFile() override;
  void InvalidImage() override;

 private:
  ui::CWnd* m_owner;
};
