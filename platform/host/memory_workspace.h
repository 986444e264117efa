// The host's in-memory workspace: scratch tables that live as long as someone holds them
// (the attribute tables of raster bands, the rows of table views). Each workspace is one
// private in-memory SQLite database; see memory_table.cpp for how tables are stored.
#pragma once

#include "com/variant.h"
#include "host/fields.h"
#include "host/table.h"
#include "host/uid.h"
#include "host/workspace.h"

inline constexpr CLSID CLSID_MemoryWorkspaceFactory = make_guid("{7F2BC55C-B902-43D0-A566-AA47EA9FDA2C}");

struct IFeatureClass;

namespace platform {
/// A table name or an object id that is already taken.
inline constexpr HRESULT kAlreadyExists = static_cast<HRESULT>(0x800700B7);
/// No row with the requested object id.
inline constexpr HRESULT kNoSuchRow = static_cast<HRESULT>(0x80040952);
}  // namespace platform

namespace platform {
/// The bytes every in-memory workspace of the process may hold together (SQLite's heap
/// limit): a quarter of physical memory unless set; an insert beyond it is refused with
/// E_OUTOFMEMORY. 0 restores the default. Tests lower it.
NIMBARA_PLATFORM_API void SetStoreMemoryLimit(long long bytes);
}  // namespace platform

/// The factory's naming help.
struct IWorkspaceFactoryNaming : IUnknown {
  static constexpr IID iid = make_guid("{D65E8293-B579-4CE1-BA20-5120401D6983}");
  /// A workspace name no earlier call of the process gave ("MemWS_1", "MemWS_2", ...).
  virtual HRESULT GetNewName(BSTR* name) = 0;  // 1

 protected:
  ~IWorkspaceFactoryNaming() = default;
};

/// Creating tables in a workspace. Operation positions are the stand-in's choice.
struct IFeatureWorkspace : IUnknown {
  static constexpr IID iid = make_guid("{D9CAB491-3F69-11D1-B095-0000F8780820}");
  /// A new empty table named `name` with (a copy of) `fields`. The class ids and the
  /// configuration keyword may be null or empty. E_POINTER for a null out or fields;
  /// E_INVALIDARG for an empty name, a nameless field, a field type the workspace does not
  /// store (only 0 to 6 and 13) or a second object-id field; kAlreadyExists for a name the
  /// workspace holds (without regard to case); E_OUTOFMEMORY, E_FAIL.
  virtual HRESULT CreateTable(BSTR name, IFields* fields, IUID* clsid, IUID* extension_clsid,
                              BSTR configuration_keyword, ITable** table) = 0;  // 1
  /// Feature classes are not stored yet: E_NOTIMPL.
  virtual HRESULT CreateFeatureClass(BSTR name, IFields* fields, IUID* clsid, IUID* extension_clsid,
                                     LONG feature_type, BSTR shape_field, BSTR configuration_keyword,
                                     IFeatureClass** feature_class) = 0;  // 2

 protected:
  ~IFeatureWorkspace() = default;
};
