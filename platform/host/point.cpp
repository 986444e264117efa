/*
 * Stores two doubles and gives them back unchanged: no setter checks its value, so NaN and
 * infinity are kept too. The class is registered under its id when the last constant is
 * initialised.
 */
#include "host/point.h"

#include "com/object.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"

namespace {
class Pnt final : public platform::Object<IPnt> {
 public:
  HRESULT get_X(double* x) override { return platform::GiveValue(x_, x); }
  HRESULT put_X(double x) override {
    x_ = x;
    return S_OK;
  }
  HRESULT get_Y(double* y) override { return platform::GiveValue(y_, y); }
  HRESULT put_Y(double y) override {
    y_ = y;
    return S_OK;
  }
  HRESULT SetCoords(double x, double y) override {
    x_ = x;
    y_ = y;
    return S_OK;
  }
  HRESULT QueryCoords(double* x, double* y) override {
    // Both pointers are tested before the first write, so a failed call changes neither out.
    if (x == nullptr || y == nullptr) return E_POINTER;
    *x = x_;
    *y = y_;
    return S_OK;
  }

 private:
  double x_ = 0.0;
  double y_ = 0.0;
};

HRESULT CreatePnt(REFIID iid, void** ppv) { return platform::CreateObject<Pnt>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_Pnt, CreatePnt);
}  // namespace
