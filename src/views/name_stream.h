// What the three name classes share of their streams: the selection pair (a string array of
// the selected names and a long array of their indices, in the view's order), the object
// records of members, the version table of the raster and feature-class names and the small
// text helpers of their getters and setters. docs/format/name-streams.md writes the records down.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "com/com_ptr.h"
#include "com/stream.h"
#include "host/arrays.h"
#include "qmbase/stream.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/host_lists.h"

namespace vexo {

/// The stream version the raster and feature-class names write, by document version position;
/// -1: the name is not written for that document version.
inline constexpr int16_t kNameSaveVersions[7] = {-1, -1, 2, 2, 2, 2, 3};
/// The document version from which the names can be kept in a document.
inline constexpr LONG kFirstSupportedDocumentVersion = 2;

/// Writes the selection pair: the names, then the indices, each as an object record.
template <class Selections>
HRESULT SaveSelections(IStream* stream, const Selections& selections) {
  return Boundary([&]() -> HRESULT {
    ComPtr<IStringArray> names = NewNameList();
    ComPtr<ILongArray> indices = NewLongArray();
    selections.ForEach([&](std::u16string_view name, LONG index) {
      AddName(names.get(), name);
      ThrowIfFailed(indices->Add(index));
    });
    const HRESULT hr = qm::SaveObject(names.get(), stream, 1);
    if (FAILED(hr)) return hr;
    return qm::SaveObject(indices.get(), stream, 1);
  });
}

/// Reads the selection pair. A null array counts no entries; arrays of differing counts give
/// E_FAIL with no pairs; otherwise the code of the first failing read.
HRESULT LoadSelections(IStream* stream, std::vector<std::pair<std::u16string, LONG>>& pairs);

/// Reads an object record into a member (null for a null record) as interface I; the member
/// keeps its value when the read fails.
template <class I>
HRESULT LoadMember(IStream* stream, ComPtr<I>& member) {
  ComPtr<I> loaded;
  const HRESULT hr = qm::LoadObject(loaded.put_void(), I::iid, stream, nullptr);
  if (FAILED(hr)) return hr;
  member = std::move(loaded);
  return S_OK;
}

/// Reads and drops a string record.
inline HRESULT SkipString(IStream* stream) {
  qm::String dropped;
  return dropped.Read(stream);
}

/// The two empty strings that version 3 of the raster and feature-class records adds, written
/// when `hr`, the code so far, is a success; the first failing write's code.
inline HRESULT SaveEmptyPair(IStream* stream, HRESULT hr) {
  for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) hr = qm::String().Write(stream);
  return hr;
}

/// Reads and drops the two strings SaveEmptyPair writes.
inline HRESULT SkipEmptyPair(IStream* stream) {
  for (int i = 0; i < 2; ++i)
    if (const HRESULT hr = SkipString(stream); FAILED(hr)) return hr;
  return S_OK;
}

/// A getter's copy of a text (E_POINTER; E_OUTOFMEMORY).
inline HRESULT GiveNameText(const qm::String& text, BSTR* out) {
  InitOut(out);
  *out = text.AllocBstr();
  return *out ? S_OK : E_OUTOFMEMORY;
}

/// A setter's copy of a text.
inline HRESULT TakeNameText(BSTR text, qm::String& into) {
  into = qm::String::FromBstr(text);
  return S_OK;
}

}  // namespace vexo
