// One UDUNITS session: from the adapter's Init to its Term under UnitsLock, with '.' as the
// thread's decimal point for its whole length.
#pragma once

#include <optional>

#include "server/c_locale_scope.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "units/netcdf_util.h"

namespace vexo {

class UdunitsSession {
 public:
  /// Takes UnitsLock, writes the object's unit table when it has none yet, switches the
  /// thread's numbers to the C form and starts the adapter on the table.
  explicit UdunitsSession(NetCDFUtil& util);
  /// Ends the adapter's session, then puts the thread's numbers back and leaves the lock.
  ~UdunitsSession();
  UdunitsSession(const UdunitsSession&) = delete;
  UdunitsSession& operator=(const UdunitsSession&) = delete;

  /// False when the unit table or UDUNITS-2's database could not be read.
  bool Started() const { return started_; }

 private:
  CriticalSectionLock lock_;
  std::optional<CLocaleScope> numbers_;
  bool started_ = false;
};

}  // namespace vexo
