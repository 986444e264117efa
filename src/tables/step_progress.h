// Progress and cancel of a long run in steps (a scratch build's insertion, a record export's
// writers): the workspace's progress-and-cancel object, or a new host cancel tracker when the
// workspace holds none, and its step progressor.
#pragma once

#include <cstdint>
#include <string_view>

#include "com/com_ptr.h"
#include "host/progress.h"

struct INetCDFWorkspaceImpl;

namespace vexo {

class StepProgress {
 public:
  explicit StepProgress(INetCDFWorkspaceImpl* impl);
  /// Message, step 1, range 0 to steps - 1, shown.
  void Start(std::u16string_view message, int32_t steps);
  /// Asks the tracker whether to go on, then sets the position to `step`; false on a cancel,
  /// after the progressor got the blank message and was hidden and the tracker was closed.
  bool Continue(int32_t step);
  /// Closes the tracker.
  void Close();

 private:
  ComPtr<ITrackCancel> tracker_;
  ComPtr<IStepProgressor> progressor_;
};

}  // namespace vexo
