#include "gridkit/to_double.h"

#include "qmbase/string.h"

namespace gridkit {
double ToDouble(std::u16string_view text) { return qm::String(text).ToDouble(); }
}  // namespace gridkit
