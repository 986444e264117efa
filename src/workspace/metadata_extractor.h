// NetCDFMetadataExtractor: describes a netCDF file without a workspace; one line of text
// per data variable (its title and its dimensions with their lengths).
#pragma once

#include <memory>

#include <netcdf>

#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "server/unknown.h"

namespace vexo {

class NetCDFMetadataExtractor final : public Unknown, public Exposed<NetCDFMetadataExtractor, INetCDFMetadataExtractor> {
 public:
  explicit NetCDFMetadataExtractor(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFMetadataExtractor"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFMetadataExtractor, clsid); }

  /// E_INVALIDARG for an empty path; S_OK when a file is already open (it stays);
  /// E_FAIL when the file does not open as netCDF.
  HRESULT OpenFile(BSTR path) override;
  /// E_PENDING without an open file; E_POINTER for a null out; the caller owns the set.
  HRESULT GetVariableSummary(IPropertySet** summary) override;

 private:
  ~NetCDFMetadataExtractor() override;

  std::unique_ptr<netCDF::NcFile> file_;
};

}  // namespace vexo
