/*
 * Classifies the step from one spatial reference to another by opening a point projection from
 * `other` into `self` and asking whether it changes anything.
 */
#include "host/transformation_query.h"

#include "host/point_projection.h"

namespace platform {

HRESULT TransformationKind(ISpatialReference* self, ISpatialReference* other, LONG* kind) {
  if (self == nullptr || other == nullptr || kind == nullptr) return E_POINTER;
  PointProjection projection;
  const HRESULT hr = projection.Open(other, self);
  if (FAILED(hr)) return hr;
  *kind = projection.IsIdentity() ? kTransformationKindNone : kTransformationKindProject;
  return S_OK;
}

}  // namespace platform
