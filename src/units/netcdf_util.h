// NetCDFUtil: the utility object for time units, calendars, UDUNITS, date texts and small
// coordinate and index questions. It keeps no state between calls.
#pragma once

#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "server/unknown.h"

namespace vexo {

// The index, name and filter methods run their bodies inside Boundary, so a helper such as Sizes
// can throw an HRESULT and the caller still gets it as a return code.
class NetCDFUtil final : public Unknown, public Exposed<NetCDFUtil, INetCDFUtilImpl> {
 public:
  explicit NetCDFUtil(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFUtil"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFUtil, clsid); }

  /// The path of the unit table this object wrote ("" until its first UDUNITS operation).
  const qm::String& UnitTablePath() const { return unit_table_path_; }
  /// Sets the unit-table path and writes the table there unless a file is already there.
  void WriteUnitTable();

  // INetCDFUtilImpl
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  // The HRESULT is the answer, as there is no out value. Only the unit word decides: "days since
  // 2000-01-01 25:00" gives S_OK, though ParseTimeUnits refuses the hour 25.
  HRESULT IsTimeUnits(BSTR units) override;
  HRESULT ValueToDateUdunits(VARIANT value, BSTR units, VARIANT* date) override;
  HRESULT DateToValueUdunits(BSTR date, BSTR units, double* value) override;
  HRESULT GetDimensionValueText(INetCDFWorkspace* ws, BSTR name, BSTR separator, BSTR* all, BSTR* first) override;
  HRESULT FormatNumberedList(LONG first, LONG last, BSTR separator, BSTR* all, BSTR* first_text) override;
  HRESULT MatchFieldNames(IStringArray* a, IStringArray* b, VARIANT_BOOL* same) override;
  HRESULT ParseValue(INetCDFWorkspace* ws, BSTR variable, BSTR text, VARIANT* value) override;
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT ScanUnits(BSTR separator, BSTR* all, BSTR* first) override;
  HRESULT GetDimensionIndex(INetCDFWorkspace* ws, BSTR variable, BSTR dimension, VARIANT_BOOL use_coordinates,
                            LONG* index, LONG* size) override;
  HRESULT IsListedCoordinate(INetCDFWorkspace* ws, BSTR name, VARIANT_BOOL* listed) override;
  // The order of the dimensions does not count: time, lat against lat, time gives VARIANT_FALSE.
  HRESULT DimensionsDiffer(INetCDFWorkspace* ws, BSTR variable_a, BSTR variable_b, VARIANT_BOOL* differ) override;
  HRESULT FindVariable(INetCDFWorkspace* ws, BSTR name, VARIANT_BOOL* exists) override;
  HRESULT VariantToDouble(VARIANT* value, double* result) override;
  HRESULT FindFieldIndex(BSTR name, IStringArray* names, VARIANT_BOOL* found) override;
  HRESULT GetObjectName(IUnknown* object, VARIANT_BOOL* named) override;
  HRESULT GetOwnerName(IUnknown* object, IUnknown** name_object) override;
  // A directory gives S_OK and a file that does not open gives E_FAIL, both with VARIANT_FALSE; an
  // http address gives VARIANT_TRUE without being opened.
  HRESULT IsNetCDFFile(BSTR path, VARIANT_BOOL* is_netcdf) override;
  // With sizes 2, 3, 4 the flat index 17 becomes 1, 1, 1: 17 % 4 = 1 carries 4, 4 % 3 = 1 carries
  // 1, 1 % 2 = 1 carries 0. A carry left at the end means the index lies outside the extent.
  HRESULT FlatToIndices(LONG flat, LONG count, LONG* sizes, LONG* indices) override;
  HRESULT FlatToDimIndex(LONG flat, LONG dimension, LONG count, LONG* sizes, LONG* index) override;
  HRESULT IndicesToFlat(LONG count, LONG* sizes, LONG* indices, LONG* flat) override;
  // Sizes 2, 3 with both starts at 0 give 12 longs, the pairs (0,0) (0,1) (0,2) (1,0) (1,1) (1,2)
  // one after another.
  HRESULT ListIndexTuples(LONG count, LONG* starts, LONG* sizes, ILongArray** tuples) override;
  HRESULT ScaledValueType(LONG default_type, VARIANT* scale, LONG* type) override;
  HRESULT GetDefaultNoData(LONG field_kind, VARIANT* value) override;
  HRESULT CheckCoordinateVariables(INetCDFWorkspace* ws, BSTR variable, BSTR x_name, BSTR y_name,
                                   VARIANT_BOOL* irregular) override;
  // Unlike in FlatToIndices, 24 in sizes 2, 3, 4 is accepted and wraps to 0, 0, 0.
  HRESULT SplitFlatIndex(LONG flat, LONG count, LONG* sizes, LONG* indices) override;
  HRESULT IsAxisIncreasing(INetCDFWorkspace* ws, BSTR variable, VARIANT_BOOL* increasing) override;
  HRESULT GetValueList(INetCDFWorkspace* ws, BSTR variable, IVariantArray** values, IStringArray** texts) override;
  HRESULT GetNamedValueList(INetCDFWorkspace* ws, BSTR name, IVariantArray** values, IStringArray** texts) override;
  HRESULT CanonicalUnits(INetCDFWorkspace* ws, BSTR variable, BSTR* text) override;
  // With limits 2, 3 and nothing fixed, 0, 2 steps to 1, 0 with S_OK, while 1, 2 ends as 2, 0 with
  // S_FALSE; set the indices again before another walk.
  HRESULT AdvanceIndexVector(LONG count, LONG* limits, VARIANT_BOOL* fixed, LONG* fixed_index, LONG* indices) override;
  HRESULT GetValueBounds(INetCDFWorkspace* ws, BSTR name, double* minimum, double* maximum) override;
  HRESULT ValuesToDates(INetCDFWorkspace* ws, BSTR variable, BSTR separator, VARIANT_BOOL by_index, BSTR selected,
                        BSTR* list, BSTR* selection) override;
  // For ?sst[0:1:10][5:1:20] the second dimension of sst gives 5 and 20.
  HRESULT ParseIndexRange(INetCDFWorkspace* workspace, BSTR dimension, LONG* first, LONG* last) override;
  HRESULT ValueToDate(IPropertySet* time_description, VARIANT value, VARIANT* date) override;
  HRESULT DateToValue(IPropertySet* time_description, BSTR date, double* value) override;

 private:
  // Private, so outside code cannot delete the object through this type or declare it as a local
  // variable.
  ~NetCDFUtil() override = default;

  qm::String unit_table_path_;
};

/// Creates a NetCDFUtil by its class id (as every caller in the module does).
HRESULT CreateNetCDFUtil(ComPtr<INetCDFUtilImpl>& out);

}  // namespace vexo
