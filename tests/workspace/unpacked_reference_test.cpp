// Unpacked values checked against an independent reader: Debian's netCDF4 module for Python
// (python3-netcdf4), run by Debian's own interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "list_helpers.h"
#include "workspace_fixture.h"

namespace {

using namespace nimbara::test;


// Prints the dtype of the unpacked values, then one line per value in row-major order:
// "m" for a masked one, else the value as an exact decimal.
const char* kReader = R"(import sys
import netCDF4
import numpy
with netCDF4.Dataset(sys.argv[1]) as d:
    data = numpy.ma.asarray(d[sys.argv[2]][:]).reshape(-1)
    mask = numpy.ma.getmaskarray(data)
    print(data.dtype)
    for masked, value in zip(mask, numpy.asarray(data.data)):
        print("m" if masked else repr(float(value)))
)";

struct Reference {
  std::string dtype;
  std::vector<std::optional<double>> values;  // nothing where masked
};

// The reference reader's values (python3 with netCDF4 and numpy, checked by the caller).
Reference ReadWithPython(const TempDir& dir, const fs::path& file, const std::string& variable) {
  const fs::path script = dir / "reader.py";
  std::ofstream(script) << kReader;
  int code = 0;
  const std::string output =
      RunCommand(Python3() + " '" + script.string() + "' '" + file.string() + "' '" + variable + "' 2>/dev/null", &code);
  EXPECT_EQ(code, 0) << "the reference reader failed";
  Reference reference;
  std::istringstream in(output);
  std::getline(in, reference.dtype);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "m")
      reference.values.emplace_back();
    else
      reference.values.emplace_back(std::strtod(line.c_str(), nullptr));
  }
  return reference;
}

// Distance in units in the last place between two finite values of the same type.
template <class F, class Bits>
Bits UlpDistance(F a, F b) {
  auto ordered = [](F x) {
    Bits bits;
    std::memcpy(&bits, &x, sizeof bits);
    const Bits sign = Bits{1} << (sizeof(Bits) * 8 - 1);
    return (bits & sign) ? ~bits + 1 : bits | sign;  // monotonic in x
  };
  const Bits x = ordered(a), y = ordered(b);
  return x > y ? x - y : y - x;
}

// The module's unpacked values of `variable` against the reference reader's: unmasked cells
// within one unit in the last place, cells holding a no-data value as stored, unscaled.
void CompareWithReference(const fs::path& file, const std::string& variable, const std::vector<double>& no_data) {
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");
  NIMBARA_REQUIRE_PYTHON_MODULE("numpy");
  TempDir dir;
  const Reference reference = ReadWithPython(dir, file, variable);

  auto connection = Connected(file);
  auto ws = QueryAs<INetCDFWorkspace>(connection.get());
  auto impl = QueryAs<INetCDFWorkspaceImpl>(connection.get());
  ComPtr<IVariantArray> array;
  ASSERT_EQ(ws->GetVariableValues(Bstr(variable).get(), array.put()), S_OK);
  const std::vector<qm::Variant> values = Values(array.get());

  // The stored values, for the cells the reference masks.
  ComPtr<IStringArray> dims;
  ASSERT_EQ(ws->GetVariableDimensions(Bstr(variable).get(), dims.put()), S_OK);
  std::vector<LONG> start, count;
  for (const std::string& dim : Names(dims.get())) {
    ULONG size = 0;
    ASSERT_EQ(ws->GetSize(Bstr(dim).get(), &size), S_OK);
    start.push_back(0);
    count.push_back(static_cast<LONG>(size));
  }
  ComPtr<IVariantArray> raw_array;
  ASSERT_EQ(impl->ReadHyperslab(Bstr(variable).get(), start.data(), count.data(), raw_array.put()), S_OK);
  const std::vector<qm::Variant> raw = Values(raw_array.get());

  ASSERT_EQ(values.size(), reference.values.size());
  ASSERT_EQ(raw.size(), values.size());
  const VARTYPE vt = reference.dtype == "float32" ? VT_R4 : VT_R8;
  size_t compared = 0, unscaled = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(values[i].vt, vt);
    const double stored = AsDouble(raw[i]);
    if (!reference.values[i]) {
      // Masked by the reference (a no-data value, or outside a valid range it applies).
      if (std::find(no_data.begin(), no_data.end(), stored) == no_data.end()) continue;
      EXPECT_EQ(AsDouble(values[i]), stored);
      ++unscaled;
      continue;
    }
    if (vt == VT_R4)
      EXPECT_LE((UlpDistance<float, uint32_t>(values[i].fltVal, static_cast<float>(*reference.values[i]))), 1u)
          << values[i].fltVal << " vs " << *reference.values[i];
    else
      EXPECT_LE((UlpDistance<double, uint64_t>(values[i].dblVal, *reference.values[i])), 1u)
          << values[i].dblVal << " vs " << *reference.values[i];
    ++compared;
  }
  EXPECT_GT(compared, 0u);
  if (!no_data.empty()) {
    EXPECT_GT(unscaled, 0u);
  }
}

// ubyte.nc is not compared: the reference applies _Unsigned, the module does not.
TEST(UnpackedReference, SoilMoistureOfARealFile) {
  NIMBARA_REQUIRE_TESTDATA(file, "packing/issue671.nc");
  CompareWithReference(file, "soil_moisture", {-1.0});
}

TEST(UnpackedReference, GeneratedPackedVariables) {
  TempDir dir;
  Ncgen(R"(netcdf packed {
dimensions: y = 3 ; x = 4 ;
variables:
  short t(y, x) ;
    t:scale_factor = 0.01f ;
    t:add_offset = 273.15f ;
    t:_FillValue = -32767s ;
    t:missing_value = -9999s ;
  short d(y, x) ;
    d:scale_factor = 0.001 ;
    d:add_offset = -5. ;
    d:_FillValue = -1s ;
data:
  t = -32767, -9999, 0, 1, 100, 12345, -12345, 32766, 5, -7, 7, 8 ;
  d = -1, 0, 1, 2, 999, -999, 32767, -32768, 12, 13, 14, 15 ;
}
)",
        dir / "packed.nc");
  {
    SCOPED_TRACE("float scale and offset, both no-data values");
    CompareWithReference(dir / "packed.nc", "t", {-32767.0, -9999.0});
  }
  {
    SCOPED_TRACE("double scale and offset");
    CompareWithReference(dir / "packed.nc", "d", {-1.0});
  }
}

}  // namespace
