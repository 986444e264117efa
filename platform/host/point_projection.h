// Projection of coordinates between two spatial references of the stand-in, through PROJ from
// the systems' projection texts (inside the platform only).
#pragma once

#include <memory>

#include "com/com_ptr.h"
#include "host/spatial_reference.h"

namespace platform {

/// A transformation from one system to another, x east and y north on both sides. Equal
/// systems (the same object, or the same projection text) transform nothing.
class PointProjection {
 public:
  /// E_FAIL when either system has no projection text or PROJ cannot relate them.
  [[nodiscard]] HRESULT Open(ISpatialReference* from, ISpatialReference* to);
  ~PointProjection();
  /// False when PROJ cannot place the point (the coordinates are then unchanged).
  bool Apply(double& x, double& y) const;
  /// The envelope of the rectangle's image (its edges densified); false when PROJ refuses.
  bool ApplyBounds(double& xmin, double& ymin, double& xmax, double& ymax) const;
  bool IsIdentity() const { return transform_ == nullptr; }

 private:
  struct Transform;
  Transform* transform_ = nullptr;
};

}  // namespace platform
