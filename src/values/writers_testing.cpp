// The test interface's wrappers over the typed writers (nimbara/testing.h).
#include "nimbara/testing.h"

#ifdef NIMBARA_TEST_API
#include "values/put_field_values.h"
#include "values/write_pixel_buffer.h"

namespace vexo::testing {

// The writer takes its no-data value by value and clears it, so the wrapper hands it a temporary
// qm::Variant built from the test's const VARIANT.
template <class S>
bool WritePixelBuffer(const S* pixels, int32_t n, const VARIANT& no_data, const netCDF::NcVar& variable,
                      int32_t type_id, const std::vector<size_t>& start, const std::vector<size_t>& count) {
  // The vexo:: qualifier is needed: inside this namespace the plain name finds the wrapper, which
  // hides the writer.
  return vexo::WritePixelBuffer(pixels, n, qm::Variant(no_data), variable, type_id, start, count);
}

// The element type is picked at run time, so nothing checks `pixels` against the code: 6 reads n
// int16_t values, while 11 returns false with nothing written.
bool WritePixelBufferOfPixelType(int32_t pixel_type, const void* pixels, int32_t n, const VARIANT& no_data,
                                 const netCDF::NcVar& variable, int32_t type_id, const std::vector<size_t>& start,
                                 const std::vector<size_t>& count) {
  return vexo::WritePixelBufferOfPixelType(pixel_type, pixels, n, qm::Variant(no_data), variable, type_id, start,
                                           count);
}

// T is deduced from both `buffer` and `fill`, so a std::vector<float> with a double fill does not
// compile. `buffer` goes on by reference, leaving the caller to see whatever the writer does to
// it.
template <class T>
HRESULT PutFieldValues(const std::vector<qm::Variant>& values, std::vector<T>& buffer, const netCDF::NcVar& variable,
                       const std::vector<size_t>& count, T fill) {
  return vexo::PutFieldValues(values, buffer, variable, count, fill);
}

// The wrapper's body is in this source file, so other files can link only the types instantiated
// here. Each also needs its instantiation of vexo::WritePixelBuffer in write_pixel_buffer.cpp.
#define NIMBARA_TESTING_PIXELS(S)                                                                   \
  template bool WritePixelBuffer<S>(const S*, int32_t, const VARIANT&, const netCDF::NcVar&, int32_t, \
                                    const std::vector<size_t>&, const std::vector<size_t>&);
NIMBARA_TESTING_PIXELS(uint8_t)
NIMBARA_TESTING_PIXELS(int8_t)
NIMBARA_TESTING_PIXELS(int16_t)
NIMBARA_TESTING_PIXELS(uint16_t)
NIMBARA_TESTING_PIXELS(int32_t)
NIMBARA_TESTING_PIXELS(uint32_t)
NIMBARA_TESTING_PIXELS(float)
NIMBARA_TESTING_PIXELS(double)
#undef NIMBARA_TESTING_PIXELS
#define NIMBARA_TESTING_FIELDS(T)                                                                                \
  template HRESULT PutFieldValues<T>(const std::vector<qm::Variant>&, std::vector<T>&, const netCDF::NcVar&, \
                                     const std::vector<size_t>&, T);
NIMBARA_TESTING_FIELDS(uint16_t)
NIMBARA_TESTING_FIELDS(int32_t)
NIMBARA_TESTING_FIELDS(uint32_t)
NIMBARA_TESTING_FIELDS(int64_t)
NIMBARA_TESTING_FIELDS(uint64_t)
NIMBARA_TESTING_FIELDS(float)
NIMBARA_TESTING_FIELDS(double)
#undef NIMBARA_TESTING_FIELDS

}  // namespace vexo::testing
#endif
