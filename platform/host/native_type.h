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
