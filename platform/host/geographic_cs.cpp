// Geographic coordinate systems of the spatial-reference stand-in: code 4326 from the
// factory, or any valid definition read back from a projection text.
#include "host/coordinate_system_objects.h"

namespace platform::crs {
namespace {

class GeographicCs final : public SpatialReferenceObject<IGeographicCoordinateSystem, IGeographicExtent> {
 public:
  explicit GeographicCs(GeographicData data) : data_(std::move(data)) {}

  // IGeographicExtent: the extent the system is used over, recorded.
  HRESULT ReservedExtent1() override { return E_NOTIMPL; }
  HRESULT ReservedExtent2() override { return E_NOTIMPL; }
  HRESULT ReservedExtent3() override { return E_NOTIMPL; }
  HRESULT ReservedExtent4() override { return E_NOTIMPL; }
  HRESULT ReservedExtent5() override { return E_NOTIMPL; }
  HRESULT ReservedExtent6() override { return E_NOTIMPL; }
  HRESULT ReservedExtent7() override { return E_NOTIMPL; }
  HRESULT ReservedExtent8() override { return E_NOTIMPL; }
  HRESULT ReservedExtent9() override { return E_NOTIMPL; }
  HRESULT ReservedExtent10() override { return E_NOTIMPL; }
  HRESULT ReservedExtent11() override { return E_NOTIMPL; }
  HRESULT ReservedExtent12() override { return E_NOTIMPL; }
  HRESULT ReservedExtent13() override { return E_NOTIMPL; }
  HRESULT ReservedExtent14() override { return E_NOTIMPL; }
  HRESULT ReservedExtent15() override { return E_NOTIMPL; }
  HRESULT ReservedExtent16() override { return E_NOTIMPL; }
  HRESULT ReservedExtent17() override { return E_NOTIMPL; }
  HRESULT ReservedExtent18() override { return E_NOTIMPL; }
  HRESULT ReservedExtent19() override { return E_NOTIMPL; }
  HRESULT ReservedExtent20() override { return E_NOTIMPL; }
  HRESULT ReservedExtent21() override { return E_NOTIMPL; }
  HRESULT ReservedExtent22() override { return E_NOTIMPL; }
  HRESULT ReservedExtent23() override { return E_NOTIMPL; }
  HRESULT ReservedExtent24() override { return E_NOTIMPL; }
  HRESULT ReservedExtent25() override { return E_NOTIMPL; }
  HRESULT ReservedExtent26() override { return E_NOTIMPL; }
  HRESULT ReservedExtent27() override { return E_NOTIMPL; }
  HRESULT ReservedExtent28() override { return E_NOTIMPL; }
  HRESULT ReservedExtent29() override { return E_NOTIMPL; }
  HRESULT ReservedExtent30() override { return E_NOTIMPL; }
  HRESULT ReservedExtent31() override { return E_NOTIMPL; }
  HRESULT ReservedExtent32() override { return E_NOTIMPL; }
  HRESULT ReservedExtent33() override { return E_NOTIMPL; }
  HRESULT ReservedExtent34() override { return E_NOTIMPL; }
  HRESULT ReservedExtent35() override { return E_NOTIMPL; }
  HRESULT ReservedExtent36() override { return E_NOTIMPL; }
  HRESULT ReservedExtent37() override { return E_NOTIMPL; }
  HRESULT ReservedExtent38() override { return E_NOTIMPL; }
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
