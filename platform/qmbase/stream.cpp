/*
 * Reads and writes numbers, strings and whole objects on an IStream in a fixed little-endian form.
 * Everything passes through QmStreamWriteBytes and QmStreamReadBytes, which turn a short transfer
 * into a failure. A string record is an int32 count of UTF-16 units followed by the units; an
 * object record is a class id followed by whatever the object's own Save writes. When loading,
 * counts are compared with the bytes left, class ids with a list of permitted ones, and nesting
 * with a limit, before they are acted on.
 */
#include "qmbase/stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/arrays.h"
#include "host/geometry.h"
#include "host/names.h"
#include "host/property_set.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace qm {
namespace {

// A string or array beyond what the stream can tell is read in pieces of this size, so a
// damaged count costs at most one piece more than the bytes that are really there.
constexpr ULONG kChunkBytes = 64 * 1024;

// The one class each requested interface may create.
struct AllowedClass {
  IID iid;
  CLSID clsid;
};
// An interface without a row here can only be loaded as a null object, because the four-argument
// LoadObject then passes an empty list.
constexpr AllowedClass kAllowedClasses[] = {
    {IStringArray::iid, CLSID_StringArray},     {ILongArray::iid, CLSID_LongArray},
    {IWorkspaceName::iid, CLSID_WorkspaceName}, {IEnvelope::iid, CLSID_Envelope},
    {IPropertySet::iid, CLSID_PropertySet},
};

// The number of LoadObject calls under way on this thread; it rises above one when an object's
// Load loads further objects.
thread_local int g_nesting = 0;

// The destructor lowers the depth on every way out of LoadObject, early error returns included.
struct NestingScope {
  NestingScope() { ++g_nesting; }
  ~NestingScope() { --g_nesting; }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;
};

template <class T>
HRESULT WriteLittleEndian(IStream* stream, T value) {
  std::array<uint8_t, sizeof(T)> bytes;
  std::memcpy(bytes.data(), &value, sizeof(T));  // the platform is little-endian
  return QmStreamWriteBytes(stream, bytes.data(), sizeof(T));
}

// The target is assigned only after all its bytes have arrived, so a failed read leaves it
// unchanged.
template <class T>
HRESULT ReadLittleEndian(IStream* stream, T* value) {
  if (value == nullptr) return E_POINTER;
  std::array<uint8_t, sizeof(T)> bytes;
  const HRESULT hr = QmStreamReadBytes(stream, bytes.data(), sizeof(T));
  if (FAILED(hr)) return hr;
  std::memcpy(value, bytes.data(), sizeof(T));
  return S_OK;
}

}  // namespace

HRESULT QmStreamWriteBytes(IStream* stream, const void* bytes, ULONG count) {
  if (stream == nullptr) return E_POINTER;
  // The stream is not called for zero bytes, so the pointer may be null, as it can be for the
  // empty vector behind an empty string.
  if (count == 0) return S_OK;
  ULONG written = 0;
  const HRESULT hr = stream->Write(bytes, count, &written);
  if (FAILED(hr)) return hr;
  // A stream may report success and still take fewer bytes; that counts as a failure here.
  return written == count ? S_OK : STG_E_MEDIUMFULL;
}

// After a failure the buffer may be partly filled and the stream position may have moved.
HRESULT QmStreamReadBytes(IStream* stream, void* bytes, ULONG count) {
  if (stream == nullptr) return E_POINTER;
  if (count == 0) return S_OK;
  ULONG read = 0;
  const HRESULT hr = stream->Read(bytes, count, &read);
  if (FAILED(hr)) return hr;
  return read == count ? S_OK : E_FAIL;  // a short read is a damaged stream
}

HRESULT QmStreamWrite(IStream* stream, int16_t value) { return WriteLittleEndian(stream, value); }
HRESULT QmStreamWrite(IStream* stream, int32_t value) { return WriteLittleEndian(stream, value); }
HRESULT QmStreamWrite(IStream* stream, double value) { return WriteLittleEndian(stream, value); }
HRESULT QmStreamRead(IStream* stream, int16_t* value) { return ReadLittleEndian(stream, value); }
HRESULT QmStreamRead(IStream* stream, int32_t* value) { return ReadLittleEndian(stream, value); }
HRESULT QmStreamRead(IStream* stream, double* value) { return ReadLittleEndian(stream, value); }

// Written field by field as 4 + 2 + 2 + 8 = 16 bytes; Data4 is a byte array and has no byte order.
HRESULT QmStreamWrite(IStream* stream, const GUID& id) {
  HRESULT hr = WriteLittleEndian(stream, id.Data1);
  if (SUCCEEDED(hr)) hr = WriteLittleEndian(stream, id.Data2);
  if (SUCCEEDED(hr)) hr = WriteLittleEndian(stream, id.Data3);
  if (SUCCEEDED(hr)) hr = QmStreamWriteBytes(stream, id.Data4, sizeof(id.Data4));
  return hr;
}

HRESULT QmStreamRead(IStream* stream, GUID* id) {
  if (id == nullptr) return E_POINTER;
  GUID read{};
  HRESULT hr = ReadLittleEndian(stream, &read.Data1);
  if (SUCCEEDED(hr)) hr = ReadLittleEndian(stream, &read.Data2);
  if (SUCCEEDED(hr)) hr = ReadLittleEndian(stream, &read.Data3);
  if (SUCCEEDED(hr)) hr = QmStreamReadBytes(stream, read.Data4, sizeof(read.Data4));
  if (SUCCEEDED(hr)) *id = read;
  return hr;
}

// No value means the stream cannot tell its size or position, which differs from 0, where nothing
// is left.
std::optional<uint64_t> QmStreamBytesLeft(IStream* stream) {
  if (stream == nullptr) return std::nullopt;
  STATSTG stat{};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return std::nullopt;
  ULARGE_INTEGER position{};
  // Moving by zero from the current place only reports the position.
  if (FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position))) return std::nullopt;
  // A position beyond the end gives 0; the unsigned subtraction would otherwise wrap to a huge
  // number.
  return position.QuadPart < stat.cbSize.QuadPart ? stat.cbSize.QuadPart - position.QuadPart : 0;
}

// Dividing avoids the overflow that count * item_size could have. With 11 bytes left and 2-byte
// items, 11 / 2 = 5, so a count of 5 passes and 6 does not. item_size must not be zero.
bool QmStreamMayHold(IStream* stream, int64_t count, uint64_t item_size) {
  if (count < 0) return false;
  const std::optional<uint64_t> left = QmStreamBytesLeft(stream);
  // An unknown length passes, so callers must still limit what they allocate at a time, as
  // QmStreamReadString does with its pieces.
  if (!left) return true;
  return static_cast<uint64_t>(count) <= *left / item_size;
}

HRESULT QmStreamWriteString(IStream* stream, std::u16string_view text) {
  // At most 1073741823 units, so that the count fits the int32 and the doubled byte size fits a
  // ULONG.
  if (text.size() > static_cast<size_t>(INT32_MAX) / sizeof(char16_t)) return E_INVALIDARG;
  HRESULT hr = QmStreamWrite(stream, static_cast<int32_t>(text.size()));
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> bytes(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    // Low byte first: U+20AC is stored as AC 20.
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return QmStreamWriteBytes(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
}

HRESULT QmStreamReadString(IStream* stream, std::u16string& text) {
  int32_t count = 0;
  HRESULT hr = QmStreamRead(stream, &count);
  if (FAILED(hr)) return hr;
  if (!QmStreamMayHold(stream, count, sizeof(char16_t))) return E_FAIL;
  std::u16string read;
  std::vector<uint8_t> chunk;
  uint64_t remaining = static_cast<uint64_t>(count) * sizeof(char16_t);
  while (remaining > 0) {
    // 40000 units are 80000 bytes, read as 65536 and then 14464. The total and the piece size are
    // both even, so no unit is split between two pieces.
    const ULONG piece = static_cast<ULONG>(std::min<uint64_t>(remaining, kChunkBytes));
    chunk.resize(piece);
    hr = QmStreamReadBytes(stream, chunk.data(), piece);
    if (FAILED(hr)) return hr;
    for (ULONG i = 0; i + 1 < piece; i += 2)
      read.push_back(static_cast<char16_t>(chunk[i] | (static_cast<unsigned>(chunk[i + 1]) << 8)));
    remaining -= piece;
  }
  // The caller's text is replaced only once the whole string has been read.
  text = std::move(read);
  return S_OK;
}

HRESULT String::Write(IStream* stream) const { return QmStreamWriteString(stream, text_); }
HRESULT String::Read(IStream* stream) { return QmStreamReadString(stream, text_); }

// A null object becomes a bare GUID_NULL, which LoadObject turns back into null. The class id goes
// out before the content, so a failing Save leaves an incomplete record in the stream. The unnamed
// int has no effect.
HRESULT SaveObject(IUnknown* object, IStream* stream, int) {
  if (stream == nullptr) return E_POINTER;
  if (object == nullptr) return QmStreamWrite(stream, GUID_NULL);
  ComPtr<IPersistStream> persist;
  if (FAILED(object->QueryInterface(IPersistStream::iid, persist.put_void())) || !persist) return E_NOINTERFACE;
  CLSID clsid{};
  HRESULT hr = persist->GetClassID(&clsid);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = QmStreamWrite(stream, clsid))) return hr;
  return persist->Save(stream, TRUE);
}

HRESULT LoadObject(void** pointer, REFIID iid, IStream* stream, IUnknown* outer, std::span<const CLSID> allowed) {
  if (pointer == nullptr) return E_POINTER;
  *pointer = nullptr;
  if (stream == nullptr) return E_POINTER;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  CLSID clsid{};
  HRESULT hr = QmStreamRead(stream, &clsid);
  if (FAILED(hr)) return hr;
  if (clsid == GUID_NULL) return S_OK;
  // Checked before anything is created, so a class id in the stream cannot by itself cause another
  // class to be made or its library to be loaded.
  if (std::find(allowed.begin(), allowed.end(), clsid) == allowed.end()) return E_FAIL;
  // Bounds the recursion, since a stream can describe objects within objects to a depth that would
  // exhaust the stack.
  if (g_nesting >= kMaxObjectNesting) return E_FAIL;
  NestingScope nested;
  ComPtr<IPersistStream> persist;
  // Any creation error is reported as E_FAIL, whereas an error from the object's own Load below is
  // passed on as it is.
  if (FAILED(QmCreateInstance(clsid, CLSCTX_ALL, IPersistStream::iid, persist.put_void())) || !persist) return E_FAIL;
  if (FAILED(hr = persist->Load(stream))) return hr;
  // On success the caller gets its own reference; the one in persist is released on return.
  if (FAILED(persist->QueryInterface(iid, pointer)) || *pointer == nullptr) {
    *pointer = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

HRESULT LoadObject(void** pointer, REFIID iid, IStream* stream, IUnknown* outer) {
  // The span points into the static table, so it stays valid during the call below.
  std::span<const CLSID> allowed;
  for (const AllowedClass& row : kAllowedClasses)
    if (row.iid == iid) allowed = std::span<const CLSID>(&row.clsid, 1);
  return LoadObject(pointer, iid, stream, outer, allowed);
}

LONG QmStreamGetDocumentVersion(IStream* stream) {
  constexpr LONG kNewest = 6;
  if (stream == nullptr) return kNewest;
  ComPtr<IStreamDocumentVersion> version;
  LONG value = kNewest;
  if (SUCCEEDED(stream->QueryInterface(IStreamDocumentVersion::iid, version.put_void())) && version &&
      SUCCEEDED(version->get_DocumentVersion(&value)))
    return value;
  // Returns the constant rather than value, which a failing get_DocumentVersion may have changed.
  return kNewest;
}

int16_t QmStreamGetSaveVersion(LONG document_version, int count, const int16_t* table) {
  if (count <= 0 || table == nullptr) return -1;
  // Versions outside the table use its nearest end: with three entries, version 6 takes index 2
  // and version -1 takes index 0.
  const LONG position = std::clamp<LONG>(document_version, 0, count - 1);
  return table[position];
}

}  // namespace qm
