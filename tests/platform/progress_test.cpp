// The host's progress and cancel object: the cancel tracker, the step progressor, the
// scripted cancel and the observer that hears every call.
#include "host/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "com/com_ptr.h"
#include "host/pixel_block.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
using Event = platform::ProgressEvent;

// A failed creation is only recorded here, so the returned pointer can be empty. Tests therefore
// follow the call with ASSERT_TRUE before they use the tracker.
ComPtr<ITrackCancel> NewTracker() {
  ComPtr<ITrackCancel> tracker;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put()), S_OK);
  return tracker;
}

// Asking is not passive: the queries use up a scripted cancel, so `times` matters to whatever the
// test asks next.
std::vector<bool> Ask(ITrackCancel* tracker, int times) {
  std::vector<bool> answers;
  for (int i = 0; i < times; ++i) {
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that returns S_OK without
    // writing its answer fails the check below.
    VARIANT_BOOL go_on = 7;
    EXPECT_EQ(tracker->Continue(&go_on), S_OK);
    EXPECT_TRUE(go_on == VARIANT_TRUE || go_on == VARIANT_FALSE);
    answers.push_back(go_on == VARIANT_TRUE);
  }
  return answers;
}

// What an observer heard, comparable in one expectation.
struct Heard {
  Event::Kind kind;
  LONG number;
  std::u16string text;
  friend bool operator==(const Heard&, const Heard&) = default;
  // GoogleTest finds this by argument-dependent lookup and prints readable events when two lists
  // differ. The text goes through UTF-8 because a narrow stream has no output for UTF-16 strings.
  friend void PrintTo(const Heard& h, std::ostream* os) {
    *os << "{" << h.kind << ", " << h.number << ", \"" << qm::String(h.text).ToUtf8() << "\"}";
  }
};

class Recorder {
 public:
  // The callback captures `this`, so the recorder has to stay alive and at the same address for as
  // long as the tracker can still report events.
  explicit Recorder(IUnknown* tracker) {
    EXPECT_EQ(platform::SetProgressObserver(tracker,
                                            [this](const Event& e) {
                                              std::lock_guard lock(mutex_);
                                              heard_.push_back({e.kind, e.number, e.text});
                                            }),
              S_OK);
  }
  // Returns a copy made under the lock, so the caller compares a fixed snapshot.
  std::vector<Heard> heard() {
    std::lock_guard lock(mutex_);
    return heard_;
  }

 private:
  std::mutex mutex_;
  std::vector<Heard> heard_;
};

TEST(CancelTracker, AScriptedCancelAnswersTheNextQueriesThenStops) {
  struct Case {
    const char* label;
    // The number of queries still answered true before the cancel. With 1 the answers run true,
    // false, false; -1 withdraws a script, and -99 is this table's own mark for not calling
    // CancelAfter at all.
    LONG script;
    std::vector<bool> answers;
  };
  const Case cases[] = {
      {"never scripted", -99, {true, true, true, true}}, {"cancel at the next query", 0, {false, false, false}},
      {"after one query", 1, {true, false, false}},      {"after three queries", 3, {true, true, true, false, false}},
      {"a withdrawn script", -1, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a new tracker, because a cancel that has taken effect would carry over into
    // the next case.
    ComPtr<ITrackCancel> tracker = NewTracker();
    ASSERT_TRUE(tracker);
    if (c.script != -99) {
      EXPECT_EQ(platform::CancelAfter(tracker.get(), c.script), S_OK);
    }
    // The length of the expected list decides how many queries are made, so a longer list also
    // checks that the cancel lasts.
    EXPECT_EQ(Ask(tracker.get(), static_cast<int>(c.answers.size())), c.answers);
  }
}

TEST(CancelTracker, ACancelStaysUntilItIsWithdrawn) {
  ComPtr<ITrackCancel> tracker = NewTracker();
  ASSERT_TRUE(tracker);
  EXPECT_EQ(Ask(tracker.get(), 2), (std::vector<bool>{true, true}));
  ASSERT_EQ(tracker->Cancel(), S_OK);
  EXPECT_EQ(Ask(tracker.get(), 2), (std::vector<bool>{false, false}));
  ASSERT_EQ(tracker->Close(), S_OK);
  EXPECT_EQ(Ask(tracker.get(), 1), (std::vector<bool>{false})) << "closing the work keeps the cancel";
  // -1 takes back a cancel made through Cancel() too, not just a scripted one.
  ASSERT_EQ(platform::CancelAfter(tracker.get(), -1), S_OK);
  EXPECT_EQ(Ask(tracker.get(), 1), (std::vector<bool>{true}));
  // The script alone would allow two more true answers, so the false below can only come from
  // Cancel().
  ASSERT_EQ(platform::CancelAfter(tracker.get(), 2), S_OK);
  ASSERT_EQ(tracker->Cancel(), S_OK);
  EXPECT_EQ(Ask(tracker.get(), 1), (std::vector<bool>{false})) << "the user's cancel comes before the script";
  EXPECT_EQ(tracker->Continue(nullptr), E_POINTER);
}

TEST(StepProgressor, KeepsWhatItIsGivenAndTellsTheObserverInOrder) {
  ComPtr<ITrackCancel> tracker = NewTracker();
  ASSERT_TRUE(tracker);
  ComPtr<IStepProgressor> progressor = tracker.As<IStepProgressor>();
  ASSERT_TRUE(progressor);
  // COM requires one object to give the same IUnknown pointer through each of its interfaces, so
  // equal pointers show that tracker and progressor are a single object.
  EXPECT_EQ(progressor.As<IUnknown>().get(), tracker.As<IUnknown>().get());

  // The starting values differ from the expected defaults, so a getter that succeeds without
  // writing is noticed.
  LONG minimum = -1, maximum = -1, step = -1, position = -1;
  qm::BString message(u"stale");
  EXPECT_EQ(progressor->get_MinRange(&minimum), S_OK);
  EXPECT_EQ(progressor->get_MaxRange(&maximum), S_OK);
  EXPECT_EQ(progressor->get_StepValue(&step), S_OK);
  EXPECT_EQ(progressor->get_Position(&position), S_OK);
  EXPECT_EQ(progressor->get_Message(message.put()), S_OK);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 100);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(message.view(), u"");

  // A band scan of 600 rows in three row bands, cancelled after its second tile.
  Recorder recorder(tracker.get());
  // Setting the script is no event: the expected list begins with the Hide that follows. The
  // script of 1 makes the first Continue report 1 and the second report 0.
  ASSERT_EQ(platform::CancelAfter(tracker.get(), 1), S_OK);
  progressor->Hide();
  progressor->put_Message(qm::BString(u"Processing (3 of 5)...").get());
  progressor->put_StepValue(1);
  progressor->put_MinRange(0);
  progressor->put_MaxRange(599);
  progressor->Show();
  VARIANT_BOOL go_on = VARIANT_FALSE;
  tracker->Continue(&go_on);
  progressor->put_Position(256);
  tracker->Continue(&go_on);
  progressor->put_Message(qm::BString(u" ").get());
  progressor->Hide();
  tracker->Close();

  // The comparison is exact in order and number. A Continue event carries the answer in `number`,
  // while a message event carries its text and a number of 0.
  const std::vector<Heard> expected = {
      {Event::kHide, 0, u""},       {Event::kMessage, 0, u"Processing (3 of 5)..."},
      {Event::kStepValue, 1, u""},  {Event::kMinRange, 0, u""},
      {Event::kMaxRange, 599, u""}, {Event::kShow, 0, u""},
      {Event::kContinue, 1, u""},   {Event::kPosition, 256, u""},
      {Event::kContinue, 0, u""},   {Event::kMessage, 0, u" "},
      {Event::kHide, 0, u""},       {Event::kClose, 0, u""},
  };
  EXPECT_EQ(recorder.heard(), expected);

  // Values are kept as given, also beyond the range.
  ASSERT_EQ(progressor->put_Position(600), S_OK);
  EXPECT_EQ(progressor->get_Position(&position), S_OK);
  EXPECT_EQ(progressor->get_MaxRange(&maximum), S_OK);
  EXPECT_EQ(progressor->get_Message(message.put()), S_OK);
  EXPECT_EQ(position, 600);
  // A position of 600 is neither cut to the maximum of 599 nor does it raise that maximum.
  EXPECT_EQ(maximum, 599);
  // The message set before Close is still there after it.
  EXPECT_EQ(message.view(), u" ");

  EXPECT_EQ(progressor->get_MinRange(nullptr), E_POINTER);
  EXPECT_EQ(progressor->get_MaxRange(nullptr), E_POINTER);
  EXPECT_EQ(progressor->get_StepValue(nullptr), E_POINTER);
  EXPECT_EQ(progressor->get_Position(nullptr), E_POINTER);
  EXPECT_EQ(progressor->get_Message(nullptr), E_POINTER);
}

// The observer calls the object from inside a notification. This needs the new position stored
// before the observer runs, and no non-recursive lock held across the call, or get_Position would
// deadlock.
TEST(StepProgressor, TheObserverMayAskTheObjectBackAndCanBeRemoved) {
  ComPtr<ITrackCancel> tracker = NewTracker();
  ASSERT_TRUE(tracker);
  ComPtr<IStepProgressor> progressor = tracker.As<IStepProgressor>();
  std::vector<LONG> seen;
  ASSERT_EQ(
      platform::SetProgressObserver(tracker.get(),
                                    [&](const Event& e) {
                                      LONG position = -1;
                                      if (e.kind == Event::kPosition && SUCCEEDED(progressor->get_Position(&position)))
                                        seen.push_back(position);
                                    }),
      S_OK);
  progressor->put_Position(3);
  progressor->put_Position(9);
  // A null observer removes the current one, so the 12 set next must be missing from `seen`.
  ASSERT_EQ(platform::SetProgressObserver(tracker.get(), nullptr), S_OK);
  progressor->put_Position(12);
  EXPECT_EQ(seen, (std::vector<LONG>{3, 9}));
}

// A pixel block is a working COM object of another kind. It and a null pointer both get
// E_NOINTERFACE, so callers have one failure to expect for a wrong target.
TEST(ProgressControls, OnlyReachTheProgressObject) {
  ComPtr<IPixelBlock> other;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PixelBlock, other.put()), S_OK);
  EXPECT_EQ(platform::CancelAfter(other.get(), 1), E_NOINTERFACE);
  EXPECT_EQ(platform::SetProgressObserver(other.get(), [](const Event&) {}), E_NOINTERFACE);
  EXPECT_EQ(platform::CancelAfter(nullptr, 1), E_NOINTERFACE);
  EXPECT_EQ(platform::SetProgressObserver(nullptr, nullptr), E_NOINTERFACE);
}

// Eight threads make 500 queries each, 4000 in total, against a script of 1000. Exactly 1000 true
// answers come out only if checking and counting down the script is one indivisible step.
TEST(CancelTracker, ThreadsSharingOneTrackerGetExactlyTheScriptedQueries) {
  ComPtr<ITrackCancel> tracker = NewTracker();
  ASSERT_TRUE(tracker);
  ComPtr<IStepProgressor> progressor = tracker.As<IStepProgressor>();
  // Atomic because the observer can run on several of the worker threads at once.
  std::atomic<int> heard{0};
  ASSERT_EQ(platform::SetProgressObserver(tracker.get(), [&](const Event&) { ++heard; }), S_OK);
  ASSERT_EQ(platform::CancelAfter(tracker.get(), 1000), S_OK);
  std::atomic<int> answered_true{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        VARIANT_BOOL go_on = VARIANT_FALSE;
        tracker->Continue(&go_on);
        if (go_on == VARIANT_TRUE) ++answered_true;
        progressor->put_Position(t * 1000 + i);
      }
    });
  }
  // Joining comes before the totals are read and before the locals captured by reference go out of
  // scope.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered_true.load(), 1000);
  // Each pass causes two events, one for Continue and one for put_Position, which makes 8000.
  // Queries answered false are reported as well.
  EXPECT_EQ(heard.load(), 8 * 500 * 2);
}

}  // namespace
