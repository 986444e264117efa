// The host's data-elements builder (CLSID_DataElementsBuilder, workspace.h): what tests can
// read of the calls it served.
#pragma once

#include <vector>

#include "com/types.h"

namespace platform {
/// The operation numbers (1 to 6) of the builder calls so far, oldest first.
NIMBARA_PLATFORM_API std::vector<int> RecordedDataElementCalls();
NIMBARA_PLATFORM_API void ClearRecordedDataElementCalls();
}  // namespace platform
