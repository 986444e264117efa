// Helpers of the band-statistics tests: a band of a raster view of a file opened through
// OpenView (or the test band that forwards to the module's band-statistics functions, for views
// a dataset refuses), a dataset that carries the view's name, the figures and unique values a band hands out, and a progress recorder.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "com/object.h"
#include "gridkit/raster_interfaces.h"
#include "host/progress.h"
#include "host/statistics.h"
#include "host/table.h"
#include "host/unique_values.h"
#include "nimbara/testing.h"
#include "raster_fixture.h"

namespace nimbara::test {

/// What a raster dataset answers of itself to a band's statistics: its full name (the given
/// raster dataset name) and the module's raster-dataset marker.
class NamedDataset final : public platform::Object<IDataset, INetCDFRasterDataset> {
 public:
  explicit NamedDataset(ComPtr<IName> name) : name_(std::move(name)) {}
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_FullName(IName** name) override { return name_.CopyTo(name); }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(LONG*) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Subsets(IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_Workspace(IWorkspace**) override { return E_NOTIMPL; }
  HRESULT get_PropertySet(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(BSTR, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

 private:
  ComPtr<IName> name_;
};

/// A raster view: variable, x, y, optional band dimension and selections (name, index).
struct ViewSpec {
  std::u16string variable;
  std::u16string x;
  std::u16string y;
  std::u16string band = {};
  std::vector<std::pair<std::u16string, LONG>> selections = {};
};

/// A file opened through the host's factory, and bands of raster views over it.
class BandFile {
 public:
  explicit BandFile(const fs::path& path) : opened_(OpenThroughFactory(path)) {}

  IUnknown* workspace() const { return opened_.workspace.get(); }
  INetCDFWorkspaceImpl* impl() const { return opened_.impl.get(); }

  /// Band `index` of the view opened through the workspace's OpenView (null when the view does
  /// not open); the file keeps the dataset for the band's life.
  ComPtr<IRasterBand> Band(const ViewSpec& spec, LONG index = 0) const {
    ViewRequest request(spec.variable, spec.x, spec.y, spec.band, spec.selections);
    request.name = ViewName(spec);
    const ComPtr<IDataset> dataset = OpenRaster(opened_, request);
    if (!dataset) return nullptr;
    ComPtr<IRasterBand> band;
    EXPECT_EQ(QueryAs<IRasterBandCollection>(dataset.get())->Item(index, band.put()), S_OK);
    std::lock_guard lock(mutex_);
    datasets_.push_back(dataset);
    return band;
  }

  /// The view's raster dataset name, held by a dataset stand-in.
  ComPtr<IUnknown> Dataset(const ViewSpec& spec) const {
    ComPtr<IMDRasterDatasetView> name = RasterName(opened_.name.get(), spec.variable, spec.x, spec.y, spec.band);
    if (!name) return nullptr;
    auto selections = QueryAs<IMDDatasetView>(name.get());
    for (const auto& [dimension, index] : spec.selections)
      EXPECT_EQ(selections->SelectDimensionIndex(Bstr(dimension).get(), index), S_OK);
    return platform::MakeObject<IUnknown, NamedDataset>(QueryAs<IName>(name.get()));
  }

  /// A stand-in band over the view, for views a raster dataset refuses to open: the module's
  /// band-statistics functions behind a band, named as the dataset names its bands.
  ComPtr<IRasterBand> StandInBand(const ViewSpec& spec, LONG index = 0) const {
    const std::u16string name = spec.band.empty() ? u"SelfBand" : u"Band_" + qm::Utf8ToUtf16(std::to_string(index + 1));
    return ComPtr<IRasterBand>::Attach(vexo::testing::CreateStatisticsBand(workspace(), Dataset(spec).get(), index, name));
  }

 private:
  // One view name per view: the workspace's view cache answers a name with its dataset.
  static std::u16string ViewName(const ViewSpec& spec) {
    std::u16string name = spec.variable + u"_" + spec.x + u"_" + spec.y + u"_" + spec.band;
    for (const auto& [dimension, index] : spec.selections) name += u"_" + dimension + qm::Utf8ToUtf16(std::to_string(index));
    return name;
  }

  OpenedFile opened_;
  mutable std::mutex mutex_;
  mutable std::vector<ComPtr<IDataset>> datasets_;
};

/// The four figures of a band's statistics object.
struct Figures {
  double minimum = 0, maximum = 0, mean = 0, deviation = 0;
  VARIANT_BOOL valid = VARIANT_FALSE;
};

inline Figures StatisticsOf(IRasterBand* band) {
  Figures f;
  ComPtr<IUnknown> object;
  EXPECT_EQ(band->get_Statistics(object.put()), S_OK);
  auto statistics = QueryAs<IRasterStatistics>(object.get());
  EXPECT_TRUE(statistics) << "no statistics object";
  if (!statistics) return f;
  statistics->get_Minimum(&f.minimum);
  statistics->get_Maximum(&f.maximum);
  statistics->get_Mean(&f.mean);
  statistics->get_StandardDeviation(&f.deviation);
  statistics->get_IsValid(&f.valid);
  return f;
}

/// (value, count) pairs of a band's unique values in index order; empty for none.
inline std::vector<std::pair<LONG, LONG>> UniqueValuesOf(IRasterBand* band) {
  std::vector<std::pair<LONG, LONG>> out;
  ComPtr<IUniqueValues> values;
  EXPECT_EQ(vexo::testing::BandComputeUniqueValues(band, values.put()), S_OK);
  if (!values) return out;
  LONG n = 0;
  EXPECT_EQ(values->get_Count(&n), S_OK);
  for (LONG i = 0; i < n; ++i) {
    qm::Variant value;
    LONG count = 0;
    EXPECT_EQ(values->get_UniqueValue(i, &value), S_OK);
    EXPECT_EQ(values->get_UniqueCount(i, &count), S_OK);
    out.emplace_back(value.lVal, count);
  }
  return out;
}

inline bool HasUniqueValues(IRasterBand* band) {
  ComPtr<IUniqueValues> values;
  EXPECT_EQ(vexo::testing::BandComputeUniqueValues(band, values.put()), S_OK);
  return static_cast<bool>(values);
}

/// The rows of an attribute table as (OID, Value, Count), by object id from 0.
inline std::vector<std::vector<LONG>> TableRows(ITable* table) {
  std::vector<std::vector<LONG>> rows;
  LONGLONG count = 0;
  EXPECT_EQ(table->CountRows(nullptr, &count), S_OK);
  LONG oid_field = -1, value_field = -1, count_field = -1;
  table->FindField(Bstr(u"OID").get(), &oid_field);
  table->FindField(Bstr(u"Value").get(), &value_field);
  table->FindField(Bstr(u"Count").get(), &count_field);
  for (LONGLONG oid = 0; oid < count; ++oid) {
    ComPtr<IRow> row;
    EXPECT_EQ(table->GetRowByOID(oid, row.put()), S_OK) << "row " << oid;
    if (!row) break;
    std::vector<LONG> values;
    for (LONG field : {oid_field, value_field, count_field}) {
      qm::Variant v;
      EXPECT_EQ(row->get_Value(field, &v), S_OK);
      EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
      values.push_back(v.lVal);
    }
    rows.push_back(values);
  }
  return rows;
}

/// Every call the workspace's progress object hears.
class ProgressRecorder {
 public:
  using Event = platform::ProgressEvent;
  explicit ProgressRecorder(INetCDFWorkspaceImpl* workspace) {
    EXPECT_EQ(qm::QmCreateInstance(CLSID_CancelTracker, tracker_.put()), S_OK);
    EXPECT_EQ(platform::SetProgressObserver(tracker_.get(),
                                            [this](const Event& e) {
                                              std::lock_guard lock(mutex_);
                                              events_.push_back(e);
                                            }),
              S_OK);
    EXPECT_EQ(workspace->putref_ProgressTracker(tracker_.get()), S_OK);
  }
  IUnknown* tracker() const { return tracker_.get(); }
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  std::vector<LONG> Numbers(Event::Kind kind) {
    std::vector<LONG> out;
    for (const Event& e : events())
      if (e.kind == kind) out.push_back(e.number);
    return out;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const Event& e : events())
      if (e.kind == Event::kMessage) out.push_back(qm::Utf16ToUtf8(e.text));
    return out;
  }

 private:
  ComPtr<ITrackCancel> tracker_;
  std::mutex mutex_;
  std::vector<Event> events_;
};

/// Relative closeness with an absolute floor (for figures of 0).
inline void ExpectClose(double actual, double expected, const char* what, double relative = 1e-9) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    return;
  }
  EXPECT_NEAR(actual, expected, std::max(std::fabs(expected) * relative, 1e-12)) << what;
}

}  // namespace nimbara::test
