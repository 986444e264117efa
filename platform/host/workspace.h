// The host's workspace-level interfaces: workspaces and their factories, connections,
// datasets, data elements, workspace properties and SQL syntax.
#pragma once

#include "com/variant.h"
#include "host/enumerators.h"
#include "host/forward.h"
#include "host/property_set.h"

// Declared ahead because the interfaces below take pointers to these types; IWorkspace and
// IWorkspaceFactory name each other, so one of them has to come first as a bare declaration.
struct IWorkspaceFactory;
struct IWorkspaceName;
struct IName;

// The trailing numbers give each method's place after the three of IUnknown, so method 1 is the
// fourth entry of the call table. Callers bind to places, not names: inserting, removing or
// reordering a method under the same interface id sends existing callers to the wrong one. This
// holds for all the interfaces in this header.
struct IWorkspace : IUnknown {
  static constexpr IID iid = make_guid("{D4803EE1-79F4-11D0-97FC-0080C7F79481}");
  // The factory's Open compares the "DATABASE" text of this set with the one it is asked for. The
  // comparison is exact, so two spellings of one path that differ in case count as different
  // workspaces. If this call fails, the workspace simply does not match and Open goes on looking.
  virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;  // 1
  virtual HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) = 0;    // 2
  virtual HRESULT get_Datasets(LONG type, IEnumDataset** datasets) = 0;     // 3
  virtual HRESULT get_DatasetNames(LONG type, IEnumDatasetName** names) = 0;  // 4
  // By COM convention a string handed out belongs to the caller, who frees it, while a string
  // passed in stays the caller's. Interface pointers handed out carry a reference the caller must
  // release.
  virtual HRESULT get_PathName(BSTR* path) = 0;                             // 5
  virtual HRESULT get_WorkspaceType(LONG* type) = 0;                        // 6
  // A VARIANT_BOOL is a 16-bit value whose true is -1, not 1, so compare it with VARIANT_FALSE or
  // VARIANT_TRUE and do not store a C++ bool in it.
  virtual HRESULT IsDirectory(VARIANT_BOOL* is_directory) = 0;              // 7
  virtual HRESULT Exists(VARIANT_BOOL* exists) = 0;                         // 8
  virtual HRESULT ExecuteSQL(BSTR statement) = 0;                           // 9

 protected:
  // Protected, so nobody can delete an object through the interface; its lifetime runs through
  // AddRef and Release. It is not virtual because a virtual destructor would add entries to the
  // call table and shift the places that callers rely on.
  ~IWorkspace() = default;
};

// The factory's Open creates the workspace object through this interface and calls
// putref_WorkspaceFactory, put_ConnectionProperties and Connect in that order, giving up at the
// first failure. It then asks the same object for IWorkspace, so an implementation must answer
// both interfaces or Open returns E_NOINTERFACE.
struct IWorkspaceConnection : IUnknown {
  static constexpr IID iid = make_guid("{588E5A0F-D09B-11D1-AA7C-00C04FA33A15}");
  virtual HRESULT Connect() = 0;                                                    // 1
  virtual HRESULT CreateWorkspaceFile() = 0;                                        // 2
  virtual HRESULT Disconnect() = 0;                                                 // 3
  virtual HRESULT IsConnected(VARIANT_BOOL* connected) = 0;                         // 4
  virtual HRESULT GetConnectionPropertyInfo(IUnknown** info, VARIANT_BOOL* secured) = 0;  // 5
  virtual HRESULT put_ConnectionProperties(IPropertySet* properties) = 0;           // 6
  // Receives the factory before the properties and the connect, so the workspace already knows
  // whom to notify through IWorkspaceFactoryNotify when it goes away.
  virtual HRESULT putref_WorkspaceFactory(IWorkspaceFactory* factory) = 0;          // 7
  virtual HRESULT Refresh() = 0;                                                    // 8

 protected:
  ~IWorkspaceConnection() = default;
};

struct IDataset : IUnknown {
  static constexpr IID iid = make_guid("{2D04C042-7766-11D0-B77D-00805F7CED21}");
  virtual HRESULT get_Name(BSTR* name) = 0;                                    // 1
  virtual HRESULT get_FullName(IName** name) = 0;                              // 2
  virtual HRESULT get_BrowseName(BSTR* name) = 0;                              // 3
  virtual HRESULT put_BrowseName(BSTR name) = 0;                               // 4
  virtual HRESULT get_Type(LONG* type) = 0;                                    // 5
  virtual HRESULT get_Category(BSTR* category) = 0;                            // 6
  virtual HRESULT get_Subsets(IEnumDataset** subsets) = 0;                     // 7
  virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;                   // 8
  virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;              // 9
  virtual HRESULT CanCopy(VARIANT_BOOL* can) = 0;                              // 10
  // The target workspace is passed as a plain interface pointer, and the copy comes back as a
  // dataset of its own, separate from the one the method is called on.
  virtual HRESULT Copy(BSTR name, IWorkspace* workspace, IDataset** copy) = 0;  // 11
  virtual HRESULT CanDelete(VARIANT_BOOL* can) = 0;                            // 12
  virtual HRESULT Delete() = 0;                                                // 13
  virtual HRESULT CanRename(VARIANT_BOOL* can) = 0;                            // 14
  virtual HRESULT Rename(BSTR name) = 0;                                       // 15

 protected:
  ~IDataset() = default;
};

/// The host's workspace factory.
struct IWorkspaceFactory : IUnknown {
  // In the netCDF factory, a null property set gives E_POINTER, and a set without a "DATABASE"
  // string skips the search, so each such Open makes a new workspace. Create there clears its
  // output and returns E_NOTIMPL.
  static constexpr IID iid = make_guid("{F173FC16-D63A-11D1-AA81-00C04FA33A15}");
  /// A connected workspace for the connection properties: a live one with the same
  /// "DATABASE" text, else a new one.
  virtual HRESULT Open(IPropertySet* properties, IWorkspace** workspace) = 0;  // 1
  /// A new workspace named `name` under `parent_directory`, handed out as its workspace name
  /// (whose IName::Open gives the workspace). `window` is the parent of any dialog (0: none).
  virtual HRESULT Create(BSTR parent_directory, BSTR name, IPropertySet* properties, LONG window,
                         IWorkspaceName** workspace_name) = 0;  // 2

 protected:
  ~IWorkspaceFactory() = default;
};

/// How a workspace factory is told that one of its workspaces goes away.
struct IWorkspaceFactoryNotify : IUnknown {
  static constexpr IID iid = make_guid("{F173FC17-D63A-11D1-AA81-00C04FA33A15}");
  // The pointer must be the same IWorkspace pointer that Open handed out, since entries are
  // matched by address. The factory calls AddRef on it to tell a dying workspace from a living
  // one, so the object must still be able to take that call. A workspace that lives on keeps its
  // entry, and null gives E_POINTER.
  virtual HRESULT WorkspaceReleased(IWorkspace* workspace) = 0;  // 1

 protected:
  ~IWorkspaceFactoryNotify() = default;
};

// The class id of the factory, under which it is registered and which its GetClassID reports. The
// workspace objects that it creates have a different class id.
inline constexpr CLSID CLSID_NetCDFWorkspaceFactory = make_guid("{6B3C3F0E-2E1D-4C8B-9D5A-7F1E0A2B4C61}");

struct IMDWorkspace : IUnknown {
  static constexpr IID iid = make_guid("{88B7B494-1C1D-4B6C-A1DB-28900AFA96EC}");
  virtual HRESULT OpenView(BSTR name, IMDDatasetView* view, IDataset** dataset) = 0;  // 1

 protected:
  ~IMDWorkspace() = default;
};

/// A marker interface: the workspace is the module's own.
struct IMDWorkspaceImpl : IUnknown {
  // With no methods of its own, the interface tells a caller something only by whether
  // QueryInterface for this id succeeds.
  static constexpr IID iid = make_guid("{8D94862C-7B45-457B-BB5E-BEA940877E8F}");

 protected:
  ~IMDWorkspaceImpl() = default;
};

// ---- data elements ------------------------------------------------------------------------

struct IWorkspaceDataElements : IUnknown {
  static constexpr IID iid = make_guid("{94DDE7CE-AA25-4682-8290-F7DDFFEE5D98}");
  virtual HRESULT GetWorkspaceDataElements(IUnknown* options, IUnknown** elements) = 0;             // 1
  virtual HRESULT GetObjectDataElement(IUnknown* object, IUnknown* options, IUnknown** element) = 0;  // 2

 protected:
  ~IWorkspaceDataElements() = default;
};

// Extends the base table, so the new method takes place 3 after the two inherited ones. The id
// declared here hides the inherited one; an object has to answer both ids to serve callers of
// either interface.
struct IWorkspaceDataElements2 : IWorkspaceDataElements {
  static constexpr IID iid = make_guid("{8C205305-1F0E-4133-8419-845DE172CD7A}");
  virtual HRESULT GetWorkspaceDataElementsEx(IUnknown* options, IUnknown** elements) = 0;  // 3

 protected:
  ~IWorkspaceDataElements2() = default;
};

inline constexpr CLSID CLSID_DataElementsBuilder = make_guid("{33A0A35C-4DDA-431B-878A-21761C3A353D}");

/// The host's data-elements object.
struct IDataElementsBuilder : IUnknown {
  static constexpr IID iid = make_guid("{EEFC1AA9-004C-4BC1-AD0F-B6D767EC2ABB}");
  virtual HRESULT BuildWorkspaceElements(IWorkspace* workspace, IUnknown* options, IUnknown** elements) = 0;  // 1
  virtual HRESULT BuildObjectElement(IUnknown* object, IUnknown* options, IUnknown** element) = 0;             // 2
  // The three reserved methods hold places 3 to 5, so that BuildWorkspaceElementsEx stays at place
  // 6. Removing one would move it.
  virtual HRESULT Reserved3() = 0;                                                                             // 3
  virtual HRESULT Reserved4() = 0;                                                                             // 4
  virtual HRESULT Reserved5() = 0;                                                                             // 5
  virtual HRESULT BuildWorkspaceElementsEx(IWorkspace* workspace, IUnknown* options, IUnknown** elements) = 0;  // 6

 protected:
  ~IDataElementsBuilder() = default;
};

/// An object that can hand out a related object with a data element of its own.
struct IDataElementSource : IUnknown {
  static constexpr IID iid = make_guid("{5F636F00-4B3C-46EB-A684-C2D746357061}");
  virtual HRESULT get_ElementObject(IUnknown** object) = 0;  // 1

 protected:
  ~IDataElementSource() = default;
};

/// The data element interface such an object answers.
struct IDataElement : IUnknown {
  static constexpr IID iid = make_guid("{E2C87DF0-33D9-4A47-9B67-FA54B2FD7966}");
  virtual HRESULT get_Name(BSTR* name) = 0;  // 1

 protected:
  ~IDataElement() = default;
};

// ---- workspace properties -----------------------------------------------------------------

inline constexpr CLSID CLSID_WorkspaceProperty = make_guid("{2A07E8D8-309F-47F1-B9AE-C546ADD83A83}");

struct IWorkspaceProperty : IUnknown {
  static constexpr IID iid = make_guid("{7771B899-02CD-46D1-AAE1-5392B662C8D0}");
  virtual HRESULT get_PropertyValue(VARIANT* value) = 0;         // 1
  // The VARIANT is passed by value, but a string or object inside it is still the caller's by COM
  // convention; an implementation that keeps the value has to make its own copy.
  virtual HRESULT put_PropertyValue(VARIANT value) = 0;          // 2
  virtual HRESULT get_IsReadOnly(VARIANT_BOOL* read_only) = 0;   // 3
  virtual HRESULT put_IsReadOnly(VARIANT_BOOL read_only) = 0;    // 4
  virtual HRESULT get_IsSupported(VARIANT_BOOL* supported) = 0;  // 5
  virtual HRESULT put_IsSupported(VARIANT_BOOL supported) = 0;   // 6

 protected:
  ~IWorkspaceProperty() = default;
};

struct IWorkspaceProperties : IUnknown {
  static constexpr IID iid = make_guid("{0F1B2257-E2D8-4046-B749-7FF1B058A943}");
  // A property is addressed by the pair of group and type, whereas SetWorkspaceProperty is given
  // the property object alone.
  virtual HRESULT GetWorkspaceProperty(LONG group, LONG type, IWorkspaceProperty** property) = 0;  // 1
  virtual HRESULT SetWorkspaceProperty(IWorkspaceProperty* property) = 0;                         // 2

 protected:
  ~IWorkspaceProperties() = default;
};

// ---- SQL syntax -------------------------------------------------------------------------------

struct ISQLSyntax : IUnknown {
  static constexpr IID iid = make_guid("{18E2854E-EDC8-11D2-AAEF-00C04FA37849}");
  virtual HRESULT QualifyTableName(BSTR database, BSTR owner, BSTR table, BSTR* qualified) = 0;   // 1
  // Takes the table as one text, while ParseColumnName below hands back database, owner, table and
  // column as four separate strings, each for the caller to free.
  virtual HRESULT QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) = 0;                // 2
  virtual HRESULT ParseTableName(BSTR full_name, BSTR* database, BSTR* owner, BSTR* table) = 0;   // 3
  virtual HRESULT ParseColumnName(BSTR full_name, BSTR* database, BSTR* owner, BSTR* table,
                                  BSTR* column) = 0;                                              // 4
  virtual HRESULT GetFunctionName(LONG function, BSTR* name) = 0;                                 // 5
  virtual HRESULT GetSpecialCharacter(LONG character, BSTR* text) = 0;                            // 6
  virtual HRESULT GetSupportedPredicates(LONG* predicates) = 0;                                   // 7
  virtual HRESULT GetSupportedClauses(LONG* clauses) = 0;                                         // 8
  virtual HRESULT GetIdentifierCase(VARIANT_BOOL* sensitive) = 0;                                 // 9
  virtual HRESULT GetDelimitedIdentifierCase(VARIANT_BOOL* sensitive) = 0;                        // 10
  virtual HRESULT GetStringComparisonCase(VARIANT_BOOL* sensitive) = 0;                           // 11
  virtual HRESULT GetKeywords(IEnumBSTR** keywords) = 0;                                          // 12
  virtual HRESULT GetInvalidCharacters(BSTR* characters) = 0;                                     // 13
  virtual HRESULT GetInvalidStartingCharacters(BSTR* characters) = 0;                             // 14

 protected:
  ~ISQLSyntax() = default;
};
