// Geographic coordinate systems of the spatial-reference stand-in: code 4326 from the
// factory, or any valid definition read back from a projection text.
#include "host/coordinate_system_objects.h"

namespace platform::crs {
namespace {

class GeographicCs final : public SpatialReferenceObject<IGeographicCoordinateSystem, IGeographicExtent> {
 public:
  explicit GeographicCs(GeographicData data) : data_(std::move(data)) {}

  // IGeographicExtent: the extent the system is used over, recorded.
  HRESULT SetUsedExtent(WKSEnvelope* extent) override {
    if (!extent) return E_POINTER;
    return Note("extent", {extent->XMin, extent->YMin, extent->XMax, extent->YMax});
  }
  const GeographicData& Data() const { return data_; }

  HRESULT get_Name(BSTR* name) override { return GiveText(data_.name, name); }
  HRESULT get_AngularUnit(IAngularUnit** unit) override {
    if (!unit) return E_POINTER;
    *unit = MakeAngularUnit(data_.unit).Detach();
    return *unit ? S_OK : E_OUTOFMEMORY;
  }

 protected:
  std::optional<std::u16string> Text() override { return WriteWkt1(data_); }

 private:
  const GeographicData data_;
};

}  // namespace

GeographicData Wgs84() {
  return {u"GCS_WGS_1984", u"WGS_1984",  u"WGS_1984", 6378137.0,
          298.257223563,   u"Greenwich", 0.0,         {u"Degree", 0.017453292519943295}};
}

ComPtr<IGeographicCoordinateSystem> MakeGeographic(GeographicData data) {
  return platform::MakeObject<IGeographicCoordinateSystem, GeographicCs>(std::move(data));
}

std::optional<GeographicData> GeographicDataOf(IGeographicCoordinateSystem* geographic) {
  if (const auto* own = dynamic_cast<const GeographicCs*>(geographic)) return own->Data();
  return std::nullopt;
}

}  // namespace platform::crs
