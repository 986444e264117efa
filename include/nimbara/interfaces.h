// The module's own interfaces, in their operation order.
#pragma once

#include "com/variant.h"
#include "host/forward.h"

// INetCDFUtilImpl and INetCDFWorkspaceImpl use these types before their definitions further down;
// for pointers in a signature the incomplete type is enough.
struct INetCDFWorkspace;
struct INetCDFRasterDataset;

// The order of the virtual methods is the binary contract, here and in the interfaces below.
// IUnknown's three methods come first, so operation n sits at vtable index n + 2, counting from 0.
// Moving, inserting or removing an operation makes callers built against the old layout call a
// different method.
struct INetCDFMetadataExtractor : IUnknown {
  // QueryInterface selects the interface by this value alone. If a signature changes under the
  // same IID, an already built caller has no way to notice.
  static constexpr IID iid = make_guid("{2E3BA7D1-2BBA-4CD4-8010-D4466ED91191}");
  virtual HRESULT OpenFile(BSTR path) = 0;                          // 1
  // By COM's rules an interface returned through an out parameter carries a reference that the
  // caller must release; the same goes for the other interface results in these declarations.
  virtual HRESULT GetVariableSummary(IPropertySet** summary) = 0;  // 2

 protected:
  // Protected, so delete through an interface pointer does not compile; clients give up an object
  // with Release.
  ~INetCDFMetadataExtractor() = default;
};

// Operations that need a file's contents take the workspace as an argument. Others work from their
// arguments alone: the benchmark converts dates without opening a workspace.
struct INetCDFUtilImpl : IUnknown {
  static constexpr IID iid = make_guid("{C164FCDD-3C36-4407-B285-D746CD07211A}");
  // The reserved operations hold their places in the vtable. Without the first two, IsTimeUnits
  // would move from index 5 to index 3, and everything after it would shift as well.
  virtual HRESULT Reserved1() = 0;                                                             // 1
  virtual HRESULT Reserved2() = 0;                                                             // 2
  // There is no out parameter, so the answer can travel only in the HRESULT.
  virtual HRESULT IsTimeUnits(BSTR units) = 0;                                                 // 3
  // Takes the units as plain text and has no calendar argument, unlike ValueToDate, whose property
  // set can name one. The value is passed by value, so the caller still clears its own VARIANT
  // afterwards.
  virtual HRESULT ValueToDateUdunits(VARIANT value, BSTR units, VARIANT* date) = 0;            // 4
  virtual HRESULT DateToValueUdunits(BSTR date, BSTR units, double* value) = 0;                // 5
  // Returns two strings; under COM's rules both belong to the caller, who frees them with
  // SysFreeString.
  virtual HRESULT GetDimensionValueText(INetCDFWorkspace* ws, BSTR name, BSTR separator, BSTR* all,
                                        BSTR* first) = 0;                                      // 6
  virtual HRESULT FormatNumberedList(LONG first, LONG last, BSTR separator, BSTR* all,
                                     BSTR* first_text) = 0;                                    // 7
  virtual HRESULT MatchFieldNames(IStringArray* a, IStringArray* b, VARIANT_BOOL* same) = 0;   // 8
  virtual HRESULT ParseValue(INetCDFWorkspace* ws, BSTR variable, BSTR text, VARIANT* value) = 0;  // 9
  virtual HRESULT Reserved10() = 0;                                                            // 10
  virtual HRESULT ScanUnits(BSTR separator, BSTR* all, BSTR* first) = 0;                       // 11
  virtual HRESULT GetDimensionIndex(INetCDFWorkspace* ws, BSTR variable, BSTR dimension,
                                    VARIANT_BOOL use_coordinates, LONG* index, LONG* size) = 0;  // 12
  virtual HRESULT IsListedCoordinate(INetCDFWorkspace* ws, BSTR name, VARIANT_BOOL* listed) = 0;  // 13
  virtual HRESULT DimensionsDiffer(INetCDFWorkspace* ws, BSTR variable_a, BSTR variable_b,
                                   VARIANT_BOOL* differ) = 0;                                  // 14
  virtual HRESULT FindVariable(INetCDFWorkspace* ws, BSTR name, VARIANT_BOOL* exists) = 0;     // 15
  virtual HRESULT VariantToDouble(VARIANT* value, double* result) = 0;                         // 16
  virtual HRESULT FindFieldIndex(BSTR name, IStringArray* names, VARIANT_BOOL* found) = 0;     // 17
  virtual HRESULT GetObjectName(IUnknown* object, VARIANT_BOOL* named) = 0;                    // 18
  virtual HRESULT GetOwnerName(IUnknown* object, IUnknown** name_object) = 0;                  // 19
  virtual HRESULT IsNetCDFFile(BSTR path, VARIANT_BOOL* is_netcdf) = 0;                        // 20
  // The callee learns the length of the two bare LONG arrays only from count, so the caller must
  // allocate them to match it. Sizes 4 and 5 with count 2 describe 4 * 5 = 20 flat positions.
  virtual HRESULT FlatToIndices(LONG flat, LONG count, LONG* sizes, LONG* indices) = 0;        // 21
  virtual HRESULT FlatToDimIndex(LONG flat, LONG dimension, LONG count, LONG* sizes, LONG* index) = 0;  // 22
  // Here the flat index is the result and comes last, while FlatToIndices takes it first. Three
  // neighbouring parameters are LONG pointers, so the compiler accepts them in the wrong order.
  virtual HRESULT IndicesToFlat(LONG count, LONG* sizes, LONG* indices, LONG* flat) = 0;       // 23
  // The result is an array object, not a caller's buffer, so its length need not be known before
  // the call.
  virtual HRESULT ListIndexTuples(LONG count, LONG* starts, LONG* sizes, ILongArray** tuples) = 0;  // 24
  virtual HRESULT ScaledValueType(LONG default_type, VARIANT* scale, LONG* type) = 0;          // 25
  virtual HRESULT GetDefaultNoData(LONG field_kind, VARIANT* value) = 0;                       // 26
  virtual HRESULT CheckCoordinateVariables(INetCDFWorkspace* ws, BSTR variable, BSTR x_name, BSTR y_name,
                                           VARIANT_BOOL* irregular) = 0;                       // 27
  // Has the same parameter list as FlatToIndices but its own slot; folding the two into one would
  // renumber every operation after this one.
  virtual HRESULT SplitFlatIndex(LONG flat, LONG count, LONG* sizes, LONG* indices) = 0;       // 28
  virtual HRESULT IsAxisIncreasing(INetCDFWorkspace* ws, BSTR variable, VARIANT_BOOL* increasing) = 0;  // 29
  virtual HRESULT GetValueList(INetCDFWorkspace* ws, BSTR variable, IVariantArray** values,
                               IStringArray** texts) = 0;                                      // 30
  virtual HRESULT GetNamedValueList(INetCDFWorkspace* ws, BSTR name, IVariantArray** values,
                                    IStringArray** texts) = 0;                                 // 31
  virtual HRESULT CanonicalUnits(INetCDFWorkspace* ws, BSTR variable, BSTR* text) = 0;         // 32
  // VARIANT_BOOL is 16 bits wide and LONG 32, so the storage behind fixed needs its own element
  // type and cannot be shared with limits or indices.
  virtual HRESULT AdvanceIndexVector(LONG count, LONG* limits, VARIANT_BOOL* fixed, LONG* fixed_index,
                                     LONG* indices) = 0;                                       // 33
  virtual HRESULT GetValueBounds(INetCDFWorkspace* ws, BSTR name, double* minimum, double* maximum) = 0;  // 34
  virtual HRESULT ValuesToDates(INetCDFWorkspace* ws, BSTR variable, BSTR separator, VARIANT_BOOL by_index,
                                BSTR selected, BSTR* list, BSTR* selection) = 0;               // 35
  virtual HRESULT ParseIndexRange(INetCDFWorkspace* workspace, BSTR dimension, LONG* first, LONG* last) = 0;  // 36
  // The time description is a property set with the text keys "units" and "calendar", as the
  // benchmark fills it. With "days since 1900-01-01" the benchmark passes values such as 0.25, a
  // quarter of a day after the reference date.
  virtual HRESULT ValueToDate(IPropertySet* time_description, VARIANT value, VARIANT* date) = 0;  // 37
  // The inverse direction, with the same kind of time description; the date arrives as text, while
  // ValueToDate delivers its date in a VARIANT.
  virtual HRESULT DateToValue(IPropertySet* time_description, BSTR date, double* value) = 0;     // 38

 protected:
  ~INetCDFUtilImpl() = default;
};

struct INetCDFWorkspace : IUnknown {
  static constexpr IID iid = make_guid("{2D289EA0-E56E-44E9-BDB7-1BC829222CC3}");
  virtual HRESULT GetVariableNames(IStringArray** names) = 0;                                 // 1
  virtual HRESULT GetDimensionNames(IStringArray** names) = 0;                                // 2
  virtual HRESULT GetAttributeNames(BSTR variable, IStringArray** names) = 0;                 // 3
  // Unsigned, unlike the LONG sizes elsewhere: a size above 2147483647 fits here but turns
  // negative when stored in a LONG.
  virtual HRESULT GetSize(BSTR name, ULONG* size) = 0;                                        // 4
  virtual HRESULT GetVariableDimensions(BSTR variable, IStringArray** names) = 0;             // 5
  virtual HRESULT GetVariablesOfDimension(BSTR dimension, IStringArray** names) = 0;          // 6
  // Takes the variable first and the index second; GetValue, operation 13, has the two the other
  // way round. BSTR and LONG do not convert to each other, so mixing up two such variables fails
  // to compile.
  virtual HRESULT GetValueByIndex(BSTR variable, LONG index, VARIANT* value) = 0;             // 7
  // Passes the value by value, where GetValueIndex, operation 14, takes a pointer to it; the two
  // calls are therefore not interchangeable at the call site.
  virtual HRESULT GetIndexByValue(BSTR variable, VARIANT value, LONG* index) = 0;             // 8
  virtual HRESULT GetAttributeValue(BSTR variable, BSTR attribute, LONG index, VARIANT* value) = 0;  // 9
  virtual HRESULT GetVariableValues(BSTR variable, IVariantArray** values) = 0;               // 10
  virtual HRESULT GetSpatialReference(BSTR variable, BSTR x_name, BSTR y_name,
                                      ISpatialReference** reference) = 0;                     // 11
  virtual HRESULT GetFieldType(BSTR variable, LONG* field_type) = 0;                          // 12
  virtual HRESULT GetValue(LONG index, BSTR variable, VARIANT* value) = 0;                    // 13
  virtual HRESULT GetValueIndex(BSTR variable, VARIANT* value, LONG* index) = 0;              // 14

 protected:
  ~INetCDFWorkspace() = default;
};

// A separate interface with its own IID, not derived from INetCDFWorkspace. A client holding one
// of them reaches the other through QueryInterface, not through a C++ cast.
struct INetCDFWorkspaceImpl : IUnknown {
  static constexpr IID iid = make_guid("{2C118BAD-8159-4801-A8AC-ECB533A48C9F}");
  virtual HRESULT GetFileHandle(VARIANT* handle) = 0;                                          // 1
  virtual HRESULT ExportRaster(IUnknown* raster, IStringArray* variable_info, IStringArray* dimensions) = 0;  // 2
  virtual HRESULT ExportRasterCatalog(IDataset* dataset, IStringArray* variable_info, IStringArray* dimensions,
                                      IStringArray* dimension_fields, IStringArray* dimension_units) = 0;  // 3
  // Six arguments in a row share the type IStringArray*, so swapping field names with units
  // compiles without a warning; check the order against this declaration.
  virtual HRESULT ExportFeatureClass(IUnknown* feature_class, IStringArray* variable_fields,
                                     IStringArray* variable_units, IStringArray* coordinate_names,
                                     IStringArray* coordinate_units, IStringArray* dimension_fields,
                                     IStringArray* dimension_units) = 0;                         // 4
  virtual HRESULT ExportTable(IUnknown* table, IStringArray* variable_fields, IStringArray* variable_units,
                              IStringArray* dimension_fields, IStringArray* dimension_units) = 0;  // 5
  virtual HRESULT FindDefaultVariable(LONG kind, BSTR* variable, IStringArray** roles,
                                      IStringArray** others) = 0;                                // 6
  virtual HRESULT OpenDefaultView(LONG kind, IDataset** dataset) = 0;                            // 7
  virtual HRESULT GetCoordinateVariables(BSTR variable, IStringArray** names) = 0;               // 8
  // The selection travels as two objects, names and indices, and GetSliceStartCount takes it in
  // the same form.
  virtual HRESULT GetRasterGeometry(BSTR x_name, BSTR y_name, IStringArray* selection_names,
                                    ILongArray* selection_indices, IPropertySet** geometry) = 0;  // 9
  // No count accompanies band_indices, so the caller and the implementation must agree on its
  // length by other means. The dataset comes as a marker interface without operations, so its
  // geometry has to be reached through another interface.
  virtual HRESULT ReadPixelBlock(INetCDFRasterDataset* dataset, LONG* band_indices, IPnt* top_left,
                                 IPixelBlock* block) = 0;                                        // 10
  virtual HRESULT CreateField(BSTR variable, IField** field) = 0;                                // 11
  // The caller provides the buffer and must know its length beforehand, because none is passed.
  virtual HRESULT GetDimensionLengths(BSTR variable, LONG* sizes) = 0;                           // 12
  virtual HRESULT FindXYCoordinates(BSTR variable, IStringArray* names, LONG kind, BSTR* x, BSTR* y) = 0;  // 13
  virtual HRESULT GetVariableType(BSTR variable, LONG* type) = 0;                                // 14
  virtual HRESULT GetPixelType(BSTR variable, LONG* pixel_type, LONG* type) = 0;                 // 15
  virtual HRESULT IsDimensionName(BSTR name, VARIANT_BOOL* is_dimension) = 0;                    // 16
  virtual HRESULT GetSliceStartCount(IStringArray* selection_names, ILongArray* selection_indices, BSTR variable,
                                     LONG* start, LONG* count) = 0;                              // 17
  // One flag covers scale and offset together, whereas GetMissingValues has a separate flag for
  // each of its two values.
  virtual HRESULT GetScaleOffset(BSTR variable, VARIANT* scale, VARIANT* offset, VARIANT_BOOL* has_scale_offset) = 0;  // 18
  virtual HRESULT GetCharLength(BSTR variable, LONG* length) = 0;                                // 19
  virtual HRESULT GetEffectiveType(BSTR variable, LONG* type, VARIANT* scale, VARIANT* offset,
                                   VARIANT_BOOL* has_scale_offset) = 0;                          // 20
  virtual HRESULT GetMissingValues(BSTR variable, VARIANT* missing_value, VARIANT* fill_value,
                                   VARIANT_BOOL* missing_valid, VARIANT_BOOL* fill_valid) = 0;   // 21
  virtual HRESULT GetXYDimensionNames(BSTR x_name, BSTR y_name, BSTR* x_dimension, BSTR* y_dimension) = 0;  // 22
  // In netCDF a hyperslab has one start and one count per dimension, and the product of the counts
  // is the number of values: counts 1, 5 and 4 select 20.
  virtual HRESULT ReadHyperslab(BSTR variable, LONG* start, LONG* count, IVariantArray** values) = 0;  // 23
  virtual HRESULT GetVariablesOnCoordinates(IStringArray* variables, BSTR variable, IStringArray** names) = 0;  // 24
  virtual HRESULT Reserved25() = 0;                                                              // 25
  virtual HRESULT AddView(BSTR key, IDataset* dataset) = 0;                                      // 26
  // Takes only the key, so whoever calls AddView must keep the key to be able to remove the view.
  virtual HRESULT RemoveView(BSTR key) = 0;                                                      // 27
  // In this interface the setter comes before the getter, while INetCDFRasterPropsPS has the
  // getter first; keep each order as it stands, since it fixes the slots.
  virtual HRESULT putref_ProgressTracker(IUnknown* tracker) = 0;                                 // 28
  virtual HRESULT get_ProgressTracker(IUnknown** tracker) = 0;                                   // 29
  virtual HRESULT putref_AuxObject(IUnknown* object) = 0;                                        // 30
  virtual HRESULT get_AuxObject(IUnknown** object) = 0;                                          // 31
  virtual HRESULT IsVariableAbsent(BSTR variable, VARIANT_BOOL* absent) = 0;                     // 32
  virtual HRESULT GetAttributeCount(BSTR variable, LONG* count) = 0;                             // 33
  virtual HRESULT GetAttributeType(BSTR variable, BSTR attribute, LONG* type) = 0;               // 34
  virtual HRESULT GetAttributeValues(BSTR variable, BSTR attribute, IVariantArray** values) = 0;  // 35
  virtual HRESULT GetSliceCount(IMDDatasetView* view, LONG* count) = 0;                          // 36
  virtual HRESULT GetVariableSize(BSTR variable, LONG* size) = 0;                                // 37
  virtual HRESULT HasUrlConstraint(VARIANT_BOOL* constrained) = 0;                               // 38
  virtual HRESULT IsIrregularlySpaced(BSTR name, VARIANT_BOOL* irregular) = 0;                   // 39
  // Delivers a property set, the type that ValueToDate and DateToValue of INetCDFUtilImpl take as
  // their time description.
  virtual HRESULT GetTimeProperties(BSTR variable, IPropertySet** time_description) = 0;         // 40
  virtual HRESULT BuildViewName(IMDDatasetView* view, BSTR name, BSTR* text) = 0;                // 41
  virtual HRESULT get_ViewName(BSTR* name) = 0;                                                  // 42
  virtual HRESULT put_CompressionLevel(LONG level) = 0;                                          // 43
  // The last slot. An operation declared above it would move it from its index, 46.
  virtual HRESULT get_IsValid(VARIANT_BOOL* valid) = 0;                                          // 44

 protected:
  ~INetCDFWorkspaceImpl() = default;
};

/// The module's own side of a raster view: the envelope that limits it, whether its y
/// coordinates increase with their index, and the variable text unsplit.
struct IMDRasterDatasetViewImpl : IUnknown {
  static constexpr IID iid = make_guid("{CB98989E-99F0-44CF-B051-62CA7403CBF1}");
  virtual HRESULT putref_ViewObject(IUnknown* envelope) = 0;     // 1
  // Typed as IUnknown, so a caller needs QueryInterface before it can use the result as an
  // envelope.
  virtual HRESULT get_ViewObject(IUnknown** envelope) = 0;       // 2
  // Pass VARIANT_TRUE, which is -1, and not 1; code that compares with VARIANT_TRUE would take 1
  // for false.
  virtual HRESULT put_ViewFlag(VARIANT_BOOL increasing) = 0;     // 3
  virtual HRESULT get_ViewFlag(VARIANT_BOOL* increasing) = 0;    // 4
  virtual HRESULT get_VariableText(BSTR* text) = 0;              // 5

 protected:
  ~IMDRasterDatasetViewImpl() = default;
};

// Repeating a forward declaration is legal. INetCDFRasterBand is needed here because the dataset
// interface below takes pointers to it.
struct IPnt;
struct IEnvelope;
struct IName;
struct INetCDFRasterBand;

/// Marks a raster dataset of this module (no operations).
struct INetCDFRasterDataset : IUnknown {
  // With no operations of its own, the interface serves as a type test: QueryInterface for this
  // IID succeeds only on objects that choose to answer to it.
  static constexpr IID iid = make_guid("{65635D68-FFC6-4875-8046-8F1453E3910A}");

 protected:
  ~INetCDFRasterDataset() = default;
};

/// Marks a raster band of this module (no operations).
struct INetCDFRasterBand : IUnknown {
  static constexpr IID iid = make_guid("{19B8036E-16EA-426D-873A-4C99E8189B0A}");

 protected:
  ~INetCDFRasterBand() = default;
};

/// The module's access to a raster dataset's geometry: the raster base's state.
struct INetCDFRasterPropsPS : IUnknown {
  static constexpr IID iid = make_guid("{F2A61388-BA6A-42EB-840A-8BDC697581E0}");
  virtual HRESULT get_Width(LONG* columns) = 0;                             // 1
  virtual HRESULT put_Width(LONG columns) = 0;                              // 2
  virtual HRESULT get_Height(LONG* rows) = 0;                               // 3
  virtual HRESULT put_Height(LONG rows) = 0;                                // 4
  virtual HRESULT get_PixelType(LONG* pixel_type) = 0;                      // 5
  virtual HRESULT put_PixelType(LONG pixel_type) = 0;                       // 6
  /// The held raster information; E_FAIL when none is held.
  virtual HRESULT get_RasterInfo(IUnknown** info) = 0;                      // 7
  virtual HRESULT putref_RasterInfo(IUnknown* info) = 0;                    // 8
  /// A new point: the extent's width over the columns, its height over the rows.
  virtual HRESULT get_CellSize(IPnt** size) = 0;                            // 9
  // True is -1 here, as for any VARIANT_BOOL, while get_IsIrregular answers 1. Test both against
  // zero, not against each other.
  virtual HRESULT get_IsIntegerType(VARIANT_BOOL* integer) = 0;             // 10
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;  // 11
  virtual HRESULT putref_SpatialReference(ISpatialReference* reference) = 0;  // 12
  virtual HRESULT get_Extent(IEnvelope** extent) = 0;                       // 13
  virtual HRESULT putref_Extent(IEnvelope* extent) = 0;                     // 14
  // Fills two plain doubles, so there is no object to release as with get_CellSize. By the rule
  // given there, an extent 360 wide over 720 columns has cells 0.5 wide.
  virtual HRESULT GetCellSizeXY(double* x, double* y) = 0;                  // 15
  /// 1 when the x or the y coordinates are not evenly spaced, else 0.
  virtual HRESULT get_IsIrregular(int16_t* irregular) = 0;                  // 16

 protected:
  ~INetCDFRasterPropsPS() = default;
};

/// The module's working interface of its raster datasets.
struct INetCDFRasterDatasetImpl : IUnknown {
  static constexpr IID iid = make_guid("{037AE31C-E4D2-4E96-BF8D-FA252F070E7A}");
  // Returns the band in the same form as GetBand. In that method S_FALSE passes a SUCCEEDED test,
  // so check the pointer too: with three bands, index 3 gives S_FALSE and null.
  virtual HRESULT AddBand(BSTR name, INetCDFRasterBand** band) = 0;        // 1
  /// The dataset's name object (a NetCDFRasterDatasetName): the cached full name, else a new one.
  virtual HRESULT GetDatasetName(IName** name) = 0;                        // 2
  /// S_FALSE with null for an index outside 0 .. band count - 1.
  virtual HRESULT GetBand(LONG index, INetCDFRasterBand** band) = 0;       // 3

 protected:
  ~INetCDFRasterDatasetImpl() = default;
};
