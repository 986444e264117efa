/*
 * Shows the progress of a stepped run and passes a cancel back to the loop that drives it. The
 * loop calls Start once and Continue before each step, and stops when that returns false; the
 * tracker is then already closed. Without a tracker there is no progressor either, and Continue
 * returns true.
 */
#include "tables/step_progress.h"

#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace vexo {

StepProgress::StepProgress(INetCDFWorkspaceImpl* impl) {
  ComPtr<IUnknown> held;
  if (impl != nullptr && SUCCEEDED(impl->get_ProgressTracker(held.put())) && held) tracker_ = held.As<ITrackCancel>();
  if (!tracker_) (void)qm::QmCreateInstance(CLSID_CancelTracker, tracker_.put());  // none: no cancel, no progress
  if (tracker_) progressor_ = tracker_.As<IStepProgressor>();
}

// Steps count from 0: 10 steps give the range 0 to 9, matching the row numbers InsertRows passes
// to Continue.
void StepProgress::Start(std::u16string_view message, int32_t steps) {
  if (!progressor_) return;
  qm::BString text(message);
  (void)progressor_->put_Message(text.get());  // the progressor's answers are not examined
  (void)progressor_->put_StepValue(1);
  (void)progressor_->put_MinRange(0);
  (void)progressor_->put_MaxRange(steps - 1);
  (void)progressor_->Show();
}

bool StepProgress::Continue(int32_t step) {
  if (tracker_) {
    VARIANT_BOOL go_on = VARIANT_TRUE;
    // A failed query counts as permission to go on.
    if (SUCCEEDED(tracker_->Continue(&go_on)) && go_on == VARIANT_FALSE) {
      if (progressor_) {
        qm::BString blank(u" ");
        (void)progressor_->put_Message(blank.get());
        (void)progressor_->Hide();
      }
      Close();
      return false;
    }
  }
  if (progressor_) (void)progressor_->put_Position(step);
  return true;
}

void StepProgress::Close() {
  if (tracker_) (void)tracker_->Close();
}

}  // namespace vexo
