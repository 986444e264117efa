// The host's object-id set: the ids a search is restricted to, kept ascending and each once.
#pragma once

#include <cstdint>
#include <vector>

#include "com/variant.h"

inline constexpr CLSID CLSID_ObjectIdSet = make_guid("{F59CCD31-46C6-11D4-A124-00C04F6BDF0E}");

/// Set-up of a new set. Operation positions are the stand-in's choice.
struct IObjectIdSetSetup : IUnknown {
  static constexpr IID iid = make_guid("{33572F5A-46C7-11D4-A124-00C04F6BDF0E}");
  /// The first id and the number of ids the set will likely hold: a hint only, which bounds
  /// nothing. E_INVALIDARG for a negative count.
  virtual HRESULT Prepare(LONG first, LONG count) = 0;  // 1

 protected:
  ~IObjectIdSetSetup() = default;
};

struct IObjectIdSetAdd : IUnknown {
  static constexpr IID iid = make_guid("{6BC5A056-95EA-4F9C-A4CC-BDB486EF91A1}");
  /// Adds one id (VT_I4 or VT_I8) or every element of a one-dimensional array of them (a
  /// VARIANT array of such values, or an array of VT_I4 or VT_I8). An id already held is kept
  /// once. E_INVALIDARG for anything else (the set then is unchanged), E_OUTOFMEMORY.
  virtual HRESULT AddIds(VARIANT ids) = 0;  // 1

 protected:
  ~IObjectIdSetAdd() = default;
};

struct IObjectIdSet : IUnknown {
  static constexpr IID iid = make_guid("{D79BDAF1-CAA8-11D2-B2BE-0000F878229E}");
  virtual HRESULT get_Count(LONG* count) = 0;                 // 1
  /// The id at `index` in ascending order; E_INVALIDARG outside 0..count-1.
  virtual HRESULT get_Id(LONG index, LONGLONG* id) = 0;       // 2

 protected:
  ~IObjectIdSet() = default;
};

/// Adds every id of `ids` to `set` in one AddIds call, so that the set sorts once and not once
/// per id. S_OK for no ids; otherwise what AddIds answers (E_OUTOFMEMORY when the list cannot
/// be made).
[[nodiscard]] HRESULT AddIdList(IObjectIdSetAdd* set, const std::vector<int64_t>& ids);
