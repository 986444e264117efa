// NetCDFTableName: the persistable name of a table view, one row per index combination of the
// row dimensions and one field per row dimension and per variable. The host fills it, keeps it
// in documents and opens it through the workspace's OpenView.
#pragma once

#include <functional>
#include <string_view>

#include "com/com_ptr.h"
#include "host/md_views.h"
#include "host/metadata.h"
#include "host/names.h"
#include "host/persist.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/string.h"
#include "server/unknown.h"
#include "views/dimension_selection.h"
#include "views/md_view_definition.h"
#include "views/record_view_name.h"

namespace vexo {

class NetCDFTableName final : public Unknown,
                              public RecordViewName<NetCDFTableName>,
                              public Exposed<NetCDFTableName, ITableName>,
                              public Exposed<NetCDFTableName, IMDTableView> {
 public:
  explicit NetCDFTableName(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"NetCDFTableName"; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(CLSID_NetCDFTableName, clsid); }

  /// The dataset interface of a table view's dataset (ITable), and the table type.
  static constexpr IID kDatasetIid = make_guid("{FCB01CB5-9F0B-11D0-BEC7-00805F7C4268}");
  static constexpr LONG kDatasetType = 10;

  // ---- IMDTableView ----
  HRESULT get_Variables(IStringArray** variables) override;
  HRESULT put_Variables(IStringArray* variables) override;
  HRESULT get_RowDimensions(IStringArray** dimensions) override;
  HRESULT put_RowDimensions(IStringArray* dimensions) override;

  // ---- IPersistStream ----
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clear_dirty) override;

  // ---- for the view definition ----
  /// A dimension has a role when it is a row dimension.
  std::function<bool(std::u16string_view)> RoleTest() const;

 private:
  ~NetCDFTableName() override = default;
};

}  // namespace vexo
