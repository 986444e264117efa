#include "views/name_stream.h"

namespace vexo {

HRESULT LoadSelections(IStream* stream, std::vector<std::pair<std::u16string, LONG>>& pairs) {
  return Boundary([&]() -> HRESULT {
    pairs.clear();
    ComPtr<IStringArray> names;
    ComPtr<ILongArray> indices;
    HRESULT hr = LoadMember(stream, names);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = LoadMember(stream, indices))) return hr;
    LONG name_count = 0;
    LONG index_count = 0;
    if (names) ThrowIfFailed(names->get_Count(&name_count));
    if (indices) ThrowIfFailed(indices->get_Count(&index_count));
    // Entry i of one array belongs to entry i of the other: arrays of differing lengths are
    // a damaged stream, and taking either length would pair names with the wrong indices.
    if (name_count != index_count) return E_FAIL;
    std::vector<std::pair<std::u16string, LONG>> read;
    for (LONG i = 0; i < name_count; ++i) {
      qm::BString name;
      LONG index = 0;
      ThrowIfFailed(names->get_Element(i, name.put()));
      ThrowIfFailed(indices->get_Element(i, &index));
      read.emplace_back(std::u16string(name.view()), index);
    }
    pairs = std::move(read);
    return S_OK;
  });
}

}  // namespace vexo
