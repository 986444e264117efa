// Helpers of the workspace tests: a workspace created by class id and connected to a path.
#pragma once

#include <dirent.h>

#include <concepts>
#include <string>

#include "com/com_ptr.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "support/test_support.h"

namespace nimbara::test {

// The workspace gets its path from the DATABASE entry of this set.
inline ComPtr<IPropertySet> DatabaseProperties(const std::u16string& database) {
  ComPtr<IPropertySet> set;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PropertySet, set.put()), S_OK);
  qm::BString key(u"DATABASE");
  qm::Variant value = qm::Variant::Text(database);
  set->SetProperty(key.get(), value);
  return set;
}

inline ComPtr<IWorkspaceConnection> NewWorkspace(const std::u16string& database) {
  ComPtr<IWorkspaceConnection> connection;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_NetCDFWorkspace, connection.put()), S_OK);
  // EXPECT rather than ASSERT, which can't be used in a function that returns a value; a failed
  // creation marks the test and returns null.
  if (connection) {
    EXPECT_EQ(connection->put_ConnectionProperties(DatabaseProperties(database).get()), S_OK);
  }
  return connection;
}

// Accepts exactly fs::path. A plain overload would make a call with a char16_t literal ambiguous,
// since the literal converts to both u16string and path.
template <class P>
  requires std::same_as<P, fs::path>
ComPtr<IWorkspaceConnection> NewWorkspace(const P& path) {
  return NewWorkspace(qm::Utf8ToUtf16(path.string()));
}

/// A workspace connected to a file; fails the test when it does not connect.
inline ComPtr<IWorkspaceConnection> Connected(const fs::path& path) {
  auto ws = NewWorkspace(path);
  EXPECT_EQ(ws->Connect(), S_OK) << path;
  return ws;
}

// Takes any interface of the workspace and returns its path as UTF-8.
inline std::string PathOf(IUnknown* ws) {
  auto workspace = QueryAs<IWorkspace>(ws);
  qm::BString path;
  workspace->get_PathName(path.put());
  return path.ToUtf8();
}

// The count includes the two dot entries and the descriptor opendir itself holds, so only
// differences between two calls mean anything. Returns 0 if the directory can't be opened.
inline int OpenDescriptors() {
  int n = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++n;
    ::closedir(dir);
  }
  return n;
}

}  // namespace nimbara::test
