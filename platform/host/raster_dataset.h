// The host's raster-dataset interfaces: the dataset and its geometry, its file status, saving,
// pyramids, schema edits and raw blocks, and the raster object made from a dataset. Operations
// the module answers by name keep the order in which the host lists them; where the host's
// meaning of an operation is not the module's business it holds its place under a Reserved
// name. Positions not fixed by the host are the stand-in's choice.
#pragma once

#include "com/variant.h"
#include "host/forward.h"
#include "host/geometry.h"
#include "host/point.h"
#include "host/spatial_reference.h"

struct IWorkspace;
struct IRasterInfo;

/// A raster dataset: format texts, the default raster made from it and its complete name.
struct IRasterDataset : IUnknown {
  static constexpr IID iid = make_guid("{7ACA3D01-0629-11D2-8D24-0000F8780535}");
  virtual HRESULT get_Format(BSTR* format) = 0;                // 1
  virtual HRESULT get_SensorType(BSTR* sensor) = 0;            // 2
  virtual HRESULT get_CompressionType(BSTR* compression) = 0;  // 3
  /// A new host raster over every band of the dataset (the caller owns it).
  virtual HRESULT CreateDefaultRaster(IUnknown** raster) = 0;  // 4
  virtual HRESULT get_CanCopyData(VARIANT_BOOL* can) = 0;      // 5
  virtual HRESULT ReservedDataset6() = 0;                      // 6
  virtual HRESULT ReservedDataset7() = 0;                      // 7
  virtual HRESULT ReservedDataset8(VARIANT argument) = 0;      // 8
  /// The dataset's name with the place it lives in.
  virtual HRESULT get_CompleteName(BSTR* name) = 0;  // 9
  virtual HRESULT ReservedDataset10() = 0;           // 10

 protected:
  ~IRasterDataset() = default;
};

struct IRasterDataset2 : IRasterDataset {
  static constexpr IID iid = make_guid("{76AA6A59-25B4-4F26-9079-7A634759FED9}");
  virtual HRESULT CreateRaster(IUnknown* definition, IUnknown** raster) = 0;  // 11
  virtual HRESULT CreateFullRaster(IUnknown** raster) = 0;                    // 12
  virtual HRESULT get_IsEmpty(VARIANT_BOOL* empty) = 0;                       // 13
  virtual HRESULT get_BlockWidth(LONG* width) = 0;                            // 14
  virtual HRESULT get_BlockHeight(LONG* height) = 0;                          // 15
  virtual HRESULT get_MaximumPyramidLevel(LONG* level) = 0;                   // 16
  virtual HRESULT get_FirstPyramidLevel(LONG* level) = 0;                     // 17
  virtual HRESULT get_LODInfos(IUnknown** infos) = 0;                         // 18

 protected:
  ~IRasterDataset2() = default;
};

struct IRasterDataset3 : IRasterDataset2 {
  static constexpr IID iid = make_guid("{2C046294-251C-43B4-8CFF-D80C24DEC088}");
  virtual HRESULT ReservedDataset19(VARIANT_BOOL* answer) = 0;  // 19
  /// Fills `block` with the pixels of `raster` (a raster made from this dataset) from the cell
  /// `top_left` (column, row) on.
  virtual HRESULT ReadRasterBlock(IPnt* top_left, IUnknown* raster, IPixelBlock* block) = 0;  // 20
  virtual HRESULT ReservedDataset21() = 0;                                                    // 21
  /// Runs the dataset's set-up again.
  virtual HRESULT Reinitialize() = 0;       // 22
  virtual HRESULT ReservedDataset23() = 0;  // 23

 protected:
  ~IRasterDataset3() = default;
};

/// Where a dataset lies: its spatial reference and extent.
struct IGeoDataset : IUnknown {
  static constexpr IID iid = make_guid("{34C20004-4D3C-11D0-92D8-00805F7C28B0}");
  virtual HRESULT get_SpatialReference(ISpatialReference** reference) = 0;  // 1
  virtual HRESULT get_Extent(IEnvelope** extent) = 0;                       // 2

 protected:
  ~IGeoDataset() = default;
};

struct IGeoDataset2 : IGeoDataset {
  static constexpr IID iid = make_guid("{8FEFCCB6-9519-4700-9E01-3450106A11A4}");
  virtual HRESULT get_NativeExtent(IEnvelope** extent) = 0;                       // 3
  virtual HRESULT get_NativeSpatialReference(ISpatialReference** reference) = 0;  // 4

 protected:
  ~IGeoDataset2() = default;
};

/// The status of the file a dataset is stored in. Times count seconds since 1970; modes 0, 1
/// and 2 ask for the last modification, access and status change.
struct IDatasetFileStat : IUnknown {
  static constexpr IID iid = make_guid("{52D4A757-DF71-47E0-AAB8-EE302EB7ACAB}");
  virtual HRESULT StatTime(LONG mode, LONG* time) = 0;  // 1
  virtual HRESULT StatSize(LONG* size) = 0;             // 2
  virtual HRESULT StatMode(LONG* mode) = 0;             // 3

 protected:
  ~IDatasetFileStat() = default;
};

struct IDatasetFileStat2 : IDatasetFileStat {
  static constexpr IID iid = make_guid("{F76D8BBB-2384-4419-948E-57FF98C77681}");
  virtual HRESULT StatSize64(LONGLONG* size) = 0;  // 4
  virtual HRESULT ReservedFileStat5() = 0;         // 5
  virtual HRESULT ReservedFileStat6() = 0;         // 6

 protected:
  ~IDatasetFileStat2() = default;
};

struct IDatasetFileStat3 : IDatasetFileStat2 {
  static constexpr IID iid = make_guid("{B00BFDE1-C0EA-4B62-8EAE-C6E6FA2DC92B}");
  virtual HRESULT StatTime64(LONG mode, LONGLONG* time) = 0;  // 7

 protected:
  ~IDatasetFileStat3() = default;
};

/// Saving a dataset under another name or format.
struct ISaveAs : IUnknown {
  static constexpr IID iid = make_guid("{BA3968E7-A18B-416D-8140-E4A06068CF1B}");
  virtual HRESULT SaveAs(BSTR name, IWorkspace* workspace, BSTR format, IDataset** saved) = 0;  // 1
  virtual HRESULT CanSaveAs(BSTR format, VARIANT_BOOL* can) = 0;                                // 2

 protected:
  ~ISaveAs() = default;
};

struct ISaveAs2 : ISaveAs {
  static constexpr IID iid = make_guid("{C7A92E97-597E-4A69-A872-29CB60B5E0DB}");
  virtual HRESULT SaveAsRasterDataset(BSTR name, IWorkspace* workspace, BSTR format, IUnknown* options,
                                      IRasterDataset** saved) = 0;  // 3

 protected:
  ~ISaveAs2() = default;
};

/// The host's working form of SaveAsRasterDataset, with a property set of settings.
struct ISaveAsImpl : IUnknown {
  static constexpr IID iid = make_guid("{21812BBA-BABF-4372-B38A-C37E1A28E66C}");
  virtual HRESULT SaveAsRasterDatasetEx(BSTR name, IWorkspace* workspace, BSTR format, IUnknown* options,
                                        IPropertySet* settings, IRasterDataset** saved) = 0;  // 1

 protected:
  ~ISaveAsImpl() = default;
};

/// Reduced-resolution copies of a raster.
struct IRasterPyramid : IUnknown {
  static constexpr IID iid = make_guid("{81BD0A10-6FB6-11D3-A407-0004AC1B1D86}");
  virtual HRESULT get_Present(VARIANT_BOOL* present) = 0;  // 1
  virtual HRESULT Create() = 0;                            // 2

 protected:
  ~IRasterPyramid() = default;
};

struct IRasterPyramid4 : IRasterPyramid {
  static constexpr IID iid = make_guid("{F4E73742-71C1-425E-B889-E4FAD1EA63D0}");
  virtual HRESULT get_PyramidResamplingMethod(LONG* method) = 0;  // 3
  virtual HRESULT ReservedPyramid4() = 0;                         // 4
  virtual HRESULT ReservedPyramid5() = 0;                         // 5
  virtual HRESULT ReservedPyramid6() = 0;                         // 6

 protected:
  ~IRasterPyramid4() = default;
};

/// Changing a dataset's spatial reference in its schema.
struct IGeoDatasetSchemaEdit : IUnknown {
  static constexpr IID iid = make_guid("{6B267C02-28CC-11D3-9F67-00C04F6BDF0C}");
  virtual HRESULT get_CanAlterSpatialReference(VARIANT_BOOL* can) = 0;      // 1
  virtual HRESULT AlterSpatialReference(ISpatialReference* reference) = 0;  // 2

 protected:
  ~IGeoDatasetSchemaEdit() = default;
};

struct IGeoDatasetSchemaEdit2 : IGeoDatasetSchemaEdit {
  static constexpr IID iid = make_guid("{0A6A2FAA-047D-4792-8732-D766D496BECA}");
  virtual HRESULT ReservedSchemaEdit3(VARIANT_BOOL* can) = 0;  // 3
  virtual HRESULT ReservedSchemaEdit4() = 0;                   // 4
  virtual HRESULT ReservedSchemaEdit5() = 0;                   // 5
  virtual HRESULT ReservedSchemaEdit6() = 0;                   // 6

 protected:
  ~IGeoDatasetSchemaEdit2() = default;
};

/// Reading and writing a raster by its storage blocks.
struct IRawBlocks : IUnknown {
  static constexpr IID iid = make_guid("{F20FF8FF-643A-4669-A465-E14A5095E7DD}");
  virtual HRESULT get_RasterInfo(IRasterInfo** info) = 0;                                 // 1
  virtual HRESULT CreatePixelBlock(IPnt* size, IPixelBlock** block) = 0;                  // 2
  virtual HRESULT ReadBlock(LONG column, LONG row, LONG level, IPixelBlock* block) = 0;   // 3
  virtual HRESULT WriteBlock(LONG column, LONG row, LONG level, IPixelBlock* block) = 0;  // 4
  virtual HRESULT Flush() = 0;                                                            // 5

 protected:
  ~IRawBlocks() = default;
};

/// The cell size of a raster: the width of a cell along x and its height along y.
struct IRasterCellSize : IUnknown {
  static constexpr IID iid = make_guid("{8D2E9A61-4B3C-4F0E-9C1A-2E7B5D40A913}");
  /// E_POINTER when either out is null (and neither is written).
  virtual HRESULT QueryCellSize(double* width, double* height) = 0;  // 1

 protected:
  ~IRasterCellSize() = default;
};

/// Key properties of a raster dataset (the host's; the stand-in declares none of them, since
/// nothing calls them).
struct IRasterKeyProperties : IUnknown {
  static constexpr IID iid = make_guid("{01002227-F833-40AA-A0C9-429EA383C51F}");

 protected:
  ~IRasterKeyProperties() = default;
};

/// What a host raster made from a dataset tells of its origin.
struct IRasterDatasetSource : IUnknown {
  static constexpr IID iid = make_guid("{0D668D08-92C1-4999-9A77-490790821969}");
  /// The dataset the raster was made from (counted); E_FAIL when it has none.
  virtual HRESULT get_RasterDataset(IRasterDataset** dataset) = 0;  // 1

 protected:
  ~IRasterDatasetSource() = default;
};
