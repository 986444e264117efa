// Raster datasets used from several threads: a final release racing cache hits of the same view,
// and pixel reads beside re-initialisations and full-name requests of their dataset. The
// suites' names mark them for the ThreadSanitizer pass.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "raster_fixture.h"

namespace {

using namespace nimbara::test;
using Clock = std::chrono::steady_clock;

constexpr const char* kFile = R"(netcdf grid {
dimensions: band = 2 ; y = 8 ; x = 8 ;
variables:
  double y(y) ; double x(x) ;
  float v(band, y, x) ;
data:
  y = 0, 1, 2, 3, 4, 5, 6, 7 ; x = 0, 1, 2, 3, 4, 5, 6, 7 ;
  v = 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
      28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
      55, 56, 57, 58, 59, 60, 61, 62, 63,
      100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120,
      121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141,
      142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162,
      163 ;
}
)";

// Runs `body(thread)` on `threads` threads until `duration` has passed.
template <class Body>
void RunFor(int threads, std::chrono::milliseconds duration, Body body) {
  const auto end = Clock::now() + duration;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      while (Clock::now() < end) body(t);
    });
  for (std::thread& worker : workers) worker.join();
}

TEST(ViewCacheThreads, AFinalReleaseRacingCacheHitsNeverMeetsAFreedDataset) {
  TempDir dir;
  Ncgen(kFile, dir / "grid.nc");
  OpenedFile file = OpenThroughFactory(dir / "grid.nc");
  ASSERT_TRUE(file.workspace);
  std::atomic<int> failures{0}, opened{0};
  RunFor(8, std::chrono::milliseconds(3000), [&](int t) {
    // Half the threads open and drop at once, half keep the dataset a little: final releases
    // and cache hits of the one view meet all the time.
    const auto dataset = OpenRaster(file, ViewRequest(u"v", u"x", u"y", u"band"));
    if (!dataset) {
      ++failures;
      return;
    }
    ++opened;
    LONG columns = 0;
    if (FAILED(QueryAs<INetCDFRasterPropsPS>(dataset.get())->get_Width(&columns)) || columns != 8) ++failures;
    if (t % 2 == 1) std::this_thread::yield();
  });
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(opened.load(), 8);
}

TEST(RasterReadThreads, ReadsBesideReinitializeAndFullNames) {
  TempDir dir;
  Ncgen(kFile, dir / "grid.nc");
  OpenedFile file = OpenThroughFactory(dir / "grid.nc");
  const auto dataset = OpenRaster(file, ViewRequest(u"v", u"x", u"y", u"band"));
  ASSERT_TRUE(dataset);
  std::atomic<int> wrong{0}, reads{0}, failed_setups{0}, failed_names{0}, failed_reads{0}, rebuilding{0};
  std::atomic<HRESULT> last_read_failure{S_OK};
  RunFor(6, std::chrono::milliseconds(2000), [&](int t) {
    if (t == 0) {
      if (FAILED(dataset.As<IRasterDataset3>()->Reinitialize())) ++failed_setups;
      return;
    }
    if (t == 1) {
      ComPtr<IName> name;
      if (FAILED(dataset->get_FullName(name.put()))) ++failed_names;
      return;
    }
    const LONG band_index = t % 2;
    ComPtr<IRasterBand> band;
    const HRESULT item = QueryAs<IRasterBandCollection>(dataset.get())->Item(band_index, band.put());
    if (item == E_INVALIDARG) {
      ++rebuilding;  // the band list is being rebuilt: the index is not there yet
      return;
    }
    if (item != S_OK || !band) {
      ++wrong;
      return;
    }
    const auto block = NewBlock(1, 8, 8, 9);
    if (const HRESULT hr = band.As<IRawPixels>()->Read(Point(0, 0).get(), block.get()); hr != S_OK) {
      ++failed_reads;
      last_read_failure = hr;
      return;
    }
    ++reads;
    // y increases: the top row is y = 7.
    if (PlaneValues(block.get(), 0)[0] != 100.0 * band_index + 56) ++wrong;
    qm::Variant no_data;
    if (FAILED(band.As<IRasterProps>()->get_NoDataValue(&no_data))) ++wrong;
  });
  EXPECT_EQ(failed_setups.load(), 0);
  EXPECT_EQ(failed_names.load(), 0);
  EXPECT_EQ(failed_reads.load(), 0) << "last failure " << std::hex << last_read_failure.load();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(reads.load(), 0) << rebuilding.load() << " looks found the band list being rebuilt";
  for (LONG band_index : {0, 1}) {
    ComPtr<IRasterBand> band;
    EXPECT_EQ(QueryAs<IRasterBandCollection>(dataset.get())->Item(band_index, band.put()), S_OK)
        << "the band list is whole again";
  }
}

}  // namespace
