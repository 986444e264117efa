// COM connection points: how an object hands out its outgoing interfaces and keeps the event
// sinks that are advised to them.
#pragma once

#include "com/unknown.h"

// The top bit is set in all three values, so each counts as a failure. The literals are unsigned,
// and the cast turns them into the HRESULT that the methods answer.
constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004);
constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);

// IConnectionPoint hands out its container before that type is defined further down; a pointer to
// an incomplete type is enough for that.
struct IConnectionPoint;
struct IConnectionPointContainer;

/// One advised sink and its cookie.
struct CONNECTDATA {
  // A raw pointer that the struct does not release: by COM's rule, whoever receives the item from
  // Next releases it.
  IUnknown* pUnk;
  DWORD dwCookie;
};

// The methods sit in the vtable after those of IUnknown, in the order the numbers give, so moving
// or inserting one breaks callers built against this layout.
struct IEnumConnections : IUnknown {
  static constexpr IID iid = make_guid("{B196B287-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;  // 1
  virtual HRESULT Skip(ULONG count) = 0;                                      // 2
  virtual HRESULT Reset() = 0;                                                // 3
  virtual HRESULT Clone(IEnumConnections** copy) = 0;                         // 4

 protected:
  // Protected and non-virtual: deleting through the interface does not compile, which leaves
  // Release to end the object, and no destructor takes up a vtable slot.
  ~IEnumConnections() = default;
};

struct IConnectionPoint : IUnknown {
  static constexpr IID iid = make_guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;                                 // 1
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;  // 2
  // Unadvise takes the cookie written here, not the sink, so the caller has to keep it for as long
  // as the sink stays advised.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;                            // 3
  virtual HRESULT Unadvise(DWORD cookie) = 0;                                           // 4
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;                  // 5

 protected:
  ~IConnectionPoint() = default;
};

struct IEnumConnectionPoints : IUnknown {
  static constexpr IID iid = make_guid("{B196B285-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;  // 1
  virtual HRESULT Skip(ULONG count) = 0;                                            // 2
  virtual HRESULT Reset() = 0;                                                      // 3
  virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;                          // 4

 protected:
  ~IEnumConnectionPoints() = default;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID iid = make_guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;     // 1
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;  // 2

 protected:
  ~IConnectionPointContainer() = default;
};
