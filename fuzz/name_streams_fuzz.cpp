// libFuzzer target over the loading of name streams: Load of the raster, feature-class and
// table names, and a views document of names as nchost keeps them (object records limited to
// the three name classes). A loaded name is saved again.
//
// Input: the first byte picks the loader (low two bits) and whether the stream tells its size
// (bit 2; a stream that does not is read in bounded pieces); the rest is the stream.
#include <cstdint>
#include <vector>

#include "com/com_ptr.h"
#include "com/stream.h"
#include "host/names.h"
#include "host/persist.h"
#include "nimbara/clsids.h"
#include "nimbara/exports.h"
#include "qmbase/create_instance.h"
#include "qmbase/stream.h"

namespace {

constexpr CLSID kNameClasses[] = {CLSID_NetCDFRasterDatasetName, CLSID_NetCDFFeatureClassName, CLSID_NetCDFTableName};

void SaveAgain(IUnknown* name) {
  const ComPtr<IStream> out = platform::CreateMemoryStream();
  (void)QueryAs<IPersistStream>(name)->Save(out.get(), TRUE);  // any answer will do; it must not crash
}

void LoadDocument(IStream* stream) {
  int32_t format = 0, version = 0, count = 0;
  if (FAILED(qm::QmStreamRead(stream, &format)) || FAILED(qm::QmStreamRead(stream, &version)) ||
      FAILED(qm::QmStreamRead(stream, &count)) || count < 0 || count > 3)
    return;
  for (int32_t i = 0; i < count; ++i) {
    ComPtr<IName> name;
    if (FAILED(qm::LoadObject(name.put_void(), IName::iid, stream, nullptr, kNameClasses)) || !name) return;
    SaveAgain(name.get());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexoDllRegisterServer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  platform::MemoryStreamOptions options;
  options.no_stat = (data[0] & 4) != 0;
  const ComPtr<IStream> stream = platform::CreateMemoryStream(std::vector<uint8_t>(data + 1, data + size), options);
  const unsigned loader = data[0] & 3;
  if (loader == 3) {
    LoadDocument(stream.get());
    return 0;
  }
  ComPtr<IPersistStream> name;
  if (FAILED(qm::QmCreateInstance(kNameClasses[loader], CLSCTX_ALL, IPersistStream::iid, name.put_void())) || !name)
    return 0;
  if (SUCCEEDED(name->Load(stream.get()))) SaveAgain(name.get());
  return 0;
}
