// Persistence of the host's name objects in documents: COM's stream persistence and the
// host's document-version question.
#pragma once

#include "com/unknown.h"

struct IStream;

/// A 64-bit unsigned size as stream persistence reports it.
struct ULARGE_INTEGER {
  ULONGLONG QuadPart;
};

struct IPersist : IUnknown {
  static constexpr IID iid = make_guid("{0000010C-0000-0000-C000-000000000046}");
  virtual HRESULT GetClassID(CLSID* clsid) = 0;  // 1

 protected:
  ~IPersist() = default;
};

struct IPersistStream : IPersist {
  static constexpr IID iid = make_guid("{00000109-0000-0000-C000-000000000046}");
  virtual HRESULT IsDirty() = 0;                               // 2
  virtual HRESULT Load(IStream* stream) = 0;                   // 3
  virtual HRESULT Save(IStream* stream, BOOL clear_dirty) = 0;  // 4
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;        // 5

 protected:
  ~IPersistStream() = default;
};

namespace platform {

/// IPersistStream with what the stand-in's persisted host classes answer alike: the class id
/// `kClass` (E_POINTER for a null out), S_OK from IsDirty and no size bound (0; E_POINTER).
/// The class writes Load and Save, and answers IPersist from its QueryOther through PersistOf.
template <const CLSID& kClass>
struct PersistStreamOf : IPersistStream {
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = kClass;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_OK; }
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = 0;
    return S_OK;
  }

 protected:
  ~PersistStreamOf() = default;
  /// IPersist for its iid, else null.
  void* PersistOf(REFIID iid) { return iid == IPersist::iid ? static_cast<IPersist*>(this) : nullptr; }
};

}  // namespace platform

/// Whether an object can be kept in a document of an older version of the host.
struct IDocumentVersionSupport : IUnknown {
  static constexpr IID iid = make_guid("{C9E7A782-3DDC-411F-8A66-908C579F123D}");
  virtual HRESULT SupportsDocumentVersion(LONG version, VARIANT_BOOL* supported) = 0;  // 1
  virtual HRESULT GetSupportedObject(LONG version, IUnknown** object) = 0;            // 2

 protected:
  ~IDocumentVersionSupport() = default;
};
