// HDF5's automatic error printing, turned off on every thread that calls netCDF-C.
//
// netCDF-4 files are read through HDF5, which prints its error stack to stderr whenever a call
// fails, and netCDF-C makes failing calls on purpose while it probes a file. netCDF-C turns the
// printing off once, for the thread that first initialises it; the thread-safe HDF5 keeps the
// setting per thread, so every other thread would flood the terminal. The module calls
// netCDF-C only under NetCDFAccessLock, so the lock's outermost entry on each thread is where
// the printing goes off (installed by InitializeLocks): no read path can miss it.
#pragma once

namespace vexo {
/// Turns HDF5's automatic error printing off for the calling thread, once per thread.
void TurnOffHdf5ErrorPrintingOnThisThread();
}  // namespace vexo
