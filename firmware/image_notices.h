// The two boxes a load can end in. The reader and the checks know no window: the program hands in what
// shows them, and a load without one shows nothing.
#pragma once

namespace firmware {

class ImageNotices {
 public:
  // A hex record of a type the reader does not know.
  virtual void UnknownFile() = 0;
  // An image that failed its checks.
  virtual void InvalidImage() = 0;

 protected:
  ~ImageNotices() = default;
};

}  // namespace firmware
