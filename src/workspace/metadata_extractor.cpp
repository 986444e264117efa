/*
 * Keeps one netCDF file open and turns its variables into a property set keyed by variable name.
 * OpenFile must succeed before GetVariableSummary has anything to read, and the file then stays
 * open until the object is destroyed. Opening, reading and closing each run under
 * NetCDFAccessLock.
 */
#include "workspace/metadata_extractor.h"

#include <set>
#include <string>

#include "host/property_set.h"
#include "qmbase/create_instance.h"
#include "qmbase/file_system.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "workspace/file_gate.h"
#include "workspace/nc_text.h"

namespace vexo {

NetCDFMetadataExtractor::~NetCDFMetadataExtractor() {
  CriticalSectionLock lock(NetCDFAccessLock);
  // Reset here rather than left to member destruction, which runs after this body and so after the
  // lock is released.
  file_.reset();
}

HRESULT NetCDFMetadataExtractor::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid == INetCDFMetadataExtractor::iid) return Hand(static_cast<INetCDFMetadataExtractor*>(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

HRESULT NetCDFMetadataExtractor::OpenFile(BSTR path) {
  return Boundary([&]() -> HRESULT {
    // A null BSTR has length 0 and is refused here too.
    if (SysStringLen(path) == 0) return E_INVALIDARG;
    CriticalSectionLock lock(NetCDFAccessLock);
    if (file_) return S_OK;
    std::string native;
    if (!qm::ToNativePath(BstrView(path), native)) return E_FAIL;  // never open a cut path
    auto file = OpenForReading(native);  // refuses what is no regular file or a damaged header
    if (file->isNull()) return E_FAIL;
    // Stored last, so a failed attempt leaves file_ empty and OpenFile can be called again with
    // another path.
    file_ = std::move(file);
    return S_OK;
  });
}

namespace {
std::u16string DimensionText(const netCDF::NcVar& var) {
  std::u16string text = u"(";
  const auto dims = var.getDims();
  for (size_t i = 0; i < dims.size(); ++i) {
    if (dims[i].isNull()) continue;
    if (i > 0) text += u", ";
    text += qm::Utf8ToUtf16(dims[i].getName());
    text += u"=";
    text += qm::Utf8ToUtf16(std::to_string(dims[i].getSize()));
  }
  return text + u")";
}

// The first long_name or standard_name in the library's name order; empty when none.
bool FindTitle(const netCDF::NcVar& var, std::u16string& title) {
  for (const auto& [name, att] : var.getAtts()) {
    const std::u16string wide = qm::Utf8ToUtf16(name);
    if (qm::EqualsNoCase(wide, u"standard_name") || qm::EqualsNoCase(wide, u"long_name")) {
      title = qm::Utf8ToUtf16(AttributeText(att));
      return true;
    }
  }
  return false;
}
}  // namespace

HRESULT NetCDFMetadataExtractor::GetVariableSummary(IPropertySet** summary) {
  return Boundary([&]() -> HRESULT {
    CriticalSectionLock lock(NetCDFAccessLock);
    // Tested before the out pointer is initialised: without an open file the caller's pointer is
    // left as it was.
    if (!file_ || file_->isNull()) return E_PENDING;
    InitOut(summary);

    std::set<std::u16string> dimension_names;  // compared without regard to case
    for (const auto& [name, dim] : file_->getDims())
      if (!name.empty()) dimension_names.insert(qm::ToLowerAscii(qm::Utf8ToUtf16(name)));

    ComPtr<IPropertySet> set;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_PropertySet, set.put()));
    for (const auto& [name, var] : file_->getVars()) {
      if (var.isNull() || var.getDimCount() < 2) continue;
      const std::u16string wide_name = qm::Utf8ToUtf16(name);
      // Names are compared in lower case: with a dimension "LAT", a two-dimensional variable "lat"
      // gets no entry.
      if (dimension_names.count(qm::ToLowerAscii(wide_name))) continue;
      std::u16string value;
      try {
        std::u16string title;
        // A title "Air temperature" over time=12 and lat=180 gives "Air temperature (time=12,
        // lat=180)". Without a title the value stays empty and the variable still gets its entry.
        if (FindTitle(var, title)) value = title + u" " + DimensionText(var);
      } catch (const netCDF::exceptions::NcException&) {
        continue;  // a variable whose attributes cannot be read contributes nothing
      }
      qm::BString key(wide_name);
      qm::Variant text = qm::Variant::Text(value);
      ThrowIfFailed(set->SetProperty(key.get(), text));
    }
    *summary = set.Detach();
    return S_OK;
  });
}

}  // namespace vexo
