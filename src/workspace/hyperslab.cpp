// Raw values of a rectangular part of a variable, and the time description of a time
// coordinate (its units, calendar, bounds and name).
#include <ncVarAtt.h>
#include <netcdf.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "host/arrays.h"
#include "host/property_set.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "units/netcdf_util.h"
#include "values/element_variant.h"
#include "values/memory_budget.h"
#include "values/typed_read.h"
#include "workspace/nc_text.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

// The VARIANT of one raw value. NC_BYTE and NC_CHAR are both VT_I1; NC_UINT keeps its 32
// bits in a VT_I4, so values above 2147483647 appear negative.
// Raw values as the hyperslab read hands them out: NC_CHAR as VT_I1, NC_UINT as VT_I4 holding
// the same 32 bits, every other type in its own VARTYPE.
template <class T>
qm::Variant RawVariant(T v) {
  if constexpr (std::is_same_v<T, char>)
    return qm::Variant::I1(static_cast<int8_t>(v));
  else if constexpr (std::is_same_v<T, uint32_t>)
    return qm::Variant::I4(static_cast<int32_t>(v));
  else
    return ElementVariant(v);
}

void StoreText(IPropertySet* set, const char16_t* key, std::u16string_view text) {
  qm::BString name(key);
  if (FAILED(set->SetProperty(name.get(), qm::Variant::Text(text)))) ThrowHr(E_FAIL);
}

// The text of a units, calendar or bounds attribute. A number there cannot be read as text.
qm::String TimeAttributeText(const netCDF::NcAtt& att) {
  const int type = att.getType().getId();
  if (type != NC_CHAR && type != NC_STRING) ThrowHr(E_FAIL, "time attribute is no text");
  return NetCDFWorkspace::Utf8ToString(AttributeText(att));
}

}  // namespace

/// The raw values of a hyperslab; start and count hold one entry per dimension of the
/// variable (they may be null for a scalar). E_POINTER for a null out or null arrays, E_FAIL
/// for negative entries, else as the internal form.
HRESULT NetCDFWorkspace::ReadHyperslab(BSTR variable, LONG* start, LONG* count, IVariantArray** values) {
  return Boundary([&]() -> HRESULT {
    InitOut(values);
    return WithConnectedVariable(*this, BstrView(variable), [&](const netCDF::NcVar& var) -> HRESULT {
      // The caller's arrays hold one entry per dimension of the variable.
      const int dimensions = var.getDimCount();
      if (dimensions > 0 && (start == nullptr || count == nullptr)) return E_POINTER;
      std::vector<size_t> start_vector, count_vector;
      for (int i = 0; i < dimensions; ++i) {
        if (start[i] < 0 || count[i] < 0) return E_FAIL;
        start_vector.push_back(static_cast<size_t>(start[i]));
        count_vector.push_back(static_cast<size_t>(count[i]));
      }
      return ReadHyperslab(BstrView(variable), start_vector, count_vector, values);
    });
  });
}

HRESULT NetCDFWorkspace::ReadHyperslab(std::u16string_view variable, const std::vector<size_t>& start,
                                       const std::vector<size_t>& count, IVariantArray** values) {
  return Boundary([&]() -> HRESULT {
    InitOut(values);
    return WithConnectedVariable(*this, variable, [&](const netCDF::NcVar& var) -> HRESULT {
      // Checks both vectors against the variable's dimensions before anything is allocated.
      const uint64_t n = HyperslabElementCount(var, start, count);
      if (n > static_cast<uint64_t>(std::numeric_limits<LONG>::max())) return E_FAIL;  // the array counts in LONG

      ComPtr<IVariantArray> array;
      const HRESULT created =
          qm::QmCreateInstance(CLSID_VariantArray, CLSCTX_ALL, IVariantArray::iid, array.put_void());
      if (FAILED(created)) return created;
      if (!array) return E_FAIL;
      DispatchOnStoredType(var.getType().getId(), [&]<class T>() {
        // A damaged header can claim far more values than the file holds: the buffer and one
        // VARIANT per value must fit the memory budget before either is allocated.
        CheckMemoryBudget(n, sizeof(T) + sizeof(VARIANT), E_OUTOFMEMORY);
        std::vector<T> buffer;
        vexo::ReadHyperslab(var, start, count, buffer);
        for (const T v : buffer) ThrowIfFailed(array->Add(RawVariant(v)));
      });
      return array->QueryInterface(IVariantArray::iid, reinterpret_cast<void**>(values));
    });
  });
}

/// The time description of a time coordinate, owned by the caller. S_FALSE, with a null out,
/// for a variable without time units; E_FAIL for an unknown variable (also while not
/// connected) or units, calendar or bounds that are no text.
HRESULT NetCDFWorkspace::GetTimeProperties(BSTR variable, IPropertySet** time_description) {
  return Boundary([&]() -> HRESULT {
    InitOut(time_description);
    // No connect: on a workspace that is not connected every variable is unknown.
    return WithConnectedVariable(
        *this, BstrView(variable),
        [&](const netCDF::NcVar& var) -> HRESULT {
          ComPtr<IPropertySet> set;
          const HRESULT created = qm::QmCreateInstance(CLSID_PropertySet, set.put());
          if (FAILED(created) || !set) return E_FAIL;

          bool has_units = false;
          for (const auto& [utf8_name, att] : var.getAtts()) {
            const qm::String name = Utf8ToString(utf8_name);
            if (name.EqualsNoCase(u"units")) {
              const qm::String units = TimeAttributeText(att);
              ComPtr<INetCDFUtilImpl> util;
              const HRESULT util_created = CreateNetCDFUtil(util);
              if (FAILED(util_created)) return util_created;
              qm::BString text(units.view());
              if (FAILED(util->IsTimeUnits(text.get()))) return S_FALSE;
              StoreText(set.get(), u"units", units.view());
              has_units = true;
            } else if (name.EqualsNoCase(u"bounds")) {
              StoreText(set.get(), u"bounds", TimeAttributeText(att).view());
            } else if (name.EqualsNoCase(u"calendar")) {
              StoreText(set.get(), u"calendar", TimeAttributeText(att).view());
            }
          }
          if (!has_units) return S_FALSE;
          StoreText(set.get(), u"varname", BstrView(variable));
          *time_description = set.Detach();
          return S_OK;
        },
        E_FAIL, ConnectFirst::kNo);
  });
}

}  // namespace vexo
