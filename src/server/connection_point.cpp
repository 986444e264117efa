/*
 * Keeps the sinks a host advises for an object's outgoing interfaces and lists points and sinks
 * through enumerators. Advise appends a record to a point and Unadvise finds it again by cookie. A
 * connection enumerator reads that record array in place, by index, so records may not move while
 * one is alive: Unadvise then only marks them, and the end of the last enumerator removes them.
 * The point enumerator walks its own copy of the list instead. Enumerators hold counted references
 * to what they enumerate, while a point's link to its container is uncounted and must be cleared
 * before the container goes.
 */
#include "server/connection_point.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "nimbara/testing.h"
#include "server/boundary.h"

namespace vexo {
namespace {

// The cast goes through the Exposed base so that the compiler adjusts the pointer to the whole
// object. It is undefined for a foreign implementation of the interface.
ConnectionPoint* PointOf(IConnectionPoint* point) {
  // The container holds only points it made itself.
  return static_cast<ConnectionPoint*>(static_cast<Exposed<ConnectionPoint, IConnectionPoint>*>(point));
}

}  // namespace

// ---- ConnectionPointContainer ---------------------------------------------------------------

ConnectionPointContainer::~ConnectionPointContainer() {
  for (int32_t i = 0; i < points_.Count(); ++i) {
    // Detach must come before Release, which may destroy the point. A point the host still holds
    // then answers E_UNEXPECTED rather than following a dangling pointer.
    PointOf(points_[i])->Detach();
    points_[i]->Release();
  }
  points_.RemoveAll();
}

HRESULT ConnectionPointContainer::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid == IConnectionPointContainer::iid) return Hand(static_cast<IConnectionPointContainer*>(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

HRESULT ConnectionPointContainer::AddConnectionPoint(REFIID iid) {
  return Boundary([&]() -> HRESULT {
    auto point = MakeInternal<ConnectionPoint>(static_cast<IConnectionPointContainer*>(this), iid);
    IConnectionPoint* held = nullptr;
    // This query takes a second reference, the one the list will own. If the list cannot grow, it
    // is released below and the point dies with its creation reference.
    ThrowIfFailed(point->NonDelegatingUnknown()->QueryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&held)));
    if (!points_.Add(held)) {
      held->Release();
      return E_OUTOFMEMORY;
    }
    return S_OK;  // the creation reference goes with `point`: the list's is the only one
  });
}

HRESULT ConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** points) {
  return Boundary([&]() -> HRESULT {
    InitOut(points);
    if (points_.Count() == 0) return OLE_E_NOCONNECTION;
    auto enumerator = MakeInternal<vexo::EnumConnectionPoints>(static_cast<IConnectionPointContainer*>(this), points_);
    // The query gives the caller its own reference before the local one is dropped; if the query
    // fails, that drop destroys the enumerator.
    return enumerator->NonDelegatingUnknown()->QueryInterface(IEnumConnectionPoints::iid,
                                                              reinterpret_cast<void**>(points));
  });
}

HRESULT ConnectionPointContainer::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  return Boundary([&]() -> HRESULT {
    InitOut(point);
    // Adding a point does not check for duplicates, so of two points with the same interface only
    // the earlier one is ever found.
    for (int32_t i = 0; i < points_.Count(); ++i) {
      IID outgoing{};
      if (SUCCEEDED(points_[i]->GetConnectionInterface(&outgoing)) && outgoing == iid)
        return points_[i]->QueryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(point));
    }
    return E_NOINTERFACE;
  });
}

// ---- ConnectionPoint --------------------------------------------------------------------------

ConnectionPoint::ConnectionPoint(IUnknown* outer, IConnectionPointContainer* container, REFIID iid)
    : Unknown(outer), container_(container), iid_(iid) {}

ConnectionPoint::~ConnectionPoint() {
  for (int32_t i = 0; i < connections_.Count(); ++i) {
    if (IUnknown* sink = connections_[i].sink) sink->Release();
  }
  connections_.RemoveAll();
}

HRESULT ConnectionPoint::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid == IConnectionPoint::iid) return Hand(static_cast<IConnectionPoint*>(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  return Boundary([&]() -> HRESULT {
    InitOut(container);
    if (container_ == nullptr) return E_UNEXPECTED;
    return container_->QueryInterface(IConnectionPointContainer::iid, reinterpret_cast<void**>(container));
  });
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  return Boundary([&]() -> HRESULT {
    CheckOut(cookie);
    *cookie = 0;
    CheckOut(sink);
    // The query's reference is the one the record keeps, so no further AddRef is needed. Whatever
    // removes the record has to release it.
    IUnknown* obtained = nullptr;
    if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&obtained))) || obtained == nullptr)
      return CONNECT_E_CANNOTCONNECT;
    // The cookie advances only after the record is stored, so a failed call uses none up: if the
    // second Advise fails, the next one to succeed still gets 101.
    if (!connections_.Add(ConnectionRecord{obtained, next_cookie_, 0})) {
      obtained->Release();  // nothing keeps the sink
      return E_OUTOFMEMORY;
    }
    *cookie = next_cookie_++;
    return S_OK;
  });
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  return Boundary([&]() -> HRESULT {
    // Advise writes 0 on failure, so a caller passing that value on gets an argument error, not a
    // search.
    if (cookie == 0) return E_INVALIDARG;
    for (int32_t i = 0; i < connections_.Count(); ++i) {
      ConnectionRecord& record = connections_[i];
      // A record marked during an enumeration is no connection any more.
      if (record.cookie != cookie || record.removed) continue;
      // Removing a record shifts the later ones down. With three records and an enumerator at
      // position 2, dropping index 0 would move the last record to index 1, and the enumerator
      // would end without returning it.
      if (depth_ == 0)
        Drop(i);
      else
        record.removed = 1;
      return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
  });
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  return Boundary([&]() -> HRESULT {
    InitOut(connections);
    if (connections_.Count() == 0) return OLE_E_NOCONNECTION;
    auto enumerator = MakeInternal<vexo::EnumConnections>(this);
    return enumerator->NonDelegatingUnknown()->QueryInterface(IEnumConnections::iid,
                                                              reinterpret_cast<void**>(connections));
  });
}

void ConnectionPoint::EndEnumeration() {
  // Earlier enumerators only lower the count, since another one still relies on the indexes.
  if (--depth_ > 0) return;
  for (int32_t i = 0; i < connections_.Count();) {
    if (connections_[i].removed)
      Drop(i);  // the next record now stands at i
    else
      ++i;
  }
}

void ConnectionPoint::Drop(int32_t index) {
  // The pointer is copied out first because Remove overwrites the slot with the records behind it.
  IUnknown* sink = connections_[index].sink;
  // The record goes first: releasing the sink may call back into this point.
  (void)connections_.Remove(index);  // a failed shrink keeps the larger buffer; the record is gone
  if (sink) sink->Release();
}

// ---- EnumConnections --------------------------------------------------------------------------

EnumConnections::EnumConnections(IUnknown* outer, ConnectionPoint* point, LONG position)
    : Unknown(outer), position_(position), point_(point) {
  // Clones come through this constructor too, so each enumerator is counted once here and
  // uncounted once in its destructor.
  point_->BeginEnumeration();
}

EnumConnections::~EnumConnections() {
  try {
    // The point is still alive here, as the member holding it is released only after this body. An
    // exception leaving a destructor would end the process.
    point_->EndEnumeration();
  } catch (const std::out_of_range&) {
    // Nothing to remove at that place: the records stay as they are.
  }
}

HRESULT EnumConnections::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid == IEnumConnections::iid) return Hand(static_cast<IEnumConnections*>(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

HRESULT EnumConnections::Next(ULONG count, CONNECTDATA* items, ULONG* fetched) {
  // Without a fetched pointer the caller could not learn of a partial result, so more than one
  // item is refused.
  if (fetched != nullptr ? items == nullptr : (count > 1 || items == nullptr)) return E_POINTER;
  if (fetched) *fetched = 0;
  if (count == 0) return S_OK;
  // The point's own array is read on each call, so a sink advised after the enumerator was made
  // can still be returned.
  const BaseArray<ConnectionRecord>& records = point_->Records();
  if (position_ >= records.Count()) return S_FALSE;
  ULONG got = 0;
  while (got < count && position_ < records.Count()) {
    const ConnectionRecord& record = records[position_++];
    // A marked record uses up a position but not a place in the result: asking for 2 of three
    // records whose middle one is marked returns the first and third and leaves the position at 3.
    if (record.removed || record.sink == nullptr) continue;
    record.sink->AddRef();
    items[got++] = CONNECTDATA{record.sink, record.cookie};
  }
  if (fetched) *fetched = got;
  return got == count ? S_OK : S_FALSE;
}

// With three live records and position 0, a count of 1 stops at position 1 with S_OK. A count of 3
// finds only two further records and ends at position 3 with S_FALSE.
HRESULT EnumConnections::Skip(ULONG count) {
  if (count == 0) return S_OK;
  const BaseArray<ConnectionRecord>& records = point_->Records();
  ULONG counted = 0;
  // The record at the position is passed first; each further record that is still a
  // connection counts one, and the position stops on the one that makes the count.
  for (++position_; position_ < records.Count(); ++position_) {
    if (!records[position_].removed && ++counted == count) return S_OK;
  }
  return S_FALSE;
}

HRESULT EnumConnections::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT EnumConnections::Clone(IEnumConnections** copy) {
  return Boundary([&]() -> HRESULT {
    InitOut(copy);
    // The raw index can be shared because both enumerators read the same array, whose records keep
    // their places while either is alive.
    auto twin = MakeInternal<EnumConnections>(point_.get(), position_);
    return twin->NonDelegatingUnknown()->QueryInterface(IEnumConnections::iid, reinterpret_cast<void**>(copy));
  });
}

// ---- EnumConnectionPoints ---------------------------------------------------------------------

EnumConnectionPoints::EnumConnectionPoints(IUnknown* outer, IConnectionPointContainer* owner,
                                           const BaseArray<IConnectionPoint*>& items, LONG position)
    : Unknown(outer), owner_(owner), position_(position) {
  // The list is copied, so points added to the container later do not appear here. A throw reaches
  // the Boundary of the creating call, which answers E_OUTOFMEMORY.
  for (int32_t i = 0; i < items.Count(); ++i)
    if (!items_.Add(items[i])) throw std::bad_alloc();
}

EnumConnectionPoints::~EnumConnectionPoints() { items_.RemoveAll(); }

HRESULT EnumConnectionPoints::InternalQueryInterface(REFIID iid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (iid == IEnumConnectionPoints::iid) return Hand(static_cast<IEnumConnectionPoints*>(this), ppv);
  return Unknown::InternalQueryInterface(iid, ppv);
}

HRESULT EnumConnectionPoints::Next(ULONG count, IConnectionPoint** items, ULONG* fetched) {
  if (items == nullptr || fetched == nullptr) return E_POINTER;
  // All entries are cleared even at the end of the list, so the array must really have room for
  // the full count.
  std::fill(items, items + count, nullptr);
  *fetched = 0;
  if (position_ >= items_.Count()) return S_FALSE;
  while (*fetched < count && position_ < items_.Count()) {
    IConnectionPoint* point = items_[position_++];
    point->AddRef();
    items[(*fetched)++] = point;
  }
  // Asking for 5 with 3 left gives S_OK and a fetched count of 3; only the following call gives
  // S_FALSE. Callers must therefore go by the fetched count.
  return S_OK;
}

HRESULT EnumConnectionPoints::Skip(ULONG count) {
  // The sum is formed in 64 bits, so a huge count cannot overflow, and it is capped at the list's
  // end. From position 1 of 3, skipping 1 gives S_OK, while skipping 2 lands on the end and gives
  // S_FALSE.
  const int64_t moved = std::min<int64_t>(int64_t{position_} + count, items_.Count());
  position_ = static_cast<LONG>(moved);
  return position_ >= items_.Count() ? S_FALSE : S_OK;
}

HRESULT EnumConnectionPoints::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT EnumConnectionPoints::Clone(IEnumConnectionPoints** copy) {
  return Boundary([&]() -> HRESULT {
    InitOut(copy);
    // The twin copies this enumerator's list, not the container's current one, so both go on over
    // the same points.
    auto twin = MakeInternal<EnumConnectionPoints>(owner_.get(), items_, position_);
    return twin->NonDelegatingUnknown()->QueryInterface(IEnumConnectionPoints::iid, reinterpret_cast<void**>(copy));
  });
}

}  // namespace vexo

#ifdef NIMBARA_TEST_API
namespace vexo::testing {
// Returns a container with one point per given interface and one reference for the caller. If a
// point cannot be added, the partly filled container is destroyed and null returned.
IConnectionPointContainer* CreateConnectionPointContainer(const std::vector<GUID>& outgoing) {
  try {
    auto container = MakeInternal<ConnectionPointContainer>();
    for (const GUID& iid : outgoing)
      if (FAILED(container->AddConnectionPoint(iid))) return nullptr;
    IConnectionPointContainer* out = nullptr;
    container->NonDelegatingUnknown()->QueryInterface(IConnectionPointContainer::iid, reinterpret_cast<void**>(&out));
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
}  // namespace vexo::testing
#endif
