#include "workspace/classic_header.h"

#include <netcdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace vexo {
namespace {

constexpr uint32_t kDimensionTag = 0x0A;
constexpr uint32_t kVariableTag = 0x0B;
constexpr uint32_t kAttributeTag = 0x0C;
constexpr uint64_t kOffsetMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// Bytes per value of the external types 1 (NC_BYTE) to 11 (NC_UINT64).
constexpr std::array<uint64_t, 12> kTypeSize = {0, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8};

// Sequential big-endian reads of the header through a small window; values of attributes
// are passed over without being read.
class HeaderReader {
 public:
  HeaderReader(int fd, uint64_t size) : fd_(fd), size_(size) {}

  uint64_t Left() const { return size_ - position_; }
  uint64_t Size() const { return size_; }

  [[nodiscard]] bool Skip(uint64_t bytes) {
    if (bytes > Left()) return false;
    position_ += bytes;
    return true;
  }

  /// A big-endian unsigned integer of `width` bytes (4 or 8).
  [[nodiscard]] bool Unsigned(unsigned width, uint64_t& value) {
    if (!Fill(width)) return false;
    const uint8_t* p = window_.data() + (position_ - window_start_);
    value = 0;
    for (unsigned i = 0; i < width; ++i) value = (value << 8) | p[i];
    position_ += width;
    return true;
  }

  [[nodiscard]] bool Bytes(unsigned count, uint8_t* out) {
    if (!Fill(count)) return false;
    std::memcpy(out, window_.data() + (position_ - window_start_), count);
    position_ += count;
    return true;
  }

 private:
  // Makes `bytes` bytes from the current position available in the window.
  [[nodiscard]] bool Fill(unsigned bytes) {
    if (bytes > Left()) return false;
    if (position_ >= window_start_ && position_ + bytes <= window_start_ + window_length_) return true;
    const uint64_t wanted = std::min<uint64_t>(window_.size(), Left());
    size_t got = 0;
    while (got < wanted) {
      const ssize_t n = ::pread(fd_, window_.data() + got, wanted - got, static_cast<off_t>(position_ + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    window_start_ = position_;
    window_length_ = got;
    return got >= bytes;
  }

  int fd_;
  uint64_t size_;
  uint64_t position_ = 0;
  std::array<uint8_t, 16384> window_{};
  uint64_t window_start_ = 0;
  size_t window_length_ = 0;
};

[[nodiscard]] bool Multiply(uint64_t a, uint64_t b, uint64_t& product) {
  return !__builtin_mul_overflow(a, b, &product) && product <= kOffsetMax;
}
[[nodiscard]] bool Add(uint64_t a, uint64_t b, uint64_t& sum) {
  return !__builtin_add_overflow(a, b, &sum) && sum <= kOffsetMax;
}
[[nodiscard]] bool PaddedToFour(uint64_t bytes, uint64_t& padded) {
  if (!Add(bytes, 3, padded)) return false;
  padded &= ~uint64_t{3};
  return true;
}

// One walk over a header: version 1 (classic), 2 (64-bit offset) or 5 (CDF5).
class ClassicHeaderCheck {
 public:
  ClassicHeaderCheck(HeaderReader& reader, unsigned version)
      : in_(reader),
        count_width_(version == 5 ? 8 : 4),
        offset_width_(version == 1 ? 4 : 8),
        max_type_(version == 5 ? NC_UINT64 : NC_DOUBLE) {}

  [[nodiscard]] bool Run() {
    uint64_t numrecs = 0;
    if (!in_.Unsigned(count_width_, numrecs)) return false;
    // CDF5 counts are signed 64-bit; all ones is the "streaming" count.
    const bool streaming = numrecs == (count_width_ == 8 ? ~uint64_t{0} : uint64_t{0xFFFFFFFF});
    if (count_width_ == 8 && numrecs > kOffsetMax && !streaming) return false;
    if (!Dimensions() || !Attributes() || !Variables()) return false;
    if (has_record_variable_ && !streaming) {
      // The last record must lie within the file's 64-bit offsets.
      uint64_t records = 0, end = 0;
      if (!Multiply(numrecs, record_size_, records) || !Add(last_record_begin_, records, end)) return false;
      if (!CompleteRecordsWithinFile(numrecs)) return false;
    }
    return true;
  }

 private:
  // Every record but the last lies wholly within the file: a writer may have been stopped
  // half way through the last one, but a record count beyond that is a damaged or truncated
  // file, whose missing records the library would hand out as zeros.
  [[nodiscard]] bool CompleteRecordsWithinFile(uint64_t numrecs) const {
    if (numrecs < 2) return true;
    // The library packs the records of a lone record variable without padding.
    const uint64_t step = record_size_ == first_record_padded_ ? first_record_bytes_ : record_size_;
    uint64_t before_last = 0, end = 0;
    return Multiply(numrecs - 2, step, before_last) && Add(record_data_end_, before_last, end) && end <= in_.Size();
  }

  // A count or length field: `count_width_` bytes; CDF5 values are signed 64-bit.
  [[nodiscard]] bool Count(uint64_t& value) {
    if (!in_.Unsigned(count_width_, value)) return false;
    return count_width_ == 4 || value <= kOffsetMax;
  }

  // A list's tag and element count; `min_bytes` is the smallest element, so a count the
  // remaining bytes cannot hold is refused before anything is walked.
  [[nodiscard]] bool ListHead(uint32_t tag, uint64_t min_bytes, uint64_t& count) {
    uint64_t read_tag = 0;
    if (!in_.Unsigned(4, read_tag) || !Count(count)) return false;
    if (count == 0) return true;  // an empty list, whatever its tag, as the library reads it
    return read_tag == tag && count <= in_.Left() / min_bytes;
  }

  [[nodiscard]] bool Name() {
    uint64_t length = 0, padded = 0;
    if (!Count(length) || length == 0 || length > NC_MAX_NAME) return false;
    return PaddedToFour(length, padded) && in_.Skip(padded);
  }

  [[nodiscard]] bool Type(uint64_t& size) {
    uint64_t code = 0;
    if (!in_.Unsigned(4, code) || code < NC_BYTE || code > max_type_) return false;
    size = kTypeSize[code];
    return true;
  }

  [[nodiscard]] bool Dimensions() {
    uint64_t count = 0;
    if (!ListHead(kDimensionTag, count_width_ + 4 + count_width_, count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t size = 0;
      if (!Name() || !Count(size)) return false;
      dimension_sizes_.push_back(size);
    }
    return true;
  }

  [[nodiscard]] bool Attributes() {
    uint64_t count = 0;
    if (!ListHead(kAttributeTag, count_width_ + 4 + 4 + count_width_, count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t value_size = 0, values = 0, bytes = 0, padded = 0;
      if (!Name() || !Type(value_size) || !Count(values)) return false;
      if (!Multiply(values, value_size, bytes) || !PaddedToFour(bytes, padded) || !in_.Skip(padded)) return false;
    }
    return true;
  }

  [[nodiscard]] bool Variables() {
    const uint64_t smallest = count_width_ + 4 + count_width_ + (4 + count_width_) + 4 + count_width_ + offset_width_;
    uint64_t count = 0;
    if (!ListHead(kVariableTag, smallest, count)) return false;
    for (uint64_t i = 0; i < count; ++i)
      if (!Variable()) return false;
    return true;
  }

  [[nodiscard]] bool Variable() {
    uint64_t rank = 0;
    if (!Name() || !Count(rank) || rank > NC_MAX_VAR_DIMS) return false;
    uint64_t values = 1;
    bool record = false;
    for (uint64_t d = 0; d < rank; ++d) {
      uint64_t id = 0;
      if (!Count(id) || id >= dimension_sizes_.size()) return false;
      const uint64_t size = dimension_sizes_[id];
      if (d == 0 && size == 0) {
        record = true;  // the record dimension counts once per record
        continue;
      }
      if (!Multiply(values, size, values)) return false;
    }
    uint64_t value_size = 0, vsize = 0, begin = 0, bytes = 0, end = 0;
    if (!Attributes() || !Type(value_size)) return false;
    // The stored vsize is redundant (it cannot hold sizes beyond 32 bits); the library
    // computes its own, so only its presence is checked.
    if (!in_.Unsigned(count_width_, vsize) || !in_.Unsigned(offset_width_, begin)) return false;
    if (begin > kOffsetMax || !Multiply(values, value_size, bytes) || !Add(begin, bytes, end)) return false;
    if (record) {
      uint64_t padded = 0;
      if (!PaddedToFour(bytes, padded) || !Add(record_size_, padded, record_size_)) return false;
      if (!has_record_variable_) {
        first_record_bytes_ = bytes;
        first_record_padded_ = padded;
      }
      has_record_variable_ = true;
      if (begin > last_record_begin_) last_record_begin_ = begin;
      record_data_end_ = std::max(record_data_end_, end);
    } else if (bytes > 0 && end > in_.Size()) {
      return false;  // a fixed variable cut off: a truncated or damaged file
    }
    return true;
  }

  HeaderReader& in_;
  unsigned count_width_;
  unsigned offset_width_;
  uint64_t max_type_;
  std::vector<uint64_t> dimension_sizes_;
  bool has_record_variable_ = false;
  uint64_t record_size_ = 0;
  uint64_t last_record_begin_ = 0;
  uint64_t first_record_bytes_ = 0;   // the first record variable's values in one record
  uint64_t first_record_padded_ = 0;  // the same padded to four bytes
  uint64_t record_data_end_ = 0;      // the furthest end of a record variable's data in record 0
};

}  // namespace

HeaderVerdict CheckClassicHeader(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size < 0) return HeaderVerdict::kDamaged;
  HeaderReader reader(fd, static_cast<uint64_t>(status.st_size));
  std::array<uint8_t, 4> magic{};
  if (!reader.Bytes(4, magic.data())) return HeaderVerdict::kNotClassic;
  if (magic[0] != 'C' || magic[1] != 'D' || magic[2] != 'F') return HeaderVerdict::kNotClassic;
  if (magic[3] != 1 && magic[3] != 2 && magic[3] != 5) return HeaderVerdict::kNotClassic;
  ClassicHeaderCheck check(reader, magic[3]);
  return check.Run() ? HeaderVerdict::kSound : HeaderVerdict::kDamaged;
}

}  // namespace vexo
