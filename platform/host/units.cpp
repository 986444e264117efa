// Linear and angular units of the spatial-reference stand-in. A linear unit is created by
// class id and defined through ILinearUnitEdit; an angular unit comes with its geographic system.
#include <mutex>

#include "host/coordinate_system_objects.h"
#include "qmbase/create_instance.h"

namespace platform::crs {
namespace {

class LinearUnit final : public platform::Object<ILinearUnit, ILinearUnitEdit> {
 public:
  LinearUnit() = default;
  explicit LinearUnit(LinearUnitData data) : data_(std::move(data)) {}

  HRESULT get_Name(BSTR* name) override {
    std::lock_guard lock(mutex_);
    return GiveText(data_.name, name);
  }
  HRESULT get_MetersPerUnit(double* meters) override {
    if (!meters) return E_POINTER;
    std::lock_guard lock(mutex_);
    *meters = data_.meters_per_unit;
    return S_OK;
  }
  HRESULT Define(BSTR name, BSTR, BSTR, BSTR, double meters_per_unit) override {
    LinearUnitData data{TextOf(name), meters_per_unit};
    if (!IsValid(data)) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    data_ = std::move(data);
    return S_OK;
  }

 private:
  std::mutex mutex_;
  LinearUnitData data_;  // an undefined unit: no name, 0 meters (refused by every definition)
};

class AngularUnit final : public platform::Object<IAngularUnit> {
 public:
  explicit AngularUnit(AngularUnitData data) : data_(std::move(data)) {}
  HRESULT get_Name(BSTR* name) override { return GiveText(data_.name, name); }
  HRESULT get_RadiansPerUnit(double* radians) override {
    if (!radians) return E_POINTER;
    *radians = data_.radians_per_unit;
    return S_OK;
  }

 private:
  const AngularUnitData data_;
};

HRESULT CreateLinearUnit(REFIID iid, void** ppv) { return platform::CreateObject<LinearUnit>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_LinearUnit, CreateLinearUnit);

}  // namespace

ComPtr<ILinearUnit> MakeLinearUnit(LinearUnitData data) {
  return platform::MakeObject<ILinearUnit, LinearUnit>(std::move(data));
}

ComPtr<IAngularUnit> MakeAngularUnit(AngularUnitData data) {
  return platform::MakeObject<IAngularUnit, AngularUnit>(std::move(data));
}

}  // namespace platform::crs
