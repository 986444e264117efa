// What the host asks of every workspace: its data elements, a fixed table of workspace
// properties, and how SQL names are qualified and parsed.
#include <vector>

#include "qmbase/create_instance.h"
#include "qmbase/string_array.h"
#include "server/boundary.h"
#include "server/enumerators.h"
#include "storekit/sql_query.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
namespace {

// The answer for a column name that cannot be used: QualifyColumnName gives it for an empty
// column, ParseColumnName for an empty last part or for more than three parts.
constexpr HRESULT kBadColumnName = static_cast<HRESULT>(0x80040652);
constexpr char16_t kInvalidCharacters[] = u"`~@#$%^&*()-+=|\\,<>?/{}.!'[]:;";
// The array holds 30 characters and the closing NUL, hence 31. Whoever edits the set has to change
// this count with it, or the build stops.
static_assert(std::size(kInvalidCharacters) == 31);

// Creation that succeeds but yields no object also counts as E_FAIL, so callers may use the
// builder after one FAILED test.
HRESULT DataElementsBuilder(ComPtr<IDataElementsBuilder>& out) {
  return FAILED(qm::QmCreateInstance(CLSID_DataElementsBuilder, out.put())) || !out ? E_FAIL : S_OK;
}

// `value` means something only while `supported` is true; GetWorkspaceProperty does not hand it on
// otherwise.
struct PropertyAnswer {
  bool supported;
  bool value;
};

// A type number has meaning only within its group: type 3 is {true, true} in group 1 but {true,
// false} in group 2. Unlisted pairs, such as group 1 with type 5, come back as unsupported.
PropertyAnswer LookUpWorkspaceProperty(LONG group, LONG type) {
  if (group == 1) {
    switch (type) {
      case 0:
      case 1:
      case 2:
      case 7:
      case 16:
        return {true, false};
      case 3:
      case 4:
        return {true, true};
      default:
        return {false, false};
    }
  }
  if (group == 2) {
    switch (type) {
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
      case 10:
        return {true, false};
      default:
        return {false, false};
    }
  }
  return {false, false};
}

// Throws rather than returning null, so call it only inside a Boundary body, as all callers here
// do. The new string belongs to whoever receives it.
BSTR NewBstr(std::u16string_view text) {
  BSTR out = SysAllocString(text);
  if (out == nullptr) throw std::bad_alloc();
  return out;
}

HRESULT ToBool(bool value, VARIANT_BOOL* out) {
  if (out == nullptr) return E_POINTER;
  *out = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace

// ---- data elements ----------------------------------------------------------------------------

HRESULT NetCDFWorkspace::GetWorkspaceDataElements(IUnknown* options, IUnknown** elements) {
  return Boundary([&]() -> HRESULT {
    ComPtr<IDataElementsBuilder> builder;
    if (FAILED(DataElementsBuilder(builder))) return E_FAIL;
    return builder->BuildWorkspaceElements(static_cast<IWorkspace*>(this), options, elements);
  });
}

HRESULT NetCDFWorkspace::GetObjectDataElement(IUnknown* object, IUnknown* options, IUnknown** element) {
  return Boundary([&]() -> HRESULT {
    // An object that can supply its own element is asked first. When it fails or gives null, the
    // builder below takes over; but once it has given an object, the answer of the IDataElement
    // query is final, even a failure.
    if (auto source = QueryAs<IDataElementSource>(object)) {
      ComPtr<IUnknown> related;
      if (SUCCEEDED(source->get_ElementObject(related.put())) && related)
        return related->QueryInterface(IDataElement::iid, reinterpret_cast<void**>(element));
    }
    ComPtr<IDataElementsBuilder> builder;
    if (FAILED(DataElementsBuilder(builder))) return E_FAIL;
    return builder->BuildObjectElement(object, options, element);
  });
}

HRESULT NetCDFWorkspace::GetWorkspaceDataElementsEx(IUnknown* options, IUnknown** elements) {
  return Boundary([&]() -> HRESULT {
    ComPtr<IDataElementsBuilder> builder;
    if (FAILED(DataElementsBuilder(builder))) return E_FAIL;
    return builder->BuildWorkspaceElementsEx(static_cast<IWorkspace*>(this), options, elements);
  });
}

// ---- workspace properties ---------------------------------------------------------------------

HRESULT NetCDFWorkspace::GetWorkspaceProperty(LONG group, LONG type, IWorkspaceProperty** property) {
  return Boundary([&]() -> HRESULT {
    InitOut(property);
    ComPtr<IWorkspaceProperty> answer;
    if (FAILED(qm::QmCreateInstance(CLSID_WorkspaceProperty, answer.put())) || !answer) return E_OUTOFMEMORY;
    // An unsupported pair still gets a property object. Group 1, type 3 returns S_OK with the
    // value true; group 3 returns S_FALSE with an object marked unsupported and no value put.
    // S_FALSE here therefore does not mean that there is nothing to release.
    answer->put_IsReadOnly(VARIANT_TRUE);
    const PropertyAnswer found = LookUpWorkspaceProperty(group, type);
    answer->put_IsSupported(found.supported ? VARIANT_TRUE : VARIANT_FALSE);
    if (found.supported) answer->put_PropertyValue(qm::Variant::Bool(found.value));
    *property = answer.Detach();
    return found.supported ? S_OK : S_FALSE;
  });
}

// Nothing is stored and the argument is not looked at. S_FALSE is a success code, so a FAILED test
// does not reveal that the property was left unset.
HRESULT NetCDFWorkspace::SetWorkspaceProperty(IWorkspaceProperty*) { return S_FALSE; }

// ---- SQL syntax -------------------------------------------------------------------------------

HRESULT NetCDFWorkspace::QualifyTableName(BSTR, BSTR, BSTR table, BSTR* qualified) {
  return Boundary([&]() -> HRESULT {
    InitOut(qualified);
    // The first two name arguments play no part in the result. SysStringLen is 0 for a null BSTR
    // too, so a null or empty table ends in S_OK without a string.
    if (SysStringLen(table) > 0) *qualified = NewBstr(BstrView(table));
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::QualifyColumnName(BSTR table, BSTR column, BSTR* qualified) {
  return Boundary([&]() -> HRESULT {
    InitOut(qualified);
    if (SysStringLen(column) == 0) return kBadColumnName;
    // The table text is joined as it stands, dots included: "a.b" and "c" give "a.b.c", which
    // ParseColumnName splits back into the same two texts.
    if (SysStringLen(table) > 0) {
      std::u16string joined(BstrView(table));
      joined += u'.';
      joined += BstrView(column);
      *qualified = NewBstr(joined);
    } else {
      *qualified = NewBstr(BstrView(column));
    }
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::ParseTableName(BSTR full_name, BSTR*, BSTR*, BSTR* table) {
  return Boundary([&]() -> HRESULT {
    InitOut(table);  // database and owner are left to the caller
    // The name is copied whole, so "a.b" stays "a.b" in the table result; only ParseColumnName
    // splits at dots.
    if (SysStringLen(full_name) > 0) *table = NewBstr(BstrView(full_name));
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::ParseColumnName(BSTR full_name, BSTR* database, BSTR* owner, BSTR* table, BSTR* column) {
  return Boundary([&]() -> HRESULT {
    InitOut(database);
    InitOut(owner);
    InitOut(table);
    InitOut(column);
    // Every '.' separates, and empty parts are kept: "a..b" has three parts.
    std::vector<std::u16string_view> parts;
    const std::u16string_view text = BstrView(full_name);
    size_t start = 0;
    for (;;) {
      const size_t dot = text.find(u'.', start);
      // For "a..b" the dots at 1 and 2 give "a", "" and "b". After a trailing dot `start` equals
      // the text length, which substr accepts, and an empty last part is added.
      parts.push_back(text.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start));
      if (dot == std::u16string_view::npos) break;
      start = dot + 1;
    }
    // An empty name still yields one empty part, so back() is valid here and the name is refused.
    // Only the last part must have text: ".c" passes with an empty table.
    if (parts.size() > 3 || parts.back().empty()) return kBadColumnName;
    if (parts.size() == 2) {
      *table = NewBstr(parts[0]);
    } else if (parts.size() == 3) {
      // The first two parts go out together as the table: "a.b.c" gives table "a.b" and column
      // "c", while database and owner receive no text.
      std::u16string joined(parts[0]);
      joined += u'.';
      joined += parts[1];
      *table = NewBstr(joined);
    }
    *column = NewBstr(parts.back());
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::GetFunctionName(LONG function, BSTR* name) {
  return Boundary([&]() -> HRESULT {
    InitOut(name);
    qm::String text;
    // A number the lookup does not know ends in S_FALSE, so callers must test for S_OK before they
    // read the name.
    if (!storekit::SqlQuery::GetFunctionName(function, text)) return S_FALSE;
    *name = NewBstr(text.view());
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::GetSpecialCharacter(LONG character, BSTR* text) {
  return Boundary([&]() -> HRESULT {
    InitOut(text);
    // A lone character with no NUL behind it, which is why the view below is given its length of
    // 1.
    char16_t c = 0;
    if (!storekit::SqlQuery::GetSpecialCharacter(character, c)) return S_FALSE;
    *text = NewBstr(std::u16string_view(&c, 1));
    return S_OK;
  });
}

HRESULT NetCDFWorkspace::GetSupportedPredicates(LONG* predicates) {
  if (predicates == nullptr) return E_POINTER;
  *predicates = storekit::SqlQuery::GetSupportedPredicates();
  return S_OK;
}

HRESULT NetCDFWorkspace::GetSupportedClauses(LONG* clauses) {
  if (clauses == nullptr) return E_POINTER;
  *clauses = storekit::SqlQuery::GetSupportedClauses();
  return S_OK;
}

HRESULT NetCDFWorkspace::GetIdentifierCase(VARIANT_BOOL* sensitive) {
  return ToBool(storekit::SqlQuery::GetIdentifierCase(), sensitive);
}

HRESULT NetCDFWorkspace::GetDelimitedIdentifierCase(VARIANT_BOOL* sensitive) {
  return ToBool(storekit::SqlQuery::GetDelimitedIdentifierCase(), sensitive);
}

HRESULT NetCDFWorkspace::GetStringComparisonCase(VARIANT_BOOL* sensitive) {
  return ToBool(storekit::SqlQuery::GetStringComparisonCase(), sensitive);
}

HRESULT NetCDFWorkspace::GetKeywords(IEnumBSTR** keywords) {
  return Boundary([&]() -> HRESULT {
    InitOut(keywords);
    qm::StringArray list;
    storekit::SqlQuery::GetKeywords(list);
    // The keywords go out last first, as the host has always listed them.
    BaseArray<BSTR> reversed;
    // Declared after `reversed`, so it runs before the array is destroyed and frees the strings on
    // every way out, also when NewBstr throws.
    struct FreeAll {
      BaseArray<BSTR>& a;
      ~FreeAll() {
        for (int32_t i = 0; i < a.Count(); ++i) SysFreeString(a[i]);
      }
    } free_all{reversed};
    // The test comes before the decrement takes effect in the body: three keywords are visited as
    // 2, 1, 0, and an empty list is skipped without the unsigned index wrapping into use.
    for (size_t i = list.Count(); i-- > 0;) {
      BSTR copy = NewBstr(list[i].view());
      // A copy that was not added is out of reach of `free_all`, so it is freed here.
      if (!reversed.Add(copy)) {
        SysFreeString(copy);
        return E_OUTOFMEMORY;
      }
    }
    auto enumerator = MakeInternal<EnumBSTR>();
    enumerator->ClearStrings();
    // The enumerator is given fresh copies because `free_all` frees the ones in `reversed` when
    // the body ends.
    for (int32_t i = 0; i < reversed.Count(); ++i)
      if (!enumerator->Append(NewBstr(BstrView(reversed[i])))) return E_OUTOFMEMORY;
    return enumerator->NonDelegatingUnknown()->QueryInterface(IEnumBSTR::iid, reinterpret_cast<void**>(keywords));
  });
}

HRESULT NetCDFWorkspace::GetInvalidCharacters(BSTR* characters) {
  return Boundary([&]() -> HRESULT {
    InitOut(characters);
    *characters = NewBstr(kInvalidCharacters);
    return S_OK;
  });
}

}  // namespace vexo
