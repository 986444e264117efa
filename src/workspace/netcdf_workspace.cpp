/*
 * Creates and destroys the workspace object, answers COM interface queries for it, and leads from
 * an interface pointer back to the C++ object. The constructor fills a per-object copy of the
 * attribute names and opens no file. The way back depends on InternalQueryInterface:
 * AsNetCDFWorkspace asks for the IMDWorkspaceImpl marker, and both WorkspaceOrThrow and
 * UnitsAttributeName build on its answer. The destructor takes the file lock and the state lock
 * one after the other, not nested.
 */
#include "workspace/netcdf_workspace.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "workspace/units_attribute.h"

namespace vexo {
namespace {
// Indexed by AttributeName, so the order must match that enum: kUnits is 7 and "units" stands at
// index 7. A name may have at most 24 characters, which "prime_meridian_longitude" uses up
// exactly.
constexpr const char* kAttributeNames[kAttributeNameCount] = {
    "long_name",         "standard_name",       "scale_factor",      "add_offset",
    "missing_value",     "_FillValue",          "positive",          "units",
    "coordinates",       "grid_mapping",        "grid_mapping_name", "false_easting",
    "false_northing",    "standard_parallel1",  "standard_parallel2", "central_meridian",
    "latitude_of_origin", "meters_per_unit",    "conversion_factor", "radians_per_unit",
    "datum_name",        "spheroid_name",       "prime_meridian_name", "prime_meridian_longitude",
    "flattening",        "semi_major_axis",     "semi_minor_axis",   "vexo_pe_string",
    "Conventions",       "Source_Software",
};
}  // namespace

NetCDFWorkspace::NetCDFWorkspace(IUnknown* outer) : Unknown(outer) {
  for (int i = 0; i < kAttributeNameCount; ++i) {
    std::memset(attribute_names_[i], 0, sizeof attribute_names_[i]);
    // Copies at most 24 of the 25 bytes; the zeroed last byte keeps the text terminated.
    std::strncpy(attribute_names_[i], kAttributeNames[i], sizeof attribute_names_[i] - 1);
  }
}

NetCDFWorkspace::~NetCDFWorkspace() {
  {
    // CloseFiles requires this lock, since the netCDF library is not thread-safe.
    CriticalSectionLock lock(NetCDFAccessLock);
    CloseFiles();
    connected_ = false;
    valid_ = false;
  }
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  {
    // Only moves the references into locals, so that the notification and the releases below run
    // without the lock; outside code called under it could call back and deadlock.
    StateLock state(state_mutex_);
    factory = std::move(workspace_factory_);
    properties = std::move(connection_properties_);
  }
  // The factory is told that this workspace goes away, then released.
  if (factory) {
    if (auto notify = factory.As<IWorkspaceFactoryNotify>()) notify->WorkspaceReleased(static_cast<IWorkspace*>(this));
  }
  ClearDimensionValueLists();
  dimension_values_.reset();
  factory.reset();
  aux_object_.reset();
  progress_tracker_.reset();
  properties.reset();
}

HRESULT NetCDFWorkspace::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // Each interface is a separate base with its own address, so the cast must come before the
  // pointer is stored through the untyped ppv.
  if (iid == IWorkspace::iid) return Hand(static_cast<IWorkspace*>(this), ppv);
  if (iid == IWorkspaceConnection::iid) return Hand(static_cast<IWorkspaceConnection*>(this), ppv);
  if (iid == INetCDFWorkspace::iid) return Hand(static_cast<INetCDFWorkspace*>(this), ppv);
  if (iid == IMDWorkspace::iid) return Hand(static_cast<IMDWorkspace*>(this), ppv);
  if (iid == IMDWorkspaceImpl::iid) return Hand(static_cast<IMDWorkspaceImpl*>(this), ppv);
  if (iid == INetCDFWorkspaceImpl::iid) return Hand(static_cast<INetCDFWorkspaceImpl*>(this), ppv);
  if (iid == IDataset::iid) return Hand(static_cast<IDataset*>(this), ppv);
  // Both versions of the interface share one pointer.
  if (iid == IWorkspaceDataElements::iid || iid == IWorkspaceDataElements2::iid)
    return Hand(static_cast<IWorkspaceDataElements2*>(this), ppv);
  if (iid == IWorkspaceProperties::iid) return Hand(static_cast<IWorkspaceProperties*>(this), ppv);
  if (iid == ISQLSyntax::iid) return Hand(static_cast<ISQLSyntax*>(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

qm::String NetCDFWorkspace::Utf8ToString(const std::string& utf8) {
  std::u16string wide;
  wide.reserve(qm::Utf16LengthOfUtf8(utf8) + 1);
  wide = qm::Utf8ToUtf16(utf8);
  return qm::String(std::move(wide));
}

NetCDFWorkspace* AsNetCDFWorkspace(IUnknown* unknown) {
  if (unknown == nullptr) return nullptr;
  IMDWorkspaceImpl* marker = nullptr;
  if (FAILED(unknown->QueryInterface(IMDWorkspaceImpl::iid, reinterpret_cast<void**>(&marker))) || !marker)
    return nullptr;
  // Only this module's workspace answers the marker; the caller keeps its own reference.
  auto* workspace = static_cast<NetCDFWorkspace*>(static_cast<Exposed<NetCDFWorkspace, IMDWorkspaceImpl>*>(marker));
  // Drops the reference that QueryInterface added, so the result is borrowed and lasts only as
  // long as the caller's own reference.
  marker->Release();
  return workspace;
}

NetCDFWorkspace& WorkspaceOrThrow(IUnknown* unknown) {
  NetCDFWorkspace* workspace = AsNetCDFWorkspace(unknown);
  // A null `unknown` ends here too.
  if (workspace == nullptr) throw std::invalid_argument("not a workspace of this module");
  return *workspace;
}

qm::BString UnitsAttributeName(INetCDFWorkspace* workspace) {
  const NetCDFWorkspace* own = AsNetCDFWorkspace(workspace);
  // A null or foreign workspace gets the plain "units".
  return qm::BString(own ? qm::Utf8ToUtf16(own->AttributeNameText(kUnits)) : u"units");
}

}  // namespace vexo
