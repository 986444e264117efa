// The framework's stream records: raw little-endian int16 and int32, strings (an int32 count
// of UTF-16 units, then the units), objects (the 16-byte class id, then the object's own
// content; GUID_NULL alone for no object), and the document-version questions. Reads are
// bounded: every count is checked against the bytes the stream has left (or read in 64 KiB
// chunks when it cannot tell), a short read fails, and LoadObject creates only the class that
// the requested interface allows, nested at most three deep. docs/format/name-streams.md
// writes the records down.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "com/guid.h"
#include "com/stream.h"

namespace qm {

/// Writes the raw little-endian bytes; the stream's code when the write fails or is short
/// (STG_E_MEDIUMFULL for a short write answering success).
NIMBARA_PLATFORM_API HRESULT QmStreamWrite(IStream* stream, int16_t value);
NIMBARA_PLATFORM_API HRESULT QmStreamWrite(IStream* stream, int32_t value);
/// Reads the raw little-endian bytes; E_POINTER for a null value; the stream's failure code;
/// E_FAIL for a short read (the value unchanged).
NIMBARA_PLATFORM_API HRESULT QmStreamRead(IStream* stream, int16_t* value);
NIMBARA_PLATFORM_API HRESULT QmStreamRead(IStream* stream, int32_t* value);

/// Byte blocks of the host classes' contents (doubles and class ids).
NIMBARA_PLATFORM_API HRESULT QmStreamWriteBytes(IStream* stream, const void* bytes, ULONG count);
NIMBARA_PLATFORM_API HRESULT QmStreamReadBytes(IStream* stream, void* bytes, ULONG count);
NIMBARA_PLATFORM_API HRESULT QmStreamWrite(IStream* stream, double value);
NIMBARA_PLATFORM_API HRESULT QmStreamRead(IStream* stream, double* value);
NIMBARA_PLATFORM_API HRESULT QmStreamWrite(IStream* stream, const GUID& id);
NIMBARA_PLATFORM_API HRESULT QmStreamRead(IStream* stream, GUID* id);

/// A string record of any UTF-16 units (unpaired surrogates included).
NIMBARA_PLATFORM_API HRESULT QmStreamWriteString(IStream* stream, std::u16string_view text);
/// E_FAIL for a negative count or one beyond the bytes left; the stream's code; E_FAIL short.
NIMBARA_PLATFORM_API HRESULT QmStreamReadString(IStream* stream, std::u16string& text);

/// The bytes between the stream's position and its end, or nothing when it cannot tell.
NIMBARA_PLATFORM_API std::optional<uint64_t> QmStreamBytesLeft(IStream* stream);
/// Whether `count` items of `item_size` bytes can be in the rest of the stream (true when it
/// cannot tell: the reader then grows its storage as the bytes arrive).
NIMBARA_PLATFORM_API bool QmStreamMayHold(IStream* stream, int64_t count, uint64_t item_size);

/// Writes an object record: the object's class id (IPersist) and its IPersistStream content;
/// GUID_NULL alone for a null object. `mode` is 1 (the only mode the module uses). E_NOINTERFACE
/// when the object cannot be saved; else the first failing write's or Save's code.
NIMBARA_PLATFORM_API HRESULT SaveObject(IUnknown* object, IStream* stream, int mode);

/// Reads an object record into `*pointer` as interface `iid`: GUID_NULL gives S_OK and null.
/// The class must be the one `iid` allows (the host's string array, long array, workspace
/// name, envelope or property set); any other class id, a failing
/// Load or nesting deeper than three records gives E_FAIL (or the stream's code) and creates
/// nothing more. `outer` must be null.
NIMBARA_PLATFORM_API HRESULT LoadObject(void** pointer, REFIID iid, IStream* stream, IUnknown* outer);
/// As LoadObject, with the class ids allowed given by the caller (a document of names).
NIMBARA_PLATFORM_API HRESULT LoadObject(void** pointer, REFIID iid, IStream* stream, IUnknown* outer,
                                        std::span<const CLSID> allowed);

/// The document version the stream is written for (IStreamDocumentVersion), else 6, the newest.
NIMBARA_PLATFORM_API LONG QmStreamGetDocumentVersion(IStream* stream);
/// The stream version to write for a document version: the entry of `table` at the document
/// version's position (below 0 taken as 0, beyond the table as its last entry); -1 for an empty
/// table.
NIMBARA_PLATFORM_API int16_t QmStreamGetSaveVersion(LONG document_version, int count, const int16_t* table);

/// The deepest nesting of object records that LoadObject accepts.
inline constexpr int kMaxObjectNesting = 3;

}  // namespace qm
