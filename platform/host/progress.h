// The host's progress and cancel object: one object that answers the cancel tracker (may the
// long work go on?) and the step progressor (message, range, position, shown or hidden) that
// long loops report to. The stand-in tells an observer of every call (tests record them, the
// command-line host draws them) and can be scripted to cancel after a number of queries.
#pragma once

#include <functional>
#include <string>

#include "com/variant.h"

inline constexpr CLSID CLSID_CancelTracker = make_guid("{EB16E597-B4F7-11D0-865F-0000F8751720}");

/// Operation positions of both interfaces are the stand-in's choice. The object may be used
/// from several threads at once.
struct ITrackCancel : IUnknown {
  static constexpr IID iid = make_guid("{34C20005-4D3C-11D0-92D8-00805F7C28B0}");
  /// The user cancels: every later Continue answers VARIANT_FALSE. S_OK.
  virtual HRESULT Cancel() = 0;  // 1
  /// Ends the tracked work (the observer hears of it); a cancel stays in force. S_OK.
  virtual HRESULT Close() = 0;  // 2
  /// VARIANT_TRUE while the work may go on, VARIANT_FALSE once it is cancelled; E_POINTER.
  virtual HRESULT Continue(VARIANT_BOOL* go_on) = 0;  // 3

 protected:
  ~ITrackCancel() = default;
};

/// A new progressor: range 0 to 100, step 1, position 0, no message. Values are kept
/// as given (a position beyond the range is not clamped). Getters give E_POINTER for a null
/// out.
struct IStepProgressor : IUnknown {
  static constexpr IID iid = make_guid("{CCDAD2C7-8EBC-11D1-8732-0000F8751720}");
  virtual HRESULT put_MinRange(LONG minimum) = 0;    // 1
  virtual HRESULT get_MinRange(LONG* minimum) = 0;   // 2
  virtual HRESULT put_MaxRange(LONG maximum) = 0;    // 3
  virtual HRESULT get_MaxRange(LONG* maximum) = 0;   // 4
  virtual HRESULT put_StepValue(LONG step) = 0;      // 5
  virtual HRESULT get_StepValue(LONG* step) = 0;     // 6
  virtual HRESULT put_Position(LONG position) = 0;   // 7
  virtual HRESULT get_Position(LONG* position) = 0;  // 8
  virtual HRESULT put_Message(BSTR message) = 0;     // 9
  virtual HRESULT get_Message(BSTR* message) = 0;    // 10
  virtual HRESULT Show() = 0;                        // 11
  virtual HRESULT Hide() = 0;                        // 12

 protected:
  ~IStepProgressor() = default;
};

namespace platform {
/// One call made on the object, as its observer hears of it.
struct ProgressEvent {
  enum Kind {
    kMessage,    // text: the new message
    kMinRange,   // number: the new value
    kMaxRange,   // number
    kStepValue,  // number
    kPosition,   // number
    kShow,
    kHide,
    kContinue,  // number: 1 when the answer was VARIANT_TRUE, else 0
    kCancel,
    kClose,
  };
  Kind kind;
  LONG number = 0;
  std::u16string text;
};
using ProgressObserver = std::function<void(const ProgressEvent&)>;

/// Calls `observer` after every call on `tracker` (an object of CLSID_CancelTracker), on the
/// calling thread and outside the object's lock; an empty observer stops the calls.
/// E_NOINTERFACE for another object, E_OUTOFMEMORY.
NIMBARA_PLATFORM_API HRESULT SetProgressObserver(IUnknown* tracker, ProgressObserver observer);

/// Scripts a cancel: the next `queries` Continue queries answer VARIANT_TRUE and every later
/// one VARIANT_FALSE (so 0 cancels the next query). A negative number withdraws the script
/// and any cancel. E_NOINTERFACE for another object.
NIMBARA_PLATFORM_API HRESULT CancelAfter(IUnknown* tracker, LONG queries);
}  // namespace platform
