// NetCDFWorkspace: one netCDF file (a local path or an http/https address) as the host's
// workspace, and the queries through which every other class of the module reads it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <netcdf>

#include "host/names.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "server/locks.h"
#include "server/unknown.h"
#include "win/thread_annotations.h"
#include "workspace/state_mutex.h"
#include "workspace/view_cache.h"

namespace vexo {

class DimensionValueLists;  // export/dimension_values.h

/// Names of CF attributes that the readers and writers of several subsystems use.
enum AttributeName : int {
  kLongName = 0,
  kStandardName,
  kScaleFactor,
  kAddOffset,
  kMissingValue,
  kFillValue,
  kPositive,
  kUnits,
  kCoordinates,
  kGridMapping,
  kGridMappingName,
  kFalseEasting,
  kFalseNorthing,
  kStandardParallel1,
  kStandardParallel2,
  kCentralMeridian,
  kLatitudeOfOrigin,
  kMetersPerUnit,
  kConversionFactor,
  kRadiansPerUnit,
  kDatumName,
  kSpheroidName,
  kPrimeMeridianName,
  kPrimeMeridianLongitude,
  kFlattening,
  kSemiMajorAxis,
  kSemiMinorAxis,
  kProjectionString,
  kConventions,
  kSourceSoftware,
  kAttributeNameCount
};

/// Opens a netCDF file read-only; the default uses netCDF-C++4. Tests replace it to watch
/// which paths a workspace opens.
using NcFileOpener = std::function<std::unique_ptr<netCDF::NcFile>(const std::string& utf8_path)>;

class NetCDFWorkspace final : public Unknown,
                              public Exposed<NetCDFWorkspace, IWorkspace>,
                              public Exposed<NetCDFWorkspace, IWorkspaceConnection>,
                              public Exposed<NetCDFWorkspace, IDataset>,
                              public Exposed<NetCDFWorkspace, IMDWorkspace>,
                              public Exposed<NetCDFWorkspace, IMDWorkspaceImpl>,
                              public Exposed<NetCDFWorkspace, INetCDFWorkspace>,
                              public Exposed<NetCDFWorkspace, INetCDFWorkspaceImpl>,
                              public Exposed<NetCDFWorkspace, IWorkspaceDataElements2>,
                              public Exposed<NetCDFWorkspace, IWorkspaceProperties>,
                              public Exposed<NetCDFWorkspace, ISQLSyntax> {
 public:
  explicit NetCDFWorkspace(IUnknown* outer);

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFWorkspace"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFWorkspace, clsid); }
  const char16_t* GetErrorSource() const override { return u"\"vexoDataSourcesNetCDF.NetCDFWorkspace\""; }
  const char16_t* GetHelpFile() const override { return u"\"netcdf.hlp\""; }

  // ---- IWorkspace ----
  HRESULT get_ConnectionProperties(IPropertySet** properties) override;
  HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) override;
  HRESULT get_Datasets(LONG type, IEnumDataset** datasets) override;
  HRESULT get_DatasetNames(LONG type, IEnumDatasetName** names) override;
  HRESULT get_PathName(BSTR* path) override;
  HRESULT get_WorkspaceType(LONG* type) override;
  HRESULT IsDirectory(VARIANT_BOOL* is_directory) override;
  HRESULT Exists(VARIANT_BOOL* exists) override;
  HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }

  // ---- IWorkspaceConnection ----
  HRESULT Connect() override;
  HRESULT CreateWorkspaceFile() override;
  HRESULT Disconnect() override;
  HRESULT IsConnected(VARIANT_BOOL* connected) override;
  HRESULT GetConnectionPropertyInfo(IUnknown** info, VARIANT_BOOL* secured) override;
  HRESULT put_ConnectionProperties(IPropertySet* properties) override;
  HRESULT putref_WorkspaceFactory(IWorkspaceFactory* factory) override;
  HRESULT Refresh() override { return S_OK; }

  // ---- IDataset ----
  HRESULT get_Name(BSTR* name) override;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(BSTR name) override;
  HRESULT get_Type(LONG* type) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Subsets(IEnumDataset** subsets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(BSTR name) override;

  // ---- IMDWorkspace ----
  HRESULT OpenView(BSTR name, IMDDatasetView* view, IDataset** dataset) override;

  // ---- INetCDFWorkspace ----
  HRESULT GetVariableNames(IStringArray** names) override;
  HRESULT GetDimensionNames(IStringArray** names) override;
  HRESULT GetAttributeNames(BSTR variable, IStringArray** names) override;
  HRESULT GetSize(BSTR name, ULONG* size) override;
  HRESULT GetVariableDimensions(BSTR variable, IStringArray** names) override;
  HRESULT GetVariablesOfDimension(BSTR dimension, IStringArray** names) override;
  HRESULT GetValueByIndex(BSTR variable, LONG index, VARIANT* value) override;
  HRESULT GetIndexByValue(BSTR variable, VARIANT value, LONG* index) override;
  HRESULT GetAttributeValue(BSTR variable, BSTR attribute, LONG index, VARIANT* value) override;
  HRESULT GetVariableValues(BSTR variable, IVariantArray** values) override;
  HRESULT GetSpatialReference(BSTR variable, BSTR x_name, BSTR y_name, ISpatialReference** reference) override;
  HRESULT GetFieldType(BSTR variable, LONG* field_type) override;
  HRESULT GetValue(LONG index, BSTR variable, VARIANT* value) override;
  HRESULT GetValueIndex(BSTR variable, VARIANT* value, LONG* index) override;

  // ---- INetCDFWorkspaceImpl ----
  HRESULT GetFileHandle(VARIANT* handle) override;
  HRESULT ExportRaster(IUnknown* raster, IStringArray* variable_info, IStringArray* dimensions) override;
  HRESULT ExportRasterCatalog(IDataset* dataset, IStringArray* variable_info, IStringArray* dimensions,
                              IStringArray* dimension_fields, IStringArray* dimension_units) override;
  HRESULT ExportFeatureClass(IUnknown* feature_class, IStringArray* variable_fields, IStringArray* variable_units,
                             IStringArray* coordinate_names, IStringArray* coordinate_units,
                             IStringArray* dimension_fields, IStringArray* dimension_units) override;
  HRESULT ExportTable(IUnknown* table, IStringArray* variable_fields, IStringArray* variable_units,
                      IStringArray* dimension_fields, IStringArray* dimension_units) override;
  HRESULT FindDefaultVariable(LONG kind, BSTR* variable, IStringArray** roles, IStringArray** others) override;
  HRESULT OpenDefaultView(LONG kind, IDataset** dataset) override;
  HRESULT GetCoordinateVariables(BSTR variable, IStringArray** names) override;
  HRESULT GetRasterGeometry(BSTR x_name, BSTR y_name, IStringArray* selection_names, ILongArray* selection_indices,
                            IPropertySet** geometry) override;
  HRESULT ReadPixelBlock(INetCDFRasterDataset* dataset, LONG* band_indices, IPnt* top_left,
                         IPixelBlock* block) override;
  HRESULT CreateField(BSTR variable, IField** field) override;
  HRESULT GetDimensionLengths(BSTR variable, LONG* sizes) override;
  HRESULT FindXYCoordinates(BSTR variable, IStringArray* names, LONG kind, BSTR* x, BSTR* y) override;
  HRESULT GetVariableType(BSTR variable, LONG* type) override;
  HRESULT GetPixelType(BSTR variable, LONG* pixel_type, LONG* type) override;
  HRESULT IsDimensionName(BSTR name, VARIANT_BOOL* is_dimension) override;
  HRESULT GetSliceStartCount(IStringArray* selection_names, ILongArray* selection_indices, BSTR variable,
                             LONG* start, LONG* count) override;
  HRESULT GetScaleOffset(BSTR variable, VARIANT* scale, VARIANT* offset, VARIANT_BOOL* has_scale_offset) override;
  HRESULT GetCharLength(BSTR variable, LONG* length) override;
  HRESULT GetEffectiveType(BSTR variable, LONG* type, VARIANT* scale, VARIANT* offset,
                           VARIANT_BOOL* has_scale_offset) override;
  HRESULT GetMissingValues(BSTR variable, VARIANT* missing_value, VARIANT* fill_value, VARIANT_BOOL* missing_valid,
                           VARIANT_BOOL* fill_valid) override;
  HRESULT GetXYDimensionNames(BSTR x_name, BSTR y_name, BSTR* x_dimension, BSTR* y_dimension) override;
  HRESULT ReadHyperslab(BSTR variable, LONG* start, LONG* count, IVariantArray** values) override;
  HRESULT GetVariablesOnCoordinates(IStringArray* variables, BSTR variable, IStringArray** names) override;
  HRESULT Reserved25() override { return E_NOTIMPL; }
  HRESULT AddView(BSTR key, IDataset* dataset) override;
  HRESULT RemoveView(BSTR key) override;
  HRESULT putref_ProgressTracker(IUnknown* tracker) override;
  HRESULT get_ProgressTracker(IUnknown** tracker) override;
  HRESULT putref_AuxObject(IUnknown* object) override;
  HRESULT get_AuxObject(IUnknown** object) override;
  HRESULT IsVariableAbsent(BSTR variable, VARIANT_BOOL* absent) override;
  HRESULT GetAttributeCount(BSTR variable, LONG* count) override;
  HRESULT GetAttributeType(BSTR variable, BSTR attribute, LONG* type) override;
  HRESULT GetAttributeValues(BSTR variable, BSTR attribute, IVariantArray** values) override;
  HRESULT GetSliceCount(IMDDatasetView* view, LONG* count) override;
  HRESULT GetVariableSize(BSTR variable, LONG* size) override;
  HRESULT HasUrlConstraint(VARIANT_BOOL* constrained) override;
  HRESULT IsIrregularlySpaced(BSTR name, VARIANT_BOOL* irregular) override;
  HRESULT GetTimeProperties(BSTR variable, IPropertySet** time_description) override;
  HRESULT BuildViewName(IMDDatasetView* view, BSTR name, BSTR* text) override;
  HRESULT get_ViewName(BSTR* name) override;
  HRESULT put_CompressionLevel(LONG level) override;
  HRESULT get_IsValid(VARIANT_BOOL* valid) override;

  // ---- IWorkspaceDataElements2 ----
  HRESULT GetWorkspaceDataElements(IUnknown* options, IUnknown** elements) override;
  HRESULT GetObjectDataElement(IUnknown* object, IUnknown* options, IUnknown** element) override;
  HRESULT GetWorkspaceDataElementsEx(IUnknown* options, IUnknown** elements) override;

  // ---- IWorkspaceProperties ----
  HRESULT GetWorkspaceProperty(LONG group, LONG type, IWorkspaceProperty** property) override;
  HRESULT SetWorkspaceProperty(IWorkspaceProperty* property) override;

  // ---- ISQLSyntax ----
  HRESULT QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) override;
  HRESULT QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) override;
  HRESULT ParseTableName(BSTR full_name, BSTR* database, BSTR* owner, BSTR* table) override;
  HRESULT ParseColumnName(BSTR full_name, BSTR* database, BSTR* owner, BSTR* table, BSTR* column) override;
  HRESULT GetFunctionName(LONG function, BSTR* name) override;
  HRESULT GetSpecialCharacter(LONG character, BSTR* text) override;
  HRESULT GetSupportedPredicates(LONG* predicates) override;
  HRESULT GetSupportedClauses(LONG* clauses) override;
  HRESULT GetIdentifierCase(VARIANT_BOOL* sensitive) override;
  HRESULT GetDelimitedIdentifierCase(VARIANT_BOOL* sensitive) override;
  HRESULT GetStringComparisonCase(VARIANT_BOOL* sensitive) override;
  HRESULT GetKeywords(IEnumBSTR** keywords) override;
  HRESULT GetInvalidCharacters(BSTR* characters) override;
  HRESULT GetInvalidStartingCharacters(BSTR* characters) override { return GetInvalidCharacters(characters); }

  // ---- used directly by the module's other classes ----

  /// The variable of that name, the second file first; the name is cut at its first tab,
  /// '=' or blank. A null NcVar when absent; never throws. Use the result only while
  /// holding NetCDFAccessLock.
  netCDF::NcVar LookupVariable(std::u16string_view name);
  /// The dimension of that name (taken whole), the second file first; null when absent.
  netCDF::NcDim LookupDimension(std::u16string_view name);
  /// The file whole-file lists read: the second file when open, else the primary; null when none.
  /// Only under NetCDFAccessLock.
  netCDF::NcFile* ListingFile() const REQUIRES(NetCDFAccessLock);

  const char* AttributeNameText(AttributeName name) const { return attribute_names_[name]; }
  bool IsConnectedNow() const { return connected_.load(); }
  /// A number of the files as they are open now, unique in the process: it changes whenever
  /// the workspace closes its files, so that values a reader keeps of them are known stale.
  uint64_t FilesSerial() const { return files_serial_.load(); }
  /// A copy of the path: the "DATABASE" text, cut after its '?' for an address with a query
  /// part once connected.
  qm::String Path() const {
    StateLock state(state_mutex_);
    return path_;
  }
  /// A copy of the second path: the whole address when connected to one, else empty.
  qm::String SecondPath() const {
    StateLock state(state_mutex_);
    return second_path_;
  }
  /// The no-data value the exports write as missing_value and hand as the fill of field values.
  double ExportNoDataValue() const { return export_no_data_; }
  LONG DeflateLevel() const { return deflate_level_; }
  /// The dimension value lists of the last catalog or mosaic export (export/dimension_values.h),
  /// null before the first. The exports use them on the caller's thread, one export at a time.
  std::shared_ptr<DimensionValueLists>& DimensionValues() { return dimension_values_; }
  const std::shared_ptr<DimensionValueLists>& DimensionValues() const { return dimension_values_; }

  /// Connects unless connected; the connect's failure code otherwise S_OK.
  HRESULT EnsureConnected();

  // ---- sized forms of GetDimensionLengths and GetSliceStartCount (workspace_impl.cpp) ----
  // The module's own code uses these: the vectors are sized from the variable itself, so no
  // caller array can be too short, and lengths stay 64-bit.

  /// The current length of every dimension of the variable, in its order (0 for a dimension
  /// that is a null object). Takes NetCDFAccessLock; connects first (its failure unchanged);
  /// E_FAIL for an unknown variable. `lengths` is replaced.
  HRESULT GetDimensionLengths(std::u16string_view variable, std::vector<size_t>& lengths);
  /// Start and count of the slice that the selections pick out of the variable: one entry per
  /// dimension of the variable (a text variable's character dimension included), every selected
  /// dimension fixed at its index, every other one whole. A selection of a dimension that the
  /// variable lacks, or an index at or beyond the dimension's length, changes nothing; a negative
  /// index counts as 0; null lists select nothing. Takes NetCDFAccessLock; connects first;
  /// E_FAIL for an unknown variable. `start` and `count` are replaced.
  HRESULT GetSliceStartCount(IStringArray* selection_names, ILongArray* selection_indices,
                             std::u16string_view variable, std::vector<size_t>& start,
                             std::vector<size_t>& count);
  // ---- end of the sized forms ----

  // ---- internal form of the hyperslab read (used everywhere inside the module) ----
  /// The raw values of the hyperslab (start, count) of a variable, row-major, in a new
  /// variant array that the caller owns. start and count hold one entry per dimension of the
  /// variable and lie inside its dimensions. Holds NetCDFAccessLock; connects first.
  /// E_POINTER for a null out; E_FAIL for an unknown variable, vectors that do not fit the
  /// variable, more than 2^31-1 values or a library failure; E_OUTOFMEMORY when the values and
  /// their VARIANTs would exceed the memory budget; S_OK with an empty array for NC_STRING and
  /// user-defined types.
  HRESULT ReadHyperslab(std::u16string_view variable, const std::vector<size_t>& start,
                                            const std::vector<size_t>& count, IVariantArray** values);
  // ---- end of the internal form of the hyperslab read ----

  /// Turns a UTF-8 name from the library into the framework's wide text.
  static qm::String Utf8ToString(const std::string& utf8);

  /// Tests: replace how files are opened (null restores netCDF-C++4's open).
  static void SetFileOpenerForTesting(NcFileOpener opener);

  // ---- the view cache (open_view.cpp) and the pixel-block read (raster/pixel_block_read.cpp) ----
  /// The destructors' removal from the view cache: drops the entry of `key` only while it lists
  /// `object`, under NetCDFAccessLock. Never fails.
  void RemoveViewOf(const std::u16string& key, const Unknown* object) noexcept;
  /// ReadPixelBlock with the length of the band index array: a plane without an entry reads the
  /// band of its own number.
  HRESULT ReadPixelBlock(INetCDFRasterDataset* dataset, const LONG* band_indices, size_t band_index_count,
                         IPnt* top_left, IPixelBlock* block);

 private:
  ~NetCDFWorkspace() override;
  /// The destructor's ClearDimensionValues (later_operations.cpp).
  void ClearDimensionValueLists() noexcept;

  bool OpenWorkspaceFiles();
  void CloseFiles() REQUIRES(NetCDFAccessLock);
  static uint64_t NewFilesSerial() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
  }
  /// A counted reference to the held property set (null when none).
  ComPtr<IPropertySet> HeldProperties() const;

  char attribute_names_[kAttributeNameCount][25];
  // The connection state: read by getters on any thread while another re-sets the properties,
  // connects or renames, so every access copies or swaps under this lock. A held property set
  // is never changed once it is held; a change swaps in a new copy.
  mutable StateMutex state_mutex_;
  qm::String second_path_ GUARDED_BY(state_mutex_);
  qm::String path_ GUARDED_BY(state_mutex_);
  qm::String database_ GUARDED_BY(state_mutex_);  // the "DATABASE" text; read only by Connect
  qm::String browse_name_ GUARDED_BY(state_mutex_);
  std::atomic<bool> connected_{false};
  std::atomic<uint64_t> files_serial_{NewFilesSerial()};
  std::atomic<bool> valid_{true};
  ComPtr<IPropertySet> connection_properties_ GUARDED_BY(state_mutex_);
  ComPtr<IWorkspaceFactory> workspace_factory_ GUARDED_BY(state_mutex_);
  ComPtr<IUnknown> progress_tracker_;
  ComPtr<IUnknown> aux_object_;
  std::shared_ptr<DimensionValueLists> dimension_values_;
  double export_no_data_ = -9999.0;
  LONG deflate_level_ = 0;
  qm::String view_name_ GUARDED_BY(state_mutex_);  // set by OpenView, read by get_ViewName on any thread
  ViewCache view_cache_ GUARDED_BY(NetCDFAccessLock);
  std::unique_ptr<netCDF::NcFile> primary_file_ GUARDED_BY(NetCDFAccessLock);
  std::unique_ptr<netCDF::NcFile> second_file_ GUARDED_BY(NetCDFAccessLock);
};

/// The workspace behind an INetCDFWorkspace of this module; null for another object.
NetCDFWorkspace* AsNetCDFWorkspace(IUnknown* unknown);
/// The workspace behind `unknown`; std::invalid_argument for another object (the test
/// interface's wrappers, whose callers hand this module's workspaces only).
NetCDFWorkspace& WorkspaceOrThrow(IUnknown* unknown);

}  // namespace vexo
