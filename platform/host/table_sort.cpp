/*
 * Sorts a table's rows into a snapshot and hands out cursors over it. Sort reads rows until the
 * table's cursor stops giving them, fetches each row's key values once, orders the rows and
 * publishes them with the fields as one shared, constant SortedRows. A cursor from get_Rows holds
 * a share of that snapshot and its own position, so a later Sort replaces the snapshot without
 * disturbing cursors already given out. Field names and table must be set before Sort, since
 * changing them afterwards does not touch an existing result.
 */
#include "host/table_sort.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/dates.h"
#include "com/object.h"
#include "com/visit_number.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {

struct SortedRows {
  ComPtr<IFields> fields;
  std::vector<ComPtr<IRow>> rows;
};

/// A value's rank among kinds: nulls, then numbers, then texts, then the rest.
int KindOf(const VARIANT& v, double* number) {
  if (VisitNumber(v, [&](auto x) { *number = static_cast<double>(x); })) return 1;
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return 0;
    case VT_DATE: {
      // The linear day number: before day 0 the encoding's time of day counts forward.
      int64_t day = 0, microsecond = 0;
      // A date that cannot be split ranks with the unsupported kinds, after the texts.
      if (!platform::SplitOleDate(v.date, &day, &microsecond)) return 3;
      *number = static_cast<double>(day) + static_cast<double>(microsecond) / 86'400'000'000.0;
      // Dates share the rank of numbers and mix with them by value. The date -1.25 is day -1 at
      // 06:00 and yields -1 + 0.25 = -0.75, so it sorts after -1.0, where the raw value would sort
      // before it.
      return 1;
    }
    case VT_BSTR:
      return 2;
    default:
      return 3;
  }
}

// Only A to Z are folded; other letters compare by their code unit.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

/// -1, 0 or 1; NaN sorts after every other number.
int Compare(const VARIANT& a, const VARIANT& b) {
  double x = 0.0, y = 0.0;
  const int ka = KindOf(a, &x), kb = KindOf(b, &y);
  if (ka != kb) return ka < kb ? -1 : 1;
  if (ka == 1) {
    const bool nx = std::isnan(x), ny = std::isnan(y);
    // Two NaNs count as equal, which keeps the ordering consistent, as std::stable_sort requires.
    if (nx || ny) return nx == ny ? 0 : (nx ? 1 : -1);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  if (ka == 2) {
    const std::u16string_view s = BstrView(a.bstrVal), t = BstrView(b.bstrVal);
    const size_t n = std::min(s.size(), t.size());
    for (size_t i = 0; i < n; ++i) {
      const char16_t c = Fold(s[i]), d = Fold(t[i]);
      if (c != d) return c < d ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter comes first: "ab" before "ABC".
    return s.size() == t.size() ? 0 : (s.size() < t.size() ? -1 : 1);
  }
  // Two nulls, or two values of the last rank, tie, so the next key or the table's order decides.
  return 0;
}

class SortedCursor final : public platform::Object<ICursor> {
 public:
  explicit SortedCursor(std::shared_ptr<const SortedRows> rows) : rows_(std::move(rows)) {}
  HRESULT get_Fields(IFields** fields) override {
    if (fields == nullptr) return E_POINTER;
    return rows_->fields.CopyTo(fields);
  }
  HRESULT FindField(BSTR name, LONG* index) override {
    if (index == nullptr) return E_POINTER;
    *index = -1;
    return rows_->fields ? rows_->fields->FindField(name, index) : S_OK;
  }
  HRESULT NextRow(IRow** row) override {
    if (row == nullptr) return E_POINTER;
    *row = nullptr;
    if (next_ >= rows_->rows.size()) return S_FALSE;
    return rows_->rows[next_++].CopyTo(row);
  }
  HRESULT UpdateRow(IRow*) override { return E_NOTIMPL; }
  HRESULT DeleteRow() override { return E_NOTIMPL; }
  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return E_NOTIMPL; }

 private:
  std::shared_ptr<const SortedRows> rows_;
  size_t next_ = 0;
};

class TableSort final : public platform::Object<ITableSort> {
 public:
  HRESULT put_Fields(BSTR fields) override {
    if (fields == nullptr) return E_POINTER;
    names_.clear();
    const std::u16string_view text = BstrView(fields);
    size_t from = 0;
    // After the last name `to` is the length and `from` becomes one more, which ends the loop; an
    // empty text makes one pass and adds nothing.
    while (from <= text.size()) {
      size_t to = text.find(u',', from);
      if (to == std::u16string_view::npos) to = text.size();
      std::u16string_view name = text.substr(from, to - from);
      while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
      while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
      // Empty pieces are dropped: "A, ,B" gives the two names A and B.
      if (!name.empty()) names_.emplace_back(name);
      from = to + 1;
    }
    return S_OK;
  }
  HRESULT putref_Table(ITable* table) override {
    table_ = ComPtr<ITable>(table);
    return S_OK;
  }
  HRESULT Sort(ITrackCancel*) override {
    if (!table_) return E_FAIL;
    auto sorted = std::make_shared<SortedRows>();
    ComPtr<ICursor> cursor;
    HRESULT hr = table_->SearchRows(nullptr, VARIANT_FALSE, cursor.put());
    if (FAILED(hr)) return hr;
    if (!cursor) return E_FAIL;
    (void)table_->get_Fields(sorted->fields.put());
    std::vector<LONG> indices;
    for (const auto& name : names_) {
      LONG index = -1;
      (void)table_->FindField(qm::BString(name).get(), &index);
      indices.push_back(index);  // a field the table lacks reads as null on every row
    }
    // The keys stand in the order of `indices`, so position i means the same field in each row.
    struct Keyed {
      ComPtr<IRow> row;
      std::vector<qm::Variant> keys;
    };
    std::vector<Keyed> rows;
    for (;;) {
      ComPtr<IRow> row;
      if (cursor->NextRow(row.put()) != S_OK || !row) break;
      Keyed keyed{row, {}};
      for (const LONG index : indices) {
        qm::Variant value;
        if (index >= 0) (void)row->get_Value(index, &value);
        keyed.keys.push_back(std::move(value));
      }
      rows.push_back(std::move(keyed));
    }
    // Without any field names every comparison is a tie, and the stable sort leaves the table's
    // order as it was.
    std::stable_sort(rows.begin(), rows.end(), [](const Keyed& a, const Keyed& b) {
      for (size_t i = 0; i < a.keys.size(); ++i) {
        const int c = Compare(a.keys[i], b.keys[i]);
        if (c != 0) return c < 0;
      }
      return false;
    });
    for (auto& keyed : rows) sorted->rows.push_back(std::move(keyed.row));
    // Replaced only at the end, so a Sort that returns a failure earlier keeps the previous result
    // available.
    rows_ = std::move(sorted);
    return S_OK;
  }
  HRESULT get_Rows(ICursor** rows) override {
    if (rows == nullptr) return E_POINTER;
    *rows = nullptr;
    if (!rows_) return E_FAIL;
    return platform::CreateObject<SortedCursor>(ICursor::iid, reinterpret_cast<void**>(rows), rows_);
  }

 private:
  std::vector<std::u16string> names_;
  ComPtr<ITable> table_;
  std::shared_ptr<const SortedRows> rows_;
};

HRESULT CreateTableSort(REFIID iid, void** ppv) { return platform::CreateObject<TableSort>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_TableSort, CreateTableSort);

}  // namespace
