#include "values/write_pixel_buffer.h"

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>

#include "com/visit_number.h"
#include "server/boundary.h"
#include "values/element_types.h"
#include "values/memory_budget.h"
#include "values/narrowing.h"
#include "values/typed_write.h"

namespace vexo {
namespace {

/// One pixel in the target type: integers by C++'s own conversions (extension by the source's
/// signedness, the low bits of a narrower target, one rounding into a floating type); floating
/// values by the narrowing table, so that a fill and its missing_value agree.
template <class T, class S>
inline T ConvertPixel(S value) {
  if constexpr (std::is_floating_point_v<S>) {
    return NarrowTo<T>(static_cast<double>(value));
  } else {
    return static_cast<T>(value);
  }
}

/// The conversion buffer of this thread's writes. Blocks of one export are alike, so the buffer
/// is kept for the next one instead of faulting fresh pages in for every block; beyond
/// kKeptBytes it is returned after the write.
class ScratchBuffer {
 public:
  static constexpr size_t kKeptBytes = size_t{64} << 20;
  template <class T>
  T* Take(size_t values) {
    const size_t bytes = values * sizeof(T);
    if (bytes > capacity_) {
      storage_.reset();
      capacity_ = 0;
      storage_ = std::make_unique_for_overwrite<std::max_align_t[]>((bytes + sizeof(std::max_align_t) - 1) /
                                                                     sizeof(std::max_align_t));
      capacity_ = bytes;
    }
    return reinterpret_cast<T*>(storage_.get());
  }
  void Done() {
    if (capacity_ > kKeptBytes) {
      storage_.reset();
      capacity_ = 0;
    }
  }

 private:
  std::unique_ptr<std::max_align_t[]> storage_;
  size_t capacity_ = 0;
};
thread_local ScratchBuffer scratch;

// A loop of its own over unaliased buffers, so that it vectorizes.
template <class T, class S>
void ConvertPixels(const S* __restrict pixels, T* __restrict out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = ConvertPixel<T>(pixels[i]);
}

// The pixel count once the variable stores T and the hyperslab holds n pixels; throws otherwise.
template <class T, class S>
size_t CheckedPixelCount(const S* pixels, int32_t n, const netCDF::NcVar& variable, const std::vector<size_t>& start,
                         const std::vector<size_t>& count) {
  if (n < 0 || (n > 0 && pixels == nullptr)) ThrowHr(E_FAIL, "no pixels");
  if (!StoresElementType<T>(variable)) ThrowHr(E_FAIL, "the type id is not the variable's type");
  const auto values = static_cast<size_t>(n);
  const std::optional<uint64_t> expected = WriteValueCount(variable, start, count);
  if (!expected || *expected != values) ThrowHr(E_FAIL, "count does not hold n pixels");
  return values;
}

// The pixels converted into this thread's scratch buffer, `mend` run over them, then written.
template <class T, class S, class Mend>
void WriteThroughScratch(const S* pixels, size_t values, const netCDF::NcVar& variable,
                         const std::vector<size_t>& start, const std::vector<size_t>& count, Mend mend) {
  if (!FitsMemoryBudget(values, sizeof(T))) ThrowHr(E_OUTOFMEMORY, "a pixel buffer beyond the memory budget");
  struct Release {
    ~Release() { scratch.Done(); }
  } release;
  T* buffer = scratch.Take<T>(values);
  ConvertPixels(pixels, buffer, values);
  mend(buffer);
  WriteHyperslab<T>(variable, start, count, std::span<const T>(buffer, values));
}

template <class T, class S>
void WriteConverted(const S* pixels, int32_t n, const netCDF::NcVar& variable, const std::vector<size_t>& start,
                    const std::vector<size_t>& count) {
  const size_t values = CheckedPixelCount<T>(pixels, n, variable, start, count);
  if constexpr (std::is_same_v<S, T>) {
    // Already in the variable's type: the pixels are written as they are.
    WriteHyperslab<T>(variable, start, count, std::span<const T>(pixels, values));
  } else {
    WriteThroughScratch<T>(pixels, values, variable, start, count, [](T*) {});
  }
}

// The write of `write` on the element type of `type_id`, with any failure caught.
template <class Write>
bool WriteOnTargetType(int32_t type_id, Write write) {
  // NC_CHAR holds text: the library refuses numbers into it.
  if (type_id == NC_CHAR) return false;
  const HRESULT hr = Boundary([&]() -> HRESULT { return DispatchOnType(type_id, write) ? S_OK : E_FAIL; });
  return SUCCEEDED(hr);
}

}  // namespace

template <class S>
bool WritePixelBuffer(const S* pixels, int32_t n, qm::Variant no_data, const netCDF::NcVar& variable, int32_t type_id,
                      const std::vector<size_t>& start, const std::vector<size_t>& count) {
  no_data.Clear();  // the block's no-data value changes nothing that is written
  return WriteOnTargetType(type_id, [&]<class T>() { WriteConverted<T>(pixels, n, variable, start, count); });
}

namespace {

/// `write` called with the element type of a host pixel type; false for any other pixel type.
template <class Write>
bool OnPixelType(int32_t pixel_type, Write& write) {
  switch (pixel_type) {
    case 0:
    case 1:
    case 2:
    case 3:
      return write.template operator()<uint8_t>();
    case 4:
      return write.template operator()<int8_t>();
    case 5:
      return write.template operator()<uint16_t>();
    case 6:
      return write.template operator()<int16_t>();
    case 7:
      return write.template operator()<uint32_t>();
    case 8:
      return write.template operator()<int32_t>();
    case 9:
      return write.template operator()<float>();
    case 10:
      return write.template operator()<double>();
    default:
      return false;
  }
}

}  // namespace

bool WritePixelBufferOfPixelType(int32_t pixel_type, const void* pixels, int32_t n, qm::Variant no_data,
                                 const netCDF::NcVar& variable, int32_t type_id, const std::vector<size_t>& start,
                                 const std::vector<size_t>& count) {
  auto write = [&]<class S>() {
    return WritePixelBuffer(static_cast<const S*>(pixels), n, std::move(no_data), variable, type_id, start, count);
  };
  return OnPixelType(pixel_type, write);
}

namespace {

// The missing value as C++ converts its number (floating values too, not through NarrowTo); T{}
// for a VARIANT that holds no number.
template <class T>
T MissingAs(const VARIANT& v) {
  T value{};
  VisitNumber(v, [&](auto x) { value = static_cast<T>(x); });
  return value;
}

template <class T, class S>
void WriteConvertedMasked(const S* pixels, const uint8_t* mask, int32_t n, const VARIANT& missing,
                          const netCDF::NcVar& variable, const std::vector<size_t>& start,
                          const std::vector<size_t>& count) {
  const size_t values = CheckedPixelCount<T>(pixels, n, variable, start, count);
  const T replacement = MissingAs<T>(missing);
  WriteThroughScratch<T>(pixels, values, variable, start, count, [&](T* buffer) {
    for (size_t i = 0; i < values; ++i) {
      if (mask[i] == 0) buffer[i] = replacement;
    }
  });
}

template <class S>
bool WriteMasked(const S* pixels, const uint8_t* mask, int32_t n, const VARIANT& missing,
                 const netCDF::NcVar& variable, int32_t type_id, const std::vector<size_t>& start,
                 const std::vector<size_t>& count) {
  return WriteOnTargetType(
      type_id, [&]<class T>() { WriteConvertedMasked<T>(pixels, mask, n, missing, variable, start, count); });
}

}  // namespace

bool WriteMaskedPixelBufferOfPixelType(int32_t pixel_type, const void* pixels, const uint8_t* mask, int32_t n,
                                       const VARIANT& missing, const netCDF::NcVar& variable, int32_t type_id,
                                       const std::vector<size_t>& start, const std::vector<size_t>& count) {
  if (mask == nullptr) {
    return WritePixelBufferOfPixelType(pixel_type, pixels, n, qm::Variant(), variable, type_id, start, count);
  }
  auto write = [&]<class S>() {
    return WriteMasked(static_cast<const S*>(pixels), mask, n, missing, variable, type_id, start, count);
  };
  return OnPixelType(pixel_type, write);
}

#define NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE(S)                                                   \
  template bool WritePixelBuffer<S>(const S*, int32_t, qm::Variant, const netCDF::NcVar&, int32_t, \
                                    const std::vector<size_t>&, const std::vector<size_t>&);
NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE(uint8_t)
NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE(int8_t)
NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE(int16_t)
NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE(uint16_t)
NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE(int32_t)
NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE(uint32_t)
NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE(float)
NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE(double)
#undef NIMBARA_WRITE_PIXEL_BUFFER_INSTANTIATE

}  // namespace vexo
