// The stream records and the memory stream: exact bytes of every record kind, the memory
// stream's hooks, the document-version mapping, bounded reads of hostile counts, the classes an
// object record may create and its nesting, and the persisted contents of the host classes.
#include "com/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "com/object.h"
#include "host/arrays.h"
#include "host/geometry.h"
#include "host/names.h"
#include "host/persist.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"
#include "qmbase/stream.h"
#include "qmbase/string.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Without arguments this gives an empty stream for writing. Given bytes, it is read from their
// start, and the options switch on the faults and limits a test needs.
ComPtr<IStream> Stream(Bytes bytes = {}, platform::MemoryStreamOptions options = {}) {
  ComPtr<IStream> stream = platform::CreateMemoryStream(std::move(bytes), options);
  EXPECT_TRUE(stream);
  return stream;
}

// Lowest byte first on every host. The value is made unsigned before shifting, so -1 gives four
// bytes of 0xFF and 3 gives 3, 0, 0, 0.
Bytes Int32Bytes(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(StreamRecords, NumbersStringsAndClassIdsHaveTheirDocumentedBytes) {
  auto stream = Stream();
  ASSERT_EQ(qm::QmStreamWrite(stream.get(), int16_t{-2}), S_OK);
  ASSERT_EQ(qm::QmStreamWrite(stream.get(), int32_t{0x01020304}), S_OK);
  const std::u16string text = {u'a', 0xD834, 0xDD1E, 0xDC00};  // a pair, then a lone low surrogate
  ASSERT_EQ(qm::String(text).Write(stream.get()), S_OK);
  ASSERT_EQ(qm::QmStreamWrite(stream.get(), make_guid("{01020304-0506-0708-090A-0B0C0D0E0F10}")), S_OK);
  // The 34 bytes are 2 for the short, 4 for the long, 4 for the string's length counted in UTF-16
  // units and not bytes, 8 for its four units, and 16 for the class id. The id's first three
  // fields are stored low byte first, its last eight bytes in written order.
  const Bytes expected = {0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 4, 0, 0, 0, 'a', 0,  0x34, 0xD8, 0x1E, 0xDD, 0x00,
                          0xDC, 4,    3,    2,    1,    6,    5, 8, 7, 9, 10,  11, 12,   13,   14,   15,   16};
  EXPECT_EQ(platform::MemoryStreamBytes(stream.get()), expected);

  // Reads from the literal bytes and not from the stream just written, so matching mistakes in
  // writer and reader cannot cancel out.
  auto back = Stream(expected);
  int16_t small = 0;
  int32_t big = 0;
  qm::String read;
  GUID id{};
  EXPECT_EQ(qm::QmStreamRead(back.get(), &small), S_OK);
  EXPECT_EQ(qm::QmStreamRead(back.get(), &big), S_OK);
  EXPECT_EQ(read.Read(back.get()), S_OK);
  EXPECT_EQ(qm::QmStreamRead(back.get(), &id), S_OK);
  EXPECT_EQ(small, -2);
  EXPECT_EQ(big, 0x01020304);
  EXPECT_EQ(read.str(), text) << "every unit comes back, unpaired surrogates included";
  EXPECT_TRUE(id == make_guid("{01020304-0506-0708-090A-0B0C0D0E0F10}"));
  EXPECT_EQ(qm::QmStreamRead(back.get(), &small), E_FAIL) << "nothing left: a short read";
  EXPECT_EQ(qm::QmStreamRead(back.get(), static_cast<int16_t*>(nullptr)), E_POINTER);
}

TEST(StreamRecords, TheMemoryStreamsHooks) {
  const Bytes four = {1, 2, 3, 4};
  // A marker that differs from anything stored in the four bytes, used to see that a failed read
  // leaves its target alone.
  int32_t value = 77;
  platform::MemoryStreamOptions shorter;
  shorter.short_reads = true;
  EXPECT_EQ(qm::QmStreamRead(Stream(four, shorter).get(), &value), E_FAIL) << "an S_FALSE short read";
  EXPECT_EQ(value, 77) << "the value is unchanged";

  platform::MemoryStreamOptions failing;
  // A four-byte read crosses a mark at 2 and gets the chosen error code back, unlike a short read,
  // which becomes E_FAIL. With the mark at 4 the read ends exactly on it and succeeds.
  failing.fail_after = 2;
  failing.failure = STG_E_READFAULT;
  EXPECT_EQ(qm::QmStreamRead(Stream(four, failing).get(), &value), STG_E_READFAULT);
  failing.fail_after = 4;
  EXPECT_EQ(qm::QmStreamRead(Stream(four, failing).get(), &value), S_OK) << "the mark is after the read";

  failing.fail_after = 3;
  failing.failure = STG_E_MEDIUMFULL;
  // Held in a variable because the bytes are looked at after the failed write: three of the four
  // were stored, so a failed write can leave part of a record behind.
  auto written = Stream({}, failing);
  EXPECT_EQ(qm::QmStreamWrite(written.get(), int32_t{5}), STG_E_MEDIUMFULL);
  EXPECT_EQ(platform::MemoryStreamBytes(written.get()).size(), 3u) << "what fits before the mark is written";

  platform::MemoryStreamOptions untold;
  // An unknown size is reported as nullopt and not as 0, which would mean that the stream is at
  // its end.
  untold.no_stat = true;
  EXPECT_EQ(qm::QmStreamBytesLeft(Stream(four, untold).get()), std::nullopt);
  auto told = Stream(four);
  EXPECT_EQ(qm::QmStreamBytesLeft(told.get()), 4u);
  int16_t half = 0;
  ASSERT_EQ(qm::QmStreamRead(told.get(), &half), S_OK);
  // Counts from the current position: two of the four bytes have been read.
  EXPECT_EQ(qm::QmStreamBytesLeft(told.get()), 2u);

  EXPECT_EQ(qm::QmStreamGetDocumentVersion(Stream().get()), 6) << "a stream that does not tell is the newest";
  platform::MemoryStreamOptions older;
  older.document_version = 3;
  EXPECT_EQ(qm::QmStreamGetDocumentVersion(Stream({}, older).get()), 3);
  // Negative versions are handed on as they are; limiting them to the table's range is left to the
  // save version lookup.
  older.document_version = -4;
  EXPECT_EQ(qm::QmStreamGetDocumentVersion(Stream({}, older).get()), -4);
}

TEST(StreamRecords, TheSaveVersionIsTheTablesEntryAtTheDocumentVersion) {
  // The index is the document version, so 5 gives table[5] = 2 and 6 gives table[6] = 3. Versions
  // past the end, 7 and 1000 here, use the last entry, and those below 0 give -1.
  const int16_t table[7] = {-1, -1, 2, 2, 2, 2, 3};
  const struct {
    LONG document_version;
    int16_t version;
  } rows[] = {{-100, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, 2}, {5, 2}, {6, 3}, {7, 3}, {1000, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.document_version);
    EXPECT_EQ(qm::QmStreamGetSaveVersion(row.document_version, 7, table), row.version);
  }
  EXPECT_EQ(qm::QmStreamGetSaveVersion(3, 0, table), -1) << "an empty table";
}

TEST(StreamRecords, HostileStringCountsAreRefusedBeforeAnythingIsAllocated) {
  const Bytes tail = {'a', 0, 'b', 0};  // two units follow every count
  const struct {
    const char* label;
    // The tail holds two units, so a count of 3 is the smallest that cannot be met.
    int32_t count;
  } rows[] = {{"negative", -1}, {"the largest", std::numeric_limits<int32_t>::max()}, {"one past the bytes left", 3}};
  for (bool stat : {true, false}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.label) + (stat ? "" : ", read in chunks"));
      platform::MemoryStreamOptions options;
      // Both ways of reading are covered: with a size, the count can be checked against the bytes
      // left; without one, the shortage shows up only while reading.
      options.no_stat = !stat;
      auto stream = Stream(Joined({Int32Bytes(row.count), tail}), options);
      // A refused read must leave the caller's text as it was, neither emptied nor partly filled.
      std::u16string text = u"kept";
      EXPECT_EQ(qm::QmStreamReadString(stream.get(), text), E_FAIL);
      EXPECT_EQ(text, u"kept");
    }
    platform::MemoryStreamOptions options;
    options.no_stat = !stat;
    std::u16string text;
    // The same tail with the right count of 2 reads well, so the refusals above come from the
    // count and not from the data.
    EXPECT_EQ(qm::QmStreamReadString(Stream(Joined({Int32Bytes(2), tail}), options).get(), text), S_OK);
    EXPECT_EQ(text, u"ab");
  }
  // A string longer than one chunk reads whole from a stream that cannot tell its size.
  Bytes long_text = Int32Bytes(40000);
  // Four bytes of count and 40000 units of two bytes each. The fill works on bytes, so each unit
  // is 0x7878; only the length matters here.
  long_text.resize(4 + 80000, 'x');
  platform::MemoryStreamOptions untold;
  untold.no_stat = true;
  std::u16string text;
  EXPECT_EQ(qm::QmStreamReadString(Stream(long_text, untold).get(), text), S_OK);
  EXPECT_EQ(text.size(), 40000u);
}

// Takes the interface id from the pointer's type, so the id asked for and the pointer filled
// cannot disagree. The temporary stream lives until the call has returned.
template <class I>
HRESULT LoadAs(const Bytes& bytes, ComPtr<I>& out, platform::MemoryStreamOptions options = {}) {
  return qm::LoadObject(out.put_void(), I::iid, Stream(bytes, options).get(), nullptr);
}

// Returns a complete record, class id first and content after it, ready for LoadAs. A failed save
// is recorded, but the bytes written so far still come back.
Bytes Saved(IUnknown* object) {
  auto stream = Stream();
  EXPECT_EQ(qm::SaveObject(object, stream.get(), 1), S_OK);
  return platform::MemoryStreamBytes(stream.get());
}

// A class id alone is the start of every object record, so tests can put their own content behind
// it. GUID_NULL alone is a whole record that stands for no object.
Bytes ClassIdBytes(const GUID& id) {
  auto stream = Stream();
  EXPECT_EQ(qm::QmStreamWrite(stream.get(), id), S_OK);
  return platform::MemoryStreamBytes(stream.get());
}

TEST(StreamRecords, TheRequestedInterfaceDecidesTheOneClassARecordMayCreate) {
  ComPtr<IStringArray> list;
  // Success with a null pointer is a valid outcome, so callers of LoadObject must test the pointer
  // as well as the result.
  EXPECT_EQ(LoadAs(ClassIdBytes(GUID_NULL), list), S_OK);
  EXPECT_EQ(list.get(), nullptr) << "the null record";

  ComPtr<ILongArray> longs;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_LongArray, longs.put()), S_OK);
  longs->Add(4);
  const Bytes long_record = Saved(longs.get());
  // Each row names the class whose creation count must not move. The property set row carries
  // well-formed content, an empty set, so only the class can be the reason for refusing it.
  const struct {
    const char* label;
    Bytes bytes;
    CLSID counted;
  } refused[] = {
      {"a long array where a string array belongs", long_record, CLSID_LongArray},
      {"an unknown class", Joined({ClassIdBytes(make_guid("{11111111-2222-3333-4444-555555555555}")), {1, 0}}),
       make_guid("{11111111-2222-3333-4444-555555555555}")},
      {"a host class of another interface", Joined({ClassIdBytes(CLSID_PropertySet), {1, 0, 0, 0, 0, 0}}),
       CLSID_PropertySet},
      {"a class id cut short", Bytes{0xA7, 0xF9}, CLSID_StringArray},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.label);
    // Compared with the count taken just before, since the long array created above has already
    // raised the count of its class.
    const long before = qm::CreationCount(row.counted);
    EXPECT_EQ(LoadAs(row.bytes, list), E_FAIL);
    EXPECT_EQ(list.get(), nullptr);
    EXPECT_EQ(qm::CreationCount(row.counted), before) << "nothing is created";
  }
  ComPtr<IUnknown> outer;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_StringArray, outer.put()), S_OK);
  void* none = nullptr;
  // The record holds a class that does not fit the interface either, which would give E_FAIL; the
  // outer object is therefore refused before the class is judged.
  EXPECT_EQ(qm::LoadObject(&none, IStringArray::iid, Stream(long_record).get(), outer.get()), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(qm::LoadObject(nullptr, IStringArray::iid, Stream().get(), nullptr), E_POINTER);
  EXPECT_EQ(qm::SaveObject(nullptr, nullptr, 1), E_POINTER);
}

// A persistable test class whose content is one nested record of its own class, or null.
constexpr CLSID kNestingClass = make_guid("{6F1B8E2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}");
// Adds no methods; it exists so that the nested load has an interface id of its own to ask for.
struct INesting : IUnknown {
  static constexpr IID iid = make_guid("{6F1B8E2B-3C4D-4E5F-8A9B-0C1D2E3F4A5B}");
};
// Only GetClassID and Load do real work, as the test builds its records by hand and never saves
// this class.
class Nesting final : public platform::Object<INesting, IPersistStream> {
 public:
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = kNestingClass;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_OK; }
  HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
  // Load calls LoadObject, which calls Load on the next object, so the records in the stream set
  // the depth of recursion. The inner object is dropped on return, but its result is passed up, so
  // a refusal at the deepest level fails the outermost load.
  HRESULT Load(IStream* stream) override {
    const CLSID allowed[] = {kNestingClass};
    ComPtr<INesting> inner;
    return qm::LoadObject(inner.put_void(), INesting::iid, stream, nullptr, allowed);
  }
};
HRESULT CreateNesting(REFIID iid, void** ppv) { return platform::CreateObject<Nesting>(iid, ppv); }

TEST(StreamRecords, ObjectRecordsNestAtMostThreeDeep) {
  // Static, so the class is registered once even when the test is run repeatedly in one process.
  static const bool registered = qm::RegisterHostClass(kNestingClass, CreateNesting);
  ASSERT_TRUE(registered);
  const CLSID allowed[] = {kNestingClass};
  for (int depth = 1; depth <= 5; ++depth) {
    SCOPED_TRACE(depth);
    Bytes bytes;
    // A depth of 2 gives two class ids and then the null id, 48 bytes in all. Class ids follow
    // each other directly because this class has no content besides the nested record.
    for (int i = 0; i < depth; ++i) bytes = Joined({bytes, ClassIdBytes(kNestingClass)});
    bytes = Joined({bytes, ClassIdBytes(GUID_NULL)});
    ComPtr<INesting> loaded;
    const HRESULT hr = qm::LoadObject(loaded.put_void(), INesting::iid, Stream(bytes).get(), nullptr, allowed);
    // The closing null record is read by one more LoadObject call inside the deepest object, and
    // at exactly the limit that call must still succeed.
    if (depth <= qm::kMaxObjectNesting) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_TRUE(loaded);
    } else {
      EXPECT_EQ(hr, E_FAIL);
      // The outer objects were already being loaded when the limit was met, yet none of them may
      // reach the caller.
      EXPECT_FALSE(loaded);
    }
  }
}

TEST(HostClassStreams, ArraysComeBackExactAndRefuseHostileCounts) {
  ComPtr<IStringArray> texts;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_StringArray, texts.put()), S_OK);
  // One text beyond ASCII, one empty and one with an unpaired surrogate: the last would be lost if
  // the text were converted to UTF-8 and back with checking.
  for (std::u16string t : {std::u16string(u"Zeit°"), std::u16string(), std::u16string{0xD800, u'x'}})
    texts->Add(qm::BString(t).get());
  ComPtr<IStringArray> texts_back;
  ASSERT_EQ(LoadAs(Saved(texts.get()), texts_back), S_OK);
  LONG count = 0;
  texts_back->get_Count(&count);
  ASSERT_EQ(count, 3);
  qm::BString element;
  texts_back->get_Element(2, element.put());
  EXPECT_EQ(element.view(), (std::u16string{0xD800, u'x'}));

  ComPtr<ILongArray> longs;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_LongArray, longs.put()), S_OK);
  for (LONG v : {-5, 0, std::numeric_limits<LONG>::max()}) longs->Add(v);
  ComPtr<ILongArray> longs_back;
  ASSERT_EQ(LoadAs(Saved(longs.get()), longs_back), S_OK);
  LONG last = 0;
  longs_back->get_Element(2, &last);
  EXPECT_EQ(last, std::numeric_limits<LONG>::max());

  // The two bytes after the class id are the content version, 1, low byte first. The element count
  // and the elements follow.
  const Bytes head = Joined({ClassIdBytes(CLSID_LongArray), {1, 0}});
  const struct {
    const char* label;
    Bytes content;
  } rows[] = {{"a count of -1", Joined({Int32Bytes(-1)})},
              {"the largest count", Joined({Int32Bytes(std::numeric_limits<int32_t>::max()), Int32Bytes(1)})},
              {"one past the bytes left", Joined({Int32Bytes(2), Int32Bytes(1)})}};
  // The last row claims two elements but holds one, so it must fail whether the size is known in
  // advance or the data simply runs out.
  for (bool stat : {true, false}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.label) + (stat ? "" : ", a stream that cannot tell its size"));
      platform::MemoryStreamOptions options;
      options.no_stat = !stat;
      ComPtr<ILongArray> refused;
      EXPECT_EQ(LoadAs(Joined({head, row.content}), refused, options), E_FAIL);
    }
  }
  ComPtr<ILongArray> refused;
  // The count of 0 would make a valid empty array under version 1, so only the version can cause
  // this refusal.
  EXPECT_EQ(LoadAs(Joined({ClassIdBytes(CLSID_LongArray), {2, 0}, Int32Bytes(0)}), refused), E_FAIL)
      << "another content version";
}

TEST(HostClassStreams, APropertySetKeepsScalarsAndTextsAndRefusesOtherTypes) {
  ComPtr<IPropertySet> set;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PropertySet, set.put()), S_OK);
  const struct {
    const char16_t* name;
    VARTYPE vt;
    int64_t bits;
  } rows[] = {{u"i1", VT_I1, -3},
              {u"ui1", VT_UI1, 200},
              {u"i2", VT_I2, -300},
              {u"ui2", VT_UI2, 60000},
              {u"bool", VT_BOOL, -1},
              {u"i4", VT_I4, -70000},
              {u"ui4", VT_UI4, 4000000000},
              {u"int", VT_INT, 12},
              {u"uint", VT_UINT, 13},
              {u"error", VT_ERROR, 0x80004005},
              {u"i8", VT_I8, -(int64_t{1} << 40)},
              {u"ui8", VT_UI8, int64_t{1} << 62},
              {u"cy", VT_CY, 123456},
              {u"empty", VT_EMPTY, 0},
              {u"null", VT_NULL, 0}};
  for (const auto& row : rows) {
    qm::Variant v;
    v.vt = row.vt;
    // Clears all eight bytes of the value first, so narrow types leave no stray bytes behind them.
    v.llVal = 0;
    // Cuts the number to the width of its type, so a negative number does not spread its sign over
    // the unused bytes. For example, -3 becomes 0xFD, which VT_I1 reads as -3 again, and -300
    // becomes 0xFED4.
    switch (row.vt) {
      case VT_I1:
      case VT_UI1:
        v.llVal = row.bits & 0xFF;
        break;
      case VT_I2:
      case VT_UI2:
      case VT_BOOL:
        v.llVal = row.bits & 0xFFFF;
        break;
      case VT_I4:
      case VT_UI4:
      case VT_INT:
      case VT_UINT:
      case VT_ERROR:
        v.llVal = row.bits & 0xFFFFFFFF;
        break;
      // The eight-byte types take the number whole; empty and null have a 0 in the table and carry
      // no value.
      default:
        v.llVal = row.bits;
    }
    ASSERT_EQ(set->SetProperty(qm::BString(row.name).get(), v), S_OK);
  }
  // Floating-point values go through their own members, because the integer column of the table
  // cannot express 1.5 or -2.25.
  qm::Variant r4, r8, date;
  r4.vt = VT_R4;
  r4.fltVal = 1.5f;
  r8.vt = VT_R8;
  r8.dblVal = -2.25;
  date.vt = VT_DATE;
  date.date = 36526.5;
  set->SetProperty(qm::BString(u"r4").get(), r4);
  set->SetProperty(qm::BString(u"r8").get(), r8);
  set->SetProperty(qm::BString(u"date").get(), date);
  set->SetProperty(qm::BString(u"DATABASE").get(), qm::Variant::Text(u"/data/ünï.nc"));

  ComPtr<IPropertySet> back;
  ASSERT_EQ(LoadAs(Saved(set.get()), back), S_OK);
  VARIANT_BOOL equal = VARIANT_FALSE;
  // One call compares all the properties; the text and the float are then read singly, so the test
  // does not rest on IsEqual alone.
  ASSERT_EQ(set->IsEqual(back.get(), &equal), S_OK);
  EXPECT_EQ(equal, VARIANT_TRUE);
  qm::Variant text;
  ASSERT_EQ(back->GetProperty(qm::BString(u"DATABASE").get(), &text), S_OK);
  EXPECT_EQ(BstrView(text.bstrVal), u"/data/ünï.nc");
  qm::Variant got_r4;
  ASSERT_EQ(back->GetProperty(qm::BString(u"r4").get(), &got_r4), S_OK);
  // The type must survive as well as the number: a float that came back as a double would still
  // hold 1.5.
  EXPECT_EQ(got_r4.vt, VT_R4);
  EXPECT_EQ(got_r4.fltVal, 1.5f);

  ComPtr<IUnknown> object;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_StringArray, object.put()), S_OK);
  qm::Variant unknown;
  unknown.vt = VT_UNKNOWN;
  unknown.punkVal = object.get();
  // Assigning the raw pointer counts no reference, so the variant needs one of its own to give up
  // when it is cleared.
  object->AddRef();
  set->SetProperty(qm::BString(u"object").get(), unknown);
  auto stream = Stream();
  // Calls Save directly, so no class id goes into the stream and an empty stream proves that
  // nothing was written. All types must therefore be checked before the first byte is written,
  // although most of the properties here could be saved.
  EXPECT_EQ(QueryAs<IPersistStream>(set.get())->Save(stream.get(), TRUE), DISP_E_BADVARTYPE);
  EXPECT_TRUE(platform::MemoryStreamBytes(stream.get()).empty()) << "a refused Save writes nothing";

  // A stream naming a type a set cannot keep is refused.
  const Bytes hostile = Joined({ClassIdBytes(CLSID_PropertySet), {1, 0}, Int32Bytes(1), Int32Bytes(0), {13, 0}});
  EXPECT_EQ(LoadAs(hostile, back), E_FAIL);
}

TEST(HostClassStreams, AWorkspaceNameAndAnEnvelope) {
  ComPtr<IPropertySet> properties;
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IWorkspaceName> name;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PropertySet, properties.put()), S_OK);
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put()), S_OK);
  ASSERT_EQ(qm::QmCreateInstance(CLSID_WorkspaceName, name.put()), S_OK);
  properties->SetProperty(qm::BString(u"DATABASE").get(), qm::Variant::Text(u"/data/sst.nc"));
  // Path, connection properties and factory are set together through a separate setup interface;
  // browse name, type and name string have setters of their own.
  ASSERT_EQ(QueryAs<IWorkspaceNameSetup>(name.get())
                ->Setup(qm::BString(u"/data/sst.nc").get(), properties.get(), factory.get()),
            S_OK);
  name->put_BrowseName(qm::BString(u"sst.nc").get());
  name->put_Type(2);
  QueryAs<IName>(name.get())->put_NameString(qm::BString(u"Wörkspace").get());

  ComPtr<IWorkspaceName> back;
  ASSERT_EQ(LoadAs(Saved(name.get()), back), S_OK);
  qm::BString text;
  back->get_PathName(text.put());
  EXPECT_EQ(text.view(), u"/data/sst.nc");
  back->get_BrowseName(text.put());
  EXPECT_EQ(text.view(), u"sst.nc");
  QueryAs<IName>(back.get())->get_NameString(text.put());
  EXPECT_EQ(text.view(), u"Wörkspace");
  LONG type = 0;
  back->get_Type(&type);
  EXPECT_EQ(type, 2);
  ComPtr<IPropertySet> back_properties;
  ASSERT_EQ(back->get_ConnectionProperties(back_properties.put()), S_OK);
  VARIANT_BOOL equal = VARIANT_FALSE;
  properties->IsEqual(back_properties.get(), &equal);
  EXPECT_EQ(equal, VARIANT_TRUE);
  ComPtr<IWorkspaceFactory> back_factory;
  ASSERT_EQ(back->get_WorkspaceFactory(back_factory.put()), S_OK);
  CLSID factory_class = GUID_NULL;
  ASSERT_TRUE(back_factory);
  // The factory is compared by class id and not by pointer, since loading a name need not give
  // back the same object.
  QueryAs<IPersist>(back_factory.get())->GetClassID(&factory_class);
  EXPECT_TRUE(factory_class == CLSID_NetCDFWorkspaceFactory);

  // Another factory class is refused, and none of it is created.
  Bytes saved = Saved(name.get());
  const Bytes foreign = ClassIdBytes(make_guid("{22222222-3333-4444-5555-666666666666}"));
  // Relies on the factory being the last thing saved and on its record being just a class id, so
  // that the final 16 bytes are that id. Should a later field be added to the name's content, this
  // would overwrite the wrong bytes.
  std::copy(foreign.begin(), foreign.end(), saved.end() - 16);
  EXPECT_EQ(LoadAs(saved, back), E_FAIL);
  EXPECT_EQ(qm::CreationCount(make_guid("{22222222-3333-4444-5555-666666666666}")), 0);

  // An empty envelope must come back as empty and not as a box with all coordinates at 0.
  for (bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty" : "filled");
    ComPtr<IEnvelope> envelope;
    ASSERT_EQ(qm::QmCreateInstance(CLSID_Envelope, envelope.put()), S_OK);
    if (!empty) envelope->PutCoords(1, -2.5, 3, 4e10);
    ComPtr<IEnvelope> envelope_back;
    ASSERT_EQ(LoadAs(Saved(envelope.get()), envelope_back), S_OK);
    // The 5 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, which is 0, so a getter that
    // writes nothing fails in both rounds.
    VARIANT_BOOL is_empty = 5;
    envelope_back->get_IsEmpty(&is_empty);
    EXPECT_EQ(is_empty, empty ? VARIANT_TRUE : VARIANT_FALSE);
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    envelope_back->QueryCoords(&xmin, &ymin, &xmax, &ymax);
    if (!empty) {
      EXPECT_EQ(xmin, 1);
      EXPECT_EQ(ymin, -2.5);
      EXPECT_EQ(xmax, 3);
      EXPECT_EQ(ymax, 4e10);
    } else {
      // The variable started at 0, so NaN here shows that QueryCoords does write its outputs for
      // an empty envelope.
      EXPECT_TRUE(std::isnan(xmin));
    }
  }
}

}  // namespace
