// The host's question a spatial reference answers before coordinates of another system are
// brought into it: what kind of transformation that takes over an area.
#pragma once

#include "host/geometry.h"
#include "host/spatial_reference.h"

/// Kinds of transformation the query answers.
inline constexpr LONG kTransformationKindProject = 4;  // the coordinates must be projected
inline constexpr LONG kTransformationKindNone = 16;    // the coordinates are already this system's

/// Answered by the coordinate systems of the stand-in.
struct ITransformationQuery : IUnknown {
  static constexpr IID iid = make_guid("{8C41F2D6-5A07-4E93-B1C8-2D6E94A0F713}");
  /// The kind of transformation from `other` into this system over `extent` (this system's
  /// coordinates; may be null: the stand-in answers from the two systems alone):
  /// kTransformationKindNone for the same object or the same projection text,
  /// kTransformationKindProject where PROJ relates the two. E_POINTER for a null `other` or
  /// `kind`; E_FAIL, `kind` unchanged, where the systems cannot be related (one without a
  /// projection text, the unknown system).
  virtual HRESULT QueryTransformationKind(IEnvelope* extent, ISpatialReference* other, LONG* kind) = 0;  // 1

 protected:
  ~ITransformationQuery() = default;
};

namespace platform {
/// The stand-in's answer of `self`'s transformation query (see QueryTransformationKind).
HRESULT TransformationKind(ISpatialReference* self, ISpatialReference* other, LONG* kind);
}  // namespace platform
