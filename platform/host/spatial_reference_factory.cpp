// The spatial-reference factory of the stand-in: coordinate systems from projection text,
// projections by host factory code, and the geographic system of code 4326.
#include "host/coordinate_system_objects.h"
#include "qmbase/create_instance.h"

namespace platform::crs {
namespace {

constexpr LONG kWgs84Code = 4326;

class SpatialReferenceFactory final : public platform::Object<ISpatialReferenceFactory> {
 public:
  HRESULT CreateFromText(BSTR text, ISpatialReference** reference, LONG* characters_read) override {
    if (!reference) return E_POINTER;
    *reference = nullptr;
    if (characters_read) *characters_read = 0;
    return platform::Guard([&]() -> HRESULT {
      const std::optional<Wkt1Definition> definition = ReadWkt1(BstrView(text));
      if (!definition) return E_INVALIDARG;
      ComPtr<ISpatialReference> made;
      if (const auto* g = std::get_if<GeographicData>(&*definition))
        made = MakeGeographic(*g).As<ISpatialReference>();
      else
        made = MakeProjected(std::get<ProjectedData>(*definition));
      if (!made) return E_OUTOFMEMORY;
      if (characters_read) *characters_read = static_cast<LONG>(SysStringLen(text));
      *reference = made.Detach();
      return S_OK;
    });
  }
  HRESULT CreateProjection(LONG code, IProjection** projection) override {
    if (!projection) return E_POINTER;
    *projection = MakeProjection(code).Detach();
    return *projection ? S_OK : E_INVALIDARG;
  }
  HRESULT CreateGeographicCoordinateSystem(LONG code, IGeographicCoordinateSystem** geographic) override {
    if (!geographic) return E_POINTER;
    *geographic = nullptr;
    if (code != kWgs84Code) return E_INVALIDARG;
    *geographic = MakeGeographic(Wgs84()).Detach();
    return *geographic ? S_OK : E_OUTOFMEMORY;
  }
};

HRESULT CreateFactory(REFIID iid, void** ppv) { return platform::CreateObject<SpatialReferenceFactory>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_SpatialReferenceFactory, CreateFactory);

}  // namespace
}  // namespace platform::crs
