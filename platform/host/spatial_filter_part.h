// The spatial part of the host's query filter (a base of the filter class): a geometry the
// rows' shapes must meet, its relation, the geometry field, and per field the spatial
// reference its shapes are handed out in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com/bstr.h"
#include "host/features.h"
#include "host/property_set.h"
#include "qmbase/string.h"

namespace platform {

class SpatialFilterPart : public ISpatialFilterGeometry {
 public:
  /// Keeps a copy of a point or an envelope (null removes it); E_INVALIDARG for another object.
  HRESULT putref_Geometry(IUnknown* geometry) override {
    if (geometry == nullptr) {
      geometry_.reset();
      return S_OK;
    }
    if (!QueryAs<IPoint>(geometry) && !QueryAs<IEnvelope>(geometry)) return E_INVALIDARG;
    ComPtr<IUnknown> copy = CopyOf(geometry);
    if (!copy) return E_OUTOFMEMORY;
    geometry_ = std::move(copy);
    return S_OK;
  }
  HRESULT get_Geometry(IUnknown** geometry) override {
    if (geometry == nullptr) return E_POINTER;
    return geometry_.CopyTo(geometry);
  }
  HRESULT put_SpatialRel(LONG relation) override {
    if (relation != memory::kSpatialRelIntersects) return E_NOTIMPL;
    return S_OK;
  }
  HRESULT get_SpatialRel(LONG* relation) override {
    if (relation == nullptr) return E_POINTER;
    *relation = memory::kSpatialRelIntersects;
    return S_OK;
  }
  HRESULT put_GeometryField(BSTR name) override {
    geometry_field_ = std::u16string(BstrView(name));
    return S_OK;
  }
  HRESULT get_GeometryField(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(std::u16string_view(geometry_field_));
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  /// Null removes the field's entry.
  HRESULT putref_OutputSpatialReference(BSTR field, ISpatialReference* reference) override {
    const std::u16string_view name = BstrView(field);
    for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
      if (qm::EqualsNoCase(it->first, name)) {
        outputs_.erase(it);
        break;
      }
    }
    if (reference) outputs_.emplace_back(std::u16string(name), ComPtr<ISpatialReference>(reference));
    return S_OK;
  }
  HRESULT get_OutputSpatialReference(BSTR field, ISpatialReference** reference) override {
    if (reference == nullptr) return E_POINTER;
    *reference = nullptr;
    for (const auto& [name, kept] : outputs_) {
      if (qm::EqualsNoCase(name, BstrView(field))) return kept.CopyTo(reference);
    }
    return S_OK;
  }

 protected:
  ~SpatialFilterPart() = default;
  bool HasGeometry() const { return static_cast<bool>(geometry_); }
  /// The clone's spatial part: its own copy of the geometry. False when memory runs out.
  bool CopySpatialPartTo(SpatialFilterPart& into) const {
    into.geometry_field_ = geometry_field_;
    into.outputs_ = outputs_;
    if (!geometry_) return true;
    into.geometry_ = CopyOf(geometry_.get());
    return static_cast<bool>(into.geometry_);
  }

 private:
  static ComPtr<IUnknown> CopyOf(IUnknown* geometry) {
    const auto clone = QueryAs<IClone>(geometry);
    ComPtr<IClone> copy;
    if (!clone || FAILED(clone->Clone(copy.put())) || !copy) return nullptr;
    return copy.As<IUnknown>();
  }

  ComPtr<IUnknown> geometry_;
  std::u16string geometry_field_;
  std::vector<std::pair<std::u16string, ComPtr<ISpatialReference>>> outputs_;
};

}  // namespace platform
