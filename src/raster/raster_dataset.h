// NetCDFRasterDataset: one raster view of a netCDF variable (its x and y dimensions, an
// optional band dimension and one selected index of every other dimension) as the host's
// raster dataset with its bands. OpenView fills the view and runs the set-up; the pixels are
// read by the workspace's ReadPixelBlock. The dataset removes its view from the workspace's
// view cache when it is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "com/com_ptr.h"
#include "gridkit/basic_raster_dataset.h"
#include "host/arrays.h"
#include "host/geometry.h"
#include "host/names.h"
#include "host/raster_dataset.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "server/unknown.h"
#include "values/slice_read.h"
#include "win/thread_annotations.h"
#include "workspace/state_mutex.h"

namespace vexo {

class NetCDFRasterBand;
struct RasterReadPlan;

/// The part of one axis of the variable that a raster view shows: `count` indices from `first`.
struct AxisWindow {
  size_t first = 0;
  size_t count = 0;
};

/// What OpenView copies into a dataset before its set-up; fixed afterwards.
struct RasterViewDefinition {
  qm::String variable;  // the first item of the view's variable text
  qm::String x_name;    // the view's x dimension or x coordinate variable
  qm::String y_name;
  qm::String band_dimension;               // empty without one
  VARIANT_BOOL view_flag = VARIANT_FALSE;  // the y coordinates increase with their index
  ComPtr<IEnvelope> view_envelope;         // limits the raster to the coordinates inside it
  ComPtr<IStringArray> selection_names;
  ComPtr<ILongArray> selection_indices;
  int16_t extent_mode = 0;  // where the coordinate values lie in their cells
  qm::String view_key;      // the key of the view cache entry
  qm::String name;          // the name handed to OpenView
};

class NetCDFRasterDataset final : public Unknown,
                                  public gridkit::BasicRasterDataset,
                                  public Exposed<NetCDFRasterDataset, IDatasetFileStat3>,
                                  public Exposed<NetCDFRasterDataset, INetCDFRasterDataset>,
                                  public Exposed<NetCDFRasterDataset, INetCDFRasterPropsPS>,
                                  public Exposed<NetCDFRasterDataset, INetCDFRasterDatasetImpl> {
 public:
  explicit NetCDFRasterDataset(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFRasterDataset"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFRasterDataset, clsid); }
  const char16_t* GetErrorSource() const override { return u"\"vexoDataSourcesNetCDF.NetCDFRasterDataset\""; }
  const char16_t* GetHelpFile() const override { return u"\"raster.hlp\""; }

  // ---- IDataset ----
  HRESULT get_FullName(IName** name) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(BSTR, IWorkspace*, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(BSTR) override { return E_NOTIMPL; }

  // ---- IRasterDataset3 ----
  HRESULT get_Format(BSTR* format) override;
  HRESULT get_CompressionType(BSTR* compression) override;
  HRESULT get_CanCopyData(VARIANT_BOOL* can) override { return CanCopy(can); }
  HRESULT ReservedDataset19(VARIANT_BOOL* answer) override;
  HRESULT ReadRasterBlock(IPnt* top_left, IUnknown* raster, IPixelBlock* block) override;
  HRESULT ReservedDataset21() override { return S_OK; }
  HRESULT Reinitialize() override;
  HRESULT ReservedDataset23() override { return S_OK; }

  // ---- IGeoDatasetSchemaEdit2, IMetadataEdit, IRasterPyramid4 ----
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* can) override;
  HRESULT AlterSpatialReference(ISpatialReference*) override { return S_OK; }
  HRESULT ReservedSchemaEdit3(VARIANT_BOOL* can) override { return get_CanAlterSpatialReference(can); }
  HRESULT ReservedSchemaEdit4() override { return S_OK; }
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;
  HRESULT Create() override { return S_OK; }
  HRESULT ReservedPyramid4() override { return S_OK; }

  // ---- ISaveAs2, ISaveAsImpl ----
  HRESULT SaveAs(BSTR name, IWorkspace* workspace, BSTR format, IDataset** saved) override;
  HRESULT SaveAsRasterDataset(BSTR name, IWorkspace* workspace, BSTR format, IUnknown* options,
                              IRasterDataset** saved) override;
  HRESULT SaveAsRasterDatasetEx(BSTR name, IWorkspace* workspace, BSTR format, IUnknown* options,
                                IPropertySet* settings, IRasterDataset** saved) override;

  // ---- IDatasetFileStat3 ----
  HRESULT StatTime(LONG mode, LONG* time) override;
  HRESULT StatSize(LONG* size) override;
  HRESULT StatMode(LONG* mode) override;
  HRESULT StatSize64(LONGLONG* size) override;
  HRESULT ReservedFileStat5() override { return S_OK; }
  HRESULT ReservedFileStat6() override { return S_OK; }
  HRESULT StatTime64(LONG mode, LONGLONG* time) override;

  // ---- INetCDFRasterPropsPS ----
  HRESULT get_Width(LONG* columns) override;
  HRESULT put_Width(LONG columns) override;
  HRESULT get_Height(LONG* rows) override;
  HRESULT put_Height(LONG rows) override;
  HRESULT get_PixelType(LONG* pixel_type) override;
  HRESULT put_PixelType(LONG pixel_type) override;
  using BasicRasterDataset::get_RasterInfo;
  HRESULT get_RasterInfo(IUnknown** info) override;
  HRESULT putref_RasterInfo(IUnknown* info) override;
  HRESULT get_CellSize(IPnt** size) override;
  HRESULT get_IsIntegerType(VARIANT_BOOL* integer) override;
  HRESULT get_SpatialReference(ISpatialReference** reference) override;
  HRESULT putref_SpatialReference(ISpatialReference* reference) override;
  HRESULT get_Extent(IEnvelope** extent) override;
  HRESULT putref_Extent(IEnvelope* extent) override;
  HRESULT GetCellSizeXY(double* x, double* y) override;
  HRESULT get_IsIrregular(int16_t* irregular) override;

  // ---- INetCDFRasterDatasetImpl ----
  HRESULT AddBand(BSTR name, INetCDFRasterBand** band) override;
  HRESULT GetDatasetName(IName** name) override;
  HRESULT GetBand(LONG index, INetCDFRasterBand** band) override;

  // ---- used by OpenView, the bands and the pixel-block read ----

  /// Gives the dataset its workspace and view; only before the set-up, while OpenView holds
  /// the only reference.
  void SetView(INetCDFWorkspace* workspace, RasterViewDefinition view);
  const RasterViewDefinition& View() const { return view_; }
  /// The workspace (counted), null for a dataset made by the class factory.
  ComPtr<INetCDFWorkspace> Workspace() const { return workspace_; }
  /// The set-up: geometry, pixel type, no-data value, spatial reference and bands. S_OK, or
  /// E_FAIL at the first failing step (the fields set so far stay).
  HRESULT InitializeRasterDataset();
  /// The part of the x and of the y dimension that the raster shows.
  AxisWindow XWindow() const;
  AxisWindow YWindow() const;
  /// The pixel-block read's answers for the view of `name` read by `workspace`, when they were
  /// kept for that very name object (the current cached full name) and `workspace` is the
  /// dataset's own; null otherwise.
  std::shared_ptr<const RasterReadPlan> ReadPlanFor(const IName* name, const INetCDFWorkspace* workspace) const;
  /// Keeps `plan` for `name` when `name` is still the cached full name and `workspace`, which
  /// built the plan, is the dataset's own; a plan of another workspace is never kept.
  void KeepReadPlan(const IName* name, const INetCDFWorkspace* workspace, std::shared_ptr<const RasterReadPlan> plan);
  /// Buffers for the slice reads of one pixel-block read, kept from read to read so that a read
  /// of the same size allocates nothing; a read on another thread meanwhile gets new ones.
  std::unique_ptr<SliceBuffers> TakeSliceBuffers();
  void ReturnSliceBuffers(std::unique_ptr<SliceBuffers> buffers);
  /// The bands in order (counted).
  std::vector<ComPtr<IRasterBand>> Bands() const { return BandList(); }
  using RasterBandCollection::GetNoDataValue;

  // The gridkit bases reach the object's own IUnknown.
  HRESULT OuterQueryInterface(REFIID iid, void** ppv) override { return DelegatingQueryInterface(iid, ppv); }
  ULONG InternalAddRef() override { return DelegatingAddRef(); }
  ULONG InternalRelease() override { return DelegatingRelease(); }

 private:
  ~NetCDFRasterDataset() override;

  /// The geometry steps of the set-up: columns, rows, cell size and the envelope of the cell
  /// centres (or of the view envelope), and the axis windows.
  struct Geometry {
    LONG columns = 0;
    LONG rows = 0;
    double cell_width = 0.0;
    double cell_height = 0.0;
    ComPtr<IEnvelope> envelope;
    double xmin = 0.0, ymin = 0.0, xmax = 0.0, ymax = 0.0;
    AxisWindow x;
    AxisWindow y;
  };
  HRESULT ReadGeometry(INetCDFWorkspaceImpl* impl, const qm::String& x_dimension, const qm::String& y_dimension,
                       Geometry& geometry);
  /// Columns (or rows) and cell size of a dimension from the coordinate values inside the view
  /// envelope, and where they lie; E_FAIL without a workspace or view envelope, for a name that
  /// is neither the x nor the y name, when no value lies inside or the size is not finite.
  HRESULT GetDimensionCellSize(const qm::String& dimension, double& cell_size, LONG& count, AxisWindow& window);
  HRESULT AddBandForIndex(const qm::String& name);
  /// Builds a band, appends it and sets it up; the new band (null when it could not be made).
  HRESULT MakeBand(const qm::String& name, ComPtr<NetCDFRasterBand>& band);
  /// Drops every band; bands others still hold are kept, detached only when the dataset goes.
  void RetireBands();
  void RefreshBrowseName();
  /// The cached full name, made by get_FullName when there is none.
  HRESULT CachedOrNewFullName(ComPtr<IName>& name);
  /// The file-stat interface of the cached-or-new full name, null when there is none.
  template <class I>
  ComPtr<I> FullNameFileStat();

  ComPtr<INetCDFWorkspace> workspace_;  // set once by SetView
  RasterViewDefinition view_;           // set once by SetView
  std::atomic<bool> irregular_{false};
  mutable StateMutex mutex_;
  AxisWindow x_window_ GUARDED_BY(mutex_);
  AxisWindow y_window_ GUARDED_BY(mutex_);
  ComPtr<IUnknown> held_raster_info_ GUARDED_BY(mutex_);
  ComPtr<IName> full_name_ GUARDED_BY(mutex_);
  std::shared_ptr<const RasterReadPlan> read_plan_ GUARDED_BY(mutex_);
  std::vector<ComPtr<NetCDFRasterBand>> retired_bands_ GUARDED_BY(mutex_);
  std::unique_ptr<SliceBuffers> spare_buffers_ GUARDED_BY(mutex_);
};

/// The module's raster dataset behind an INetCDFRasterDataset, or null for another object.
NetCDFRasterDataset* AsNetCDFRasterDataset(INetCDFRasterDataset* dataset);

}  // namespace vexo
