// COM's byte stream and a memory stream over a byte buffer. The memory stream carries test
// hooks: the document version it reports, short reads, and a failure after a number of bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "com/com_ptr.h"
#include "com/unknown.h"
#include "host/persist.h"

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001);
constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001D);
constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001E);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070);

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STGTY_STREAM = 2;

struct LARGE_INTEGER {
  LONGLONG QuadPart;
};

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

struct ISequentialStream : IUnknown {
  static constexpr IID iid = make_guid("{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;            // 1
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;  // 2

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
  static constexpr IID iid = make_guid("{0000000C-0000-0000-C000-000000000046}");
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;  // 3
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;                                      // 4
  virtual HRESULT CopyTo(IStream* to, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                         ULARGE_INTEGER* written) = 0;                                        // 5
  virtual HRESULT Commit(DWORD flags) = 0;                                                    // 6
  virtual HRESULT Revert() = 0;                                                               // 7
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;    // 8
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;  // 9
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;                                       // 10
  virtual HRESULT Clone(IStream** copy) = 0;                                                  // 11

 protected:
  ~IStream() = default;
};

/// The stand-in's way for a stream to tell the document version it is written for (the
/// host's documents know it; a stream without this interface counts as the newest).
struct IStreamDocumentVersion : IUnknown {
  static constexpr IID iid = make_guid("{3E0C2B71-8D4A-4F6E-9B15-6A2C7D90E4F3}");
  virtual HRESULT get_DocumentVersion(LONG* version) = 0;  // 1

 protected:
  ~IStreamDocumentVersion() = default;
};

namespace platform {

/// Test hooks of a memory stream.
struct MemoryStreamOptions {
  /// Answered through IStreamDocumentVersion; without it the stream answers no such interface.
  std::optional<LONG> document_version;
  /// Every Read hands out at most half the bytes asked for (at least one less) and S_FALSE.
  bool short_reads = false;
  /// Once this many bytes were read or written, a Read or Write gives `failure` (transferring
  /// what fits before the mark).
  std::optional<uint64_t> fail_after;
  HRESULT failure = STG_E_READFAULT;
  /// Stat answers E_NOTIMPL, as a stream that cannot tell its size.
  bool no_stat = false;
};

/// A new memory stream holding `bytes`, positioned at its start.
NIMBARA_PLATFORM_API ComPtr<IStream> CreateMemoryStream(std::vector<uint8_t> bytes = {},
                                                        const MemoryStreamOptions& options = {});
/// The whole content of a memory stream made by CreateMemoryStream (empty for another stream).
NIMBARA_PLATFORM_API std::vector<uint8_t> MemoryStreamBytes(IStream* stream);

}  // namespace platform
