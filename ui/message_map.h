// Message maps: a declarative table of (message, control id, notification code) -> handler per class.
//
//   const ui::MessageMap* CMyDlg::GetMessageMap() const {
//     using M = ui::MessageMapFor<CMyDlg>;
//     static const M map(CDialog::GetMessageMap(), {
//         M::BnClicked(1003, &CMyDlg::OnWrite),
//         M::CbnSelChange(1007, &CMyDlg::OnPortSelChange),
//         M::Message(WM_TRANSFER_DONE, &CMyDlg::OnTransferDone),
//         M::RButtonUp(&CMyDlg::OnRButtonUp),
//     });
//     return &map;
//   }
//
// The first matching entry of the most derived map handles the message; unmatched messages go to the
// base map (the qualified CDialog::GetMessageMap() call above names it) and finally to DefWindowProc.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <variant>
#include <vector>

#include "ui/messages.h"
#include "ui/system.h"
#include "ui/types.h"

namespace ui {

class CWnd;
struct CREATESTRUCT;

class MessageMap {
 public:
  explicit MessageMap(const MessageMap* base) : base_(base) {}
  virtual ~MessageMap() = default;
  const MessageMap* Base() const { return base_; }
  // Runs the first entry of this map that matches; false when none does.
  virtual bool Dispatch(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const = 0;

 private:
  const MessageMap* base_;
};

template <class T>
class MessageMapFor final : public MessageMap {
 public:
  using VoidFn = void (T::*)();
  using GenericFn = LRESULT (T::*)(WPARAM, LPARAM);
  using MouseFn = void (T::*)(UINT, CPoint);
  using TimerFn = void (T::*)(UINT_PTR);
  using CreateFn = int (T::*)(CREATESTRUCT*);
  using IconFn = HICON (T::*)();
  using Handler = std::variant<VoidFn, GenericFn, MouseFn, TimerFn, CreateFn, IconFn>;

  struct Entry {
    UINT message;
    bool isCommand;  // WM_COMMAND entries match id and code
    int id;
    UINT code;
    Handler handler;
  };

  MessageMapFor(const MessageMap* base, std::initializer_list<Entry> entries) : MessageMap(base), entries_(entries) {}

  // WM_COMMAND from control `id` with notification `code`.
  static Entry Command(int id, UINT code, VoidFn fn) { return Entry{WM_COMMAND, true, id, code, fn}; }
  static Entry BnClicked(int id, VoidFn fn) { return Command(id, BN_CLICKED, fn); }
  static Entry CbnSelChange(int id, VoidFn fn) { return Command(id, CBN_SELCHANGE, fn); }
  // Any message, handler gets wParam and lParam and returns the result.
  static Entry Message(UINT message, GenericFn fn) { return Entry{message, false, 0, 0, fn}; }
  static Entry Paint(VoidFn fn) { return Entry{WM_PAINT, false, 0, 0, fn}; }
  static Entry Close(VoidFn fn) { return Entry{WM_CLOSE, false, 0, 0, fn}; }
  static Entry Destroy(VoidFn fn) { return Entry{WM_DESTROY, false, 0, 0, fn}; }
  static Entry QueryDragIcon(IconFn fn) { return Entry{WM_QUERYDRAGICON, false, 0, 0, fn}; }
  static Entry RButtonUp(MouseFn fn) { return Entry{WM_RBUTTONUP, false, 0, 0, fn}; }
  static Entry LButtonUp(MouseFn fn) { return Entry{WM_LBUTTONUP, false, 0, 0, fn}; }
  static Entry Timer(TimerFn fn) { return Entry{WM_TIMER, false, 0, 0, fn}; }
  static Entry Create(CreateFn fn) { return Entry{WM_CREATE, false, 0, 0, fn}; }

  bool Dispatch(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const override {
    for (const Entry& e : entries_) {
      if (e.message != message) continue;
      if (e.isCommand && (static_cast<int>(static_cast<std::int16_t>(LoWord(wParam))) != e.id || HiWord(wParam) != e.code))
        continue;
      T& self = static_cast<T&>(wnd);
      result = std::visit(
          [&](auto fn) -> LRESULT {
            using Fn = decltype(fn);
            if constexpr (std::is_same_v<Fn, VoidFn>) {
              (self.*fn)();
              return 0;
            } else if constexpr (std::is_same_v<Fn, GenericFn>) {
              return (self.*fn)(wParam, lParam);
            } else if constexpr (std::is_same_v<Fn, MouseFn>) {
              (self.*fn)(static_cast<UINT>(wParam), PointFromLParam(lParam));
              return 0;
            } else if constexpr (std::is_same_v<Fn, TimerFn>) {
              (self.*fn)(static_cast<UINT_PTR>(wParam));
              return 0;
            } else if constexpr (std::is_same_v<Fn, CreateFn>) {
              return (self.*fn)(reinterpret_cast<CREATESTRUCT*>(lParam));
            } else {
              return reinterpret_cast<LRESULT>((self.*fn)());
            }
          },
          e.handler);
      return true;
    }
    return false;
  }

 private:
  std::vector<Entry> entries_;
};

}  // namespace ui
