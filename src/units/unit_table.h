// The module's unit table "udunits.dat": a version-1 text table of the base units and the
// common derived units, written once into a private directory under the temporary directory
// and reused from there.
#pragma once

#include <span>
#include <string_view>

#include "qmbase/string.h"

namespace vexo {

/// The lines of the table, in file order, without their line feeds.
std::span<const std::string_view> UnitTableLines();

/// The per-user private directory under the temporary directory (mode 0700), created when
/// absent. An existing one is used only when it is a real directory of this user with that
/// mode; otherwise a name with a number appended is tried. False when none can be had.
[[nodiscard]] bool UnitTableDirectory(qm::String& directory);

/// Writes the table to `path` through a new file in the same directory renamed into place, so
/// a reader never sees half a table and an existing file is never replaced. False on failure
/// (nothing is left behind).
[[nodiscard]] bool WriteUnitTableFile(std::u16string_view path);

}  // namespace vexo
