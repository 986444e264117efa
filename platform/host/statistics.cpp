/*
 * Keeps band statistics in two kinds of host object, both made through factories registered during
 * static initialization. The accumulator passes values to a RunningStatistics and works out its
 * figures on reading; the raster object only stores what callers put there. Nothing here moves
 * figures from one to the other.
 */
#include "host/statistics.h"

#include "com/object.h"
#include "host/out_values.h"
#include "qmbase/create_instance.h"

namespace {
using platform::GiveValue;

class StatisticsAccumulator final : public platform::Object<IStatisticsAccumulator, IStatisticsResults> {
 public:
  HRESULT Initialize(LONG) override {
    // A fresh object also drops the unfinished block and puts minimum and maximum back to their
    // infinities, so nothing carries over.
    running_ = platform::RunningStatistics();
    return S_OK;
  }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT AddValue(double value) override {
    running_.Add(value);
    return S_OK;
  }

  // Each getter runs Read anew, which merges the open block into a copy, so reading between values
  // disturbs nothing. After 2 and 4: block sum 2, block squares 4, mean 3, squared deviations 4 -
  // 2 * 1 = 2, deviation 1.
  HRESULT get_Count(LONGLONG* count) override { return GiveValue<LONGLONG>(running_.Read().count, count); }
  HRESULT get_Minimum(double* minimum) override { return GiveValue(running_.Read().minimum, minimum); }
  HRESULT get_Maximum(double* maximum) override { return GiveValue(running_.Read().maximum, maximum); }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT get_Mean(double* mean) override { return GiveValue(running_.Read().mean, mean); }
  HRESULT get_StandardDeviation(double* deviation) override { return GiveValue(running_.Read().deviation, deviation); }

 private:
  platform::RunningStatistics running_;
};

class RasterStatistics final : public platform::Object<IRasterStatistics> {
 public:
  HRESULT get_Minimum(double* value) override { return GiveValue(minimum_, value); }
  // Putting a figure leaves valid_ as it was; validity is set separately through put_IsValid.
  HRESULT put_Minimum(double value) override { return Put(minimum_, value); }
  HRESULT get_Maximum(double* value) override { return GiveValue(maximum_, value); }
  HRESULT put_Maximum(double value) override { return Put(maximum_, value); }
  HRESULT get_Mean(double* value) override { return GiveValue(mean_, value); }
  HRESULT put_Mean(double value) override { return Put(mean_, value); }
  HRESULT get_StandardDeviation(double* value) override { return GiveValue(deviation_, value); }
  HRESULT put_StandardDeviation(double value) override { return Put(deviation_, value); }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT get_IsValid(VARIANT_BOOL* valid) override { return GiveValue(valid_, valid); }
  HRESULT put_IsValid(VARIANT_BOOL valid) override {
    // Normalizes to the two COM values: 1 is stored as VARIANT_TRUE, which is -1.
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
// The second class is registered only if the first registration succeeds.
const bool registered = qm::RegisterHostClass(CLSID_StatisticsAccumulator, CreateAccumulator) &&
                        qm::RegisterHostClass(CLSID_RasterStatistics, CreateRasterStatistics);
}  // namespace
