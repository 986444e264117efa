// ParseIndexRange: the index range that the constraint of an http or https address puts on a
// dimension, read from a stand-in workspace whose path is the whole address.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "com/object.h"
#include "host/arrays.h"
#include "workspace/workspace_fixture.h"

namespace {

using namespace nimbara::test;

// A workspace that answers only what the parser asks: its path, and the dimensions of a few
// variables (any other name is its own single dimension, as the module's workspace answers).
class AddressWorkspace final : public platform::Object<INetCDFWorkspace, IWorkspace> {
 public:
  // The whole address, query part included, is kept as the path, so the parser receives the '?'
  // and the constraint through get_PathName and from nowhere else.
  explicit AddressWorkspace(std::u16string path) : path_(std::move(path)) {}

  // Each call allocates a new BSTR, which passes to the caller to free; the stored path_ stays
  // unchanged, so one workspace can be asked repeatedly.
  HRESULT get_PathName(BSTR* path) override {
    *path = SysAllocString(std::u16string_view(path_));
    return S_OK;
  }
  // The lookup is by exact, case-sensitive name. "sst" gives time, lat, lon in that order, while
  // "depth" has no entry and gives the one-name list {"depth"}, which is how the row for a name
  // that is its own dimension can succeed.
  HRESULT GetVariableDimensions(BSTR variable, IStringArray** names) override {
    ComPtr<IStringArray> list;
    qm::QmCreateInstance(CLSID_StringArray, list.put());
    const std::u16string name(BstrView(variable));
    const auto found = kDimensions.find(name);
    // The two branches of the conditional differ in value category, so its result is a temporary
    // vector, copied from the map when the name is found. The range-for keeps that temporary alive
    // until the loop ends.
    for (const std::u16string& dim : found != kDimensions.end() ? found->second : std::vector<std::u16string>{name})
      list->Add(Bstr(dim).get());
    *names = list.Detach();
    return S_OK;
  }

  // From here on each method fails with E_NOTIMPL and leaves its outputs unwritten. A parser that
  // came to depend on one of them would meet a failure here instead of invented data.
  HRESULT get_ConnectionProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(LONG, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(LONG, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceType(LONG*) override { return E_NOTIMPL; }
  HRESULT IsDirectory(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ExecuteSQL(BSTR) override { return E_NOTIMPL; }
  HRESULT GetVariableNames(IStringArray**) override { return E_NOTIMPL; }
  HRESULT GetDimensionNames(IStringArray**) override { return E_NOTIMPL; }
  HRESULT GetAttributeNames(BSTR, IStringArray**) override { return E_NOTIMPL; }
  HRESULT GetSize(BSTR, ULONG*) override { return E_NOTIMPL; }
  HRESULT GetVariablesOfDimension(BSTR, IStringArray**) override { return E_NOTIMPL; }
  HRESULT GetValueByIndex(BSTR, LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetIndexByValue(BSTR, VARIANT, LONG*) override { return E_NOTIMPL; }
  HRESULT GetAttributeValue(BSTR, BSTR, LONG, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetVariableValues(BSTR, IVariantArray**) override { return E_NOTIMPL; }
  HRESULT GetSpatialReference(BSTR, BSTR, BSTR, ISpatialReference**) override { return E_NOTIMPL; }
  HRESULT GetFieldType(BSTR, LONG*) override { return E_NOTIMPL; }
  HRESULT GetValue(LONG, BSTR, VARIANT*) override { return E_NOTIMPL; }
  HRESULT GetValueIndex(BSTR, VARIANT*, LONG*) override { return E_NOTIMPL; }

 private:
  // The order inside each vector matters: a dimension's position selects the bracket group. "lat"
  // is second for "sst" but first for "v", so moving an entry changes the expected ranges below.
  inline static const std::map<std::u16string, std::vector<std::u16string>> kDimensions = {
      {u"sst", {u"time", u"lat", u"lon"}},
      {u"v", {u"lat", u"lon"}},
      {u"lat", {u"lat"}},
  };
  std::u16string path_;
};

// Rows that expect failure leave out the last two fields, so their defaults also assert that the
// parser wrote neither output.
struct RangeCase {
  const char* label;
  const char16_t* address;
  const char16_t* dimension;
  HRESULT hr;
  // These defaults must equal the starting values set in the loop below. They differ from each
  // other, so swapped outputs would show as well.
  LONG first = -7, last = -8;  // -7 and -8: untouched
};

// Each row gets a workspace of its own, and the result code and both outputs are compared. For
// "lat" in sst[0:1:10][5:1:20][3:1:7], the position is 1, the group is [5:1:20], and the first and
// last numbers give 5 and 20; the stride 1 is dropped.
TEST(ParseIndexRange, ConstraintTexts) {
  ComPtr<INetCDFUtilImpl> util;
  ASSERT_EQ(qm::QmCreateInstance(CLSID_NetCDFUtil, CLSCTX_ALL, INetCDFUtilImpl::iid, util.put_void()), S_OK);
  // Accepted rows come first, then failures. With sst[0:1:10] alone, "lon" at position 2 falls
  // back to the last group and gives 0 to 10. Malformed text fails the call even where the wanted
  // group is sound: in sst[0][1][2]x the group for "time" is a plain [0], yet the answer is
  // E_FAIL. 4294967296 is 2^32, one more than 32 bits can hold.
  const RangeCase cases[] = {
      {"start:stride:stop, the second group", u"http://h/f.nc?sst[0:1:10][5:1:20][3:1:7]", u"lat", S_OK, 5, 20},
      {"start:stride:stop, the third group", u"http://h/f.nc?sst[0:1:10][5:1:20][3:1:7]", u"lon", S_OK, 3, 7},
      {"start:stride:stop, the first group", u"http://h/f.nc?sst[0:1:10][5:1:20][3:1:7]", u"time", S_OK, 0, 10},
      {"a single index", u"http://h/f.nc?sst[2][1:4][0:2:8]", u"time", S_OK, 2, 2},
      {"start:stop", u"http://h/f.nc?sst[2][1:4][0:2:8]", u"lat", S_OK, 1, 4},
      {"the stride is not read", u"http://h/f.nc?sst[2][1:4][0:2:8]", u"lon", S_OK, 0, 8},
      {"start:stop groups in a row", u"http://h/f.nc?v[0:10][5:20]", u"lon", S_OK, 5, 20},
      {"fewer groups than the position: the last", u"http://h/f.nc?sst[0:1:10]", u"lon", S_OK, 0, 10},
      {"the dimension without regard to case", u"https://h/f.nc?sst[0:1:10][5:1:20][3:1:7]", u"LAT", S_OK, 5, 20},
      {"later variables do not count", u"http://h/f.nc?sst[0:1:1][0:1:2][0:1:3],lat[4:6]", u"lat", S_OK, 0, 2},
      {"the first variable's groups only", u"http://h/f.nc?lat[1:3],sst[0][4:5][6:7]", u"lat", S_OK, 1, 3},
      {"a selection after '&'", u"http://h/f.nc?sst[0][1][2]&time>3", u"lon", S_OK, 2, 2},
      {"blanks around names, numbers and groups", u"http://h/f.nc? sst [0 : 1 : 10] [ 5:20 ]", u"lat", S_OK, 5, 20},
      {"a name that is its own dimension", u"http://h/f.nc?depth[3:4]", u"depth", S_OK, 3, 4},
      {"a stop below the start is kept", u"http://h/f.nc?lat[9:2]", u"lat", S_OK, 9, 2},
      {"the dimension is not the variable's", u"http://h/f.nc?sst[0][1][2]", u"depth", E_FAIL},
      {"another variable's dimension", u"http://h/f.nc?lat[1:3],sst[0][4:5][6:7]", u"lon", E_FAIL},
      {"no groups", u"http://h/f.nc?sst", u"lat", E_FAIL},
      {"a path cut at its '?'", u"http://h/f.nc?", u"lat", E_FAIL},
      {"no '?'", u"http://h/f.nc", u"lat", E_FAIL},
      {"not an address", u"/data/f.nc?sst[0][1][2]", u"lat", E_FAIL},
      {"a scheme in capitals", u"HTTP://h/f.nc?sst[0][1][2]", u"lat", E_FAIL},
      {"four numbers", u"http://h/f.nc?sst[0:1:2:3][1][2]", u"time", E_FAIL},
      {"a token that is no number", u"http://h/f.nc?sst[a:2][1][2]", u"time", E_FAIL},
      {"an empty token", u"http://h/f.nc?sst[0:][1][2]", u"time", E_FAIL},
      {"an empty group", u"http://h/f.nc?sst[][1][2]", u"time", E_FAIL},
      {"a negative index", u"http://h/f.nc?sst[-1:2][1][2]", u"time", E_FAIL},
      {"an index beyond 32 bits", u"http://h/f.nc?sst[4294967296][1][2]", u"time", E_FAIL},
      {"an unclosed group", u"http://h/f.nc?sst[0:2", u"time", E_FAIL},
      {"a nested group", u"http://h/f.nc?sst[[1]][1][2]", u"time", E_FAIL},
      {"text after the groups", u"http://h/f.nc?sst[0][1][2]x", u"time", E_FAIL},
      {"text between groups", u"http://h/f.nc?sst[0]x[1][2]", u"lat", E_FAIL},
  };
  for (const RangeCase& c : cases) {
    // The label is added to the message of an expectation that fails in this pass, which is the
    // only way to tell the rows apart.
    SCOPED_TRACE(c.label);
    auto ws = platform::MakeObject<INetCDFWorkspace, AddressWorkspace>(std::u16string(c.address));
    // Reset for each row, so a failing call can't appear to have written the values left by the
    // row before it.
    LONG first = -7, last = -8;
    // The temporary Bstr lives until the end of the full expression, so the raw pointer from get()
    // stays valid throughout the call.
    EXPECT_EQ(util->ParseIndexRange(ws.get(), Bstr(std::u16string_view(c.dimension)).get(), &first, &last), c.hr);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
  // Without a workspace there is no address to read, and the answer is E_FAIL, the same code as
  // for an address that can't be used.
  LONG first = -7, last = -8;
  EXPECT_EQ(util->ParseIndexRange(nullptr, Bstr(u"lat").get(), &first, &last), E_FAIL);
  // The address is one that would otherwise parse, so the null output alone accounts for
  // E_POINTER.
  auto ws = platform::MakeObject<INetCDFWorkspace, AddressWorkspace>(std::u16string(u"http://h/f.nc?lat[1]"));
  EXPECT_EQ(util->ParseIndexRange(ws.get(), Bstr(u"lat").get(), nullptr, &last), E_POINTER);
}

}  // namespace
