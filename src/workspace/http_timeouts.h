// netCDF-C's HTTP connect and transfer timeouts for the module's opens of addresses.
//
// Without them netCDF-C's client waits for a server that accepts a connection and never
// answers without end, while the opener holds NetCDFAccessLock. netCDF-C reads these settings
// (HTTP.CONNECTTIMEOUT, HTTP.TIMEOUT) from its rc files; the module adds its own values to the
// library's loaded settings unless the user's configuration sets them, so a user's choice wins.
#pragma once

#include "server/locks.h"

namespace vexo {

/// Default seconds to establish a connection.
inline constexpr int kDefaultHttpConnectTimeout = 10;
/// Default seconds for one whole transfer: long enough for a slow but working server.
inline constexpr int kDefaultHttpTransferTimeout = 600;

/// Gives netCDF-C the module's timeouts for the settings the user's configuration leaves
/// unset. Call before opening an address; the caller holds NetCDFAccessLock. Does nothing
/// with a netCDF-C whose settings interface is not the one this module was built against.
void ApplyHttpTimeouts() REQUIRES(NetCDFAccessLock);

}  // namespace vexo
