// The index range that an http or https address puts on a dimension: its constraint after
// '?' names a variable followed by one bracketed group per dimension, [i], [start:stop] or
// [start:stride:stop] (as in ?sst[0:1:10][5:1:20]).
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/workspace.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

struct IndexGroup {
  LONG start;
  LONG stop;  // the stride of a group is not read
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trimmed(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A whole decimal number without sign that fits a LONG; nothing otherwise.
std::optional<LONG> IndexNumber(std::u16string_view text) {
  text = Trimmed(text);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > std::numeric_limits<LONG>::max()) return std::nullopt;
  }
  return static_cast<LONG>(value);
}

// One group's inside: one, two or three numbers separated by ':'.
std::optional<IndexGroup> ParseGroup(std::u16string_view inside) {
  std::vector<LONG> numbers;
  size_t from = 0;
  while (true) {
    const size_t colon = inside.find(u':', from);
    const std::optional<LONG> number = IndexNumber(inside.substr(from, colon - from));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (colon == std::u16string_view::npos) break;
    from = colon + 1;
  }
  if (numbers.size() > 3) return std::nullopt;
  return IndexGroup{numbers.front(), numbers.back()};
}

// The groups of the constraint text that follows the variable name: each on its own, blanks
// between them allowed; nothing when one is malformed or other text follows them.
std::optional<std::vector<IndexGroup>> ParseGroups(std::u16string_view text) {
  std::vector<IndexGroup> groups;
  size_t at = 0;
  while (true) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) return groups;
    if (text[at] != u'[') return std::nullopt;
    const size_t close = text.find(u']', at + 1);
    if (close == std::u16string_view::npos) return std::nullopt;
    const std::u16string_view inside = text.substr(at + 1, close - at - 1);
    if (inside.find(u'[') != std::u16string_view::npos) return std::nullopt;
    const std::optional<IndexGroup> group = ParseGroup(inside);
    if (!group) return std::nullopt;
    groups.push_back(*group);
    at = close + 1;
  }
}

}  // namespace

/// The first and last index that the address of the workspace (its `get_PathName`) puts on
/// `dimension`: the constraint's first variable, up to ',', '&' or the end, is followed by one
/// group per dimension of that variable; the group at the dimension's position among the
/// variable's dimensions gives start and stop (the last group when fewer follow). S_OK with
/// both written; E_FAIL, both untouched, for a null workspace, a path that is no http or https
/// address or has no '?', a variable without that dimension, no group, or a malformed group.
HRESULT NetCDFUtil::ParseIndexRange(INetCDFWorkspace* workspace, BSTR dimension, LONG* first, LONG* last) {
  return Boundary([&]() -> HRESULT {
    CheckOut(first);
    CheckOut(last);
    if (workspace == nullptr) return E_FAIL;
    ComPtr<IWorkspace> files = QueryAs<IWorkspace>(workspace);
    if (!files) return E_FAIL;
    qm::BString path;
    if (FAILED(files->get_PathName(path.put()))) return E_FAIL;
    if (!IsHttpAddress(path.view())) return E_FAIL;
    const size_t question = path.view().find(u'?');
    if (question == std::u16string_view::npos) return E_FAIL;

    std::u16string_view constraint = path.view().substr(question + 1);
    constraint = constraint.substr(0, constraint.find_first_of(u",&"));
    const size_t bracket = constraint.find(u'[');
    const std::u16string_view name = Trimmed(constraint.substr(0, bracket));
    const std::optional<std::vector<IndexGroup>> groups =
        ParseGroups(bracket == std::u16string_view::npos ? std::u16string_view() : constraint.substr(bracket));
    if (name.empty() || !groups || groups->empty()) return E_FAIL;

    ComPtr<IStringArray> dimensions;
    qm::BString variable(name);
    if (FAILED(workspace->GetVariableDimensions(variable.get(), dimensions.put())) || !dimensions) return E_FAIL;
    LONG count = 0;
    ThrowIfFailed(dimensions->get_Count(&count));
    for (LONG d = 0; d < count; ++d) {
      qm::BString text;
      ThrowIfFailed(dimensions->get_Element(d, text.put()));
      if (!qm::EqualsNoCase(text.view(), BstrView(dimension))) continue;
      const IndexGroup& group = static_cast<size_t>(d) < groups->size() ? (*groups)[static_cast<size_t>(d)] : groups->back();
      *first = group.start;
      *last = group.stop;
      return S_OK;
    }
    return E_FAIL;
  });
}

}  // namespace vexo
