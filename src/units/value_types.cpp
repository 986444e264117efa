// Values of a given type: a text read as a value of a variable's element type, and the
// default no-data value of a host field kind.
#include <netcdf.h>

#include <cfloat>
#include <cstdint>
#include <limits>

#include "com/com_ptr.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "values/narrowing.h"

namespace vexo {
namespace {

// The text read as the framework's integer and decimal readers read it.
struct ParsedText {
  long long whole;  // the leading decimal integer (strtoll: saturated at the 64-bit ends)
  double number;    // the leading decimal number
};

// The text as a 32-bit long, as the host's long reader gives it: saturated at its ends.
int32_t AsLong(long long whole) {
  if (whole > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (whole < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(whole);
}

struct ParseRow {
  LONG type_id;
  qm::Variant (*make)(const ParsedText&);
};

// By the variable's type; 0 stands for an absent variable. The small integer types keep the
// low bits of the integer; NC_UINT its low 32 bits, so the whole unsigned range parses; the
// 64-bit types the integer whole, widened with its sign for NC_UINT64.
constexpr ParseRow kParseTable[] = {
    {NC_CHAR, [](const ParsedText& t) { return qm::Variant::I1(static_cast<int8_t>(t.whole)); }},
    {NC_BYTE, [](const ParsedText& t) { return qm::Variant::UI1(static_cast<uint8_t>(t.whole)); }},
    {NC_SHORT, [](const ParsedText& t) { return qm::Variant::I2(static_cast<int16_t>(t.whole)); }},
    {NC_USHORT, [](const ParsedText& t) { return qm::Variant::UI2(static_cast<uint16_t>(t.whole)); }},
    {NC_INT, [](const ParsedText& t) { return qm::Variant::I4(AsLong(t.whole)); }},
    {0, [](const ParsedText& t) { return qm::Variant::I4(AsLong(t.whole)); }},
    {NC_UINT, [](const ParsedText& t) { return qm::Variant::UI4(static_cast<uint32_t>(t.whole)); }},
    {NC_INT64, [](const ParsedText& t) { return qm::Variant::I8(static_cast<int64_t>(t.whole)); }},
    {NC_UINT64, [](const ParsedText& t) { return qm::Variant::UI8(static_cast<uint64_t>(t.whole)); }},
    {NC_FLOAT, [](const ParsedText& t) { return qm::Variant::R4(NarrowTo<float>(t.number)); }},
    {NC_DOUBLE, [](const ParsedText& t) { return qm::Variant::R8(t.number); }},
};

struct NoDataRow {
  LONG field_kind;
  qm::Variant (*make)();
};

// 65536 for small integers is the host's own default and is kept as it is.
constexpr NoDataRow kNoDataTable[] = {
    {0, [] { return qm::Variant::I4(0x10000); }},
    {1, [] { return qm::Variant::I4(std::numeric_limits<int32_t>::max()); }},
    {2, [] { return qm::Variant::R4(std::numeric_limits<float>::lowest()); }},
    {3, [] { return qm::Variant::R8(std::numeric_limits<double>::lowest()); }},
};

}  // namespace

/// The text as a VARIANT of the variable's element type (an absent variable counts as an int
/// variable): NC_CHAR VT_I1 and NC_BYTE VT_UI1 (low byte), NC_SHORT VT_I2, NC_USHORT VT_UI2,
/// NC_INT VT_I4, NC_UINT VT_UI4, NC_INT64 VT_I8, NC_UINT64 VT_UI8, NC_FLOAT VT_R4, NC_DOUBLE
/// VT_R8. S_FALSE with VT_EMPTY for a type without a mapping (NC_UBYTE, NC_STRING); E_FAIL
/// for a null ws.
HRESULT NetCDFUtil::ParseValue(INetCDFWorkspace* ws, BSTR variable, BSTR text, VARIANT* value) {
  return Boundary([&]() -> HRESULT {
    CheckOut(value);
    VariantInit(value);
    if (ws == nullptr) return E_FAIL;
    LONG type = 0;
    if (ComPtr<INetCDFWorkspaceImpl> impl = QueryAs<INetCDFWorkspaceImpl>(ws))
      if (FAILED(impl->GetVariableType(variable, &type))) type = 0;
    const qm::String source = qm::String::FromBstr(text);
    const ParsedText parsed{source.ToLong(), source.ToDouble()};
    for (const ParseRow& row : kParseTable) {
      if (row.type_id != type) continue;
      row.make(parsed).DetachTo(value);
      return S_OK;
    }
    return S_FALSE;
  });
}

/// The default no-data value of a host field kind: 0 (small integer) VT_I4 65536, 1 (integer)
/// VT_I4 2147483647, 2 (single) VT_R4 the lowest float, 3 (double) VT_R8 the lowest double,
/// any other kind an empty VT_BSTR owned by the VARIANT. S_OK.
HRESULT NetCDFUtil::GetDefaultNoData(LONG field_kind, VARIANT* value) {
  return Boundary([&]() -> HRESULT {
    CheckOut(value);
    VariantInit(value);
    for (const NoDataRow& row : kNoDataTable) {
      if (row.field_kind != field_kind) continue;
      row.make().DetachTo(value);
      return S_OK;
    }
    qm::Variant empty = qm::Variant::Text(u"");
    if (empty.bstrVal == nullptr) return E_OUTOFMEMORY;
    empty.DetachTo(value);
    return S_OK;
  });
}

}  // namespace vexo
