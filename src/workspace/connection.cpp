// Connecting a workspace to its file or address, and the two lookups through which the
// module's other classes find variables and dimensions.
#include <mutex>
#include <utility>

#include "host/property_set.h"
#include "qmbase/create_instance.h"
#include "qmbase/file_system.h"
#include "qmbase/vexo_services.h"
#include "server/boundary.h"
#include "server/c_locale_scope.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "units/netcdf_util.h"
#include "workspace/file_gate.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/view_texts.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

constexpr HRESULT kAlreadyConnected = static_cast<HRESULT>(0x80040252);

std::mutex g_opener_mutex;
NcFileOpener& Opener() {
  static auto* opener = new NcFileOpener;
  return *opener;
}

std::unique_ptr<netCDF::NcFile> OpenReadOnly(const std::string& utf8_path) {
  NcFileOpener opener;
  {
    std::lock_guard lock(g_opener_mutex);
    opener = Opener();
  }
  if (opener) return opener(utf8_path);
  return OpenForReading(utf8_path);
}

bool Usable(const std::unique_ptr<netCDF::NcFile>& file) { return file && !file->isNull(); }

}  // namespace

bool IsHttpAddress(std::u16string_view text) {
  return text.rfind(u"http://", 0) == 0 || text.rfind(u"https://", 0) == 0;
}

void NetCDFWorkspace::SetFileOpenerForTesting(NcFileOpener opener) {
  std::lock_guard lock(g_opener_mutex);
  Opener() = std::move(opener);
}

// ---- IWorkspaceConnection -----------------------------------------------------------------

HRESULT NetCDFWorkspace::put_ConnectionProperties(IPropertySet* properties) {
  return Boundary([&]() -> HRESULT {
    if (properties == nullptr) return E_POINTER;
    if (connected_) return kAlreadyConnected;
    // The copy is filled before it is held, so that no other thread sees a half-made set.
    ComPtr<IPropertySet> dropped;  // released after the lock is left
    auto fail = [&](HRESULT hr) {
      StateLock state(state_mutex_);
      dropped = std::move(connection_properties_);
      path_.Clear();
      database_.Clear();
      return hr;
    };
    qm::Variant names, values;
    HRESULT hr = properties->GetAllProperties(&names, &values);
    if (FAILED(hr)) return fail(hr);
    ComPtr<IPropertySet> copy;
    hr = qm::QmCreateInstance(CLSID_PropertySet, copy.put());
    if (FAILED(hr)) return fail(hr);
    hr = copy->SetProperties(names, values);  // the workspace keeps its own copy, never the caller's set
    if (FAILED(hr)) return fail(hr);
    qm::Variant database;
    qm::BString key(u"DATABASE");
    hr = copy->GetProperty(key.get(), &database);
    if (FAILED(hr)) return fail(hr);
    if (database.vt != VT_BSTR) return fail(E_FAIL);
    const qm::String text = qm::String::FromBstr(database.bstrVal);
    StateLock state(state_mutex_);
    dropped = std::exchange(connection_properties_, std::move(copy));
    database_ = text;
    path_ = text;
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::putref_WorkspaceFactory(IWorkspaceFactory* factory) {
  ComPtr<IWorkspaceFactory> previous;
  {
    StateLock state(state_mutex_);
    previous = std::exchange(workspace_factory_, ComPtr<IWorkspaceFactory>(factory));
  }
  // A factory that is replaced is told, as at destruction, so that it forgets this workspace
  // instead of keeping a pointer it will never hear about again.
  if (previous && previous.get() != factory) {
    if (auto notify = previous.As<IWorkspaceFactoryNotify>()) notify->WorkspaceReleased(static_cast<IWorkspace*>(this));
  }
  return S_OK;
}

HRESULT NetCDFWorkspace::Exists(VARIANT_BOOL* exists) {
  return Boundary([&]() -> HRESULT {
    CheckOut(exists);
    CriticalSectionLock lock(NetCDFAccessLock);
    ComPtr<INetCDFUtilImpl> util;
    HRESULT hr = CreateNetCDFUtil(util);
    if (FAILED(hr)) return hr;
    qm::BString path(Path().view());
    util->IsNetCDFFile(path.get(), exists);  // the probe's own answer is not looked at
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::Connect() {
  return Boundary([&]() -> HRESULT {
    // Held for the whole connect, so that no query of another thread sees half-open files.
    CriticalSectionLock lock(NetCDFAccessLock);
    if (connected_) return kAlreadyConnected;
    VARIANT_BOOL exists = VARIANT_FALSE;
    HRESULT hr = Exists(&exists);
    if (FAILED(hr)) return hr;

    // Path and second path are recomputed from the "DATABASE" text every time, so a
    // reconnect to an address keeps its constraint after '?'.
    {
      StateLock state(state_mutex_);
      qm::String path = database_;
      qm::String second;
      if (IsHttpAddress(database_.view())) {
        second = database_;
        const size_t q = database_.view().find(u'?');
        if (q != std::u16string_view::npos && q + 1 < database_.Length())
          path = qm::String(database_.view().substr(0, q + 1));
      }
      path_ = std::move(path);
      second_path_ = std::move(second);
    }

    if (!OpenWorkspaceFiles() || exists != VARIANT_TRUE) {
      CloseFiles();  // a failed connect leaves nothing open
      return E_FAIL;
    }
    connected_ = true;
    VEXOUserExperienceLog::LogDatabaseConnectEvent(u"NetCDF");
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::Disconnect() {
  CriticalSectionLock lock(NetCDFAccessLock);
  CloseFiles();
  connected_ = false;
  return S_OK;
}

HRESULT NetCDFWorkspace::IsConnected(VARIANT_BOOL* connected) {
  if (connected == nullptr) return E_POINTER;
  *connected = connected_ ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT NetCDFWorkspace::GetConnectionPropertyInfo(IUnknown** info, VARIANT_BOOL* secured) {
  return Boundary([&]() -> HRESULT {
    if (info == nullptr || secured == nullptr) return E_POINTER;
    *info = nullptr;
    *secured = VARIANT_FALSE;
    const ComPtr<IPropertySet> held = HeldProperties();
    if (!held) return S_OK;
    ComPtr<IPropertySetInfo> property_info;
    HRESULT hr = held->QueryInterface(IPropertySetInfo::iid, property_info.put_void());
    if (FAILED(hr)) return hr;
    hr = property_info->GetConnectionInfo(info, secured);
    if (FAILED(hr)) return hr;
    return connected_ ? S_OK : S_FALSE;
  });
}

HRESULT NetCDFWorkspace::CreateWorkspaceFile() {
  return Boundary([&]() -> HRESULT { return CreateEmptyFile(Path().view()); });
}

HRESULT CreateEmptyFile(std::u16string_view path) {
  return Boundary([&]() -> HRESULT {
    if (qm::FileSystemPath::IsDirectory(path)) return E_FAIL;
    std::string utf8;
    if (!qm::ToNativePath(path, utf8)) return E_FAIL;
    // netCDF-C keeps process-wide state: no call into it runs beside another thread's reads.
    CriticalSectionLock lock(NetCDFAccessLock);
    netCDF::NcFile file(utf8, netCDF::NcFile::replace, netCDF::NcFile::nc4);
    return file.isNull() ? E_FAIL : S_OK;
  });
}

// ---- files -----------------------------------------------------------------------------------

void NetCDFWorkspace::CloseFiles() {
  second_file_.reset();
  primary_file_.reset();
  files_serial_.store(NewFilesSerial());
}

bool NetCDFWorkspace::OpenWorkspaceFiles() {
  CriticalSectionLock lock(NetCDFAccessLock);
  CLocaleScope numbers_in_c;
  const qm::String path = Path();
  const qm::String second_path = SecondPath();
  try {
    // A path the system cannot be given faithfully (an embedded NUL, say) would name
    // another file: it is refused, never cut.
    std::string primary_native, second_native;
    if (!qm::ToNativePath(path.view(), primary_native)) return false;
    primary_file_.reset();
    primary_file_ = OpenReadOnly(primary_native);
    if (!second_path.IsEmpty() && !second_path.EqualsNoCase(path.view())) {
      if (!qm::ToNativePath(second_path.view(), second_native)) return false;
      second_file_.reset();
      second_file_ = OpenReadOnly(second_native);
    } else {
      second_file_.reset();
    }
  } catch (...) {
    return false;
  }
  const bool ok = Usable(primary_file_) && (!second_file_ || Usable(second_file_));
  if (ok) valid_ = true;  // validity here is "opened and not a null object"
  return ok;
}

ComPtr<IPropertySet> NetCDFWorkspace::HeldProperties() const {
  StateLock state(state_mutex_);
  return connection_properties_;
}

netCDF::NcFile* NetCDFWorkspace::ListingFile() const {
  if (Usable(second_file_)) return second_file_.get();
  if (Usable(primary_file_)) return primary_file_.get();
  return nullptr;
}

HRESULT NetCDFWorkspace::EnsureConnected() {
  if (connected_) return S_OK;
  // Tested again under the lock: another thread may have connected in between.
  CriticalSectionLock lock(NetCDFAccessLock);
  return connected_ ? S_OK : Connect();
}

netCDF::NcVar NetCDFWorkspace::LookupVariable(std::u16string_view name) {
  CriticalSectionLock lock(NetCDFAccessLock);
  try {
    const std::string utf8 = qm::Utf16ToUtf8(VariableNameOf(name));
    if (utf8.empty()) return netCDF::NcVar();
    netCDF::NcVar var;
    if (Usable(second_file_)) var = second_file_->getVar(utf8, netCDF::NcGroup::Current);
    if (var.isNull() && Usable(primary_file_)) var = primary_file_->getVar(utf8, netCDF::NcGroup::Current);
    return var;
  } catch (...) {
    return netCDF::NcVar();
  }
}

netCDF::NcDim NetCDFWorkspace::LookupDimension(std::u16string_view name) {
  CriticalSectionLock lock(NetCDFAccessLock);
  try {
    const std::string utf8 = qm::Utf16ToUtf8(name);
    netCDF::NcDim dim;
    if (Usable(second_file_)) dim = second_file_->getDim(utf8, netCDF::NcGroup::Current);
    if (dim.isNull() && Usable(primary_file_)) dim = primary_file_->getDim(utf8, netCDF::NcGroup::Current);
    return dim;
  } catch (...) {
    return netCDF::NcDim();
  }
}

}  // namespace vexo
