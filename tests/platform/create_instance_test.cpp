// QmCreateInstance: host classes first, then in-process servers from the registry.
#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/property_set.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "win/registry.h"

namespace {

TEST(QmCreateInstance, HostClassesAnswerTheirInterfaces) {
  ComPtr<IPropertySet> set;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_PropertySet, set.put()), S_OK);
  qm::BString name(u"DATABASE");
  qm::Variant value = qm::Variant::Text(u"/data/file.nc");
  EXPECT_EQ(set->SetProperty(name.get(), value), S_OK);
  qm::Variant read;
  // Property names match without regard to case: the value stored under DATABASE is found as
  // database.
  qm::BString other_case(u"database");
  EXPECT_EQ(set->GetProperty(other_case.get(), &read), S_OK);
  EXPECT_EQ(BstrView(read.bstrVal), u"/data/file.nc");

  ComPtr<IStringArray> strings;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_StringArray, CLSCTX_ALL, IPropertySet::iid, strings.put_void()), E_NOINTERFACE);
  EXPECT_EQ(strings.get(), nullptr);
}

TEST(QmCreateInstance, UnknownClassesAndInjectedFailures) {
  constexpr CLSID kNobody = make_guid("{01234567-89AB-CDEF-0123-456789ABCDEF}");
  // Starts non-null so that the check below shows a failed call writing null over it.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(qm::QmCreateInstance(kNobody, CLSCTX_ALL, IUnknown::iid, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);

  // Injected failures stay until cleared, so this one is removed before the next is set; otherwise
  // E_OUTOFMEMORY could hide the E_NOINTERFACE expected there.
  qm::InjectCreateFailure(CLSID_PropertySet, E_OUTOFMEMORY);
  ComPtr<IPropertySet> set;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PropertySet, set.put()), E_OUTOFMEMORY);
  qm::ClearInjectedFailures();
  qm::InjectQueryFailure(CLSID_PropertySet, IPropertySet::iid);
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PropertySet, set.put()), E_NOINTERFACE);
  // The query failure is tied to one interface: the same class still gives IUnknown.
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PropertySet, CLSCTX_ALL, IUnknown::iid, unknown.put_void()), S_OK);
  qm::ClearInjectedFailures();
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PropertySet, set.put()), S_OK);
}

TEST(QmCreateInstance, AServerThatCannotBeLoadedIsReported) {
  platform::ResetRegistry();
  constexpr CLSID kBroken = make_guid("{76543210-89AB-CDEF-0123-456789ABCDEF}");
  HKEY key = nullptr;
  // The unnamed value of this key holds the path of the server library.
  const std::u16string path = u"CLSID\\" + GuidToText(kBroken) + u"\\InprocServer32";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string missing = u"/nonexistent/libnothing.so";
  // REG_SZ data is sized in bytes with its terminator: 26 characters give (26 + 1) * 2 = 54.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                 static_cast<DWORD>((missing.size() + 1) * 2));
  RegCloseKey(key);
  ComPtr<IUnknown> object;
  // The class is registered but its library does not load, which is told apart from
  // REGDB_E_CLASSNOTREG.
  EXPECT_EQ(qm::QmCreateInstance(kBroken, CLSCTX_ALL, IUnknown::iid, object.put_void()), CO_E_DLLNOTFOUND);
  // The registry outlives the test, so the broken class is removed for the tests that follow.
  platform::ResetRegistry();
}

TEST(HostArrays, AddElementCountAndRangeErrors) {
  ComPtr<IStringArray> strings;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_StringArray, strings.put()), S_OK);
  qm::BString a(u"a"), b(u"b");
  strings->Add(a.get());
  strings->Add(b.get());
  LONG count = 0;
  strings->get_Count(&count);
  EXPECT_EQ(count, 2);
  qm::BString got;
  EXPECT_EQ(strings->get_Element(1, got.put()), S_OK);
  EXPECT_EQ(got.view(), u"b");
  // Indexes count from 0, so with two elements 2 is out of range, and got ends up null rather than
  // keeping b.
  EXPECT_EQ(strings->get_Element(2, got.put()), E_INVALIDARG);
  EXPECT_EQ(got.get(), nullptr);

  ComPtr<IVariantArray> variants;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_VariantArray, variants.put()), S_OK);
  qm::Variant v = qm::Variant::Text(u"kept");
  variants->Add(v);
  // Clearing the source before the read shows that Add stored a copy of the text.
  v.Clear();
  qm::Variant back;
  EXPECT_EQ(variants->get_Element(0, &back), S_OK);
  EXPECT_EQ(BstrView(back.bstrVal), u"kept");

  ComPtr<ILongArray> longs;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_LongArray, longs.put()), S_OK);
  longs->Add(7);
  // Position first, then value: 3 goes in front of 7. Swapped arguments would still compile.
  longs->Insert(0, 3);
  LONG first = 0;
  longs->get_Element(0, &first);
  EXPECT_EQ(first, 3);
}

}  // namespace
