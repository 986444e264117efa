#include "workspace/workspace_support.h"

#include <string>

#include "qmbase/create_instance.h"
#include "qmbase/file_system.h"
#include "server/boundary.h"
#include "win/crt.h"

namespace vexo {

bool DeleteFileAt(std::u16string_view path) { return qm::File::Delete(path); }

bool RenameFile(std::u16string_view from, std::u16string_view to) {
  const std::u16string a(from), b(to);
  return _wrename(a.c_str(), b.c_str()) == 0;
}

ComPtr<IStringArray> NewNameList() {
  ComPtr<IStringArray> list;
  const HRESULT hr = qm::QmCreateInstance(CLSID_StringArray, list.put());
  if (FAILED(hr)) ThrowHr(hr);
  if (!list) ThrowHr(E_FAIL);
  return list;
}

void AddName(IStringArray* list, std::u16string_view name) {
  qm::BString text(name);
  ThrowIfFailed(list->Add(text.get()));
}

std::vector<std::u16string> NameListElements(IStringArray* list) {
  std::vector<std::u16string> items;
  if (list == nullptr) return items;
  LONG n = 0;
  if (FAILED(list->get_Count(&n))) return items;
  for (LONG i = 0; i < n; ++i) {
    qm::BString item;
    if (SUCCEEDED(list->get_Element(i, item.put()))) items.emplace_back(item.view());
  }
  return items;
}

bool ContainsNoCase(const std::vector<std::u16string>& names, std::u16string_view name) {
  for (const std::u16string& n : names) {
    if (qm::EqualsNoCase(n, name)) return true;
  }
  return false;
}

}  // namespace vexo
