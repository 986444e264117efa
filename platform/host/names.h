// The host's name objects: names that open what they name, workspace names and dataset names.
#pragma once

#include "com/variant.h"
#include "host/property_set.h"
#include "host/workspace.h"

struct IName : IUnknown {
  static constexpr IID iid = make_guid("{4BA33331-D55F-11D1-8882-0000F877762D}");
  virtual HRESULT put_NameString(BSTR text) = 0;   // 1
  virtual HRESULT get_NameString(BSTR* text) = 0;  // 2
  virtual HRESULT OpenDataset(IUnknown** object) = 0;  // 3

 protected:
  ~IName() = default;
};

struct IWorkspaceName : IUnknown {
  static constexpr IID iid = make_guid("{FADD975C-E36F-11D1-AA81-00C04FA33A15}");
  virtual HRESULT get_PathName(BSTR* path) = 0;                                   // 1
  virtual HRESULT put_PathName(BSTR path) = 0;                                    // 2
  virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;        // 3
  virtual HRESULT put_ConnectionProperties(IPropertySet* properties) = 0;         // 4
  virtual HRESULT get_BrowseName(BSTR* name) = 0;                                 // 5
  virtual HRESULT put_BrowseName(BSTR name) = 0;                                  // 6
  virtual HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) = 0;          // 7
  virtual HRESULT Reserved8() = 0;                                                // 8
  virtual HRESULT Reserved9() = 0;                                                // 9
  /// The kind of workspace the name stands for; 0 (the default) is a workspace on files.
  virtual HRESULT get_Type(LONG* type) = 0;                                       // 10
  virtual HRESULT put_Type(LONG type) = 0;                                        // 11

 protected:
  ~IWorkspaceName() = default;
};

/// How a workspace fills a new workspace-name object: its path, connection properties and factory.
struct IWorkspaceNameSetup : IUnknown {
  static constexpr IID iid = make_guid("{5A35000F-E371-11D1-AA82-00C04FA33A15}");
  // Takes the three parts in one call, so a name object need not be seen half filled between
  // separate setters.
  virtual HRESULT Setup(BSTR path, IPropertySet* properties, IWorkspaceFactory* factory) = 0;  // 1

 protected:
  ~IWorkspaceNameSetup() = default;
};

inline constexpr CLSID CLSID_WorkspaceName = make_guid("{5A350011-E371-11D1-AA82-00C04FA33A15}");

struct IDatasetName : IUnknown {
  static constexpr IID iid = make_guid("{89E75917-C287-11D1-AA77-00C04FA33A15}");
  virtual HRESULT get_Name(BSTR* name) = 0;                                 // 1
  virtual HRESULT put_Name(BSTR name) = 0;                                  // 2
  virtual HRESULT get_Type(LONG* type) = 0;                                 // 3
  virtual HRESULT get_Category(BSTR* category) = 0;                         // 4
  virtual HRESULT put_Category(BSTR category) = 0;                          // 5
  virtual HRESULT get_WorkspaceName(IWorkspaceName** name) = 0;             // 6
  virtual HRESULT putref_WorkspaceName(IWorkspaceName* name) = 0;           // 7
  virtual HRESULT get_SubsetNames(IEnumDatasetName** names) = 0;            // 8

 protected:
  ~IDatasetName() = default;
};

// ---- feature-class and table names -----------------------------------------------------------

struct IFeatureClassName : IUnknown {
  static constexpr IID iid = make_guid("{3C5BBE8F-C9C3-11D1-AA7C-00C04FA33A15}");
  virtual HRESULT get_FeatureType(LONG* type) = 0;                      // 1
  virtual HRESULT put_FeatureType(LONG type) = 0;                       // 2
  virtual HRESULT get_FeatureDatasetName(IUnknown** name) = 0;          // 3
  virtual HRESULT putref_FeatureDatasetName(IUnknown* name) = 0;        // 4
  virtual HRESULT get_ShapeType(LONG* type) = 0;                        // 5
  virtual HRESULT put_ShapeType(LONG type) = 0;                         // 6
  virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;                   // 7
  virtual HRESULT put_ShapeFieldName(BSTR name) = 0;                    // 8

 protected:
  ~IFeatureClassName() = default;
};

/// A table's name; it has no operations of its own.
struct ITableName : IUnknown {
  static constexpr IID iid = make_guid("{62EE07D6-09C4-11D4-A05E-00C04F6BDD84}");

 protected:
  ~ITableName() = default;
};

// ---- raster-dataset names ---------------------------------------------------------------------

struct IRasterDatasetName : IUnknown {
  static constexpr IID iid = make_guid("{BC25E11E-168B-11D2-8D25-0000F8780535}");
  virtual HRESULT EnumBandNames(IEnumDatasetName** names) = 0;  // 1

 protected:
  ~IRasterDatasetName() = default;
};

/// The host's working interface of raster-dataset names. What operations 4 to 6 mean is the
/// host's; they keep their positions.
struct IRasterDatasetNameImpl : IUnknown {
  static constexpr IID iid = make_guid("{BC25E11F-168B-11D2-8D25-0000F8780535}");
  virtual HRESULT get_NameImplText(BSTR* text) = 0;              // 1
  virtual HRESULT put_NameImplText(BSTR text) = 0;               // 2
  virtual HRESULT MakePlainRasterDatasetName(IName** name) = 0;  // 3
  virtual HRESULT Reserved4() = 0;                               // 4
  virtual HRESULT Reserved5() = 0;                               // 5
  virtual HRESULT Reserved6(LONG* value) = 0;                    // 6

 protected:
  ~IRasterDatasetNameImpl() = default;
};

/// The host's generic raster-dataset name: answers IName, IDatasetName, IRasterDatasetNameImpl
/// and IRasterDatasetNameMode, and keeps what its setters are given.
inline constexpr CLSID CLSID_RasterDatasetName = make_guid("{76360E01-EC46-11D1-8D21-0000F8780535}");

/// A setting of the host's generic raster-dataset name (its meaning is the host's).
struct IRasterDatasetNameMode : IUnknown {
  static constexpr IID iid = make_guid("{750D0717-E146-4D82-8087-B19A5A19A956}");
  virtual HRESULT put_Mode(LONG mode) = 0;   // 1
  virtual HRESULT get_Mode(LONG* mode) = 0;  // 2

 protected:
  ~IRasterDatasetNameMode() = default;
};
