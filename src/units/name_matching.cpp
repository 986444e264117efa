// Name questions of NetCDFUtil: whether two name lists hold the same names, whether a name is
// in a list, whether two variables lie on the same dimensions and whether a variable exists.
#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

std::vector<std::u16string> Texts(IStringArray* list) {
  std::vector<std::u16string> texts;
  LONG n = 0;
  ThrowIfFailed(list->get_Count(&n));
  for (LONG i = 0; i < n; ++i) {
    qm::BString text;
    ThrowIfFailed(list->get_Element(i, text.put()));
    texts.emplace_back(text.view());
  }
  return texts;
}

bool HasNameNoCase(const std::vector<std::u16string>& names, std::u16string_view name) {
  for (const std::u16string& candidate : names)
    if (qm::EqualsNoCase(candidate, name)) return true;
  return false;
}

}  // namespace

/// VARIANT_TRUE when both lists have the same length and every name of `a` occurs in `b`
/// without regard to case (duplicates are not counted); two empty lists match. E_FAIL for a
/// null list.
HRESULT NetCDFUtil::MatchFieldNames(IStringArray* a, IStringArray* b, VARIANT_BOOL* same) {
  return Boundary([&]() -> HRESULT {
    CheckOut(same);
    *same = VARIANT_FALSE;
    if (a == nullptr || b == nullptr) return E_FAIL;
    const std::vector<std::u16string> names_a = Texts(a), names_b = Texts(b);
    if (names_a.size() != names_b.size()) return S_OK;
    for (const std::u16string& name : names_a)
      if (!HasNameNoCase(names_b, name)) return S_OK;
    *same = VARIANT_TRUE;
    return S_OK;
  });
}

/// VARIANT_TRUE when the name occurs in the list without regard to case; always S_OK (also for
/// a null list).
HRESULT NetCDFUtil::FindFieldIndex(BSTR name, IStringArray* names, VARIANT_BOOL* found) {
  return Boundary([&]() -> HRESULT {
    CheckOut(found);
    *found = VARIANT_FALSE;
    if (names == nullptr) return S_OK;
    if (HasNameNoCase(Texts(names), BstrView(name))) *found = VARIANT_TRUE;
    return S_OK;
  });
}

/// VARIANT_TRUE unless both variables have the same dimension names, as MatchFieldNames
/// compares them. E_FAIL for a null ws or a name whose dimensions cannot be listed (an empty
/// name); a name that is no variable is its own single dimension.
HRESULT NetCDFUtil::DimensionsDiffer(INetCDFWorkspace* ws, BSTR variable_a, BSTR variable_b, VARIANT_BOOL* differ) {
  return Boundary([&]() -> HRESULT {
    CheckOut(differ);
    if (ws == nullptr) return E_FAIL;
    *differ = VARIANT_TRUE;
    ComPtr<IStringArray> a, b;
    if (FAILED(ws->GetVariableDimensions(variable_a, a.put())) || !a) return E_FAIL;
    if (FAILED(ws->GetVariableDimensions(variable_b, b.put())) || !b) return E_FAIL;
    LONG count_a = 0, count_b = 0;
    ThrowIfFailed(a->get_Count(&count_a));
    ThrowIfFailed(b->get_Count(&count_b));
    if ((count_a <= 1 && count_b <= 1) || count_a == count_b) {
      VARIANT_BOOL same = VARIANT_FALSE;
      ThrowIfFailed(MatchFieldNames(a.get(), b.get(), &same));
      *differ = same == VARIANT_TRUE ? VARIANT_FALSE : VARIANT_TRUE;
    }
    return S_OK;
  });
}

/// VARIANT_TRUE when the workspace's file has a variable of that name (the lookup's rules);
/// always S_OK, also for a null ws or one that cannot connect.
HRESULT NetCDFUtil::FindVariable(INetCDFWorkspace* ws, BSTR name, VARIANT_BOOL* exists) {
  return Boundary([&]() -> HRESULT {
    CheckOut(exists);
    *exists = VARIANT_FALSE;
    NetCDFWorkspace* workspace = AsNetCDFWorkspace(ws);
    if (workspace == nullptr) return S_OK;
    // A failed connect finds nothing.
    (void)WithConnectedVariable(*workspace, BstrView(name), [&](const netCDF::NcVar&) {
      *exists = VARIANT_TRUE;
      return S_OK;
    });
    return S_OK;
  });
}

}  // namespace vexo
