/*
 * Cuts the text in one pass from left to right; each piece is trimmed before the test for
 * emptiness, so with both options a piece of blanks is dropped too.
 */
#include "qmbase/delimited_list.h"

namespace qm {
namespace {
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimBlanks(std::u16string_view item) {
  while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
  while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
  return item;
}
}  // namespace

DelimitedList::DelimitedList(std::u16string_view text, std::u16string_view delimiters, bool trim_blanks,
                             bool skip_empty) {
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    const size_t cut = text.find_first_of(delimiters, start);
    std::u16string_view item = text.substr(start, cut == std::u16string_view::npos ? cut : cut - start);
    if (trim_blanks) item = TrimBlanks(item);
    if (!(skip_empty && item.empty())) items_.Add(String(item));
    // A final delimiter still yields a last item: for "a," start becomes 2, the text's length, and
    // substr gives an empty piece.
    if (cut == std::u16string_view::npos) break;
    start = cut + 1;
  }
}

}  // namespace qm
