// The workspace's proposals and descriptions of views: the first variable that suits a view
// kind (FindDefaultVariable), which two names of a variable are its x and y
// (FindXYCoordinates), how many slices or rows a view has (GetSliceCount) and the text that
// names a view and keys the view cache (BuildViewName).
#include <netcdf.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/md_views.h"
#include "host/number_format.h"
#include "qmbase/create_instance.h"
#include "qmbase/delimited_list.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/host_lists.h"
#include "server/locks.h"
#include "server/out_answers.h"
#include "units/netcdf_util.h"
#include "values/typed_read.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/view_kinds.h"
#include "workspace/view_texts.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

// The name that is never a default feature-class or table variable.
constexpr std::u16string_view kDateName = u"Date";

// Raster variables hold NC_BYTE or NC_SHORT to NC_UINT values (no text, no 64-bit integers).
bool IsRasterType(int type) { return type == NC_BYTE || (type >= NC_SHORT && type <= NC_UINT); }

bool ContainsPattern(std::u16string_view text, std::u16string_view pattern) {
  return qm::ToLowerAscii(text).find(qm::ToLowerAscii(pattern)) != std::u16string::npos;
}

// Name patterns of the geographic search, tried in order, each over the whole list.
constexpr std::u16string_view kLongitudePatterns[] = {u"lon", u"long", u"longitude"};
constexpr std::u16string_view kLatitudePatterns[] = {u"lat", u"latitude"};

// Pairs of standard names that make candidate i and candidate j the x and y of a variable.
struct StandardNamePair {
  std::u16string_view first;
  std::u16string_view second;
  bool first_is_x;
};
constexpr StandardNamePair kStandardNamePairs[] = {
    {u"projection_x_coordinate", u"projection_y_coordinate", true},
    {u"projection_y_coordinate", u"projection_x_coordinate", false},
    {u"degrees_north", u"degrees_east", false},
    {u"degrees_east", u"degrees_north", true},
    {u"latitude", u"longitude", false},
    {u"longitude", u"latitude", true},
};

struct XYNames {
  std::u16string x;
  std::u16string y;
};

bool AreTwoNames(const XYNames& names) {
  return !names.x.empty() && !names.y.empty() && !qm::EqualsNoCase(names.x, names.y);
}

// The first candidate that contains one of the patterns, the patterns tried in order.
std::optional<std::u16string> FirstContaining(const std::vector<std::u16string>& candidates,
                                              std::span<const std::u16string_view> patterns) {
  for (const std::u16string_view pattern : patterns)
    for (const std::u16string& candidate : candidates)
      if (ContainsPattern(candidate, pattern)) return candidate;
  return std::nullopt;
}

// x and y of geographic data by their names; only two distinct names count.
std::optional<XYNames> ByName(const std::vector<std::u16string>& candidates) {
  const std::optional<std::u16string> x = FirstContaining(candidates, kLongitudePatterns);
  const std::optional<std::u16string> y = FirstContaining(candidates, kLatitudePatterns);
  if (!x || !y) return std::nullopt;
  XYNames names{*x, *y};
  if (ContainsPattern(names.x, u"lat")) std::swap(names.x, names.y);
  if (!AreTwoNames(names)) return std::nullopt;
  return names;
}

// x and y by the standard names of a pair of candidates; the first matching pair.
std::optional<XYNames> ByStandardName(const std::vector<std::u16string>& candidates,
                                      const std::vector<std::optional<std::u16string>>& standard_names) {
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (!standard_names[i]) continue;
    for (size_t j = i + 1; j < candidates.size(); ++j) {
      if (!standard_names[j]) continue;
      for (const StandardNamePair& pair : kStandardNamePairs) {
        if (!qm::EqualsNoCase(*standard_names[i], pair.first) || !qm::EqualsNoCase(*standard_names[j], pair.second))
          continue;
        return pair.first_is_x ? XYNames{candidates[i], candidates[j]} : XYNames{candidates[j], candidates[i]};
      }
    }
  }
  return std::nullopt;
}

// x and y by position: among the candidates that are dimensions of the variable, x is the
// last and y the one before it (netCDF orders a grid's last two dimensions y, x).
std::optional<XYNames> ByPosition(const std::vector<std::u16string>& candidates,
                                  const std::vector<std::u16string>& dimensions) {
  std::vector<std::u16string> own;
  for (const std::u16string& candidate : candidates)
    if (ContainsNoCase(dimensions, candidate)) own.push_back(candidate);
  if (own.size() < 2) return std::nullopt;
  return XYNames{own[own.size() - 1], own[own.size() - 2]};
}

// A list getter of a view; nothing when it fails or gives no list.
template <class View>
std::vector<std::u16string> ListOf(View* view, HRESULT (View::*getter)(IStringArray**)) {
  ComPtr<IStringArray> list;
  if (FAILED((view->*getter)(list.put()))) return {};
  return NameListElements(list.get());
}

// The view name text: the name, then each non-empty part after "_".
class ViewNameText {
 public:
  explicit ViewNameText(std::u16string_view name) : text_(name) {}
  void Append(std::u16string_view part) {
    if (part.empty()) return;
    text_ += u'_';
    text_ += part;
  }
  void Append(const std::vector<std::u16string>& parts) {
    for (const std::u16string& part : parts) Append(part);
  }
  const std::u16string& Text() const { return text_; }

 private:
  std::u16string text_;
};

// The variable and role dimensions of a view, in the order of its kind.
void AppendRoles(IMDDatasetView* view, ViewNameText& text) {
  if (const auto raster = QueryAs<IMDRasterDatasetView>(view)) {
    RasterViewFields fields;
    (void)ReadRasterView(raster.get(), fields);  // a field whose getter fails is left out
    text.Append(fields.variable);
    text.Append(fields.x_name);
    text.Append(fields.y_name);
    text.Append(fields.band_dimension);
  } else if (const auto features = QueryAs<IMDFeatureClassView>(view)) {
    text.Append(TextOf(features.get(), &IMDFeatureClassView::get_XName));
    text.Append(TextOf(features.get(), &IMDFeatureClassView::get_YName));
    text.Append(TextOf(features.get(), &IMDFeatureClassView::get_ZName));
    text.Append(TextOf(features.get(), &IMDFeatureClassView::get_MName));
    text.Append(ListOf(features.get(), &IMDFeatureClassView::get_Variables));
    text.Append(ListOf(features.get(), &IMDFeatureClassView::get_RowDimensions));
  } else if (const auto table = QueryAs<IMDTableView>(view)) {
    text.Append(ListOf(table.get(), &IMDTableView::get_Variables));
    text.Append(ListOf(table.get(), &IMDTableView::get_RowDimensions));
  }
}

// An index as text: the host's number format of the index as a double; decimal digits when
// the host gives no text.
std::u16string IndexText(INumberFormat* format, LONG index) {
  if (format != nullptr) {
    qm::BString text;
    if (SUCCEEDED(format->ValueToString(qm::Variant::R8(index), text.put())) && text.get() != nullptr)
      return std::u16string(text.view());
  }
  return qm::Utf8ToUtf16(std::to_string(index));
}

// Each selection of the view, in its order: the dimension name and the selected index.
void AppendSelections(IMDDatasetView* view, ViewNameText& text) {
  ComPtr<IStringArray> names;
  ComPtr<ILongArray> indices;
  if (FAILED(view->GetSelectedDimensionNames(names.put())) || FAILED(view->GetSelectedIndices(indices.put())) ||
      !names || !indices)
    return;
  ComPtr<INumberFormat> format;
  if (FAILED(qm::QmCreateInstance(CLSID_NumberFormat, format.put()))) format = nullptr;
  const std::vector<std::u16string> dimensions = NameListElements(names.get());
  for (size_t i = 0; i < dimensions.size(); ++i) {
    LONG index = 0;
    if (FAILED(indices->get_Element(static_cast<LONG>(i), &index))) continue;
    text.Append(dimensions[i]);
    text.Append(IndexText(format.get(), index));
  }
}

// The dimensions a raster's x and y stand for: the names themselves, and for auxiliary
// coordinates the dimensions they lie on.
struct RasterDimensions {
  std::vector<std::u16string> names;
  bool Contains(std::u16string_view name) const { return ContainsNoCase(names, name); }
};

RasterDimensions RasterDimensionsOf(NetCDFWorkspace& workspace, BSTR x, BSTR y) {
  RasterDimensions own{{std::u16string(BstrView(x)), std::u16string(BstrView(y))}};
  qm::BString x_dimension, y_dimension;
  if (SUCCEEDED(workspace.GetXYDimensionNames(x, y, x_dimension.put(), y_dimension.put()))) {
    own.names.emplace_back(x_dimension.view());
    own.names.emplace_back(y_dimension.view());
  }
  return own;
}

// The names that some variable's "coordinates" or "bounds" attribute lists.
std::vector<std::u16string> DescribingVariables(NetCDFWorkspace& workspace, const std::vector<std::u16string>& all) {
  qm::BString coordinates(qm::Utf8ToUtf16(workspace.AttributeNameText(kCoordinates)));
  qm::BString bounds(u"bounds");
  std::vector<std::u16string> listed;
  for (const std::u16string& name : all) {
    qm::BString variable(name);
    for (BSTR attribute : {coordinates.get(), bounds.get()}) {
      qm::Variant text;
      if (FAILED(workspace.GetAttributeValue(variable.get(), attribute, 0, &text)) || text.vt != VT_BSTR) continue;
      for (const qm::String& item : qm::DelimitedList(BstrView(text.bstrVal), u" ", true, true))
        if (!ContainsNoCase(listed, item.view())) listed.push_back(item.str());
    }
  }
  return listed;
}

}  // namespace

namespace {

// What FindDefaultVariable hands out for the variable it chooses.
struct DefaultChoice {
  ComPtr<IStringArray> roles;
  ComPtr<IStringArray> others;
};

// A table variable: any name but Date with a dimension; its dimensions are its roles.
std::optional<DefaultChoice> TableChoice(NetCDFWorkspace& workspace, const std::u16string& name) {
  qm::BString text(name);
  ComPtr<IStringArray> dimensions;
  if (qm::EqualsNoCase(name, kDateName) || FAILED(workspace.GetVariableDimensions(text.get(), dimensions.put())) ||
      NameListElements(dimensions.get()).empty())
    return std::nullopt;
  return DefaultChoice{dimensions, nullptr};
}

// A raster or feature-class variable: its type, an x and y among its names and, for a raster,
// coordinates that pass the spacing test (`util` is there for a raster).
std::optional<DefaultChoice> GridChoice(NetCDFWorkspace& workspace, INetCDFUtilImpl* util, LONG kind,
                                        const std::u16string& name, const netCDF::NcVar& var) {
  qm::BString text(name);
  const int type = var.getType().getId();
  ComPtr<IStringArray> candidates;
  if (kind == kRasterView) {
    if (!IsRasterType(type) || FAILED(workspace.GetVariableDimensions(text.get(), candidates.put())))
      return std::nullopt;
  } else if (type == NC_CHAR || qm::EqualsNoCase(name, kDateName) ||
             FAILED(workspace.GetCoordinateVariables(text.get(), candidates.put()))) {
    return std::nullopt;
  }
  qm::BString x, y;
  if (FAILED(workspace.FindXYCoordinates(text.get(), candidates.get(), kind, x.put(), y.put()))) return std::nullopt;
  DefaultChoice choice{NewNameList(), candidates};
  AddName(choice.roles.get(), x.view());
  AddName(choice.roles.get(), y.view());
  if (kind == kRasterView) {
    // Looked at only for VARIANT_TRUE: a spacing test that cannot be made does not pass the
    // variable over.
    VARIANT_BOOL irregular = VARIANT_FALSE;
    (void)util->CheckCoordinateVariables(static_cast<INetCDFWorkspace*>(&workspace), text.get(), x.get(), y.get(),
                                         &irregular);
    if (irregular == VARIANT_TRUE) return std::nullopt;
    AddName(choice.roles.get(), u"");  // no band dimension
    // Auxiliary x and y stand for the dimensions they lie on; those are the raster's own,
    // never given an index.
    const RasterDimensions own = RasterDimensionsOf(workspace, x.get(), y.get());
    choice.others = NewNameList();
    for (const std::u16string& dimension : NameListElements(candidates.get()))
      if (!own.Contains(dimension)) AddName(choice.others.get(), dimension);
  }
  return choice;
}

// The variables in the order they are tried. Auxiliary coordinate and bounds variables
// describe another variable's grid: they are the default raster or feature class only when no
// other variable suits.
std::vector<std::u16string> CandidateOrder(NetCDFWorkspace& workspace, IStringArray* names, LONG kind) {
  const std::vector<std::u16string> all = NameListElements(names);
  std::vector<std::u16string> first, last;
  const std::vector<std::u16string> described =
      kind == kTableView ? std::vector<std::u16string>{} : DescribingVariables(workspace, all);
  for (const std::u16string& name : all) (ContainsNoCase(described, name) ? last : first).push_back(name);
  first.insert(first.end(), last.begin(), last.end());
  return first;
}

}  // namespace

/// The first variable, in the order of GetVariableNames, that suits a view kind (1 raster: a
/// byte, short, int, float, double, ubyte, ushort or uint variable with an x and y whose
/// coordinates pass the spacing test; 2 feature class: not text, not named Date, with x and y
/// among its coordinates; 3 table: not named Date, with a dimension), with its role dimensions
/// and the other dimensions or coordinates (for a raster, those other than the dimensions x
/// and y stand for). For kinds 1 and 2 a variable that another names in its "coordinates" or
/// "bounds" attribute is taken only when no other suits. The caller owns the outs.
/// E_POINTER; E_FAIL when no variable suits or for another kind; the failure of connecting.
/// Holds NetCDFAccessLock.
HRESULT NetCDFWorkspace::FindDefaultVariable(LONG kind, BSTR* variable, IStringArray** roles, IStringArray** others) {
  return Boundary([&]() -> HRESULT {
    CriticalSectionLock lock(NetCDFAccessLock);
    InitOut(roles);
    InitOut(others);
    InitOut(variable);
    const HRESULT connected = EnsureConnected();
    if (FAILED(connected)) return connected;
    ComPtr<IStringArray> names;
    const HRESULT listed = GetVariableNames(names.put());
    if (FAILED(listed)) return listed;
    if (kind != kRasterView && kind != kFeatureView && kind != kTableView) return E_FAIL;
    ComPtr<INetCDFUtilImpl> util;
    if (kind == kRasterView) ThrowIfFailed(CreateNetCDFUtil(util));

    for (const std::u16string& name : CandidateOrder(*this, names.get(), kind)) {
      std::optional<DefaultChoice> choice;
      if (kind == kTableView) {
        choice = TableChoice(*this, name);
      } else {
        // A name that cannot be looked up suits no kind: the preamble's answer is not needed.
        (void)WithConnectedVariable(*this, name, [&](const netCDF::NcVar& var) {
          choice = GridChoice(*this, util.get(), kind, name, var);
          return S_OK;
        });
      }
      if (!choice) continue;
      *roles = choice->roles.Detach();
      *others = choice->others.Detach();
      return GiveText(name, variable);
    }
    return E_FAIL;
  });
}

/// Which two names of a variable are its x and y: with a "coordinates" attribute the names
/// looked at are the variable's coordinates (GetCoordinateVariables), else `names`. Without a
/// "grid_mapping" attribute, names containing "lon" and "lat"; else, or failing that, a pair
/// of standard names; failing that, the last two of the names that are dimensions of the
/// variable (x last). The caller owns the two texts. E_POINTER; E_FAIL for an empty variable
/// name, for kind 1 with fewer than two names and when no two distinct names are found.
HRESULT NetCDFWorkspace::FindXYCoordinates(BSTR variable, IStringArray* names, LONG kind, BSTR* x, BSTR* y) {
  return Boundary([&]() -> HRESULT {
    InitOut(x);
    InitOut(y);
    if (BstrView(variable).empty()) return E_FAIL;
    std::vector<std::u16string> candidates = NameListElements(names);
    if (kind == kRasterView && candidates.size() < 2) return E_FAIL;

    auto has_attribute = [&](AttributeName attribute) {
      qm::BString attribute_name(qm::Utf8ToUtf16(AttributeNameText(attribute)));
      qm::Variant value;
      return SUCCEEDED(GetAttributeValue(variable, attribute_name.get(), 0, &value));
    };
    const bool has_grid_mapping = has_attribute(kGridMapping);
    if (has_attribute(kCoordinates)) {
      ComPtr<IStringArray> coordinates;
      candidates = SUCCEEDED(GetCoordinateVariables(variable, coordinates.put())) ? NameListElements(coordinates.get())
                                                                                 : std::vector<std::u16string>{};
    }

    std::optional<XYNames> found;
    if (!has_grid_mapping) found = ByName(candidates);
    if (!found) {
      qm::BString standard_name(qm::Utf8ToUtf16(AttributeNameText(kStandardName)));
      std::vector<std::optional<std::u16string>> standard_names;
      for (const std::u16string& candidate : candidates) {
        qm::BString candidate_name(candidate);
        qm::Variant value;
        const bool text = SUCCEEDED(GetAttributeValue(candidate_name.get(), standard_name.get(), 0, &value)) &&
                          value.vt == VT_BSTR;
        standard_names.push_back(text ? std::optional<std::u16string>(BstrView(value.bstrVal)) : std::nullopt);
      }
      found = ByStandardName(candidates, standard_names);
    }
    if (!found) {
      ComPtr<IStringArray> dimensions;
      if (SUCCEEDED(GetVariableDimensions(variable, dimensions.put())))
        found = ByPosition(candidates, NameListElements(dimensions.get()));
    }
    if (!found || !AreTwoNames(*found)) return E_FAIL;
    if (ContainsPattern(found->x, u"lat")) std::swap(found->x, found->y);
    qm::BString x_text(found->x), y_text(found->y);
    if (x_text.get() == nullptr || y_text.get() == nullptr) return E_OUTOFMEMORY;
    *x = x_text.Detach();
    *y = y_text.Detach();
    return S_OK;
  });
}

/// The number of slices of a raster view (the product of the sizes of its variable's other
/// dimensions and coordinates, a selected one counting 1; x, y and the band, and the
/// dimensions that two-dimensional x and y lie on, are no others; a coordinate listed by some
/// variable that lies on one of those is passed over) or of rows of a feature-class or table
/// view (the product of its row dimensions' sizes); 1 for another view. E_POINTER; E_FAIL,
/// count 0, for a null view or a count beyond 32 bits; the failure of connecting.
HRESULT NetCDFWorkspace::GetSliceCount(IMDDatasetView* view, LONG* count) {
  return Boundary([&]() -> HRESULT {
    CheckOut(count);
    *count = 0;
    if (view == nullptr) return E_FAIL;
    const HRESULT connected = EnsureConnected();
    if (FAILED(connected)) return connected;
    ComPtr<IStringArray> selected_list;
    view->GetSelectedDimensionNames(selected_list.put());
    const std::vector<std::u16string> selected = NameListElements(selected_list.get());

    // A name whose size cannot be had counts as its (zero) size.
    auto size_of = [&](std::u16string_view name) -> size_t {
      qm::BString text(name);
      ULONG size = 0;
      GetSize(text.get(), &size);
      return size;
    };
    std::vector<size_t> sizes;
    if (const auto raster = QueryAs<IMDRasterDatasetView>(view)) {
      // The roles, and the dimensions that auxiliary x and y lie on.
      RasterViewFields fields;
      (void)ReadRasterView(raster.get(), fields);  // a field whose getter fails stays empty
      qm::BString x(fields.x_name);
      qm::BString y(fields.y_name);
      RasterDimensions roles = RasterDimensionsOf(*this, x.get(), y.get());
      roles.names.push_back(fields.band_dimension);
      auto is_role = [&](std::u16string_view name) { return !name.empty() && roles.Contains(name); };
      qm::BString variable(fields.variable);
      ComPtr<IStringArray> coordinates;
      GetCoordinateVariables(variable.get(), coordinates.put());
      ComPtr<INetCDFUtilImpl> util;
      for (const std::u16string& name : NameListElements(coordinates.get())) {
        if (is_role(name)) continue;
        qm::BString text(name);
        if (!util) ThrowIfFailed(CreateNetCDFUtil(util));
        VARIANT_BOOL listed = VARIANT_FALSE;
        util->IsListedCoordinate(static_cast<INetCDFWorkspace*>(this), text.get(), &listed);
        if (listed == VARIANT_TRUE) {
          ComPtr<IStringArray> own;
          GetVariableDimensions(text.get(), own.put());
          const std::vector<std::u16string> own_dimensions = NameListElements(own.get());
          if (std::any_of(own_dimensions.begin(), own_dimensions.end(), is_role)) continue;  // it lies on the raster
        }
        sizes.push_back(ContainsNoCase(selected, name) ? 1 : size_of(name));
      }
    } else {
      std::vector<std::u16string> rows;
      if (const auto features = QueryAs<IMDFeatureClassView>(view))
        rows = ListOf(features.get(), &IMDFeatureClassView::get_RowDimensions);
      else if (const auto table = QueryAs<IMDTableView>(view))
        rows = ListOf(table.get(), &IMDTableView::get_RowDimensions);
      for (const std::u16string& row : rows) sizes.push_back(size_of(row));
    }
    if (std::find(sizes.begin(), sizes.end(), size_t{0}) != sizes.end()) return S_OK;  // no slices
    const std::optional<uint64_t> product = CheckedProduct(sizes);
    if (!product || *product > static_cast<uint64_t>(std::numeric_limits<LONG>::max())) return E_FAIL;
    *count = static_cast<LONG>(*product);
    return S_OK;
  });
}

/// The text that names a view: `name`, then (each after "_", empty parts left out) the view's
/// variable and role dimensions in the order of its kind, and each selection's dimension and
/// index. For an address with a constraint the variable and roles come from the address: the
/// variable after '?', its dimensions, and the first and last number of each complete
/// [start:stride:stop] group. The caller owns the text. S_OK; E_POINTER.
HRESULT NetCDFWorkspace::BuildViewName(IMDDatasetView* view, BSTR name, BSTR* text) {
  return Boundary([&]() -> HRESULT {
    InitOut(text);
    ViewNameText out(BstrView(name));
    VARIANT_BOOL constrained = VARIANT_FALSE;
    HasUrlConstraint(&constrained);
    if (constrained != VARIANT_TRUE) {
      if (view == nullptr) return GiveText(out.Text(), text);
      AppendRoles(view, out);
    } else {
      const qm::String path = Path(), second = SecondPath();
      const bool one_path = second.IsEmpty() || second.EqualsNoCase(path.view());
      const std::u16string url = (one_path ? path : second).str();
      if (const size_t q = url.find(u'?'); q != std::u16string::npos) {
        const size_t b = std::min(url.find(u'[', q), url.size());
        const std::u16string url_variable = url.substr(q + 1, b - q - 1);
        out.Append(url_variable);
        if (!url_variable.empty()) {
          qm::BString variable_text(url_variable);
          ComPtr<IStringArray> dimensions;
          if (SUCCEEDED(GetVariableDimensions(variable_text.get(), dimensions.put())))
            out.Append(NameListElements(dimensions.get()));
        }
        const qm::DelimitedList tokens(std::u16string_view(url).substr(b), u"[:]", false, true);
        for (size_t group = 0; group + 3 <= tokens.Count(); group += 3) {
          out.Append(tokens[group].view());
          out.Append(tokens[group + 2].view());
        }
      }
    }
    if (view != nullptr) AppendSelections(view, out);
    return GiveText(out.Text(), text);
  });
}

}  // namespace vexo
