// The host's tables: a table (its class operations and its row operations), cursors, row
// buffers and rows.
#pragma once

#include "com/variant.h"
#include "host/fields.h"

struct IPropertySet;
struct IQueryFilter;
struct ISelectionSet;
struct IWorkspace;
struct IUID;
struct IIndex;
struct IIndexes;
struct ITable;

/// Values of one row being written: one VARIANT per field of its table, VT_NULL until set.
struct IRowBuffer : IUnknown {
  static constexpr IID iid = make_guid("{ABC17255-5B8C-44ED-BF0B-4D10C0BC5364}");
  /// A copy of the value of field `index`; E_INVALIDARG (VT_EMPTY) for another index.
  virtual HRESULT get_Value(LONG index, VARIANT* value) = 0;  // 1
  /// A negative result is a refused value (the buffer keeps the field's previous value).
  virtual HRESULT put_Value(LONG index, VARIANT value) = 0;  // 2
  virtual HRESULT get_Fields(IFields** fields) = 0;          // 3

 protected:
  ~IRowBuffer() = default;
};

/// A stored row.
struct IRow : IRowBuffer {
  static constexpr IID iid = make_guid("{FCB01CB4-9F0B-11D0-BEC7-00805F7C4268}");
  /// The row's object id; a row whose id does not fit 32 bits answers E_FAIL with 0 (its
  /// IRowObjectId64 gives the id).
  virtual HRESULT get_OID(LONG* oid) = 0;         // 4
  virtual HRESULT get_Table(ITable** table) = 0;  // 5

 protected:
  ~IRow() = default;
};

/// A row's object id at its full width: IRow::get_OID cannot hand out an id beyond 32 bits
/// (it fails for such a row). Rows of the in-memory tables and catalogs answer it.
struct IRowObjectId64 : IUnknown {
  static constexpr IID iid = make_guid("{9E27D4B0-3C61-4F8A-8B52-1D0A6C3E9F74}");
  virtual HRESULT get_OID64(LONGLONG* oid) = 0;  // 1

 protected:
  ~IRowObjectId64() = default;
};

/// Rows of a search, or the way in of an insert.
struct ICursor : IUnknown {
  static constexpr IID iid = make_guid("{D4803EE7-79F4-11D0-97FC-0080C7F79481}");
  virtual HRESULT get_Fields(IFields** fields) = 0;          // 1
  virtual HRESULT FindField(BSTR name, LONG* index) = 0;     // 2
  virtual HRESULT NextRow(IRow** row) = 0;                   // 3
  virtual HRESULT UpdateRow(IRow* row) = 0;                  // 4
  virtual HRESULT DeleteRow() = 0;                           // 5
  /// Stores the buffer's values as a new row and gives its object id (VT_I4, or VT_I8 for an
  /// id beyond 32 bits); a negative result is a refused row.
  virtual HRESULT InsertRow(IRowBuffer* buffer, VARIANT* oid) = 0;  // 6
  /// Writes what a buffered insert holds back.
  virtual HRESULT Flush() = 0;  // 7

 protected:
  ~ICursor() = default;
};

/// The thirteen operations of a table's class (the first two declared by IClass), which
/// ITable and IObjectClass both begin with. No interface of its own.
struct IClassOperations : IClass {
  virtual HRESULT get_Indexes(IIndexes** indexes) = 0;                                        // 3
  virtual HRESULT AddField(IField* field) = 0;                                                // 4
  virtual HRESULT DeleteField(IField* field) = 0;                                             // 5
  virtual HRESULT AddIndex(IIndex* index) = 0;                                                // 6
  virtual HRESULT DeleteIndex(IIndex* index) = 0;                                             // 7
  virtual HRESULT get_HasOID(VARIANT_BOOL* has_oid) = 0;                                      // 8
  virtual HRESULT get_OIDFieldName(BSTR* name) = 0;                                           // 9
  virtual HRESULT get_CLSID(IUID** clsid) = 0;                                                // 10
  virtual HRESULT get_ExtensionClassID(IUID** clsid) = 0;                                     // 11
  virtual HRESULT get_Extension(IUnknown** extension) = 0;                                    // 12
  virtual HRESULT get_ExtensionProperties(IPropertySet** properties) = 0;                     // 13

 protected:
  ~IClassOperations() = default;
};

/// A table: the thirteen operations of its class, then its row operations, at the positions
/// the host's callers use.
struct ITable : IClassOperations {
  static constexpr IID iid = make_guid("{FCB01CB5-9F0B-11D0-BEC7-00805F7C4268}");
  virtual HRESULT CreateRow(IRow** row) = 0;                                                  // 14
  virtual HRESULT GetRowByOID(LONGLONG oid, IRow** row) = 0;                                  // 15
  virtual HRESULT GetRowsByOIDs(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) = 0;  // 16
  virtual HRESULT CreateRowBuffer(IRowBuffer** buffer) = 0;                                   // 17
  virtual HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) = 0;           // 18
  virtual HRESULT DeleteSearchedRows(IQueryFilter* filter) = 0;                               // 19
  virtual HRESULT CountRows(IQueryFilter* filter, LONGLONG* count) = 0;                       // 20
  virtual HRESULT SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;  // 21
  virtual HRESULT OpenUpdateCursor(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) = 0;  // 22
  virtual HRESULT OpenInsertCursor(VARIANT_BOOL use_buffering, ICursor** cursor) = 0;        // 23
  virtual HRESULT SelectRows(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                             ISelectionSet** selection) = 0;                                  // 24

 protected:
  ~ITable() = default;
};

struct IEnumRelationshipClass;
struct ISpatialReference;

/// Whether a table answers its own searches.
struct ITableCapabilities : IUnknown {
  static constexpr IID iid = make_guid("{8B0338B9-3B3D-11D4-9FBB-00C04F6BDF0C}");
  virtual HRESULT get_CanSelect(VARIANT_BOOL* can) = 0;  // 1

 protected:
  ~ITableCapabilities() = default;
};

/// Rows in another spatial reference (a table without shapes ignores it).
struct ITableUtil : IUnknown {
  static constexpr IID iid = make_guid("{D3CB0FC1-8C02-11D3-9F91-00C04F6BDF0C}");
  virtual HRESULT GetRowProjected(LONGLONG oid, ISpatialReference* reference, IRow** row) = 0;  // 1
  virtual HRESULT GetRowsProjected(VARIANT oids, VARIANT_BOOL recycling, ISpatialReference* reference,
                                   ICursor** cursor) = 0;  // 2

 protected:
  ~ITableUtil() = default;
};

/// A table as a class of objects: the thirteen operations of its class (as ITable has them),
/// then three of its own.
struct IObjectClass : IClassOperations {
  static constexpr IID iid = make_guid("{1AFCDB31-AC09-11D2-8A1E-006097AFF44E}");
  virtual HRESULT get_ObjectClassID(LONG* id) = 0;                         // 14
  virtual HRESULT get_RelationshipClasses(LONG role, IEnumRelationshipClass** classes) = 0;  // 15
  virtual HRESULT get_AliasName(BSTR* name) = 0;                           // 16

 protected:
  ~IObjectClass() = default;
};
