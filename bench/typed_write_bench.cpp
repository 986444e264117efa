// The typed writers against netCDF-C++4's own write of a buffer already in the variable's
// type. Each iteration writes the same block twice into one netCDF-4 file (page cache warm):
// once through the module's writer (conversion and write), once straight from a converted
// buffer. The time shown is the writer's; the counter "conversion_share" is the part of it
// the conversion takes, (writer - library) / writer.
//
// WritePixelBuffer: a 4000 x 2000 float block into NC_SHORT, NC_FLOAT and NC_DOUBLE variables.
// PutFieldValues: 10^6 VARIANTs (VT_R8 and VT_I4, every tenth VT_NULL) into NC_INT and
// NC_DOUBLE variables.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <netcdf>
#include <string>
#include <vector>

#include "nimbara/testing.h"
#include "qmbase/string.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kColumns = 4000;
constexpr size_t kRows = 2000;
constexpr size_t kFieldValues = 1000000;

/// One scratch netCDF-4 file, removed at the end.
class ScratchFile {
 public:
  ScratchFile() {
    char pattern[] = "/tmp/nimbara-write-bench-XXXXXX";
    dir_ = mkdtemp(pattern) ? fs::path(pattern) : fs::temp_directory_path();
    file_ = std::make_unique<netCDF::NcFile>((dir_ / "bench.nc").string(), netCDF::NcFile::replace,
                                             netCDF::NcFile::nc4);
  }
  ~ScratchFile() {
    file_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  netCDF::NcFile& file() { return *file_; }

 private:
  fs::path dir_;
  std::unique_ptr<netCDF::NcFile> file_;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

/// Runs `writer` and `library` once per iteration, timing the writer; reports the share.
template <class Writer, class Library>
void Compare(benchmark::State& state, Writer&& writer, Library&& library) {
  double writer_seconds = 0.0, library_seconds = 0.0;
  for (auto _ : state) {
    const auto a = Clock::now();
    if (!writer()) {
      state.SkipWithError("the writer refused the block");
      return;
    }
    const auto b = Clock::now();
    library();
    const auto c = Clock::now();
    writer_seconds += Seconds(b - a);
    library_seconds += Seconds(c - b);
    state.SetIterationTime(Seconds(b - a));
  }
  state.counters["conversion_share"] = writer_seconds > 0 ? (writer_seconds - library_seconds) / writer_seconds : 0;
  state.counters["library_ms"] =
      benchmark::Counter(1e3 * library_seconds / static_cast<double>(state.iterations()));
}

template <class T>
void BM_WritePixelBufferFloat(benchmark::State& state) {
  ScratchFile scratch;
  const netCDF::NcDim y = scratch.file().addDim("y", kRows);
  const netCDF::NcDim x = scratch.file().addDim("x", kColumns);
  const netCDF::NcType type(std::is_same_v<T, int16_t> ? NC_SHORT : std::is_same_v<T, float> ? NC_FLOAT : NC_DOUBLE);
  const netCDF::NcVar written = scratch.file().addVar("written", type, {y, x});
  const netCDF::NcVar direct = scratch.file().addVar("direct", type, {y, x});
  std::vector<float> pixels(kRows * kColumns);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>(std::sin(0.001 * i) * 3000.0);
  std::vector<T> converted(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) converted[i] = static_cast<T>(pixels[i]);
  const int type_id = type.getId();
  qm::Variant no_data = qm::Variant::R8(-9999.0);
  Compare(
      state,
      [&] {
        return vexo::testing::WritePixelBuffer(pixels.data(), static_cast<int32_t>(pixels.size()), no_data, written,
                                               type_id, {0, 0}, {kRows, kColumns});
      },
      [&] { direct.putVar({0, 0}, {kRows, kColumns}, converted.data()); });
}
BENCHMARK_TEMPLATE(BM_WritePixelBufferFloat, int16_t)->Name("WritePixelBuffer/float_to_NC_SHORT")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WritePixelBufferFloat, float)->Name("WritePixelBuffer/float_to_NC_FLOAT")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WritePixelBufferFloat, double)->Name("WritePixelBuffer/float_to_NC_DOUBLE")->UseManualTime()->Unit(benchmark::kMillisecond);

template <class T>
void BM_PutFieldValues(benchmark::State& state) {
  ScratchFile scratch;
  const netCDF::NcDim n = scratch.file().addDim("n", kFieldValues);
  const netCDF::NcType type(std::is_same_v<T, int32_t> ? NC_INT : NC_DOUBLE);
  const netCDF::NcVar written = scratch.file().addVar("written", type, {n});
  const netCDF::NcVar direct = scratch.file().addVar("direct", type, {n});
  std::vector<qm::Variant> values;
  values.reserve(kFieldValues);
  for (size_t i = 0; i < kFieldValues; ++i) {
    if (i % 10 == 9) {
      values.push_back(qm::Variant::Null());
    } else if (i % 2 == 0) {
      values.push_back(qm::Variant::R8(0.5 * static_cast<double>(i)));
    } else {
      values.push_back(qm::Variant::I4(static_cast<int32_t>(i)));
    }
  }
  std::vector<T> converted(kFieldValues, static_cast<T>(-9999));
  Compare(
      state,
      [&] {
        std::vector<T> buffer;
        return vexo::testing::PutFieldValues<T>(values, buffer, written, {}, static_cast<T>(-9999)) == S_OK;
      },
      [&] { direct.putVar(converted.data()); });
}
BENCHMARK_TEMPLATE(BM_PutFieldValues, int32_t)->Name("PutFieldValues/VARIANT_to_NC_INT")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PutFieldValues, double)->Name("PutFieldValues/VARIANT_to_NC_DOUBLE")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
