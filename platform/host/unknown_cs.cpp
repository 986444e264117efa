// The unknown coordinate system: what the host draws data in when nothing better is known.
// Its projection text is empty, which the factory does not read back.
#include "host/coordinate_system_objects.h"
#include "qmbase/create_instance.h"

namespace platform::crs {
namespace {

class UnknownCs final : public SpatialReferenceObject<IUnknownCoordinateSystem> {
 protected:
  std::optional<std::u16string> Text() override { return std::u16string(); }
};

HRESULT CreateUnknownCs(REFIID iid, void** ppv) { return platform::CreateObject<UnknownCs>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_UnknownCoordinateSystem, CreateUnknownCs);

}  // namespace

}  // namespace platform::crs
