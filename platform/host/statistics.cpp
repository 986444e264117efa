#include "host/statistics.h"

#include <cmath>
#include <limits>

#include "com/object.h"
#include "qmbase/create_instance.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

HRESULT Give(double value, double* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// Welford's running mean and sum of squared deviations, taken about the first value: data
// far from 0 but close together (1e6 + small differences) then keeps its digits in the mean
// as well as in the deviation, where a sum of squares would cancel them away.
class StatisticsAccumulator final : public platform::Object<IStatisticsAccumulator, IStatisticsResults> {
 public:
  HRESULT Initialize(LONG) override {
    f_ = Figures{};
    return S_OK;
  }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT AddValue(double value) override {
    if (std::isnan(value)) return S_OK;
    if (f_.count == 0) f_.origin = value;
    ++f_.count;
    const double shifted = value - f_.origin;
    const double delta = shifted - f_.mean;
    f_.mean += delta / static_cast<double>(f_.count);
    f_.squares += delta * (shifted - f_.mean);
    if (value < f_.minimum) f_.minimum = value;
    if (value > f_.maximum) f_.maximum = value;
    return S_OK;
  }

  HRESULT get_Count(LONGLONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = f_.count;
    return S_OK;
  }
  HRESULT get_Minimum(double* minimum) override { return Give(Empty() ? kNaN : f_.minimum, minimum); }
  HRESULT get_Maximum(double* maximum) override { return Give(Empty() ? kNaN : f_.maximum, maximum); }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT get_Mean(double* mean) override { return Give(Empty() ? kNaN : f_.origin + f_.mean, mean); }
  HRESULT get_StandardDeviation(double* deviation) override {
    return Give(Empty() ? kNaN : std::sqrt(f_.squares / static_cast<double>(f_.count)), deviation);
  }

 private:
  struct Figures {
    LONGLONG count = 0;
    double origin = 0.0;   // the first value
    double mean = 0.0;     // of the values less the origin
    double squares = 0.0;  // sum of squared deviations from the mean
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
  };
  bool Empty() const { return f_.count == 0; }

  Figures f_;
};

class RasterStatistics final : public platform::Object<IRasterStatistics> {
 public:
  HRESULT get_Minimum(double* value) override { return Give(minimum_, value); }
  HRESULT put_Minimum(double value) override { return Put(minimum_, value); }
  HRESULT get_Maximum(double* value) override { return Give(maximum_, value); }
  HRESULT put_Maximum(double value) override { return Put(maximum_, value); }
  HRESULT get_Mean(double* value) override { return Give(mean_, value); }
  HRESULT put_Mean(double value) override { return Put(mean_, value); }
  HRESULT get_StandardDeviation(double* value) override { return Give(deviation_, value); }
  HRESULT put_StandardDeviation(double value) override { return Put(deviation_, value); }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT get_IsValid(VARIANT_BOOL* valid) override {
    if (valid == nullptr) return E_POINTER;
    *valid = valid_;
    return S_OK;
  }
  HRESULT put_IsValid(VARIANT_BOOL valid) override {
    valid_ = valid ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  static HRESULT Put(double& target, double value) {
    target = value;
    return S_OK;
  }

  double minimum_ = 0.0;
  double maximum_ = 0.0;
  double mean_ = 0.0;
  double deviation_ = 0.0;
  VARIANT_BOOL valid_ = VARIANT_FALSE;
};

HRESULT CreateAccumulator(REFIID iid, void** ppv) { return platform::CreateObject<StatisticsAccumulator>(iid, ppv); }
HRESULT CreateRasterStatistics(REFIID iid, void** ppv) { return platform::CreateObject<RasterStatistics>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_StatisticsAccumulator, CreateAccumulator) &&
                        qm::RegisterHostClass(CLSID_RasterStatistics, CreateRasterStatistics);
}  // namespace
