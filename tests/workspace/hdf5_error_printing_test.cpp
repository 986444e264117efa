// HDF5 prints its error stacks on any thread that has not turned the printing off; the module
// turns it off on every thread that calls netCDF-C, so a worker's reads print nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "host/arrays.h"
#include "openers.h"

namespace {

using namespace nimbara::test;

// Everything written to file descriptor 2 while it lives.
class StderrCapture {
 public:
  explicit StderrCapture(const fs::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { Stop(); }
  std::string Stop() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, 2);
      ::close(saved_);
      saved_ = -1;
    }
    std::ifstream in(file_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path file_;
  int saved_ = -1;
};

TEST(Hdf5ErrorPrinting, OtherThreadsReadingNetCDF4FilesPrintNothing) {
  TempDir dir;
  Ncgen(R"(netcdf t {
dimensions: time = UNLIMITED ; x = 3 ;
variables:
  float temp(time, x) ; temp:long_name = "temperature" ; temp:units = "K" ;
  double x(x) ;
data: temp = 1, 2, 3, 4, 5, 6 ; x = 1, 2, 3 ;
}
)",
        dir / "valid.nc", "nc4");
  std::string bytes;
  {
    std::ifstream in(dir / "valid.nc", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // A variable's object header damaged: its checksum fails, the open fails inside HDF5.
  const size_t header = bytes.find("OHDR", bytes.find("OHDR") + 1);
  ASSERT_NE(header, std::string::npos);
  bytes[header + 8] = static_cast<char>(bytes[header + 8] ^ 0x01);
  std::ofstream(dir / "damaged.nc", std::ios::binary) << bytes;

  // netCDF-C silences HDF5 on the thread that first opens a netCDF-4 file: this one.
  ASSERT_EQ(OpenThreeWays(dir / "valid.nc"), kOpened);
  StderrCapture capture(dir / "stderr.txt");
  std::thread worker([&] {
    auto ws = NewWorkspace(dir / "valid.nc");
    EXPECT_EQ(ws->Connect(), S_OK);
    auto workspace = QueryAs<INetCDFWorkspace>(ws.get());
    ComPtr<IStringArray> names;
    EXPECT_EQ(workspace->GetVariableNames(names.put()), S_OK);
    ComPtr<IVariantArray> values;
    EXPECT_EQ(workspace->GetVariableValues(Bstr(std::u16string_view(u"temp")).get(), values.put()), S_OK);
    qm::Variant missing;
    // An attribute the variable does not have: HDF5 fails the lookup inside netCDF-C.
    (void)workspace->GetAttributeValue(Bstr(std::u16string_view(u"temp")).get(),
                                       Bstr(std::u16string_view(u"no_such_attribute")).get(), 0, &missing);
    EXPECT_EQ(OpenThreeWays(dir / "damaged.nc"), kRefused);
  });
  worker.join();
  EXPECT_EQ(capture.Stop(), "");
}

}  // namespace
