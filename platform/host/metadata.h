// The host's metadata interfaces of datasets and names.
#pragma once

#include "com/unknown.h"
#include "host/forward.h"

struct IMetadata : IUnknown {
  static constexpr IID iid = make_guid("{5DE04A82-24E4-11D3-A641-0008C7D3AE50}");
  virtual HRESULT get_Metadata(IPropertySet** metadata) = 0;  // 1
  virtual HRESULT put_Metadata(IPropertySet* metadata) = 0;   // 2
  virtual HRESULT Synchronize(LONG action, LONG interval) = 0;  // 3

 protected:
  ~IMetadata() = default;
};

struct IMetadataEdit : IUnknown {
  static constexpr IID iid = make_guid("{97FDB978-62A4-49C5-8252-B07837B33EE9}");
  virtual HRESULT get_CanEditMetadata(VARIANT_BOOL* can) = 0;  // 1

 protected:
  ~IMetadataEdit() = default;
};
