/*
 * Implements an IStream over a byte vector, with options that make reads come up short, make
 * transfers fail after a set number of bytes, or turn Stat off. Read and Write share one position
 * and one running total of bytes moved, and both pass their count through Limit, which holds that
 * total against the failure mark. CreateMemoryStream gives the stream out as a plain IStream;
 * MemoryStreamBytes finds the class behind such a pointer again to copy out its contents.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "com/object.h"
#include "com/stream.h"

namespace {

class MemoryStream final : public platform::Object<IStream, IStreamDocumentVersion> {
 public:
  MemoryStream(std::vector<uint8_t> bytes, const platform::MemoryStreamOptions& options)
      : bytes_(std::move(bytes)), options_(options) {}

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (read) *read = 0;
    if (buffer == nullptr && count > 0) return STG_E_INVALIDFUNCTION;
    uint64_t want = count;
    HRESULT answer = S_OK;
    // Halving rounds down: a request for 5 bytes gets at most 2, and a request for 1 gets none,
    // still with S_FALSE. It comes before Limit, so the failure mark is held against the halved
    // count.
    if (options_.short_reads && want > 0) {
      want = want / 2;
      answer = S_FALSE;
    }
    bool fails = false;
    want = Limit(want, fails);
    // Seek may have left the position past the end; the test keeps the unsigned subtraction from
    // wrapping.
    const uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const uint64_t n = std::min(want, left);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    moved_ += n;
    if (read) *read = static_cast<ULONG>(n);
    // Answered only after the copy, so the bytes up to the mark are delivered and counted in *read
    // even when the call fails.
    if (fails) return options_.failure;
    return n < count ? (answer == S_OK ? S_FALSE : answer) : answer;
  }

  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if (buffer == nullptr && count > 0) return STG_E_INVALIDFUNCTION;
    bool fails = false;
    const uint64_t n = Limit(count, fails);
    // After a seek past the end, resize fills the gap with zeros: 4 bytes, position 10 and a write
    // of 2 give 12 bytes, of which 4 to 9 are zero.
    if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
    if (n > 0) std::memcpy(bytes_.data() + position_, buffer, n);
    position_ += n;
    moved_ += n;
    if (written) *written = static_cast<ULONG>(n);
    return fails ? options_.failure : S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR)
      base = static_cast<int64_t>(position_);
    else if (origin == STREAM_SEEK_END)
      base = static_cast<int64_t>(bytes_.size());
    else if (origin != STREAM_SEEK_SET)
      return STG_E_INVALIDFUNCTION;
    // The base is never negative, so only a forward move can overflow; comparing against max minus
    // the move tests that without overflowing itself.
    if ((move.QuadPart < 0 && base + move.QuadPart < 0) ||
        (move.QuadPart > 0 && base > std::numeric_limits<int64_t>::max() - move.QuadPart))
      return STG_E_INVALIDFUNCTION;
    position_ = static_cast<uint64_t>(base + move.QuadPart);
    if (position) position->QuadPart = position_;
    return S_OK;
  }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (options_.no_stat) return E_NOTIMPL;
    if (stat == nullptr) return STG_E_INVALIDFUNCTION;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

  HRESULT get_DocumentVersion(LONG* version) override {
    if (version == nullptr) return E_POINTER;
    *version = options_.document_version.value_or(0);
    return S_OK;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 protected:
  void* QueryOther(REFIID iid) override {
    // Object compares only the two interfaces it is given, so IStream's base has to be answered
    // here.
    if (iid == ISequentialStream::iid) return static_cast<ISequentialStream*>(this);
    return nullptr;
  }

 private:
  // Caps a transfer at the failure mark; `fails` tells that the mark is reached.
  uint64_t Limit(uint64_t want, bool& fails) const {
    if (!options_.fail_after) return want;
    // With a mark of 10 and 8 bytes moved, a request for 2 passes whole and without failure, while
    // a request for 3 is cut to 2 and fails. From then on the room is 0 and every call fails, even
    // one for 0 bytes.
    const uint64_t room = moved_ < *options_.fail_after ? *options_.fail_after - moved_ : 0;
    if (want >= room) {
      fails = want > room || room == 0;
      return room;
    }
    return want;
  }

  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
  uint64_t moved_ = 0;  // bytes read and written so far, for the failure mark
  platform::MemoryStreamOptions options_;

 public:
  // The document-version interface is answered only when the stream was given a version.
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    // The class implements the interface either way, so without this test the base would hand it
    // out.
    if (iid == IStreamDocumentVersion::iid && !options_.document_version) {
      if (ppv) *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return platform::Object<IStream, IStreamDocumentVersion>::QueryInterface(iid, ppv);
  }
};

}  // namespace

namespace platform {

ComPtr<IStream> CreateMemoryStream(std::vector<uint8_t> bytes, const MemoryStreamOptions& options) {
  return MakeObject<IStream, MemoryStream>(std::move(bytes), options);
}

std::vector<uint8_t> MemoryStreamBytes(IStream* stream) {
  if (stream == nullptr) return {};
  // Another implementation of IStream gives null here and thus an empty vector, the same answer as
  // for an empty stream. The result is a copy that later writes do not change.
  auto* memory = dynamic_cast<MemoryStream*>(stream);
  return memory ? memory->bytes() : std::vector<uint8_t>{};
}

}  // namespace platform
