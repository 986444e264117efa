// The COM boundary: exceptions inside, HRESULTs at the interface.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include <ncException.h>

#include "com/types.h"

namespace vexo {

/// An internal failure that carries the HRESULT the interface must answer.
class HResultError : public std::runtime_error {
 public:
  explicit HResultError(HRESULT hr, const char* what = "") : std::runtime_error(what), hr_(hr) {}
  HRESULT code() const noexcept { return hr_; }

 private:
  HRESULT hr_;
};

[[noreturn]] inline void ThrowHr(HRESULT hr, const char* what = "") { throw HResultError(hr, what); }
inline HRESULT ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) ThrowHr(hr);
  return hr;
}

/// Tests a pointer out value (E_POINTER when null) and clears it before work.
template <class T>
void InitOut(T** out) {
  if (out == nullptr) ThrowHr(E_POINTER);
  *out = nullptr;
}
template <class T>
void CheckOut(T* out) {
  if (out == nullptr) ThrowHr(E_POINTER);
}

/// Runs an operation body and turns whatever escapes it into the answer: the carried code
/// of an HResultError, E_OUTOFMEMORY for std::bad_alloc, `library_failure` for an exception
/// of the netCDF library, E_FAIL for anything else.
template <class Body>
HRESULT Boundary(Body&& body, HRESULT library_failure = static_cast<HRESULT>(0x80004005)) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const HResultError& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return static_cast<HRESULT>(0x8007000E);
  } catch (const netCDF::exceptions::NcException&) {
    return library_failure;
  } catch (...) {
    return static_cast<HRESULT>(0x80004005);
  }
}

}  // namespace vexo
