/*
 * Keeps a cancel flag and progress numbers behind a mutex and reports changes and calls to one
 * optional observer. The notifying methods go through Set, which changes the state under the lock
 * and calls the observer after letting go of it, on the caller's thread. The free functions at the
 * end reach the object through a private interface id, to install the observer or to script a
 * cancel after a number of Continue calls.
 */
#include "host/progress.h"

#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "com/bstr.h"
#include "com/guard.h"
#include "com/object.h"
#include "qmbase/create_instance.h"

namespace {
// Answered only by the stand-in's own object, so the platform functions can find it.
constexpr IID kTrackerImplementation = make_guid("{8F90CA48-24AB-4EA4-9446-CDA3608EC564}");

class ProgressTracker final : public platform::Object<ITrackCancel, IStepProgressor> {
  using Event = platform::ProgressEvent;

 public:
  HRESULT Cancel() override {
    // The flag stays set until Script clears it.
    Set([&] { cancelled_ = true; }, Note(Event::kCancel));
    return S_OK;
  }
  HRESULT Close() override {
    Set([] {}, Note(Event::kClose));
    return S_OK;
  }
  HRESULT Continue(VARIANT_BOOL* go_on) override {
    if (go_on == nullptr) return E_POINTER;
    bool answer = true;
    Set(
        [&] {
          // With 2 queries scripted, the first two calls answer true (2 to 1, 1 to 0); the third
          // finds 0, sets the flag and answers false, as do later calls.
          if (!cancelled_ && queries_left_ >= 0) {
            if (queries_left_ == 0)
              cancelled_ = true;
            else
              --queries_left_;
          }
          answer = !cancelled_;
        },
        Note(Event::kContinue));
    *go_on = answer ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  HRESULT put_MinRange(LONG minimum) override { return PutNumber(minimum_, minimum, Event::kMinRange); }
  HRESULT get_MinRange(LONG* minimum) override { return GetNumber(minimum_, minimum); }
  HRESULT put_MaxRange(LONG maximum) override { return PutNumber(maximum_, maximum, Event::kMaxRange); }
  HRESULT get_MaxRange(LONG* maximum) override { return GetNumber(maximum_, maximum); }
  HRESULT put_StepValue(LONG step) override { return PutNumber(step_, step, Event::kStepValue); }
  HRESULT get_StepValue(LONG* step) override { return GetNumber(step_, step); }
  HRESULT put_Position(LONG position) override { return PutNumber(position_, position, Event::kPosition); }
  HRESULT get_Position(LONG* position) override { return GetNumber(position_, position); }
  HRESULT put_Message(BSTR message) override {
    return platform::Guard([&]() -> HRESULT {
      // Copying the text can throw, so this runs inside Guard, and the first copy is made before
      // the lock is taken.
      std::u16string text(BstrView(message));
      Set([&] { message_ = text; }, {Event::kMessage, 0, text});
      return S_OK;
    });
  }
  HRESULT get_Message(BSTR* message) override {
    if (message == nullptr) return E_POINTER;
    // Held during the copy, so that another thread cannot change the text halfway.
    std::lock_guard lock(mutex_);
    *message = SysAllocString(std::u16string_view(message_));
    return *message ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT Show() override {
    Set([] {}, Note(Event::kShow));
    return S_OK;
  }
  HRESULT Hide() override {
    Set([] {}, Note(Event::kHide));
    return S_OK;
  }

  // A notification already under way on another thread may still reach the previous observer after
  // this returns.
  void Observe(std::shared_ptr<const platform::ProgressObserver> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
  }
  void Script(LONG queries) {
    std::lock_guard lock(mutex_);
    // Any negative number becomes -1, which switches the script off. An earlier cancel is lifted
    // in either case.
    queries_left_ = queries < 0 ? -1 : queries;
    cancelled_ = false;
  }

 private:
  static Event Note(Event::Kind kind, LONG number = 0) { return Event{kind, number, {}}; }

  // The pointer leaves as a ProgressTracker*, and TrackerOf must cast the void* back to exactly
  // that type.
  void* QueryOther(REFIID iid) override { return iid == kTrackerImplementation ? this : nullptr; }

  // Changes the state under the lock, then tells the observer (outside it, so that the
  // observer may ask the object back). The Continue answer is known only after the change.
  template <class Change>
  void Set(Change&& change, Event event) {
    // This copy keeps the observer alive through the call below even if Observe replaces it
    // meanwhile.
    std::shared_ptr<const platform::ProgressObserver> observer;
    bool go_on = true;
    {
      std::lock_guard lock(mutex_);
      change();
      // Read under the same lock as the change, so the event carries the answer of this very call.
      go_on = !cancelled_;
      observer = observer_;
    }
    if (event.kind == Event::kContinue) event.number = go_on ? 1 : 0;
    // No lock is held here, so calls from several threads can overlap in the observer or arrive in
    // another order than their changes.
    if (observer) (*observer)(event);
  }
  // The value is not checked against the range, and setting the same number again still notifies.
  HRESULT PutNumber(LONG& field, LONG value, Event::Kind kind) {
    Set([&] { field = value; }, Note(kind, value));
    return S_OK;
  }
  HRESULT GetNumber(const LONG& field, LONG* out) {
    if (out == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *out = field;
    return S_OK;
  }

  // Guards the fields below, which are read and written from several methods.
  std::mutex mutex_;
  bool cancelled_ = false;
  LONG queries_left_ = -1;  // -1: no cancel is scripted
  LONG minimum_ = 0;
  LONG maximum_ = 100;
  LONG step_ = 1;
  LONG position_ = 0;
  std::u16string message_;
  std::shared_ptr<const platform::ProgressObserver> observer_;
};

// The tracker behind `unknown` with a reference the caller releases; null for other objects.
ProgressTracker* TrackerOf(IUnknown* unknown) {
  // An object that does not know the id fails the query, which is how foreign trackers are told
  // apart before the cast.
  void* found = nullptr;
  if (unknown == nullptr || FAILED(unknown->QueryInterface(kTrackerImplementation, &found))) return nullptr;
  return static_cast<ProgressTracker*>(found);
}

HRESULT CreateTracker(REFIID iid, void** ppv) { return platform::CreateObject<ProgressTracker>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_CancelTracker, CreateTracker);
}  // namespace

namespace platform {
HRESULT SetProgressObserver(IUnknown* tracker, ProgressObserver observer) {
  ProgressTracker* found = TrackerOf(tracker);
  if (found == nullptr) return E_NOINTERFACE;
  const HRESULT hr = Guard([&]() -> HRESULT {
    // An empty function becomes a null pointer, which removes the observer. Allocating the shared
    // copy can throw, hence the Guard.
    found->Observe(observer ? std::make_shared<const ProgressObserver>(std::move(observer)) : nullptr);
    return S_OK;
  });
  // Gives back the reference from TrackerOf, whether hr is a success or a failure.
  found->Release();
  return hr;
}

// With 0 the very next Continue answers false; a negative number lets the tracker run on.
HRESULT CancelAfter(IUnknown* tracker, LONG queries) {
  ProgressTracker* found = TrackerOf(tracker);
  if (found == nullptr) return E_NOINTERFACE;
  found->Script(queries);
  found->Release();
  return S_OK;
}
}  // namespace platform
