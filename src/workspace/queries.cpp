// The workspace's general queries: names of variables, dimensions and attributes, sizes,
// the dimensions of a variable, the values of a variable, one value by index and the index
// of a value, and the host field type of a variable.
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "com/visit_number.h"
#include "host/arrays.h"
#include "host/messages.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "units/netcdf_util.h"
#include "values/memory_budget.h"
#include "values/read_values_to_array.h"
#include "values/typed_read.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/time_value.h"
#include "workspace/type_maps.h"
#include "workspace/value_index.h"
#include "workspace/value_read.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

constexpr LONG kUnknownNameCategory = 100;
constexpr LONG kUnknownNameCode = 2073;

HRESULT HandOut(const ComPtr<IStringArray>& list, IStringArray** out) {
  return list->QueryInterface(IStringArray::iid, reinterpret_cast<void**>(out));
}

/// Appends the names of a library map (variables, dimensions or attributes, keyed by their
/// UTF-8 names in byte order) whose objects are not null.
template <class Map>
void AddNamesOf(IStringArray* list, const Map& map) {
  for (const auto& [name, object] : map)
    if (!object.isNull()) AddName(list, NetCDFWorkspace::Utf8ToString(name).view());
}

LONG SaturatedLong(long long value) {
  if (value > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
  if (value < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
  return static_cast<LONG>(value);
}

/// A value as an index into a bare dimension: small integers widened, 32-bit ones taken as
/// their 32 bits, floating point truncated toward zero (saturating), a text read as a
/// decimal integer; 2147483647 for every other VARTYPE and for NaN.
LONG IndexOfValue(const VARIANT& v) {
  constexpr LONG kOther = std::numeric_limits<LONG>::max();
  if (v.vt == VT_BSTR) return SaturatedLong(qm::String::FromBstr(v.bstrVal).ToLong());
  LONG index = kOther;
  VisitNumber(v, [&](auto x) {
    using X = decltype(x);
    if constexpr (std::is_floating_point_v<X>) {
      const double d = x;
      if (std::isnan(d) || d >= 2147483647.0) return;
      index = d <= -2147483648.0 ? std::numeric_limits<LONG>::min() : static_cast<LONG>(d);
    } else if constexpr (sizeof(X) <= sizeof(LONG)) {
      index = static_cast<LONG>(x);  // a 64-bit integer is no index
    }
  });
  return index;
}

}  // namespace

/// The variables of the listing file in byte order of their names; the caller owns the list.
/// E_POINTER, E_FAIL while the workspace is not valid, or the failed connect's code.
HRESULT NetCDFWorkspace::GetVariableNames(IStringArray** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    if (!valid_) return E_FAIL;
    return WithConnectedWorkspace(*this, [&]() REQUIRES(NetCDFAccessLock) -> HRESULT {
      ComPtr<IStringArray> list = NewNameList();
      if (const netCDF::NcFile* file = ListingFile()) AddNamesOf(list.get(), file->getVars());
      return HandOut(list, names);
    });
  });
}

/// The dimensions of the listing file in byte order; the caller owns the list.
HRESULT NetCDFWorkspace::GetDimensionNames(IStringArray** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    return WithConnectedWorkspace(*this, [&]() REQUIRES(NetCDFAccessLock) -> HRESULT {
      ComPtr<IStringArray> list = NewNameList();
      if (const netCDF::NcFile* file = ListingFile()) AddNamesOf(list.get(), file->getDims());
      return HandOut(list, names);
    });
  });
}

/// The attributes of a variable (global ones for an empty name) in byte order; an unknown
/// variable gives an empty list and S_OK. The caller owns the list.
HRESULT NetCDFWorkspace::GetAttributeNames(BSTR variable, IStringArray** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    const std::u16string_view name = BstrView(variable);
    return WithLookedUpVariable(*this, name, [&](const netCDF::NcVar& var) REQUIRES(NetCDFAccessLock) -> HRESULT {
      ComPtr<IStringArray> list = NewNameList();
      if (!name.empty()) {
        if (!var.isNull()) AddNamesOf(list.get(), var.getAtts());
      } else if (const netCDF::NcFile* file = ListingFile()) {
        AddNamesOf(list.get(), file->getAtts());
      }
      return HandOut(list, names);
    });
  });
}

/// A dimension's length or a variable's number of values (1 for a scalar). E_FAIL, size 0,
/// for an unknown name or a size beyond 32 bits.
HRESULT NetCDFWorkspace::GetSize(BSTR name, ULONG* size) {
  return Boundary([&]() -> HRESULT {
    CheckOut(size);
    *size = 0;
    const std::u16string_view text = BstrView(name);
    return WithLookedUpVariable(*this, text, [&](const netCDF::NcVar& var) -> HRESULT {
      std::optional<uint64_t> values;
      if (const netCDF::NcDim dim = LookupDimension(text); !dim.isNull()) {
        values = dim.getSize();
      } else if (!var.isNull()) {
        values = CheckedProduct(VariableShape(var));  // a scalar holds one value
      } else {
        return E_FAIL;
      }
      // A size that does not fit the 32-bit out value fails rather than wrapping.
      if (!values || *values > std::numeric_limits<ULONG>::max()) return E_FAIL;
      *size = static_cast<ULONG>(*values);
      return S_OK;
    });
  });
}

/// A variable's dimensions in its order (a char variable's first only); any other name is its
/// own single dimension. E_FAIL for an empty name. The caller owns the list.
HRESULT NetCDFWorkspace::GetVariableDimensions(BSTR variable, IStringArray** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    const std::u16string_view name = BstrView(variable);
    if (name.empty()) return E_FAIL;
    return WithLookedUpVariable(*this, name, [&](const netCDF::NcVar& var) -> HRESULT {
      ComPtr<IStringArray> list = NewNameList();
      if (var.isNull()) {
        // A dimension without a coordinate variable, or any other name, is its own dimension.
        AddName(list.get(), name);
        return HandOut(list, names);
      }
      // The later dimensions of a char variable hold the characters of its texts.
      const bool text = var.getType().getId() == NC_CHAR;
      for (const netCDF::NcDim& dim : var.getDims()) {
        if (dim.isNull()) continue;
        AddName(list.get(), Utf8ToString(dim.getName()).view());
        if (text) break;
      }
      return HandOut(list, names);
    });
  });
}

/// The variables one of whose listed dimensions equals `dimension` without regard to case.
/// E_FAIL when the variables cannot be listed. The caller owns the list.
HRESULT NetCDFWorkspace::GetVariablesOfDimension(BSTR dimension, IStringArray** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    ComPtr<IStringArray> variables;
    if (FAILED(GetVariableNames(variables.put())) || !variables) return E_FAIL;
    ComPtr<IStringArray> result = NewNameList();
    const std::u16string_view wanted = BstrView(dimension);
    for (const std::u16string& var_name : NameListElements(variables.get())) {
      ComPtr<IStringArray> dims;
      qm::BString var_text(var_name);
      if (FAILED(GetVariableDimensions(var_text.get(), dims.put())) || !dims) continue;
      if (ContainsNoCase(NameListElements(dims.get()), wanted)) AddName(result.get(), var_name);
    }
    return HandOut(result, names);
  });
}

/// GetValue with its first two arguments swapped.
HRESULT NetCDFWorkspace::GetValueByIndex(BSTR variable, LONG index, VARIANT* value) {
  return Boundary([&] { return GetValue(index, variable, value); });
}

/// GetValueIndex of a copy of the value.
HRESULT NetCDFWorkspace::GetIndexByValue(BSTR variable, VARIANT value, LONG* index) {
  return Boundary([&] {
    VARIANT copy = value;  // a bitwise copy: the callee never changes or frees it
    return GetValueIndex(variable, &copy, index);
  });
}

/// All values of a variable, unpacked, in a new variant array the caller owns; a bare
/// dimension gives its indices. E_FAIL for an unknown name, a type without values (text,
/// strings, user-defined types), more than 2^31-1 values, values (with their VARIANTs) beyond
/// the memory budget or a failed read.
HRESULT NetCDFWorkspace::GetVariableValues(BSTR variable, IVariantArray** values) {
  return Boundary([&]() -> HRESULT {
    InitOut(values);
    const std::u16string_view name = BstrView(variable);
    return WithLookedUpVariable(*this, name, [&](const netCDF::NcVar& var) -> HRESULT {
      if (var.isNull()) {
        const netCDF::NcDim dim = LookupDimension(name);
        if (dim.isNull()) return E_FAIL;
        // A bare dimension lists its own indices; a damaged header may claim billions of them,
        // so the VARIANTs must fit the memory budget before one is made.
        const size_t length = dim.getSize();
        if (length > static_cast<size_t>(std::numeric_limits<LONG>::max())) return E_FAIL;
        CheckMemoryBudget(length, sizeof(VARIANT), E_FAIL);
        ComPtr<IVariantArray> array;
        const HRESULT created =
            qm::QmCreateInstance(CLSID_VariantArray, CLSCTX_ALL, IVariantArray::iid, array.put_void());
        if (FAILED(created)) return created;
        if (!array) return E_FAIL;
        for (size_t i = 0; i < length; ++i) ThrowIfFailed(array->Add(qm::Variant::I4(static_cast<LONG>(i))));
        return array->QueryInterface(IVariantArray::iid, reinterpret_cast<void**>(values));
      }
      const int stored_type = var.getType().getId();
      if (stored_type == 0) return E_FAIL;

      // The answers of the no-data and scale/offset queries are not looked at: what they wrote
      // is used as it is (their defaults where an attribute is absent).
      qm::Variant missing, fill, scale, offset;
      VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE, has_scale_offset = VARIANT_FALSE;
      GetMissingValues(variable, &missing, &fill, &missing_valid, &fill_valid);
      GetScaleOffset(variable, &scale, &offset, &has_scale_offset);

      // The stored values are read in their own type and unpacked into the effective type, so
      // that a fill is compared before the library could round, truncate or refuse it.
      const LONG effective_type = EffectiveTypeId(stored_type, scale, has_scale_offset == VARIANT_TRUE);
      const UnpackParameters unpack = UnpackParametersOf(missing, fill, scale, offset, has_scale_offset);

      // The whole variable, every dimension (a char variable's too); the value count must fit
      // the 32-bit count of the read before anything is allocated.
      const std::vector<size_t> count = VariableShape(var);
      const std::vector<size_t> start(count.size(), 0);
      const std::optional<uint64_t> n = CheckedProduct(count);
      if (!n || *n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return E_FAIL;
      const int32_t total = static_cast<int32_t>(*n);
      int32_t first = 0;
      int32_t last = total - 1;
      NarrowToAddressRange(*this, variable, first, last);
      return ReadValuesToArrayByType(stored_type, effective_type, var, start, count, total, first, last,
                                     unpack.first_nodata, unpack.second_nodata, unpack.scale, unpack.offset,
                                     unpack.apply, values);
    });
  });
}

/// One value by its row-major index, unpacked, in the effective type; a name that is no
/// variable gives the index itself (VT_I4) and S_FALSE. E_FAIL for a negative index or one
/// beyond the values. The caller owns the VARIANT.
HRESULT NetCDFWorkspace::GetValue(LONG index, BSTR variable, VARIANT* value) {
  return Boundary([&]() -> HRESULT {
    CheckOut(value);
    VariantInit(value);
    if (index < 0) return E_FAIL;
    return WithLookedUpVariable(*this, BstrView(variable), [&](const netCDF::NcVar& var) -> HRESULT {
      if (var.isNull()) {
        // A dimension without a coordinate variable (or any other name) lists its own indices.
        value->vt = VT_I4;
        value->lVal = index;
        return S_FALSE;
      }
      qm::Variant missing, fill, scale, offset;
      VARIANT_BOOL missing_valid = VARIANT_FALSE, fill_valid = VARIANT_FALSE, has_scale_offset = VARIANT_FALSE;
      GetMissingValues(variable, &missing, &fill, &missing_valid, &fill_valid);
      GetScaleOffset(variable, &scale, &offset, &has_scale_offset);

      const std::vector<size_t> shape = VariableShape(var);
      const std::optional<uint64_t> n = CheckedProduct(shape);
      if (!n || static_cast<uint64_t>(index) >= *n) return E_FAIL;
      // Row-major: the last dimension varies fastest.
      std::vector<size_t> position(shape.size(), 0);
      uint64_t rest = static_cast<uint64_t>(index);
      for (size_t i = shape.size(); i-- > 0;) {
        position[i] = static_cast<size_t>(rest % shape[i]);
        rest /= shape[i];
      }
      qm::Variant read;
      const HRESULT hr =
          ReadValueAsVariant(var, position, UnpackParametersOf(missing, fill, scale, offset, has_scale_offset),
                             EffectiveTypeId(var.getType().getId(), scale, has_scale_offset == VARIANT_TRUE), &read);
      read.DetachTo(value);
      return TimeValueAsDate(*this, variable, hr, value);
    });
  });
}

/// The host field type of a variable: 5 for time units, else that of its effective type.
/// Always S_OK (E_POINTER for a null out).
HRESULT NetCDFWorkspace::GetFieldType(BSTR variable, LONG* field_type) {
  return Boundary([&]() -> HRESULT {
    CheckOut(field_type);
    *field_type = 1;
    qm::Variant units;
    qm::BString units_name(qm::String::FromUtf8(AttributeNameText(kUnits)).view());
    if (GetAttributeValue(variable, units_name.get(), 0, &units) == S_OK && units.vt == VT_BSTR &&
        SysStringLen(units.bstrVal) > 0) {
      ComPtr<INetCDFUtilImpl> util;
      if (SUCCEEDED(CreateNetCDFUtil(util)) && util->IsTimeUnits(units.bstrVal) == S_OK) {
        *field_type = 5;
        return S_OK;
      }
    }
    LONG type = 0;
    qm::Variant scale, offset;
    VARIANT_BOOL has_scale_offset = VARIANT_FALSE;
    GetEffectiveType(variable, &type, &scale, &offset, &has_scale_offset);  // the type is used in either case
    *field_type = NcTypeToFieldType(type);
    return S_OK;
  });
}

/// The index of a value: on a bare dimension the value as an integer clamped into it; an
/// unknown name is reported to the host's message service. E_FAIL, index -1, otherwise.
HRESULT NetCDFWorkspace::GetValueIndex(BSTR variable, VARIANT* value, LONG* index) {
  return Boundary([&]() -> HRESULT {
    CheckOut(index);
    *index = -1;
    CheckOut(value);
    const std::u16string_view name = BstrView(variable);
    return WithLookedUpVariable(*this, name, [&](const netCDF::NcVar& var) -> HRESULT {
      if (var.isNull()) {
        if (const netCDF::NcDim dim = LookupDimension(name); !dim.isNull()) {
          const uint64_t length = dim.getSize();
          const LONG last = length > static_cast<uint64_t>(std::numeric_limits<LONG>::max())
                                ? std::numeric_limits<LONG>::max()
                                : static_cast<LONG>(length) - 1;
          // Clamped into the dimension; a dimension without values has no index to give.
          *index = std::min(std::max(IndexOfValue(*value), LONG{0}), last);
          return *index < 0 ? E_FAIL : S_OK;
        }
        ComPtr<IMessageService> messages;
        if (SUCCEEDED(qm::QmCreateInstance(CLSID_MessageService, messages.put())) && messages)
          messages->AddMessage(kUnknownNameCategory, kUnknownNameCode, variable, aux_object_.get());
        return E_FAIL;
      }
      *index = SearchValueIndex(*this, variable, var, *value);
      return *index < 0 ? E_FAIL : S_OK;
    });
  });
}

}  // namespace vexo
