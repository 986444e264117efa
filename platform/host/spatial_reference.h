// The host's spatial references: the common interface of every coordinate system.
#pragma once

#include "com/variant.h"

struct ISpatialReference : IUnknown {
  static constexpr IID iid = make_guid("{4434D680-F4DA-11D1-BCA6-0000F875BCCE}");

 protected:
  ~ISpatialReference() = default;
};
