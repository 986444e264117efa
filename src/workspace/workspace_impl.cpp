// The workspace's internal working operations (INetCDFWorkspaceImpl) that serve the module's
// own classes: types and sizes of variables, slices, coordinates, fields and the settings.
#include <netcdf.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/arrays.h"
#include "host/fields.h"
#include "host/messages.h"
#include "qmbase/create_instance.h"
#include "qmbase/delimited_list.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "units/netcdf_util.h"
#include "values/typed_read.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/value_read.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

// The host's progress-and-cancel interface, asked of a kept progress tracker.
constexpr IID kTrackCancelIid = make_guid("{34C20005-4D3C-11D0-92D8-00805F7C28B0}");

// The length of a string field whose variable GetCharLength refuses, as it does for every type but
// NC_CHAR.
constexpr LONG kDefaultStringFieldLength = 10;
constexpr LONG kDateFieldPrecision = 8;

// A 64-bit length or index as a 32-bit out value; a value that does not fit fails rather than
// wrapping.
LONG ToLong(uint64_t value) {
  // 2147483647 still passes; 2147483648 would come out negative as a LONG, so it throws instead.
  if (value > static_cast<uint64_t>(std::numeric_limits<LONG>::max())) ThrowHr(E_FAIL, "size beyond a 32-bit value");
  return static_cast<LONG>(value);
}

}  // namespace

HRESULT NetCDFWorkspace::GetFileHandle(VARIANT* handle) {
  return Boundary([&]() -> HRESULT {
    CheckOut(handle);
    VariantInit(handle);
    // The null variant is set before connecting, so a failed connect leaves it in the caller's
    // hands beside the failure code.
    handle->vt = VT_NULL;
    return WithConnectedWorkspace(*this, [&]() REQUIRES(NetCDFAccessLock) -> HRESULT {
      VariantInit(handle);
      // Valid only while connected: Disconnect deletes the file object. No module code uses it.
      if (netCDF::NcFile* file = ListingFile()) {
        handle->vt = VT_BYREF;
        handle->byref = file;
      }
      return S_OK;
    });
  });
}

// The list starts as the variable's own dimensions and is extended with the names in its
// coordinates attribute that are not there yet, compared without regard to case. Dimensions time,
// lat, lon with the attribute "lon lat height" give time, lat, lon, height. A variable without
// dimensions answers E_FAIL.
HRESULT NetCDFWorkspace::GetCoordinateVariables(BSTR variable, IStringArray** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    ComPtr<IStringArray> list;
    if (FAILED(GetVariableDimensions(variable, list.put())) || !list) return E_FAIL;
    std::vector<std::u16string> present = NameListElements(list.get());
    if (present.empty()) return E_FAIL;

    qm::Variant coordinates;
    qm::BString attribute(qm::Utf8ToUtf16(AttributeNameText(kCoordinates)));
    // An attribute that is missing or no text is no failure: the dimensions alone are then the
    // answer.
    if (SUCCEEDED(GetAttributeValue(variable, attribute.get(), 0, &coordinates)) && coordinates.vt == VT_BSTR) {
      // Empty items of doubled blanks name nothing.
      for (const qm::String& name : qm::DelimitedList(BstrView(coordinates.bstrVal), u" ", true, true)) {
        if (ContainsNoCase(present, name.view())) continue;
        AddName(list.get(), name.view());
        // `present` grows with the list, so a name repeated within the attribute is added once.
        present.push_back(name.str());
      }
    }
    *names = list.Detach();
    return S_OK;
  });
}

// Builds the description of a table column from the variable: its type comes from GetFieldType,
// and a string's length from GetCharLength. The answers of the nullable, length, precision and
// scale setters are not looked at; a refused name or type ends the call.
HRESULT NetCDFWorkspace::CreateField(BSTR variable, IField** field) {
  return Boundary([&]() -> HRESULT {
    InitOut(field);
    if (BstrView(variable).empty()) return E_FAIL;
    LONG field_type = 1;
    ThrowIfFailed(GetFieldType(variable, &field_type));
    ComPtr<IFieldEdit> edit;
    ThrowIfFailed(qm::QmCreateInstance(CLSID_Field, edit.put()));
    // A field whose name or type the host refuses would describe another column.
    ThrowIfFailed(edit->put_Name(variable));
    ThrowIfFailed(edit->put_Type(field_type));
    edit->put_IsNullable(VARIANT_TRUE);
    if (field_type == platform::kFieldTypeString) {
      LONG length = 0;
      if (FAILED(GetCharLength(variable, &length))) length = kDefaultStringFieldLength;
      edit->put_Length(length);
    } else if (field_type == platform::kFieldTypeDate) {
      edit->put_Precision(kDateFieldPrecision);
      edit->put_Scale(0);
    }
    // The caller gets a reference of its own through this query; the one held by `edit` is
    // released when the body ends.
    return edit->QueryInterface(IField::iid, reinterpret_cast<void**>(field));
  });
}

// Gives the lengths at their full width. The BSTR overload below calls this one and narrows the
// result.
HRESULT NetCDFWorkspace::GetDimensionLengths(std::u16string_view variable, std::vector<size_t>& lengths) {
  return Boundary([&]() -> HRESULT {
    return WithConnectedVariable(*this, variable, [&](const netCDF::NcVar& var) -> HRESULT {
      lengths = VariableShape(var);
      return S_OK;
    });
  });
}

HRESULT NetCDFWorkspace::GetDimensionLengths(BSTR variable, LONG* sizes) {
  return Boundary([&]() -> HRESULT {
    CheckOut(sizes);
    std::vector<size_t> lengths;
    const HRESULT hr = GetDimensionLengths(BstrView(variable), lengths);
    if (FAILED(hr)) return hr;
    // All lengths are narrowed before the first one is copied, so a length that does not fit in a
    // LONG leaves the caller's array untouched.
    std::vector<LONG> out;
    for (const size_t length : lengths) out.push_back(ToLong(length));
    std::copy(out.begin(), out.end(), sizes);  // the caller's array holds one long per dimension
    return S_OK;
  });
}

// Zero is stored before the lookup, so a failed connect or an unknown name leaves the type at 0
// beside the failure code.
HRESULT NetCDFWorkspace::GetVariableType(BSTR variable, LONG* type) {
  return Boundary([&]() -> HRESULT {
    CheckOut(type);
    *type = 0;
    return WithConnectedVariable(*this, BstrView(variable), [&](const netCDF::NcVar& var) -> HRESULT {
      *type = var.getType().getId();
      return S_OK;
    });
  });
}

// A dimension list that can't be had counts as "no": the answer is still S_OK with VARIANT_FALSE.
HRESULT NetCDFWorkspace::IsDimensionName(BSTR name, VARIANT_BOOL* is_dimension) {
  return Boundary([&]() -> HRESULT {
    CheckOut(is_dimension);
    *is_dimension = VARIANT_FALSE;
    ComPtr<IStringArray> dimensions;
    if (SUCCEEDED(GetDimensionNames(dimensions.put())) && dimensions) {
      if (ContainsNoCase(NameListElements(dimensions.get()), BstrView(name))) *is_dimension = VARIANT_TRUE;
    }
    return S_OK;
  });
}

// Starts from the whole variable and narrows each selected dimension to one index. With lengths
// {12, 180, 360} and index 3 selected on the first dimension, start is {3, 0, 0} and count is {1,
// 180, 360}. Selections that name no dimension of the variable, or an index beyond its length, are
// passed over without failing.
HRESULT NetCDFWorkspace::GetSliceStartCount(IStringArray* selection_names, ILongArray* selection_indices,
                                            std::u16string_view variable, std::vector<size_t>& start,
                                            std::vector<size_t>& count) {
  return Boundary([&]() -> HRESULT {
    return WithLookedUpVariable(*this, variable, [&](const netCDF::NcVar& var) -> HRESULT {
      ComPtr<INetCDFUtilImpl> util;
      const HRESULT hr = CreateNetCDFUtil(util);
      if (FAILED(hr)) return hr;
      // The lookup passes an unknown name on as a null variable, so it has to be turned away
      // before its shape is read.
      if (var.isNull()) return E_FAIL;

      // Every dimension, a text variable's characters included: the whole variable.
      const std::vector<size_t> shape = VariableShape(var);
      std::vector<size_t> first(shape.size(), 0);
      std::vector<size_t> extent = shape;

      LONG selections = 0;
      // Without a list of names, or with one that can't be counted, the loop does not run and the
      // whole variable is selected.
      if (selection_names == nullptr || FAILED(selection_names->get_Count(&selections))) selections = 0;
      qm::BString variable_text(variable);
      for (LONG j = 0; j < selections; ++j) {
        qm::BString dimension;
        LONG index = 0;
        if (FAILED(selection_names->get_Element(j, dimension.put()))) continue;
        if (selection_indices == nullptr || FAILED(selection_indices->get_Element(j, &index)))
          continue;  // a selection without its index selects nothing
        // A negative index selects the first position, while one that is too large is ignored
        // further down.
        if (index < 0) index = 0;
        // The call's answer is not looked at; position stays at -1 unless the lookup sets it, and
        // the range test then skips the selection.
        LONG position = -1, length = 0;
        util->GetDimensionIndex(static_cast<INetCDFWorkspace*>(this), variable_text.get(), dimension.get(),
                                VARIANT_FALSE, &position, &length);
        if (position < 0 || static_cast<size_t>(position) >= shape.size()) continue;
        // Compared with the variable's own 64-bit length.
        if (static_cast<uint64_t>(index) >= shape[static_cast<size_t>(position)]) continue;
        // When a dimension is selected twice, the later valid index replaces the earlier one.
        first[static_cast<size_t>(position)] = static_cast<size_t>(index);
        extent[static_cast<size_t>(position)] = 1;
      }
      // The caller's vectors change only here, so each earlier failure leaves them as they were.
      start = std::move(first);
      count = std::move(extent);
      return S_OK;
    });
  });
}

HRESULT NetCDFWorkspace::GetSliceStartCount(IStringArray* selection_names, ILongArray* selection_indices, BSTR variable,
                                            LONG* start, LONG* count) {
  return Boundary([&]() -> HRESULT {
    CheckOut(start);
    CheckOut(count);
    std::vector<size_t> first, extent;
    const HRESULT hr = GetSliceStartCount(selection_names, selection_indices, BstrView(variable), first, extent);
    if (FAILED(hr)) return hr;
    // Both lists are narrowed in full before either is copied, so a value that does not fit leaves
    // both of the caller's arrays unwritten.
    std::vector<LONG> starts, counts;
    for (size_t i = 0; i < first.size(); ++i) {
      starts.push_back(ToLong(first[i]));
      counts.push_back(ToLong(extent[i]));
    }
    // The caller's arrays hold one long per dimension of the variable.
    std::copy(starts.begin(), starts.end(), start);
    std::copy(counts.begin(), counts.end(), count);
    return S_OK;
  });
}

// The length of a text variable's strings is its second dimension: lengths {100, 20} give 20. A
// variable with fewer than two dimensions keeps the preset 1, and a type other than NC_CHAR
// answers E_FAIL.
HRESULT NetCDFWorkspace::GetCharLength(BSTR variable, LONG* length) {
  return Boundary([&]() -> HRESULT {
    CheckOut(length);
    *length = 1;
    return WithConnectedVariable(*this, BstrView(variable), [&](const netCDF::NcVar& var) -> HRESULT {
      if (var.getType().getId() != NC_CHAR) return E_FAIL;
      const std::vector<size_t> shape = VariableShape(var);
      if (shape.size() >= 2) *length = ToLong(shape[1]);
      return S_OK;
    });
  });
}

HRESULT NetCDFWorkspace::GetEffectiveType(BSTR variable, LONG* type, VARIANT* scale, VARIANT* offset,
                                          VARIANT_BOOL* has_scale_offset) {
  return Boundary([&]() -> HRESULT {
    CheckOut(type);
    CheckOut(scale);
    CheckOut(offset);
    CheckOut(has_scale_offset);
    *has_scale_offset = VARIANT_FALSE;
    LONG stored = 0;
    if (FAILED(GetVariableType(variable, &stored))) {
      *type = NC_INT;  // callers read the type in either case
      // S_FALSE passes a SUCCEEDED test, so a caller that must tell this case apart has to compare
      // the code. Scale and offset have not been written at this point.
      return S_FALSE;
    }
    // The flag, not this call's answer, decides whether the scale counts towards the effective
    // type.
    GetScaleOffset(variable, scale, offset, has_scale_offset);
    *type = EffectiveTypeId(stored, *scale, *has_scale_offset == VARIANT_TRUE);
    return S_OK;
  });
}

// Answers the given names themselves unless both are listed coordinates. In that case the last two
// dimensions of x's variable replace them: an x variable over (rows, cols) gives x = cols and y =
// rows. The code is S_OK when both are listed and S_FALSE when not; if the helper can't be
// created, its failure code comes with the unchanged names.
HRESULT NetCDFWorkspace::GetXYDimensionNames(BSTR x_name, BSTR y_name, BSTR* x_dimension, BSTR* y_dimension) {
  return Boundary([&]() -> HRESULT {
    InitOut(x_dimension);
    InitOut(y_dimension);
    std::u16string x(BstrView(x_name)), y(BstrView(y_name));
    VARIANT_BOOL x_listed = VARIANT_FALSE, y_listed = VARIANT_FALSE;
    ComPtr<INetCDFUtilImpl> util;
    HRESULT hr = CreateNetCDFUtil(util);
    if (SUCCEEDED(hr)) {
      auto* ws = static_cast<INetCDFWorkspace*>(this);
      util->IsListedCoordinate(ws, x_name, &x_listed);
      util->IsListedCoordinate(ws, y_name, &y_listed);
      if (x_listed == VARIANT_TRUE && y_listed == VARIANT_TRUE) {
        hr = S_OK;
        ComPtr<IStringArray> dimensions;
        if (SUCCEEDED(GetVariableDimensions(x_name, dimensions.put())) && dimensions) {
          const std::vector<std::u16string> names = NameListElements(dimensions.get());
          // A one-dimensional coordinate has no pair of dimensions to offer, so the given names
          // stay.
          if (names.size() >= 2) {
            x = names[names.size() - 1];
            y = names[names.size() - 2];
          }
        }
      } else {
        hr = S_FALSE;
      }
    }
    qm::BString x_text(x), y_text(y);
    // Both texts are checked before either is detached, so the caller gets two names or none.
    if (x_text.get() == nullptr || y_text.get() == nullptr) return E_OUTOFMEMORY;
    *x_dimension = x_text.Detach();
    *y_dimension = y_text.Detach();
    return hr;
  });
}

// Keeps those of `variables` that share at least one name with the coordinates of `variable`, in
// the order given. A candidate whose dimensions can't be read is left out rather than failing the
// call.
HRESULT NetCDFWorkspace::GetVariablesOnCoordinates(IStringArray* variables, BSTR variable, IStringArray** names) {
  return Boundary([&]() -> HRESULT {
    InitOut(names);
    ComPtr<IStringArray> coordinate_list;
    if (FAILED(GetCoordinateVariables(variable, coordinate_list.put())) || !coordinate_list) return E_FAIL;
    const std::vector<std::u16string> coordinates = NameListElements(coordinate_list.get());
    ComPtr<IStringArray> result = NewNameList();
    std::vector<std::u16string> added;
    for (const std::u16string& candidate : NameListElements(variables)) {
      ComPtr<IStringArray> dimension_list;
      qm::BString candidate_text(candidate);
      if (FAILED(GetVariableDimensions(candidate_text.get(), dimension_list.put())) || !dimension_list) continue;
      bool on_coordinates = false;
      for (const std::u16string& dimension : NameListElements(dimension_list.get())) {
        if (ContainsNoCase(coordinates, dimension)) {
          on_coordinates = true;
          break;
        }
      }
      // Repeats are found by exact comparison, unlike the dimension names above, so two spellings
      // that differ in case both stay.
      if (!on_coordinates || std::find(added.begin(), added.end(), candidate) != added.end()) continue;
      AddName(result.get(), candidate);
      added.push_back(candidate);
    }
    *names = result.Detach();
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::putref_ProgressTracker(IUnknown* tracker) {
  return Boundary([&]() -> HRESULT {
    progress_tracker_ = ComPtr<IUnknown>(tracker);  // the new one is counted before the old one goes
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::get_ProgressTracker(IUnknown** tracker) {
  return Boundary([&]() -> HRESULT {
    InitOut(tracker);
    // The copy holds a reference of its own while the query runs, so replacing the member during
    // the call can't free the object. The answer is S_OK with or without a tracker.
    if (const ComPtr<IUnknown> kept = progress_tracker_) {
      kept->QueryInterface(kTrackCancelIid, reinterpret_cast<void**>(tracker));
    }
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::putref_AuxObject(IUnknown* object) {
  return Boundary([&]() -> HRESULT {
    if (object == nullptr) return S_OK;  // the kept object stays
    ComPtr<IAuxObject> aux;
    // An object without this interface leaves `aux` null, and that null replaces the kept object;
    // only a null argument keeps it.
    object->QueryInterface(IAuxObject::iid, aux.put_void());
    aux_object_ = ComPtr<IUnknown>(aux.get());  // the object's own aux interface, or null
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::get_AuxObject(IUnknown** object) {
  return Boundary([&]() -> HRESULT {
    InitOut(object);
    if (const ComPtr<IUnknown> kept = aux_object_) {
      kept->QueryInterface(IAuxObject::iid, reinterpret_cast<void**>(object));
    }
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::IsVariableAbsent(BSTR variable, VARIANT_BOOL* absent) {
  return Boundary([&]() -> HRESULT {
    CheckOut(absent);
    *absent = VARIANT_FALSE;
    // The body has to run for an unknown name too, which WithConnectedVariable would answer with a
    // failure before getting here.
    return WithLookedUpVariable(*this, BstrView(variable), [&](const netCDF::NcVar& var) -> HRESULT {
      *absent = var.isNull() ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    });
  });
}

HRESULT NetCDFWorkspace::GetVariableSize(BSTR variable, LONG* size) {
  return Boundary([&]() -> HRESULT {
    CheckOut(size);
    *size = 0;
    return WithConnectedVariable(
        *this, BstrView(variable),
        [&](const netCDF::NcVar& var) -> HRESULT {
          // The number of values is the product of the lengths: {12, 180, 360} give 777600. It is
          // formed in 64 bits and narrowed afterwards, so a total beyond a LONG fails as well.
          const std::optional<uint64_t> values = CheckedProduct(VariableShape(var));
          if (!values) return E_FAIL;
          *size = ToLong(*values);
          return S_OK;
        },
        E_FAIL, ConnectFirst::kNo);
  });
}

HRESULT NetCDFWorkspace::HasUrlConstraint(VARIANT_BOOL* constrained) {
  return Boundary([&]() -> HRESULT {
    CheckOut(constrained);
    qm::BString path;
    ThrowIfFailed(get_PathName(path.put()));
    // Both conditions are needed: a '?' in a path that is no http address is not a constraint.
    const bool has = IsHttpAddress(path.view()) && path.view().find(u'?') != std::u16string_view::npos;
    *constrained = has ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::get_ViewName(BSTR* name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    qm::String copy;
    {
      // The lock covers only the copy; the BSTR is allocated after it has been released.
      StateLock state(state_mutex_);
      copy = view_name_;
    }
    *name = copy.AllocBstr();
    return *name ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT NetCDFWorkspace::put_CompressionLevel(LONG level) {
  return Boundary([&]() -> HRESULT {
    deflate_level_ = level;  // checked where it is used: the exports compress only at 1 to 9
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::get_IsValid(VARIANT_BOOL* valid) {
  return Boundary([&]() -> HRESULT {
    CheckOut(valid);
    *valid = valid_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

}  // namespace vexo
