// Attribute values of a variable or of the file: one element as a VARIANT, the number and
// type of attributes, and all values of one attribute as a variant array. An empty variable
// name stands for the global attributes of the listing file.
#include <ncGroupAtt.h>
#include <ncVarAtt.h>
#include <netcdf.h>

#include <memory>
#include <vector>

#include "host/arrays.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "values/element_variant.h"
#include "workspace/nc_text.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

/// Element `index` of an attribute (index < length): numbers in the VARTYPE of their type,
/// NC_CHAR as its whole text and NC_STRING as its first string whatever the index. Stays
/// VT_NULL for a type without a VARTYPE.
qm::Variant AttributeElement(const netCDF::NcAtt& att, size_t index) {
  const int type = att.getType().getId();
  if (type == NC_CHAR || type == NC_STRING)
    return qm::Variant::Text(NetCDFWorkspace::Utf8ToString(AttributeText(att)).view());
  qm::Variant value = qm::Variant::Null();
  WithAttributeNumbers(att, [&](const auto& values) { value = ElementVariant(values.at(index)); });
  return value;
}

using FoundAttribute = std::unique_ptr<netCDF::NcAtt>;

/// The first attribute of the variable whose name equals `name` without regard to case, in
/// the library's name order.
FoundAttribute FindAttributeNoCase(const netCDF::NcVar& var, std::u16string_view name) {
  for (const auto& [att_name, att] : var.getAtts()) {
    if (qm::EqualsNoCase(NetCDFWorkspace::Utf8ToString(att_name).view(), name))
      return std::make_unique<netCDF::NcVarAtt>(att);
  }
  return nullptr;
}

/// The attribute of exactly that name: of the variable, or a global one of `file` when
/// `var` is null. Null when absent or when there is neither.
FoundAttribute FindAttributeExact(const netCDF::NcVar* var, const netCDF::NcFile* file, std::u16string_view name) {
  const std::string utf8 = qm::Utf16ToUtf8(name);
  if (var != nullptr) {
    const auto atts = var->getAtts();
    if (auto it = atts.find(utf8); it != atts.end()) return std::make_unique<netCDF::NcVarAtt>(it->second);
    return nullptr;
  }
  if (file == nullptr) return nullptr;
  const auto atts = file->getAtts();
  if (auto it = atts.find(utf8); it != atts.end()) return std::make_unique<netCDF::NcGroupAtt>(it->second);
  return nullptr;
}

/// The attribute that the type and values operations mean: of the named variable `var`
/// (exact name), or a global one for an empty variable name. E_FAIL for an unknown variable.
FoundAttribute FindForTypeOrValues(NetCDFWorkspace& ws, std::u16string_view var_name, const netCDF::NcVar& var,
                                   BSTR attribute) REQUIRES(NetCDFAccessLock) {
  if (var_name.empty()) return FindAttributeExact(nullptr, ws.ListingFile(), BstrView(attribute));
  if (var.isNull()) ThrowHr(E_FAIL);
  return FindAttributeExact(&var, nullptr, BstrView(attribute));
}

}  // namespace

/// Element `index` of an attribute (variable attributes found without regard to case, global
/// ones by their exact name); texts whole. E_FAIL, leaving VT_NULL, when there is none.
HRESULT NetCDFWorkspace::GetAttributeValue(BSTR variable, BSTR attribute, LONG index, VARIANT* value) {
  return Boundary([&]() -> HRESULT {
    CheckOut(value);
    // An out VARIANT: only its type is set, so a failed read leaves VT_NULL (callers rely on it).
    VariantInit(value);
    value->vt = VT_NULL;
    if (index < 0) return E_FAIL;
    const std::u16string_view var_name = BstrView(variable);
    return WithLookedUpVariable(*this, var_name, [&](const netCDF::NcVar& var) REQUIRES(NetCDFAccessLock) -> HRESULT {
      FoundAttribute att;
      if (!var_name.empty()) {
        if (var.isNull()) return E_FAIL;
        att = FindAttributeNoCase(var, BstrView(attribute));
      } else {
        att = FindAttributeExact(nullptr, ListingFile(), BstrView(attribute));
      }
      // Global attributes are checked against their own length too, and serve the indexed element.
      if (!att || static_cast<size_t>(index) >= att->getAttLength()) return E_FAIL;
      qm::Variant element = AttributeElement(*att, static_cast<size_t>(index));
      element.DetachTo(value);
      return S_OK;
    });
  });
}

/// The number of attributes of a variable, or of global attributes for an empty name.
HRESULT NetCDFWorkspace::GetAttributeCount(BSTR variable, LONG* count) {
  return Boundary([&]() -> HRESULT {
    CheckOut(count);
    *count = 0;
    const std::u16string_view var_name = BstrView(variable);
    return WithLookedUpVariable(*this, var_name, [&](const netCDF::NcVar& var) REQUIRES(NetCDFAccessLock) -> HRESULT {
      if (!var_name.empty()) {
        if (var.isNull()) return E_FAIL;
        *count = var.getAttCount();
        return S_OK;
      }
      if (const netCDF::NcFile* file = ListingFile()) *count = file->getAttCount();
      return S_OK;
    });
  });
}

/// The netCDF type id of an attribute of exactly that name; E_FAIL, type 0, when absent.
HRESULT NetCDFWorkspace::GetAttributeType(BSTR variable, BSTR attribute, LONG* type) {
  return Boundary([&]() -> HRESULT {
    CheckOut(type);
    *type = 0;
    const std::u16string_view var_name = BstrView(variable);
    return WithLookedUpVariable(*this, var_name, [&](const netCDF::NcVar& var) REQUIRES(NetCDFAccessLock) -> HRESULT {
      const FoundAttribute att = FindForTypeOrValues(*this, var_name, var, attribute);
      if (!att) return E_FAIL;
      *type = att->getType().getId();
      return S_OK;
    });
  });
}

/// All values of an attribute of exactly that name in a new variant array the caller owns:
/// one VT_UI1 per character of a text, the first string of a string attribute.
HRESULT NetCDFWorkspace::GetAttributeValues(BSTR variable, BSTR attribute, IVariantArray** values) {
  return Boundary([&]() -> HRESULT {
    InitOut(values);
    const std::u16string_view var_name = BstrView(variable);
    return WithLookedUpVariable(*this, var_name, [&](const netCDF::NcVar& var) REQUIRES(NetCDFAccessLock) -> HRESULT {
      const FoundAttribute att = FindForTypeOrValues(*this, var_name, var, attribute);
      if (!att) return E_FAIL;

      ComPtr<IVariantArray> array;
      const HRESULT created =
          qm::QmCreateInstance(CLSID_VariantArray, CLSCTX_ALL, IVariantArray::iid, array.put_void());
      if (FAILED(created)) return created;
      if (!array) return E_FAIL;

      const int type = att->getType().getId();
      if (type == NC_STRING) {
        if (att->getAttLength() > 0)
          ThrowIfFailed(array->Add(qm::Variant::Text(Utf8ToString(AttributeText(*att)).view())));
      } else if (type == NC_CHAR) {
        // The character codes of the text (cut at its first NUL), one VT_UI1 each.
        for (const char c : AttributeText(*att)) ThrowIfFailed(array->Add(qm::Variant::UI1(static_cast<uint8_t>(c))));
      } else {
        WithAttributeNumbers(*att, [&](const auto& numbers) {
          for (const auto v : numbers) ThrowIfFailed(array->Add(ElementVariant(v)));
        });
      }
      return array->QueryInterface(IVariantArray::iid, reinterpret_cast<void**>(values));
    });
  });
}

}  // namespace vexo
