// The host's native-type question of datasets and names.
#pragma once

#include "com/unknown.h"

struct INativeType;

struct INativeTypeInfo : IUnknown {
  static constexpr IID iid = make_guid("{906DB24A-F0AD-4CA5-871B-5466E54FAB80}");
  virtual HRESULT get_NativeType(INativeType** type) = 0;  // 1

 protected:
  ~INativeTypeInfo() = default;
};

/// A workspace's native types of its datasets, by dataset type and name.
struct IWorkspaceNativeTypes : IUnknown {
  static constexpr IID iid = make_guid("{284ACC00-8EDF-4E95-8130-CF9D00B5ADAE}");
  virtual HRESULT GetNativeType(LONG dataset_type, BSTR name, INativeType** type) = 0;  // 1

 protected:
  ~IWorkspaceNativeTypes() = default;
};
