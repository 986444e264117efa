// Point feature classes of the in-memory workspace. A feature class is a table of the
// workspace whose shape field is stored as four double columns (x, y, z, m; an absent z or m
// is null); the class presents the fields it was made with, shape included, and maps every
// other field to its column. A spatial filter's geometry restricts a search to the points
// inside its envelope (bounds included).
#include "host/memory_feature_class.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "com/bstr.h"
#include "com/guard.h"
#include "com/object.h"
#include "host/object_id_set.h"
#include "host/out_values.h"
#include "host/point_projection.h"
#include "host/property_set.h"
#include "host/query_filter.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "storekit/cursor_util.h"

namespace platform::memory {
namespace {

// Stands for an absent coordinate while a point is in memory. PutCoordinate stores it as null and
// GetCoordinate gives it back for a null, so a NaN never reaches a column.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kCoordinates = 4;  // x, y, z, m

// Where the class keeps what: the outer fields, the table, and the column of each field.
struct Layout {
  // Indexes into these fields are the ones callers use; indexes into the table's columns are
  // different once the shape has been passed, and `column` translates between them.
  ComPtr<IFields> fields;  // as the class was made, shape included
  LONG shape = -1;         // the shape field's index among `fields`
  // For outer fields id, shape, name this is {0, -1, 1}: the shape takes no column of its own, so
  // the fields behind it move down by one. The four coordinates then follow as columns 2 to 5.
  std::vector<LONG> column;  // per outer field: its column in the table; -1 for the shape
  LONG coordinate[kCoordinates] = {-1, -1, -1, -1};
  // Kept beside the indexes because filters address columns by name: WindowClause and ColumnFilter
  // write these into the where clause and the field list.
  std::u16string coordinate_names[kCoordinates];
  bool has_z = false, has_m = false;
  // The system the stored coordinates are in; null when the shape field's geometry definition
  // gives none, and then no search projects.
  ComPtr<ISpatialReference> reference;
  // A search's shapes handed out in another system: the projection into it.
  std::shared_ptr<const PointProjection> projection;
  // Set only on the copy of the layout that OutputLayout makes for one search. While it is null,
  // points are handed out with `reference`.
  ComPtr<ISpatialReference> output;
};

HRESULT PutCoordinate(IRowBuffer* row, LONG column, double value) {
  // An infinite value is stored as a number; only NaN becomes null.
  return row->put_Value(column, std::isnan(value) ? qm::Variant::Null() : qm::Variant::R8(value));
}

double GetCoordinate(IRowBuffer* row, LONG column) {
  qm::Variant value;
  // A failed read, a null and a value of another type all come back as NaN, so callers need one
  // test for a missing coordinate.
  if (FAILED(row->get_Value(column, &value)) || value.vt != VT_R8) return kNaN;
  return value.dblVal;
}

// Builds a fresh point from the row's columns at each call, so changing a point that was handed
// out does not change the row; it has to be put back. A null result means the row has no shape to
// give, and callers report that as a null shape with success.
ComPtr<IPoint> MakePoint(const Layout& layout, IRowBuffer* row) {
  double x = GetCoordinate(row, layout.coordinate[0]);
  double y = GetCoordinate(row, layout.coordinate[1]);
  // Either coordinate missing is enough to make the shape null; a missing z or m is not.
  if (std::isnan(x) || std::isnan(y)) return nullptr;
  // Must come before PutCoords, which takes the projected x and y. The z and m below are read
  // straight from their columns and are not projected.
  if (layout.projection && !layout.projection->Apply(x, y)) return nullptr;  // a place the output system lacks
  ComPtr<IPoint> point;
  if (FAILED(qm::QmCreateInstance(CLSID_Point, point.put())) || !point) return nullptr;
  (void)point->PutCoords(x, y);
  // The stored z is handed out only when the class was made with z, since PutShape fills the
  // column either way. A null z arrives at the point as NaN.
  if (layout.has_z) {
    (void)point->put_Z(GetCoordinate(row, layout.coordinate[2]));
    if (const auto aware = point.As<IZAware>()) (void)aware->put_ZAware(VARIANT_TRUE);
  }
  if (layout.has_m) {
    (void)point->put_M(GetCoordinate(row, layout.coordinate[3]));
    if (const auto aware = point.As<IMAware>()) (void)aware->put_MAware(VARIANT_TRUE);
  }
  (void)point->putref_SpatialReference(layout.output ? layout.output.get() : layout.reference.get());
  return point;
}

// The shape's point into the four columns (a null shape clears them).
HRESULT PutShape(const Layout& layout, IRowBuffer* row, IGeometry* shape) {
  // Starting from NaN makes the null shape an ordinary case: nothing is read and the loop below
  // writes four nulls.
  double xyzm[kCoordinates] = {kNaN, kNaN, kNaN, kNaN};
  if (shape) {
    const auto point = QueryAs<IPoint>(shape);
    // A geometry that is not a point is refused here, before a column is written, so the row keeps
    // its earlier shape.
    if (!point) return E_INVALIDARG;
    HRESULT hr = point->QueryCoords(&xyzm[0], &xyzm[1]);
    // z and m are stored even when the class has neither, and MakePoint decides what is shown. The
    // coordinates go in as given, so the shape is expected in the class's own spatial reference.
    if (SUCCEEDED(hr)) hr = point->get_Z(&xyzm[2]);
    if (SUCCEEDED(hr)) hr = point->get_M(&xyzm[3]);
    if (FAILED(hr)) return hr;
  }
  for (int c = 0; c < kCoordinates; ++c) {
    const HRESULT hr = PutCoordinate(row, layout.coordinate[c], xyzm[c]);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The values of a feature or a feature buffer over a row or row buffer of the table.
template <class Interface, class Inner, class... More>
class FeatureValues : public platform::Object<Interface, More...> {
 public:
  // The layout is shared and constant. A feature made by a search keeps that search's layout,
  // projection included, after its cursor is gone.
  FeatureValues(std::shared_ptr<const Layout> layout, ComPtr<Inner> inner)
      : layout_(std::move(layout)), inner_(std::move(inner)) {}
  // The table's own row or buffer behind this object. FeatureCursor needs it to insert, because
  // the table's cursor is given its own buffer and not this wrapper.
  Inner* inner() const { return inner_.get(); }

  HRESULT get_Value(LONG index, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    // The index counts outer fields, shape included, so it is checked against `column` and not
    // against the table's field count.
    if (index < 0 || static_cast<size_t>(index) >= layout_->column.size()) return E_INVALIDARG;
    if (index == layout_->shape) {
      // The variant is overwritten without being cleared, so the caller passes one that owns
      // nothing.
      VariantInit(value);
      ComPtr<IPoint> point = MakePoint(*layout_, inner_.get());
      if (!point) {
        value->vt = VT_NULL;
        return S_OK;
      }
      value->vt = VT_UNKNOWN;
      // Detach hands the point's one reference to the variant, and clearing the variant releases
      // it. The two casts choose one IUnknown base, as the point's interface derives from it
      // through IGeometry.
      value->punkVal = static_cast<IUnknown*>(static_cast<IGeometry*>(point.Detach()));
      return S_OK;
    }
    return inner_->get_Value(layout_->column[static_cast<size_t>(index)], value);
  }
  HRESULT put_Value(LONG index, VARIANT value) override {
    if (index < 0 || static_cast<size_t>(index) >= layout_->column.size()) return E_INVALIDARG;
    if (index == layout_->shape) {
      // An empty variant clears the shape just as a null one does. Other types than an interface
      // pointer are refused, and so is an object that does not answer IGeometry.
      if (value.vt == VT_NULL || value.vt == VT_EMPTY) return PutShape(*layout_, inner_.get(), nullptr);
      if (value.vt != VT_UNKNOWN) return E_INVALIDARG;
      const auto geometry = QueryAs<IGeometry>(value.punkVal);
      return geometry ? PutShape(*layout_, inner_.get(), geometry.get()) : E_INVALIDARG;
    }
    // The column cannot be -1 here, because the shape's index was dealt with above.
    return inner_->put_Value(layout_->column[static_cast<size_t>(index)], value);
  }
  HRESULT get_Fields(IFields** fields) override { return GiveCopy(layout_->fields, fields); }
  HRESULT get_Shape(IGeometry** shape) override {
    if (shape == nullptr) return E_POINTER;
    *shape = nullptr;
    // A row without a point succeeds with a null shape, so callers test the pointer as well as the
    // result.
    if (ComPtr<IPoint> point = MakePoint(*layout_, inner_.get())) *shape = static_cast<IGeometry*>(point.Detach());
    return S_OK;
  }
  HRESULT putref_Shape(IGeometry* shape) override { return PutShape(*layout_, inner_.get(), shape); }

 protected:
  std::shared_ptr<const Layout> layout_;
  ComPtr<Inner> inner_;
};

class FeatureBuffer final : public FeatureValues<IFeatureBuffer, IRowBuffer> {
 public:
  using FeatureValues::FeatureValues;

 private:
  // IRowBuffer is a base of IFeatureBuffer and is not named in the class's interface list, so the
  // query for it is answered here with the same object.
  void* QueryOther(REFIID iid) override {
    return iid == IRowBuffer::iid ? static_cast<IRowBuffer*>(this) : nullptr;
  }
};

class Feature final : public FeatureValues<IFeature, IRow, IRowObjectId64> {
 public:
  using FeatureValues::FeatureValues;
  // The id is the table row's own. Callers with ids beyond 32 bits use get_OID64 below.
  HRESULT get_OID(LONG* oid) override { return inner_->get_OID(oid); }
  /// The id of the table's row the feature is.
  HRESULT get_OID64(LONGLONG* oid) override {
    if (oid == nullptr) return E_POINTER;
    *oid = 0;
    const auto wide = QueryAs<IRowObjectId64>(inner_.get());
    // E_NOTIMPL tells that the row underneath has no 64-bit id; the output is 0 then.
    return wide ? wide->get_OID64(oid) : E_NOTIMPL;
  }
  HRESULT get_Table(ITable** table) override { return inner_->get_Table(table); }
  HRESULT get_Extent(IEnvelope** extent) override {
    if (extent == nullptr) return E_POINTER;
    *extent = nullptr;
    ComPtr<IEnvelope> made;
    HRESULT hr = qm::QmCreateInstance(CLSID_Envelope, made.put());
    if (FAILED(hr)) return hr;
    // The point comes from MakePoint, so under a search with an output system the extent is in
    // that system too. A feature without a point gets the newly made envelope as it is, with S_OK.
    if (const ComPtr<IPoint> point = MakePoint(*layout_, inner_.get())) {
      if (FAILED(hr = point->QueryEnvelope(made.get()))) return hr;
    }
    *extent = made.Detach();
    return S_OK;
  }

 private:
  void* QueryOther(REFIID iid) override {
    if (iid == IRow::iid) return static_cast<IRow*>(this);
    if (iid == IRowBuffer::iid) return static_cast<IRowBuffer*>(this);
    return nullptr;
  }
};

// The rectangle a search keeps, bounds included.
struct Window {
  // While false the bounds mean nothing and Holds accepts every point, including one without
  // coordinates.
  bool active = false;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool Holds(double x, double y) const {
    // Each comparison with NaN is false, so an active window drops rows without a point. A window
    // of 0 to 10 keeps x = 0 and x = 10.
    return !active || (x >= xmin && x <= xmax && y >= ymin && y <= ymax);
  }
};

// A search's or an insert's features, as features and as rows.
class FeatureCursor final : public platform::Object<IFeatureCursor, ICursor> {
 public:
  // `closing` is work to do after the last row is stored; searches leave it empty and Insert
  // passes the making of the index.
  FeatureCursor(std::shared_ptr<const Layout> layout, ComPtr<ICursor> inner, Window window,
                std::function<void()> closing = {})
      : layout_(std::move(layout)), inner_(std::move(inner)), window_(window), closing_(std::move(closing)) {}
  // The order matters: releasing the table's cursor lets it finish its pending rows, and only then
  // does `closing` see all of them. Both wait for the last reference to this cursor, so a caller
  // that holds on to it delays the index.
  ~FeatureCursor() override {
    inner_.reset();  // an insert's rows are stored first
    if (closing_) closing_();
  }

  HRESULT get_Fields(IFields** fields) override { return GiveCopy(layout_->fields, fields); }
  HRESULT FindField(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = -1;
    return layout_->fields->FindField(name, index);
  }
  HRESULT NextFeature(IFeature** feature) override {
    if (feature == nullptr) return E_POINTER;
    *feature = nullptr;
    for (;;) {
      ComPtr<IRow> row;
      const HRESULT hr = inner_->NextRow(row.put());
      // The end is S_FALSE with a null feature; failures pass through unchanged. Loops over this
      // cursor therefore compare with S_OK and do not use SUCCEEDED alone.
      if (hr != S_OK || !row) return FAILED(hr) ? hr : S_FALSE;
      if (window_.active) {
        // The stored coordinates are tested, not the projected ones, because WindowOf has already
        // moved the window into the class's system.
        const double x = GetCoordinate(row.get(), layout_->coordinate[0]);
        const double y = GetCoordinate(row.get(), layout_->coordinate[1]);
        if (!window_.Holds(x, y)) continue;
      }
      // Gives the feature the cursor's layout, which for a search with an output system is the
      // projecting copy.
      ComPtr<IFeature> made = platform::MakeObject<IFeature, Feature>(layout_, row);
      if (!made) return E_OUTOFMEMORY;
      *feature = made.Detach();
      return S_OK;
    }
  }
  HRESULT NextRow(IRow** row) override {
    if (row == nullptr) return E_POINTER;
    *row = nullptr;
    ComPtr<IFeature> feature;
    // Features and rows are read from one position, so a caller may mix the two calls and each row
    // comes once. The end is S_FALSE here as well.
    const HRESULT hr = NextFeature(feature.put());
    if (hr != S_OK) return hr;
    *row = static_cast<IRow*>(feature.Detach());
    return S_OK;
  }
  HRESULT UpdateFeature(IFeature*) override { return E_NOTIMPL; }
  HRESULT UpdateRow(IRow*) override { return E_NOTIMPL; }
  HRESULT DeleteFeature() override { return E_NOTIMPL; }
  HRESULT DeleteRow() override { return E_NOTIMPL; }
  HRESULT InsertFeature(IFeatureBuffer* buffer, VARIANT* oid) override {
    // Only buffers of this file's own class can be unwrapped to the table's buffer. The cast gives
    // null for a foreign buffer and for a null one, and both end in E_INVALIDARG.
    auto* own = dynamic_cast<FeatureBuffer*>(buffer);
    if (own == nullptr) return E_INVALIDARG;
    return inner_->InsertRow(own->inner(), oid);
  }
  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* oid) override {
    // A buffer of another kind becomes null in the cast, and InsertFeature refuses it.
    return InsertFeature(dynamic_cast<FeatureBuffer*>(buffer), oid);
  }
  HRESULT Flush() override { return inner_->Flush(); }

 private:
  std::shared_ptr<const Layout> layout_;
  ComPtr<ICursor> inner_;
  Window window_;
  std::function<void()> closing_;
};

// The class translates and the table stores: ids, counts, rows and the dataset's name go to
// `table_`, while field indexes, shapes and spatial filters are worked out here through `layout_`.
class MemoryFeatureClass final : public platform::Object<IFeatureClass, IDataset> {
 public:
  MemoryFeatureClass(std::shared_ptr<const Layout> layout, ComPtr<ITable> table)
      : layout_(std::move(layout)), table_(std::move(table)) {}

  // IClass, IObjectClass
  HRESULT FindField(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = -1;
    // The index is the outer one, the same that get_Value and put_Value of a feature take.
    return layout_->fields->FindField(name, index);
  }
  HRESULT get_Fields(IFields** fields) override { return GiveCopy(layout_->fields, fields); }
  HRESULT get_Indexes(IIndexes** indexes) override { return NotImplemented(indexes); }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT get_HasOID(VARIANT_BOOL* has_oid) override { return table_->get_HasOID(has_oid); }
  HRESULT get_OIDFieldName(BSTR* name) override { return table_->get_OIDFieldName(name); }
  HRESULT get_CLSID(IUID** clsid) override { return NotImplemented(clsid); }
  HRESULT get_ExtensionClassID(IUID** clsid) override { return NotImplemented(clsid); }
  HRESULT get_Extension(IUnknown** extension) override { return NotImplemented(extension); }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override { return NotImplemented(properties); }
  HRESULT get_ObjectClassID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_RelationshipClasses(LONG, IEnumRelationshipClass** classes) override { return NotImplemented(classes); }
  // There is no separate alias; the dataset's name serves.
  HRESULT get_AliasName(BSTR* name) override { return AsDataset()->get_Name(name); }

  // IFeatureClass
  HRESULT get_ShapeType(LONG* type) override { return GiveValue(kGeometryPoint, type); }
  HRESULT get_FeatureType(LONG* type) override { return GiveValue(LONG{1}, type); }
  HRESULT get_ShapeFieldName(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    ComPtr<IField> field;
    HRESULT hr = layout_->fields->get_Field(layout_->shape, field.put());
    if (FAILED(hr)) return hr;
    return field->get_Name(name);
  }
  HRESULT get_AreaField(IField** field) override { return NotImplemented(field); }
  HRESULT get_LengthField(IField** field) override { return NotImplemented(field); }
  HRESULT get_FeatureDataset(IUnknown** dataset) override { return NotImplemented(dataset); }
  HRESULT CreateFeature(IFeature** feature) override { return NotImplemented(feature); }
  HRESULT GetFeature(LONGLONG oid, IFeature** feature) override {
    if (feature == nullptr) return E_POINTER;
    *feature = nullptr;
    ComPtr<IRow> row;
    const HRESULT hr = table_->GetRowByOID(oid, row.put());
    if (FAILED(hr)) return hr;
    // Uses the class's own layout, which has no projection, so the shape comes in the system it is
    // stored in.
    ComPtr<IFeature> made = platform::MakeObject<IFeature, Feature>(layout_, row);
    if (!made) return E_OUTOFMEMORY;
    *feature = made.Detach();
    return S_OK;
  }
  HRESULT GetFeatures(VARIANT, VARIANT_BOOL, IFeatureCursor** cursor) override { return NotImplemented(cursor); }
  HRESULT get_FeatureClassID(LONG*) override { return E_NOTIMPL; }
  HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) override {
    if (buffer == nullptr) return E_POINTER;
    *buffer = nullptr;
    ComPtr<IRowBuffer> inner;
    // The buffer has the table's columns. The wrapper spreads a shape over four of them as it is
    // put, so inserting needs no further conversion.
    const HRESULT hr = table_->CreateRowBuffer(inner.put());
    if (FAILED(hr)) return hr;
    ComPtr<IFeatureBuffer> made = platform::MakeObject<IFeatureBuffer, FeatureBuffer>(layout_, inner);
    if (!made) return E_OUTOFMEMORY;
    *buffer = made.Detach();
    return S_OK;
  }
  /// The rows a search with `filter` gives.
  HRESULT FeatureCount(IQueryFilter* filter, LONGLONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    Window window;
    HRESULT hr = WindowOf(filter, window);
    if (FAILED(hr)) return hr;
    // Without a window the table can count by itself. With one, the features are walked below, so
    // the count agrees with what Search gives.
    if (!window.active) return table_->CountRows(filter, count);
    ComPtr<IFeatureCursor> cursor;
    // Recycling is allowed because no feature outlives its turn of the loop.
    if (FAILED(hr = Search(filter, VARIANT_TRUE, cursor.put()))) return hr;
    for (;;) {
      ComPtr<IFeature> feature;
      hr = cursor->NextFeature(feature.put());
      if (FAILED(hr)) return hr;
      if (hr != S_OK) return S_OK;
      ++*count;
    }
  }
  /// The features the filter's where clause, object ids and geometry keep, in object-id order.
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override {
    if (cursor == nullptr) return E_POINTER;
    *cursor = nullptr;
    Window window;
    // The steps depend on each other: the window is found first, since ColumnFilter builds its
    // clause and id set from it, and the table is searched last with the finished filter.
    HRESULT hr = WindowOf(filter, window);
    if (FAILED(hr)) return hr;
    // OutputLayout replaces this local pointer only when the search needs a layout of its own;
    // `layout_` stays the same for other searches.
    std::shared_ptr<const Layout> layout = layout_;
    if (FAILED(hr = OutputLayout(filter, layout))) return hr;
    ComPtr<IQueryFilter> inner_filter;
    if (FAILED(hr = ColumnFilter(filter, window, inner_filter))) return hr;
    ComPtr<ICursor> inner;
    if (FAILED(hr = table_->SearchRows(inner_filter.get(), recycling, inner.put()))) return hr;
    // The window goes along although the filter already restricts the ids: the cursor tests each
    // row again, which also removes rows without a point.
    ComPtr<IFeatureCursor> made = platform::MakeObject<IFeatureCursor, FeatureCursor>(layout, inner, window);
    if (!made) return E_OUTOFMEMORY;
    *cursor = made.Detach();
    return S_OK;
  }
  HRESULT Update(IQueryFilter*, VARIANT_BOOL, IFeatureCursor** cursor) override { return NotImplemented(cursor); }
  HRESULT Insert(VARIANT_BOOL use_buffering, IFeatureCursor** cursor) override {
    if (cursor == nullptr) return E_POINTER;
    *cursor = nullptr;
    ComPtr<ICursor> inner;
    const HRESULT hr = table_->OpenInsertCursor(use_buffering, inner.put());
    if (FAILED(hr)) return hr;
    // The (x, y) index is made once the insert's last row is stored: one pass over the points
    // costs less than keeping the index while they are inserted. A deleted class makes none.
    ComPtr<ITable> table = table_;
    // The closure copies the two indexes and holds a reference to the table, so it still works
    // when the cursor outlives this object.
    const LONG x = layout_->coordinate[0], y = layout_->coordinate[1];
    // An inserting cursor has no window. The result of making the index is dropped because a
    // destructor has no way to report it; EnsureIndex asks again before a search with a window.
    ComPtr<IFeatureCursor> made = platform::MakeObject<IFeatureCursor, FeatureCursor>(
        layout_, inner, Window{}, [table, x, y] { (void)IndexFields(table.get(), x, y); });
    if (!made) return E_OUTOFMEMORY;
    *cursor = made.Detach();
    return S_OK;
  }
  HRESULT Select(IQueryFilter*, LONG, LONG, IWorkspace*, ISelectionSet** selection) override {
    return NotImplemented(selection);
  }

  // IDataset, through the table's
  HRESULT get_Name(BSTR* name) override { return AsDataset()->get_Name(name); }
  HRESULT get_FullName(IName** name) override { return NotImplemented(name); }
  HRESULT get_BrowseName(BSTR* name) override { return NotImplemented(name); }
  HRESULT put_BrowseName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Type(LONG* type) override { return GiveValue(LONG{5}, type); }
  HRESULT get_Category(BSTR* category) override { return NotImplemented(category); }
  HRESULT get_Subsets(IEnumDataset** subsets) override { return NotImplemented(subsets); }
  HRESULT get_Workspace(IWorkspace** workspace) override { return AsDataset()->get_Workspace(workspace); }
  HRESULT get_PropertySet(IPropertySet** properties) override { return NotImplemented(properties); }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(BSTR, IWorkspace*, IDataset** copy) override { return NotImplemented(copy); }
  HRESULT CanDelete(VARIANT_BOOL* can) override { return AsDataset()->CanDelete(can); }
  /// Removes the class's storage and features, as a table's Delete.
  HRESULT Delete() override { return AsDataset()->Delete(); }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

 private:
  void* QueryOther(REFIID iid) override {
    if (iid == IObjectClass::iid) return static_cast<IObjectClass*>(this);
    if (iid == IClass::iid) return static_cast<IClass*>(this);
    return nullptr;
  }
  // Callers use the result without a test, so the table given to this class must answer IDataset.
  ComPtr<IDataset> AsDataset() const { return table_.As<IDataset>(); }

  // The layout of a search whose shapes are asked for in another system: the class's, with
  // the projection into it. E_FAIL where PROJ cannot relate the two.
  HRESULT OutputLayout(IQueryFilter* filter, std::shared_ptr<const Layout>& layout) {
    const auto spatial = QueryAs<ISpatialFilterGeometry>(filter);
    // An ordinary query filter cannot ask for another system, so the class's layout stands.
    if (!spatial) return S_OK;
    qm::BString shape_name;
    HRESULT hr = get_ShapeFieldName(shape_name.put());
    if (FAILED(hr)) return hr;
    ComPtr<ISpatialReference> output;
    // The output system is asked for by field name, here the shape's. None set is a success that
    // leaves the layout as it was.
    if (FAILED(hr = spatial->get_OutputSpatialReference(shape_name.get(), output.put())) || !output) return hr;
    // The comparison is by object: the same object needs no work, while an equal system held in
    // another object goes on to the projection, where IsIdentity settles it. Without a reference
    // of its own the class has nothing to project from.
    if (output.get() == layout_->reference.get() || !layout_->reference) return S_OK;
    auto projection = std::make_shared<PointProjection>();
    if (FAILED(hr = projection->Open(layout_->reference.get(), output.get()))) return hr;
    // A copy is needed because the class's layout is shared with its other cursors and features.
    auto projected = std::make_shared<Layout>(*layout_);
    projected->output = output;
    // For two equal systems the projection stays null and MakePoint skips it for each point, but
    // `output` is still set, so points carry the reference the caller asked for.
    if (!projection->IsIdentity()) projected->projection = std::move(projection);
    layout = std::move(projected);
    return S_OK;
  }

  // Null means that no other system is known, and WindowOf then takes the geometry's coordinates
  // to be in the class's system.
  static ComPtr<ISpatialReference> ReferenceOf(IUnknown* geometry) {
    ComPtr<ISpatialReference> reference;
    if (const auto point = QueryAs<IPoint>(geometry)) {
      (void)point->get_SpatialReference(reference.put());
    } else if (const auto envelope = QueryAs<IEnvelope>(geometry)) {
      (void)envelope->get_SpatialReference(reference.put());
    }
    return reference;
  }

  // The envelope of the filter's geometry, when it has one. E_NOTIMPL for a relation other
  // than intersects, E_INVALIDARG for a geometry that is neither point nor envelope.
  HRESULT WindowOf(IQueryFilter* filter, Window& window) const {
    window = Window{};
    const auto spatial = QueryAs<ISpatialFilterGeometry>(filter);
    if (!spatial) return S_OK;
    ComPtr<IUnknown> geometry;
    HRESULT hr = spatial->get_Geometry(geometry.put());
    // A spatial filter without a geometry restricts nothing; the window stays inactive and the
    // result is S_OK.
    if (FAILED(hr) || !geometry) return hr;
    // A geometry in another spatial reference is moved into the class's first (the filter's
    // own geometry stays as it is).
    if (ComPtr<ISpatialReference> reference = ReferenceOf(geometry.get());
        reference && layout_->reference && reference.get() != layout_->reference.get()) {
      // Project changes the geometry it is called on, hence the clone.
      const auto clone = geometry.As<IClone>();
      ComPtr<IClone> copy;
      // A missing clone interface or an empty copy becomes E_FAIL, because `hr` would still be a
      // success there.
      if (!clone || FAILED(hr = clone->Clone(copy.put())) || !copy) return FAILED(hr) ? hr : E_FAIL;
      if (const auto point = copy.As<IPoint>()) {
        hr = point->Project(layout_->reference.get());
      } else if (const auto envelope = copy.As<IEnvelope>()) {
        hr = envelope->Project(layout_->reference.get());
      }
      if (FAILED(hr)) return hr;
      geometry = copy.As<IUnknown>();
    }
    // The default stands when the filter cannot tell its relation. Since this follows the test for
    // a geometry, a relation set without one is not refused.
    LONG relation = kSpatialRelIntersects;
    if (SUCCEEDED(spatial->get_SpatialRel(&relation)) && relation != kSpatialRelIntersects) return E_NOTIMPL;
    if (const auto envelope = geometry.As<IEnvelope>()) {
      if (FAILED(hr = envelope->QueryCoords(&window.xmin, &window.ymin, &window.xmax, &window.ymax))) return hr;
    } else if (const auto point = geometry.As<IPoint>()) {
      if (FAILED(hr = point->QueryCoords(&window.xmin, &window.ymin))) return hr;
      // A point makes a window of no width or height: (3, 4) gives x from 3 to 3 and y from 4 to
      // 4, and keeps only points at exactly that place.
      window.xmax = window.xmin;
      window.ymax = window.ymin;
    } else {
      return E_INVALIDARG;
    }
    // Set last, once all four bounds are filled in.
    window.active = true;
    return S_OK;
  }

  // The window as a clause over the x and y columns, which their index answers; a bound that
  // is not finite is left open, a NaN one keeps nothing.
  std::u16string WindowClause(const Window& window) const {
    auto number = [](double value) {
      char buffer[40];
      // Seventeen significant digits bring every double back exactly when read, so a point on the
      // bound is not lost to rounding: 0.1 is written as 0.10000000000000001. The longest result
      // is about 24 characters.
      std::snprintf(buffer, sizeof(buffer), "%.17g", value);
      return qm::Utf8ToUtf16(buffer);
    };
    // A NaN has no form as a number in the clause, so a condition that is false for every row
    // stands in for the comparisons.
    if (std::isnan(window.xmin) || std::isnan(window.xmax) || std::isnan(window.ymin) || std::isnan(window.ymax))
      return u"0 = 1";
    std::u16string clause;
    auto bound = [&](const std::u16string& column, const char16_t* op, double value) {
      if (std::isinf(value)) return;
      // With a shape field named Shape and a window from (0, 5) to (10, 6) this gives: Shape_X >=
      // 0 AND Shape_X <= 10 AND Shape_Y >= 5 AND Shape_Y <= 6.
      clause += (clause.empty() ? u"" : u" AND ") + column + op + number(value);
    };
    bound(layout_->coordinate_names[0], u" >= ", window.xmin);
    bound(layout_->coordinate_names[0], u" <= ", window.xmax);
    bound(layout_->coordinate_names[1], u" >= ", window.ymin);
    bound(layout_->coordinate_names[1], u" <= ", window.ymax);
    // When all four bounds are infinite no condition is left. A true one is returned so that the
    // caller can still join it with AND.
    return clause.empty() ? u"1 = 1" : clause;
  }

  // The filter the table is searched with: the caller's, or a copy that also restricts the
  // coordinates to the window (through their index) or, when the caller fetches some fields
  // only, also fetches the coordinates (and never names the shape).
  HRESULT ColumnFilter(IQueryFilter* filter, const Window& window, ComPtr<IQueryFilter>& out) const {
    // Until Copy replaces it, `out` is the caller's own object and must not be written to.
    out = ComPtr<IQueryFilter>(filter);
    if (filter == nullptr) return S_OK;
    HRESULT hr = S_OK;
    if (window.active) {
      // Comes before SelectIds, which is meant to answer the clause from this index.
      if (FAILED(hr = EnsureIndex())) return hr;
      qm::BString where;
      if (FAILED(hr = filter->get_WhereClause(where.put()))) return hr;
      std::u16string clause = WindowClause(window);
      // The parentheses keep the caller's clause whole: AND binds tighter than OR, so a = 1 OR b =
      // 2 would otherwise let rows with a = 1 in from outside the window.
      if (!where.view().empty()) clause = u"(" + std::u16string(where.view()) + u") AND " + clause;
      if (FAILED(hr = Copy(filter, out))) return hr;
      if (FAILED(hr = out->put_WhereClause(qm::BString(clause).get()))) return hr;
      // The ids in the window in one pass over the index; the search then fetches those rows.
      std::vector<int64_t> ids;
      // Run before the new id set is put on the same filter, so the selection works under the
      // caller's conditions and not under its own result.
      if (FAILED(hr = SelectIds(table_.get(), out.get(), ids))) return hr;
      ComPtr<IObjectIdSetAdd> set;
      if (FAILED(hr = qm::QmCreateInstance(CLSID_ObjectIdSet, set.put()))) return hr;
      if (FAILED(hr = AddIdList(set.get(), ids))) return hr;
      const auto definition = out.As<IQueryFilterDefinition>();
      if (!definition) return E_FAIL;
      // An empty list of ids is still put as a set.
      if (FAILED(hr = definition->putref_ObjectIdSet(set.get()))) return hr;
    }
    qm::BString sub_fields;
    hr = filter->get_SubFields(sub_fields.put());
    if (FAILED(hr)) return hr;
    std::u16string names;
    bool all = false;
    const std::u16string_view text = sub_fields.view();
    size_t begin = 0;
    std::u16string shape_name;
    {
      ComPtr<IField> field;
      qm::BString name;
      // If the name cannot be read it stays empty, and the loop below then matches no field as the
      // shape.
      if (SUCCEEDED(layout_->fields->get_Field(layout_->shape, field.put())) && SUCCEEDED(field->get_Name(name.put())))
        shape_name = std::u16string(name.view());
    }
    for (;;) {
      const size_t comma = text.find(u',', begin);
      // At the last name there is no comma and the rest of the text is taken. An empty list passes
      // through once with an empty name.
      std::u16string_view name = text.substr(begin, comma == text.npos ? text.npos : comma - begin);
      while (!name.empty() && (name.front() == u' ' || name.front() == u'\t')) name.remove_prefix(1);
      while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.remove_suffix(1);
      // An empty list, a star, or an empty piece between commas means all fields.
      if (name.empty() || name == u"*") all = true;
      // The shape is left out because the table has no column of that name. Case is ignored, as
      // the caller may write it either way.
      if (!name.empty() && !qm::EqualsNoCase(name, shape_name)) {
        if (!names.empty()) names += u',';
        names += name;
      }
      if (comma == text.npos) break;
      begin = comma + 1;
    }
    // All columns include the coordinates, so the field list needs no change; the window's
    // changes, if there are any, are already in `out`.
    if (all) return S_OK;
    // Added even when the caller did not name the shape, because the window test and MakePoint
    // read them from the row. For a shape field Shape, the list "Name, Shape" becomes
    // Name,Shape_X,Shape_Y,Shape_Z,Shape_M.
    for (const std::u16string& coordinate : layout_->coordinate_names) {
      if (!names.empty()) names += u',';
      names += coordinate;
    }
    // With a window the copy exists already and copying again would lose its clause and ids;
    // without one it is made here, so the caller's filter is never changed.
    if (out.get() == filter && FAILED(hr = Copy(filter, out))) return hr;
    qm::BString fetched(names);
    return out->put_SubFields(fetched.get());
  }

  static HRESULT Copy(IQueryFilter* filter, ComPtr<IQueryFilter>& out) {
    // `out` may be holding `filter` itself; the caller's own reference keeps it alive through this
    // reset.
    out.reset();
    return storekit::CursorUtil::CloneFilter(filter, out.put());
  }

  // The (x, y) index, for a class whose points came in before it (made once).
  HRESULT EnsureIndex() const {
    // Searches on several threads may arrive together: one makes the index and the others wait for
    // it. Its result is kept, so a failure is returned to later searches too and is not tried
    // again.
    std::call_once(indexed_, [&] { index_result_ = IndexFields(table_.get(), layout_->coordinate[0], layout_->coordinate[1]); });
    return index_result_;
  }

  std::shared_ptr<const Layout> layout_;
  ComPtr<ITable> table_;
  // Mutable because the constant ColumnFilter makes the index on first need.
  mutable std::once_flag indexed_;
  mutable HRESULT index_result_ = S_OK;
};

// A name for a coordinate column that no field of `fields` has.
HRESULT FreeName(IFields* fields, std::u16string base, std::u16string& out) {
  // Adds underscores until the name is free: with a field Shape_X present, the column becomes
  // Shape_X_. The loop ends because there are finitely many fields, and the four coordinates
  // cannot meet each other since their suffix letters differ.
  for (;;) {
    qm::BString text(base);
    LONG found = -1;
    const HRESULT hr = fields->FindField(text.get(), &found);
    if (FAILED(hr)) return hr;
    if (found < 0) {
      out = std::move(base);
      return S_OK;
    }
    base += u'_';
  }
}

}  // namespace

// Works out the layout first and makes the table from it, so that a bad field list fails before
// any storage is asked for. E_INVALIDARG when the shape field is missing or is not a geometry
// field.
HRESULT CreateFeatureClass(const ComPtr<IWorkspace>& workspace, const std::shared_ptr<Storage>& storage,
                           std::u16string_view name, IFields* fields, std::u16string_view shape_field,
                           IFeatureClass** feature_class) {
  if (feature_class == nullptr || fields == nullptr) return E_POINTER;
  *feature_class = nullptr;
  // Strings, vectors and shared pointers in the body can throw, which must not cross a COM-style
  // call, so all of it runs inside Guard.
  return platform::Guard([&]() -> HRESULT {
    auto layout = std::make_shared<Layout>();
    layout->fields = ComPtr<IFields>(fields);
    qm::BString shape_text(shape_field);
    HRESULT hr = fields->FindField(shape_text.get(), &layout->shape);
    if (FAILED(hr)) return hr;
    if (layout->shape < 0) return E_INVALIDARG;
    ComPtr<IField> shape;
    if (FAILED(hr = fields->get_Field(layout->shape, shape.put()))) return hr;
    LONG type = 0;
    if (FAILED(hr = shape->get_Type(&type))) return hr;
    if (type != kFieldTypeGeometry) return E_INVALIDARG;
    // The definition is optional. Without it the class has no z, no m and no spatial reference.
    if (ComPtr<IGeometryDef> definition; SUCCEEDED(shape->get_GeometryDef(definition.put())) && definition) {
      VARIANT_BOOL flag = VARIANT_FALSE;
      // The flag is read only after its call succeeded, so the second test cannot pick up the
      // first one's value by mistake.
      layout->has_z = SUCCEEDED(definition->get_HasZ(&flag)) && flag != VARIANT_FALSE;
      layout->has_m = SUCCEEDED(definition->get_HasM(&flag)) && flag != VARIANT_FALSE;
      (void)definition->get_SpatialReference(layout->reference.put());
    }

    // The table's fields: every field but the shape, then the four coordinates.
    ComPtr<IFieldsEdit> edit;
    if (FAILED(hr = qm::QmCreateInstance(CLSID_Fields, edit.put()))) return hr;
    // The same object as `edit` through its reading interface, so it shows the fields as they are
    // added.
    const auto stored = edit.As<IFields>();
    LONG count = 0;
    if (FAILED(hr = fields->get_FieldCount(&count))) return hr;
    for (LONG i = 0; i < count; ++i) {
      if (i == layout->shape) {
        // The placeholder keeps `column` in step with the outer field indexes.
        layout->column.push_back(-1);
        continue;
      }
      ComPtr<IField> field;
      if (FAILED(hr = fields->get_Field(i, field.put()))) return hr;
      if (FAILED(hr = edit->AddField(field.get()))) return hr;
      // The list's length before the push equals i, and fields behind the shape move down by one.
      // With the shape at index 1, fields 0, 2 and 3 get columns 0, 1 and 2.
      layout->column.push_back(static_cast<LONG>(layout->column.size()) - (i > layout->shape ? 1 : 0));
    }
    static constexpr const char16_t* kSuffix[kCoordinates] = {u"_X", u"_Y", u"_Z", u"_M"};
    for (int c = 0; c < kCoordinates; ++c) {
      if (FAILED(hr = FreeName(fields, std::u16string(shape_field) + kSuffix[c], layout->coordinate_names[c]))) return hr;
      ComPtr<IFieldEdit> field;
      if (FAILED(hr = qm::QmCreateInstance(CLSID_Field, field.put()))) return hr;
      qm::BString column_name(layout->coordinate_names[c]);
      if (FAILED(hr = field->put_Name(column_name.get())) || FAILED(hr = field->put_Type(kFieldTypeDouble))) return hr;
      // The number of fields before the addition is the index the new column gets, as long as
      // AddField appends.
      LONG before = 0;
      (void)stored->get_FieldCount(&before);
      if (FAILED(hr = edit->AddField(field.As<IField>().get()))) return hr;
      layout->coordinate[c] = before;
    }
    ComPtr<ITable> table;
    // Made only once the stored field list is complete, since the column numbers in the layout
    // describe exactly this list.
    if (FAILED(hr = CreateTable(workspace, storage, name, stored.get(), table.put()))) return hr;
    // From here the layout is held as constant and shared by the class's cursors and features;
    // nothing changes it afterwards.
    ComPtr<IFeatureClass> made = MakeObject<IFeatureClass, MemoryFeatureClass>(std::move(layout), std::move(table));
    if (!made) return E_OUTOFMEMORY;
    *feature_class = made.Detach();
    return S_OK;
  });
}

}  // namespace platform::memory
