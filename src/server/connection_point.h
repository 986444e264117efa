// Connection points of the framework: ConnectionPointContainer, the first base of the table
// and feature-class objects, holds one ConnectionPoint per outgoing interface; each point keeps
// the sinks advised to it. The module never calls the sinks, it keeps them for the host. None
// of these objects takes a lock: the host's apartment serialises their calls.
#pragma once

#include "com/connection_points.h"
#include "server/base_array.h"
#include "server/unknown.h"

namespace vexo {

class ConnectionPoint;

/// Holds the connection points of an object, in the order they were added; the list's
/// reference is each point's only one unless the host holds one too.
class ConnectionPointContainer : public Unknown, public Exposed<ConnectionPointContainer, IConnectionPointContainer> {
 public:
  /// std::bad_alloc when the list has no room.
  explicit ConnectionPointContainer(IUnknown* outer) : Unknown(outer) {}

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"ConnectionPointContainer"; }

  /// Adds a point for the outgoing interface `iid`; E_OUTOFMEMORY when it cannot be kept.
  HRESULT AddConnectionPoint(REFIID iid);

  /// A new enumerator over the points; OLE_E_NOCONNECTION (null) without points; E_POINTER.
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  /// The first point for the outgoing interface; E_NOINTERFACE (null) when none; E_POINTER.
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

 protected:
  /// Detaches every point (a point the host still holds then has no container) and releases it.
  ~ConnectionPointContainer() override;

 private:
  BaseArray<IConnectionPoint*> points_;  // room for 8; one reference each
};

/// One advised sink: the reference obtained for the outgoing interface, its cookie and
/// whether it was unadvised while an enumeration was alive.
struct ConnectionRecord {
  IUnknown* sink;
  DWORD cookie;
  LONG removed;
};

/// The sinks of one outgoing interface.
class ConnectionPoint final : public Unknown, public Exposed<ConnectionPoint, IConnectionPoint> {
 public:
  /// `container` is not counted: the container detaches its points when it goes away.
  ConnectionPoint(IUnknown* outer, IConnectionPointContainer* container, REFIID iid);

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"ConnectionPoint"; }

  /// The outgoing interface; E_POINTER.
  HRESULT GetConnectionInterface(IID* iid) override;
  /// The container, with a new reference; E_UNEXPECTED (null) once it has gone; E_POINTER.
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  /// Keeps `sink` queried for the outgoing interface and hands out its cookie (100, 101, ...;
  /// never reused). CONNECT_E_CANNOTCONNECT when the sink lacks the interface; E_OUTOFMEMORY
  /// when the record cannot be kept (the sink is released again); E_POINTER. The cookie is 0
  /// on every failure.
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  /// Releases the sink of a cookie, or, while an enumeration is alive, marks it so that the
  /// last enumeration's end releases it. E_INVALIDARG for cookie 0; CONNECT_E_NOCONNECTION for
  /// a cookie without a connection.
  HRESULT Unadvise(DWORD cookie) override;
  /// A new enumerator over the connections; OLE_E_NOCONNECTION (null) without any; E_POINTER.
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // ---- for the connection enumerator ----
  void BeginEnumeration() { ++depth_; }
  /// Ends one enumeration; the last one releases and removes the marked records.
  void EndEnumeration();
  const BaseArray<ConnectionRecord>& Records() const { return connections_; }

  /// The container is going away.
  void Detach() { container_ = nullptr; }

 private:
  ~ConnectionPoint() override;

  /// Releases the sink of the record at `index` and removes the record.
  void Drop(int32_t index);

  IConnectionPointContainer* container_;  // not counted
  IID iid_;
  DWORD next_cookie_ = 100;
  BaseArray<ConnectionRecord> connections_;  // room for 4
  LONG depth_ = 0;                           // live connection enumerators
};

/// Enumerates the connections of a point, skipping the ones unadvised while it is alive.
class EnumConnections final : public Unknown, public Exposed<EnumConnections, IEnumConnections> {
 public:
  EnumConnections(IUnknown* outer, ConnectionPoint* point, LONG position = 0);

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"EnumConnections"; }

  /// Up to `count` connections from the position, each sink with a new reference. With a
  /// fetched pointer the array must not be null; without one, the count is at most 1 and the
  /// array not null; else E_POINTER. S_OK when `count` were fetched (and for a count of 0),
  /// S_FALSE when the connections ran out first.
  HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) override;
  /// Skips `count` connections: S_OK while the position stays below the number of records,
  /// else S_FALSE. A count of 0 moves nothing.
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  /// A new enumerator over the same point at the same position; E_POINTER.
  HRESULT Clone(IEnumConnections** copy) override;

 private:
  ~EnumConnections() override;

  LONG position_;
  ComPtr<ConnectionPoint> point_;
};

/// Enumerates a container's points over a copy of its list (the copy takes no references;
/// the counted container keeps the points alive).
class EnumConnectionPoints final : public Unknown, public Exposed<EnumConnectionPoints, IEnumConnectionPoints> {
 public:
  /// std::bad_alloc when the copy has no room.
  EnumConnectionPoints(IUnknown* outer, IConnectionPointContainer* owner, const BaseArray<IConnectionPoint*>& items,
                       LONG position = 0);

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"ENUM_TYPE"; }

  /// Up to `count` points from the position, each with a new reference; the `count` entries
  /// are cleared first. E_POINTER when the array or the fetched pointer is null; S_FALSE at
  /// the end; S_OK otherwise, also when fewer than `count` were left.
  HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) override;
  /// S_FALSE when the position is then at or past the end, else S_OK.
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumConnectionPoints** copy) override;

 private:
  ~EnumConnectionPoints() override;

  ComPtr<IConnectionPointContainer> owner_;
  LONG position_;
  BaseArray<IConnectionPoint*> items_;
};

}  // namespace vexo
