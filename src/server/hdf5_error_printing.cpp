#include "server/hdf5_error_printing.h"

#include <hdf5.h>

namespace vexo {

void TurnOffHdf5ErrorPrintingOnThisThread() {
  thread_local bool done = false;
  if (done) return;
  done = true;
  (void)H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // a failure leaves printing on: nothing else to do
}

}  // namespace vexo
