// The drive's look at what screen readers are told (drive_native.h), apart from the rest: only the drives
// that ask link the system's accessibility.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <initguid.h>  // IID_IAccessible defined here: the import library's copy is not found by Wine's oleacc
#include <oleacc.h>

#include "tests/win32/drive_native.h"
#include "ui/win32/text.h"

namespace drive {

std::string AccessibleName(void* window) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // once per thread; later calls change nothing
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(static_cast<HWND>(window), static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object))) ||
      !object)
    return "(no accessible object)";
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::string result;
  if (object->get_accName(self, &name) == S_OK && name) result = ui::win32::Narrow(name);
  SysFreeString(name);
  object->Release();
  return result;
}

}  // namespace drive
