/*
 * Reads parts of NetCDF variables into memory and turns single values into VARIANTs. The two
 * factories choose the column from the stored type: numbers are kept as stored and unpacked when a
 * cell is asked for, while texts are converted to UTF-16 during the read. A read replaces what the
 * column held before, so cells must be taken before the next read.
 */
#include "tables/cell_values.h"

#include <netcdf.h>

#include <ncGroup.h>

#include <string>
#include <type_traits>

#include "server/boundary.h"
#include "values/element_types.h"
#include "values/element_variant.h"
#include "values/stored_read.h"
#include "values/typed_read.h"

namespace vexo {
namespace {

// The VARIANT of a value of the effective type: the unsigned wide types keep their bits in
// the signed type of their host field.
template <class E>
qm::Variant CellVariant(E value) {
  // The cast keeps the bits: a uint32_t of 4000000000 is handed out as the VT_I4 value -294967296.
  if constexpr (std::is_same_v<E, uint32_t>) {
    return qm::Variant::I4(static_cast<int32_t>(value));
  } else if constexpr (std::is_same_v<E, uint64_t>) {
    return qm::Variant::I8(static_cast<int64_t>(value));
  } else {
    return ElementVariant(value);
  }
}

template <class S, class E>
class NumberColumn final : public CellColumn {
 public:
  // Without null_nodata the passed parameters are replaced by neutral ones and NaN is kept, so a
  // coordinate comes out unscaled even if its variable carries packing attributes.
  NumberColumn(const UnpackParameters& unpack, bool null_nodata)
      : unpacker_(null_nodata ? unpack : UnpackParameters{kNone, kNone, 1.0, 0.0, false}, NanRule::kKeep),
        null_nodata_(null_nodata) {}

  uint64_t BytesEach() const override { return sizeof(S); }
  bool ReadAll(const netCDF::NcVar& variable, const std::vector<size_t>& start,
               const std::vector<size_t>& count) override {
    return TryReadStoredHyperslab(variable, start, count, values_);
  }
  bool ReadOne(const netCDF::NcVar& variable, const std::vector<size_t>& index) override {
    const std::vector<size_t> one(index.size(), 1);
    return TryReadStoredHyperslab(variable, index, one, values_);
  }
  size_t Size() const override { return values_.size(); }
  qm::Variant Cell(size_t offset) const override {
    const S stored = values_[offset];
    // The test looks at the stored value, before unpacking, and is skipped for coordinates.
    if (null_nodata_ && unpacker_.IsNoData(stored)) return qm::Variant::Null();
    return CellVariant(unpacker_(stored));
  }

 private:
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  Unpacker<S, E> unpacker_;
  bool null_nodata_;
  std::vector<S> values_;
};

class TextColumn final : public CellColumn {
 public:
  explicit TextColumn(int stored_type) : strings_(stored_type == NC_STRING) {}

  // For NC_STRING this is an estimate, a pointer plus 16 bytes, since the text lengths are unknown
  // before the read; NC_CHAR counts one byte per character.
  uint64_t BytesEach() const override { return strings_ ? sizeof(char*) + 16 : 1; }
  bool ReadAll(const netCDF::NcVar& variable, const std::vector<size_t>& start,
               const std::vector<size_t>& count) override {
    return Read(variable, start, count);
  }
  bool ReadOne(const netCDF::NcVar& variable, const std::vector<size_t>& index) override {
    std::vector<size_t> count(index.size(), 1);
    // One NC_CHAR text spans the last dimension, so its count becomes the dimension's size. The
    // last entry of index must therefore be 0, or the read would run past the end.
    if (!strings_ && !count.empty()) count.back() = static_cast<size_t>(variable.getDim(static_cast<int>(count.size()) - 1).getSize());
    return Read(variable, index, count);
  }
  size_t Size() const override { return texts_.size(); }
  qm::Variant Cell(size_t offset) const override {
    qm::Variant value = qm::Variant::Text(texts_[offset]);
    // SysAllocString reports a lack of memory as null, which would otherwise pass for an empty
    // text.
    if (value.bstrVal == nullptr) throw std::bad_alloc();
    return value;
  }

 private:
  bool Read(const netCDF::NcVar& variable, const std::vector<size_t>& start, const std::vector<size_t>& count) {
    texts_.clear();
    // An exception from the read or the conversion becomes a failed HRESULT here, and so false for
    // the caller. Some texts may already be stored by then and must not be used.
    return SUCCEEDED(Boundary([&]() -> HRESULT {
      const uint64_t n = HyperslabElementCount(variable, start, count);
      const int group = variable.getParentGroup().getId();
      const int id = variable.getId();
      if (strings_) {
        std::vector<char*> values(static_cast<size_t>(n), nullptr);
        if (n > 0 && nc_get_vara_string(group, id, start.data(), count.data(), values.data()) != NC_NOERR)
          return E_FAIL;
        // Freed however the conversion below ends.
        struct Free {
          std::vector<char*>& v;
          // The library allocated these strings, so it must free them. The guard is set up after
          // the read succeeded and is destroyed before the vector it refers to.
          ~Free() {
            if (!v.empty()) nc_free_string(v.size(), v.data());
          }
        } free_strings{values};
        texts_.reserve(values.size());
        for (const char* text : values) texts_.push_back(qm::Utf8ToUtf16(text ? text : ""));
        return S_OK;
      }
      const size_t length = count.empty() ? 0 : count.back();
      std::vector<char> chars;
      ReadHyperslab(variable, start, count, chars);
      // Counts {3, 8} give 24 characters, a length of 8 and so 3 texts. A zero length gives none,
      // which also avoids dividing by zero.
      const size_t strings = length == 0 ? 0 : chars.size() / length;
      texts_.reserve(strings);
      for (size_t i = 0; i < strings; ++i) {
        std::string_view text(chars.data() + i * length, length);
        text = text.substr(0, text.find('\0'));
        texts_.push_back(qm::Utf8ToUtf16(text));
      }
      return S_OK;
    }));
  }

  bool strings_;
  std::vector<std::u16string> texts_;
};

}  // namespace

std::unique_ptr<CellColumn> MakeNumberColumn(int stored_type, int effective_type, const UnpackParameters& unpack,
                                             bool null_nodata) {
  if (stored_type == NC_CHAR || MemberOfTypeId(stored_type) == 0) return nullptr;
  // An effective type that is not numeric falls back to the stored type, so the values are still
  // handed out.
  const int target = MemberOfTypeId(effective_type) != 0 && effective_type != NC_CHAR ? effective_type : stored_type;
  std::unique_ptr<CellColumn> column;
  // The outer dispatch fixes S from the stored type, the inner one E from the target, turning two
  // run-time ids into one NumberColumn instance.
  DispatchOnType(stored_type, [&]<class S>() {
    DispatchOnType(target, [&]<class E>() { column = std::make_unique<NumberColumn<S, E>>(unpack, null_nodata); });
  });
  return column;
}

std::unique_ptr<CellColumn> MakeTextColumn(int stored_type) {
  if (stored_type != NC_CHAR && stored_type != NC_STRING) return nullptr;
  return std::make_unique<TextColumn>(stored_type);
}

}  // namespace vexo
