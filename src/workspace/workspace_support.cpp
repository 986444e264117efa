/*
 * Deletes and renames files for the module.
 */
#include "workspace/workspace_support.h"

#include <string>

#include "qmbase/create_instance.h"
#include "qmbase/file_system.h"
#include "server/boundary.h"
#include "win/crt.h"

namespace vexo {

bool DeleteFileAt(std::u16string_view path) { return qm::File::Delete(path); }

bool RenameFile(std::u16string_view from, std::u16string_view to) {
  // _wrename needs zero-terminated texts, which a view does not promise, so both are copied.
  const std::u16string a(from), b(to);
  return _wrename(a.c_str(), b.c_str()) == 0;
}

}  // namespace vexo
