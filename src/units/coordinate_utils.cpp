// Where a dimension stands in a variable, whether a name is an auxiliary coordinate, and the
// type that a scale_factor gives unpacked values.
#include <limits>
#include <string>

#include "host/arrays.h"
#include "qmbase/delimited_list.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "units/netcdf_util.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"

namespace vexo {
namespace {

// The "coordinates" attribute of a variable as text; nothing when it cannot be read.
bool CoordinatesText(INetCDFWorkspace* ws, BSTR variable, qm::Variant& text) {
  // When the cast yields no workspace object, the plain name "coordinates" is asked for instead.
  // ws must not be null in either case, because the value is read through it.
  const NetCDFWorkspace* workspace = AsNetCDFWorkspace(ws);
  qm::BString name(workspace ? qm::Utf8ToUtf16(workspace->AttributeNameText(kCoordinates)) : u"coordinates");
  // The type test lets callers read bstrVal directly; an attribute that exists but holds a number
  // counts as having no coordinates.
  return SUCCEEDED(ws->GetAttributeValue(variable, name.get(), 0, &text)) && text.vt == VT_BSTR;
}

}  // namespace

HRESULT NetCDFUtil::ScaledValueType(LONG default_type, VARIANT* scale, LONG* type) {
  return Boundary([&]() -> HRESULT {
    CheckOut(type);
    *type = scale ? ScaledTypeId(default_type, scale->vt) : default_type;
    return S_OK;
  });
}

// Searches the variable's own dimensions first and turns to its "coordinates" text only if none
// matches and use_coordinates allows it. The outputs are preset to -1 and 0, so the early exits
// leave them at "not found".
HRESULT NetCDFUtil::GetDimensionIndex(INetCDFWorkspace* ws, BSTR variable, BSTR dimension, VARIANT_BOOL use_coordinates,
                                      LONG* index, LONG* size) {
  return Boundary([&]() -> HRESULT {
    CheckOut(index);
    CheckOut(size);
    *index = -1;
    *size = 0;
    NetCDFWorkspace* workspace = AsNetCDFWorkspace(ws);
    if (workspace == nullptr) return E_FAIL;
    const std::u16string_view wanted = BstrView(dimension);
    {
      // The block ends the lock before the calls on ws further down, so those do not run inside
      // this hold.
      CriticalSectionLock lock(NetCDFAccessLock);  // the variable is used only under the lock
      const netCDF::NcVar var = workspace->LookupVariable(BstrView(variable));
      if (var.isNull()) return E_FAIL;
      const int n = var.getDimCount();
      for (int i = 0; i < n; ++i) {
        const netCDF::NcDim dim = var.getDim(i);
        // Case is ignored and the first match wins: for dimensions time, lat, lon the name "LAT"
        // gives index 1. A null dimension is skipped but still takes up its position.
        if (dim.isNull() || !qm::EqualsNoCase(qm::Utf8ToUtf16(dim.getName()), wanted)) continue;
        const size_t length = dim.getSize();
        // A length of 2147483647 still fits a LONG; 2147483648 fails here, before either output is
        // changed.
        if (length > static_cast<size_t>(std::numeric_limits<LONG>::max())) return E_FAIL;  // no wrapped size
        *index = i;
        *size = static_cast<LONG>(length);
        return S_OK;
      }
    }
    if (use_coordinates == VARIANT_FALSE) return S_OK;
    qm::Variant coordinates;
    if (!CoordinatesText(ws, variable, coordinates)) return S_FALSE;
    // Positions count the items of the text as a single blank separates them.
    const qm::DelimitedList names(BstrView(coordinates.bstrVal), u" ", false, false);
    // From here the index is a place in the text, not a dimension number: "lat" in "lon lat" gives
    // 1, whatever the order of the variable's dimensions.
    for (size_t i = 0; i < names.Count(); ++i) {
      if (!names[i].EqualsNoCase(wanted)) continue;
      ULONG length = 0;
      // The size is looked up by the caller's spelling of the name, not the listed one. A failure
      // is returned only after the index has been written.
      const HRESULT hr = ws->GetSize(dimension, &length);
      if (SUCCEEDED(hr) && length > static_cast<ULONG>(std::numeric_limits<LONG>::max())) return E_FAIL;
      *index = static_cast<LONG>(i);
      *size = static_cast<LONG>(length);
      return hr;
    }
    return E_FAIL;
  });
}

// Scans the "coordinates" text of one variable after another and stops at the first that lists the
// name. A null workspace or unreadable names give "not listed" with S_OK, not an error.
HRESULT NetCDFUtil::IsListedCoordinate(INetCDFWorkspace* ws, BSTR name, VARIANT_BOOL* listed) {
  return Boundary([&]() -> HRESULT {
    CheckOut(listed);
    *listed = VARIANT_FALSE;
    if (ws == nullptr) return S_OK;
    ComPtr<IStringArray> variables;
    if (FAILED(ws->GetVariableNames(variables.put())) || !variables) return S_OK;
    LONG n = 0;
    variables->get_Count(&n);
    const std::u16string_view wanted = BstrView(name);
    for (LONG i = 0; i < n; ++i) {
      qm::BString variable;
      // One unreadable variable name does not end the search; the remaining variables are still
      // tried.
      if (FAILED(variables->get_Element(i, variable.put()))) continue;
      qm::Variant coordinates;
      if (!CoordinatesText(ws, variable.get(), coordinates)) continue;
      // The list is a temporary that the loop keeps alive, and coordinates outlives it, so the
      // viewed text stays valid for the whole scan.
      for (const qm::String& item : qm::DelimitedList(BstrView(coordinates.bstrVal), u" ", false, true)) {
        if (item.EqualsNoCase(wanted)) {
          *listed = VARIANT_TRUE;
          return S_OK;
        }
      }
    }
    return S_OK;
  });
}

}  // namespace vexo
