// Connection points of the framework: cookies, sinks kept and released, unadvising while
// connections are enumerated, growth past the first room, and the two enumerators' edges.
#include <gtest/gtest.h>

#include <vector>

#include "com/com_ptr.h"
#include "com/connection_points.h"
#include "com/object.h"
#include "nimbara/testing.h"
#include "win/heap.h"

namespace {

// The two outgoing interfaces a table or feature class offers.
struct IFirstEvents : IUnknown {
  static constexpr IID iid = make_guid("{E53AFB0E-E6D4-11D2-9F29-00C04F6BC979}");

 protected:
  // Protected and not virtual: nobody can delete an object through this interface, it goes by
  // Release alone.
  ~IFirstEvents() = default;
};
struct ISecondEvents : IUnknown {
  static constexpr IID iid = make_guid("{F1E8911B-6BC5-11D3-A021-00C04F6BDF0E}");

 protected:
  ~ISecondEvents() = default;
};
// An id that the container of these tests does not offer, for the lookups that must fail.
constexpr IID kOtherIid = make_guid("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");

// A sink needs no methods beyond IUnknown, since the tests look only at references and cookies and
// fire no events.
class Sink final : public platform::Object<IFirstEvents> {};
// Answers the second outgoing interface only, so the point of the first one has to refuse it.
class WrongSink final : public platform::Object<ISecondEvents> {};

// The count of an object's references, read without changing it.
ULONG Count(IUnknown* object) {
  // Release returns what is left, which is the count before the AddRef: 1 goes to 2 and back, and
  // 1 is answered. The number holds only while no other thread uses the object.
  object->AddRef();
  return object->Release();
}

// Handed out as IUnknown, so Advise has to query for the outgoing interface itself.
ComPtr<IUnknown> NewSink() { return platform::MakeObject<IUnknown, Sink>(); }

class ConnectionPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the container is made, so the comparison in TearDown covers what the framework
    // creates for the test.
    live_ = vexo::testing::ModuleObjectCount();
    container_ = ComPtr<IConnectionPointContainer>::Attach(
        vexo::testing::CreateConnectionPointContainer({IFirstEvents::iid, ISecondEvents::iid}));
    ASSERT_TRUE(container_);
    // The tests work on the point of the first interface; those that need the second one look it
    // up themselves.
    ASSERT_EQ(container_->FindConnectionPoint(IFirstEvents::iid, point_.put()), S_OK);
  }
  void TearDown() override {
    // The locals of the test body are gone by now, but these two are members and would still be
    // counted, so they are let go before the check.
    point_.reset();
    container_.reset();
    EXPECT_EQ(vexo::testing::ModuleObjectCount(), live_) << "every framework object went away";
  }

  DWORD Advise(IUnknown* sink) {
    // Cookies start at 100 and a refusal gives 0, so a 7 that survives shows that nothing was
    // written.
    DWORD cookie = 7;
    EXPECT_EQ(point_->Advise(sink, &cookie), S_OK);
    return cookie;
  }

  // Needs at least one live connection: without any, the point answers OLE_E_NOCONNECTION and
  // gives no enumerator.
  ComPtr<IEnumConnections> Connections() {
    ComPtr<IEnumConnections> connections;
    EXPECT_EQ(point_->EnumConnections(connections.put()), S_OK);
    return connections;
  }

  // The cookies the enumerator hands out from its position on; the sinks are released again.
  static std::vector<DWORD> Cookies(IEnumConnections* connections) {
    // Leaves the enumerator at its end; a caller that goes on using it must Reset it.
    std::vector<DWORD> cookies;
    CONNECTDATA data{};
    // Only a request for a single connection may leave out the fetched count.
    while (connections->Next(1, &data, nullptr) == S_OK) {
      cookies.push_back(data.dwCookie);
      // Each connection comes with a reference of its own. Kept, it would spoil the counts that
      // the tests compare.
      data.pUnk->Release();
    }
    return cookies;
  }

  LONG live_ = 0;
  ComPtr<IConnectionPointContainer> container_;
  ComPtr<IConnectionPoint> point_;
};

// The counter only moves on: a gets 100, b gets 101, and after 100 is given up c gets 102. An old
// cookie therefore cannot end someone else's connection. The enumeration follows the order of
// advising.
TEST_F(ConnectionPoints, CookiesStartAt100AndAreNeverReused) {
  auto a = NewSink(), b = NewSink(), c = NewSink();
  EXPECT_EQ(Advise(a.get()), 100u);
  EXPECT_EQ(Advise(b.get()), 101u);
  EXPECT_EQ(point_->Unadvise(100), S_OK);
  EXPECT_EQ(point_->Unadvise(100), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(Advise(c.get()), 102u) << "a freed cookie is not handed out again";
  EXPECT_EQ(Cookies(Connections().get()), (std::vector<DWORD>{101, 102}));

  // 0 is what a refused Advise gives, so it is an invalid argument and not an unknown connection.
  // 99 lies just below the first cookie and 500 beyond the last.
  const struct {
    const char* label;
    DWORD cookie;
    HRESULT hr;
  } unadvise[] = {
      {"cookie 0", 0, E_INVALIDARG},
      {"never handed out", 99, CONNECT_E_NOCONNECTION},
      {"a later one", 500, CONNECT_E_NOCONNECTION},
  };
  for (const auto& row : unadvise) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(point_->Unadvise(row.cookie), row.hr);
  }
}

TEST_F(ConnectionPoints, AdviseKeepsOneReferenceOfTheOutgoingInterfaceAndUnadviseDropsIt) {
  auto sink = NewSink();
  const ULONG before = Count(sink.get());
  const DWORD cookie = Advise(sink.get());
  EXPECT_EQ(Count(sink.get()), before + 1);
  EXPECT_EQ(point_->Unadvise(cookie), S_OK);
  EXPECT_EQ(Count(sink.get()), before);

  // A sink without the outgoing interface, or no sink at all, gives no connection and cookie 0.
  auto wrong = platform::MakeObject<IUnknown, WrongSink>();
  DWORD refused = 7;
  EXPECT_EQ(point_->Advise(wrong.get(), &refused), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(refused, 0u);
  // The refused attempt queried the sink but left no reference behind.
  EXPECT_EQ(Count(wrong.get()), 1u);
  // Set again because the refusal above left a 0, which would hide a call that writes nothing.
  refused = 7;
  EXPECT_EQ(point_->Advise(nullptr, &refused), E_POINTER);
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(point_->Advise(sink.get(), nullptr), E_POINTER);
  // The only connection was given up and the others were refused, so nothing is left: the answer
  // is an error and no enumerator, not an empty one.
  ComPtr<IEnumConnections> none;
  EXPECT_EQ(point_->EnumConnections(none.put()), OLE_E_NOCONNECTION);
  EXPECT_EQ(none.get(), nullptr);
}

TEST_F(ConnectionPoints, RecordsGrowPastTheFirstRoomInOrder) {
  std::vector<ComPtr<IUnknown>> sinks;
  std::vector<DWORD> expected;
  // Eleven connections go well past a first room of four, so the records must keep their order and
  // their cookies, 100 to 110, as the room grows.
  for (DWORD i = 0; i < 11; ++i) {
    sinks.push_back(NewSink());
    EXPECT_EQ(Advise(sinks.back().get()), 100 + i);
    expected.push_back(100 + i);
  }
  EXPECT_EQ(Cookies(Connections().get()), expected);
  // One from the front, one from the middle and one from the end; 101 to 104 and 106 to 109 remain
  // in order.
  for (DWORD cookie : {100u, 105u, 110u}) EXPECT_EQ(point_->Unadvise(cookie), S_OK);
  std::erase_if(expected, [](DWORD c) { return c == 100 || c == 105 || c == 110; });
  EXPECT_EQ(Cookies(Connections().get()), expected);
}

TEST_F(ConnectionPoints, AdviseThatCannotKeepItsRecordReleasesTheSink) {
  std::vector<ComPtr<IUnknown>> sinks;
  for (int i = 0; i < 4; ++i) {
    sinks.push_back(NewSink());
    Advise(sinks.back().get());  // the first room holds four
  }
  auto sink = NewSink();
  const ULONG before = Count(sink.get());
  DWORD cookie = 7;
  // The fifth record needs more room, and that allocation is made to fail. The reset follows
  // straight after Advise, before the checks can allocate anything themselves.
  platform::HeapFailAfter(0, 1);
  const HRESULT hr = point_->Advise(sink.get(), &cookie);
  platform::HeapFailReset();
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(Count(sink.get()), before) << "nothing keeps the sink";
  // The four sinks took 100 to 103, so 104 shows that the counter moved only for connections that
  // were kept.
  EXPECT_EQ(Advise(sink.get()), 104u) << "a refused advise takes no cookie";
}

TEST_F(ConnectionPoints, UnadviseDuringAnEnumerationWaitsForTheLastEnumerator) {
  auto a = NewSink(), b = NewSink(), c = NewSink();
  Advise(a.get());
  Advise(b.get());
  Advise(c.get());
  // Taken after Advise, so it includes the point's own reference; once that is dropped, b_count -
  // 1 is expected.
  const ULONG b_count = Count(b.get());
  ComPtr<IEnumConnections> first = Connections();
  ComPtr<IEnumConnections> second;
  // A clone counts as an enumerator of its own and holds back the release just as the first one
  // does.
  ASSERT_EQ(first->Clone(second.put()), S_OK);

  EXPECT_EQ(point_->Unadvise(101), S_OK);
  EXPECT_EQ(point_->Unadvise(101), CONNECT_E_NOCONNECTION) << "an unadvised connection is gone at once";
  EXPECT_EQ(Count(b.get()), b_count) << "the record stays while enumerators live";
  EXPECT_EQ(Cookies(first.get()), (std::vector<DWORD>{100, 102}));
  // Made after the Unadvise, it does not see 101 either, though the record is still there.
  ComPtr<IEnumConnections> third;
  ASSERT_EQ(point_->EnumConnections(third.put()), S_OK);
  EXPECT_EQ(Cookies(third.get()), (std::vector<DWORD>{100, 102}));

  // They end in another order than they were made in: it is the number still alive that counts,
  // and the clone is the last.
  first.reset();
  third.reset();
  EXPECT_EQ(Count(b.get()), b_count);
  second.reset();
  EXPECT_EQ(Count(b.get()), b_count - 1) << "the last enumerator's end releases the sink";
  EXPECT_EQ(Cookies(Connections().get()), (std::vector<DWORD>{100, 102}));
}

TEST_F(ConnectionPoints, ConnectionEnumeratorEdges) {
  auto a = NewSink(), b = NewSink(), c = NewSink();
  Advise(a.get());
  Advise(b.get());
  Advise(c.get());
  ComPtr<IEnumConnections> e = Connections();
  CONNECTDATA data[3]{};
  ULONG fetched = 9;

  // Argument rules.
  EXPECT_EQ(e->Next(2, data, nullptr), E_POINTER) << "more than one needs a fetched count";
  EXPECT_EQ(e->Next(1, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(e->Next(1, nullptr, &fetched), E_POINTER);
  // Asking for none is allowed; the count is still written, from 9 to 0.
  EXPECT_EQ(e->Next(0, data, &fetched), S_OK);
  EXPECT_EQ(fetched, 0u);

  // Skip(0) moves nothing; Skip(1) passes one connection.
  EXPECT_EQ(e->Skip(0), S_OK);
  // Passes cookie 100, so the next one handed out is 101.
  EXPECT_EQ(e->Skip(1), S_OK);
  ASSERT_EQ(e->Next(1, data, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(data[0].dwCookie, 101u);
  data[0].pUnk->Release();

  // Asking for more than is left: what is left, and S_FALSE; then S_FALSE with nothing.
  ASSERT_EQ(e->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(data[0].dwCookie, 102u);
  // The pointer handed out is the outgoing interface that the point queried for, not the IUnknown
  // given to Advise.
  EXPECT_EQ(data[0].pUnk, QueryAs<IFirstEvents>(c.get()).get());
  data[0].pUnk->Release();
  EXPECT_EQ(e->Next(1, data, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);

  // Reset, a clone at the same position, Skip past the end.
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(1), S_OK);
  ComPtr<IEnumConnections> clone;
  ASSERT_EQ(e->Clone(clone.put()), S_OK);
  // The clone starts where the original stood, behind 100, and reading it to the end does not move
  // the original.
  EXPECT_EQ(Cookies(clone.get()), (std::vector<DWORD>{101, 102}));
  EXPECT_EQ(e->Clone(nullptr), E_POINTER);
  // The original still has 101 and 102 ahead, so two steps land exactly on the end, and that
  // already counts as S_FALSE.
  EXPECT_EQ(e->Skip(2), S_FALSE) << "the position reaches the end";
  EXPECT_EQ(e->Next(1, data, nullptr), S_FALSE);

  // Skip passes over connections unadvised while the enumerator lives.
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(point_->Unadvise(101), S_OK);
  // Passes 100. The dead 101 is then stepped over, which leaves 102.
  EXPECT_EQ(e->Skip(1), S_OK);
  EXPECT_EQ(Cookies(e.get()), (std::vector<DWORD>{102}));
}

TEST_F(ConnectionPoints, TheContainerFindsAndEnumeratesItsPointsInOrder) {
  ComPtr<IConnectionPoint> second;
  ASSERT_EQ(container_->FindConnectionPoint(ISecondEvents::iid, second.put()), S_OK);
  IID outgoing{};
  EXPECT_EQ(second->GetConnectionInterface(&outgoing), S_OK);
  EXPECT_TRUE(outgoing == ISecondEvents::iid);
  EXPECT_EQ(second->GetConnectionInterface(nullptr), E_POINTER);
  ComPtr<IConnectionPoint> none;
  EXPECT_EQ(container_->FindConnectionPoint(kOtherIid, none.put()), E_NOINTERFACE);
  EXPECT_EQ(none.get(), nullptr);
  EXPECT_EQ(container_->FindConnectionPoint(kOtherIid, nullptr), E_POINTER);

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container_->EnumConnectionPoints(points.put()), S_OK);
  IConnectionPoint* items[3] = {nullptr, nullptr, nullptr};
  ULONG fetched = 9;
  // Stricter than the enumerator of connections: the fetched count is required even for a single
  // item.
  EXPECT_EQ(points->Next(1, items, nullptr), E_POINTER);
  EXPECT_EQ(points->Next(1, nullptr, &fetched), E_POINTER);
  // Also unlike the connections, where a short answer is S_FALSE; here the caller learns of it
  // from the count alone.
  ASSERT_EQ(points->Next(3, items, &fetched), S_OK) << "fewer than asked for is still S_OK";
  ASSERT_EQ(fetched, 2u);
  // Both sides are brought to IUnknown, the pointer by which COM tells whether two interfaces
  // belong to one object.
  EXPECT_EQ(QueryAs<IUnknown>(items[0]).get(), QueryAs<IUnknown>(point_.get()).get());
  EXPECT_EQ(QueryAs<IUnknown>(items[1]).get(), QueryAs<IUnknown>(second.get()).get());
  EXPECT_EQ(items[2], nullptr);
  items[0]->Release();
  items[1]->Release();

  // A pointer that is not null goes in, so the null found afterwards was written by Next. No
  // reference was added for it, so none is to be released.
  items[0] = point_.get();
  EXPECT_EQ(points->Next(1, items, &fetched), S_FALSE) << "after the last point";
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(items[0], nullptr);
  EXPECT_EQ(points->Next(0, items, &fetched), S_FALSE);

  EXPECT_EQ(points->Reset(), S_OK);
  EXPECT_EQ(points->Skip(1), S_OK);
  ComPtr<IEnumConnectionPoints> clone;
  // Taken behind the first point, so its first item is the second one. The original stays there
  // too, and its own Skip(1) then reaches the end.
  ASSERT_EQ(points->Clone(clone.put()), S_OK);
  EXPECT_EQ(points->Clone(nullptr), E_POINTER);
  ASSERT_EQ(clone->Next(1, items, &fetched), S_OK);
  EXPECT_EQ(QueryAs<IUnknown>(items[0]).get(), QueryAs<IUnknown>(second.get()).get());
  items[0]->Release();
  EXPECT_EQ(points->Skip(1), S_FALSE);
  EXPECT_EQ(points->Reset(), S_OK);
  // The largest count a ULONG can hold must also end in S_FALSE and not wrap round to a valid
  // position.
  EXPECT_EQ(points->Skip(0xFFFFFFFFu), S_FALSE);

  // A container without points gives no enumerator at all, as a point without connections does.
  auto empty = ComPtr<IConnectionPointContainer>::Attach(vexo::testing::CreateConnectionPointContainer({}));
  ASSERT_TRUE(empty);
  ComPtr<IEnumConnectionPoints> nothing;
  EXPECT_EQ(empty->EnumConnectionPoints(nothing.put()), OLE_E_NOCONNECTION);
  EXPECT_EQ(nothing.get(), nullptr);
}

TEST_F(ConnectionPoints, APointOutlivingItsContainerIsDetachedAndReleasesItsSinks) {
  ComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(point_->GetConnectionPointContainer(back.put()), S_OK);
  EXPECT_EQ(QueryAs<IUnknown>(back.get()).get(), QueryAs<IUnknown>(container_.get()).get());
  // Has to go before the container is reset: this reference would keep the container alive, and
  // the point would not be detached.
  back.reset();

  auto kept = NewSink(), dropped = NewSink();
  const ULONG before = Count(kept.get());
  Advise(kept.get());
  ComPtr<IConnectionPoint> second;
  ASSERT_EQ(container_->FindConnectionPoint(ISecondEvents::iid, second.put()), S_OK);
  // Let go before the container, which then ends with one point held from outside and one that is
  // not.
  second.reset();

  container_.reset();  // the host still holds the first point
  // A made-up value that is never followed; it only shows that the failing call writes null over
  // it.
  IConnectionPointContainer* stale = reinterpret_cast<IConnectionPointContainer*>(&back);
  EXPECT_EQ(point_->GetConnectionPointContainer(&stale), E_UNEXPECTED);
  EXPECT_EQ(stale, nullptr);
  // The cookies go on from 100, so the point keeps its records and its counter without the
  // container.
  EXPECT_EQ(Advise(dropped.get()), 101u) << "the point itself still works";
  EXPECT_EQ(Count(kept.get()), before + 1);
  // Neither sink was unadvised, so the point's end has to drop both references. The one count
  // serves for both, as the two sinks were made alike.
  point_.reset();
  EXPECT_EQ(Count(kept.get()), before) << "a destroyed point releases every sink";
  EXPECT_EQ(Count(dropped.get()), before);
}

}  // namespace
