// The host's name objects: names that open what they name, workspace names and dataset names.
#pragma once

#include "com/variant.h"
#include "host/property_set.h"
#include "host/workspace.h"

struct IName : IUnknown {
  // QueryInterface matches on this id, so it identifies the exact method list below; a changed
  // list needs a new id.
  static constexpr IID iid = make_guid("{4BA33331-D55F-11D1-8882-0000F877762D}");
  virtual HRESULT put_NameString(BSTR text) = 0;   // 1
  virtual HRESULT get_NameString(BSTR* text) = 0;  // 2
  // The result comes as IUnknown because a name may stand for different kinds of object. The
  // caller queries it for the interface it needs and releases it.
  virtual HRESULT Open(IUnknown** object) = 0;     // 3

 protected:
  ~IName() = default;
};

// The factory can be read here but not set. A new object receives it through IWorkspaceNameSetup,
// together with the path and the connection properties.
struct IWorkspaceName : IUnknown {
  static constexpr IID iid = make_guid("{FADD975C-E36F-11D1-AA81-00C04FA33A15}");
  virtual HRESULT get_PathName(BSTR* path) = 0;                                   // 1
  virtual HRESULT put_PathName(BSTR path) = 0;                                    // 2
  virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;        // 3
  virtual HRESULT put_ConnectionProperties(IPropertySet* properties) = 0;         // 4
  virtual HRESULT get_BrowseName(BSTR* name) = 0;                                 // 5
  virtual HRESULT put_BrowseName(BSTR name) = 0;                                  // 6
  virtual HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) = 0;          // 7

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

// Type and category have getters only, while the name and the workspace name can also be replaced
// by the caller.
struct IDatasetName : IUnknown {
  static constexpr IID iid = make_guid("{89E75917-C287-11D1-AA77-00C04FA33A15}");
  virtual HRESULT get_Name(BSTR* name) = 0;                                 // 1
  virtual HRESULT put_Name(BSTR name) = 0;                                  // 2
  virtual HRESULT get_Type(LONG* type) = 0;                                 // 3
  virtual HRESULT get_Category(BSTR* category) = 0;                         // 4
  virtual HRESULT get_WorkspaceName(IWorkspaceName** name) = 0;             // 5
  // By COM convention putref_ assigns the object itself, not a copy of its value, so later changes
  // to that workspace name are seen through the dataset name.
  virtual HRESULT putref_WorkspaceName(IWorkspaceName* name) = 0;           // 6

 protected:
  ~IDatasetName() = default;
};
