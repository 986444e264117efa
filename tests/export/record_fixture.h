// Helpers of the record-export tests: an in-memory source table with an object-id field
// "OBJECTID" first, string arrays, an export workspace over a path, and the file as the
// independent readers (record_reference.py) see it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "com/object.h"
#include "host/arrays.h"
#include "host/progress.h"
#include "platform/memory_table_fixture.h"
#include "values/written_file.h"
#include "workspace/list_helpers.h"
#include "workspace/workspace_fixture.h"

namespace nimbara::test {

using Row = std::vector<qm::Variant>;

/// A table of the fields (after OBJECTID) holding `rows` (one value per field after OBJECTID);
/// `ids` gives the rows' object ids (any 64-bit value), else they go from 1.
inline ComPtr<ITable> SourceTable(std::initializer_list<FieldSpec> fields, const std::vector<Row>& rows,
                                  const std::vector<int64_t>& ids = {}) {
  std::vector<FieldSpec> all{{u"OBJECTID", platform::kFieldTypeObjectId, false}};
  all.insert(all.end(), fields.begin(), fields.end());
  ComPtr<IFieldsEdit> edit;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_Fields, edit.put()), S_OK);
  for (const FieldSpec& spec : all) {
    ComPtr<IFields> one = MakeFields({spec});
    ComPtr<IField> field;
    EXPECT_EQ(one->get_Field(0, field.put()), S_OK);
    EXPECT_EQ(edit->AddField(field.get()), S_OK);
  }
  static int tables = 0;
  ComPtr<IFeatureWorkspace> workspace = NewWorkspace(u"RecordSource");
  ComPtr<ITable> table =
      NewTable(workspace.get(), u"source" + qm::Utf8ToUtf16(std::to_string(++tables)), edit.As<IFields>().get());
  ComPtr<ICursor> cursor = InsertCursor(table.get(), false);
  ComPtr<IRowBuffer> buffer = RowBuffer(table.get());
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    if (r < ids.size()) {
      EXPECT_EQ(buffer->put_Value(0, qm::Variant::I8(ids[r])), S_OK);
    }
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(buffer->put_Value(static_cast<LONG>(i + 1), row[i]), S_OK);
    qm::Variant id;
    EXPECT_EQ(cursor->InsertRow(buffer.get(), &id), S_OK);
  }
  return table;
}

inline ComPtr<IStringArray> Strings(const std::vector<std::u16string>& texts) {
  ComPtr<IStringArray> array;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_StringArray, array.put()), S_OK);
  for (const std::u16string& text : texts) EXPECT_EQ(array->Add(qm::BString(text).get()), S_OK);
  return array;
}

/// A workspace whose path is `out` (not connected).
inline ComPtr<INetCDFWorkspaceImpl> ExportWorkspace(const fs::path& out) {
  return QueryAs<INetCDFWorkspaceImpl>(NewWorkspace(out).get());
}

/// Hands every operation of a table to `table_`; a hook overrides those it changes. Its
/// interfaces must include ITable (the class operations also serve an IObjectClass among them).
template <class... Interfaces>
class TableForwarder : public platform::Object<Interfaces...> {
 public:
  explicit TableForwarder(ComPtr<ITable> inner) : table_(std::move(inner)) {}
  HRESULT FindField(BSTR name, LONG* index) override { return table_->FindField(name, index); }
  HRESULT get_Fields(IFields** fields) override { return table_->get_Fields(fields); }
  HRESULT get_Indexes(IIndexes** indexes) override { return table_->get_Indexes(indexes); }
  HRESULT AddField(IField* field) override { return table_->AddField(field); }
  HRESULT DeleteField(IField* field) override { return table_->DeleteField(field); }
  HRESULT AddIndex(IIndex* index) override { return table_->AddIndex(index); }
  HRESULT DeleteIndex(IIndex* index) override { return table_->DeleteIndex(index); }
  HRESULT get_HasOID(VARIANT_BOOL* has) override { return table_->get_HasOID(has); }
  HRESULT get_OIDFieldName(BSTR* name) override { return table_->get_OIDFieldName(name); }
  HRESULT get_CLSID(IUID** clsid) override { return table_->get_CLSID(clsid); }
  HRESULT get_ExtensionClassID(IUID** clsid) override { return table_->get_ExtensionClassID(clsid); }
  HRESULT get_Extension(IUnknown** extension) override { return table_->get_Extension(extension); }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override {
    return table_->get_ExtensionProperties(properties);
  }
  HRESULT CreateRow(IRow** row) override { return table_->CreateRow(row); }
  HRESULT GetRowByOID(LONGLONG oid, IRow** row) override { return table_->GetRowByOID(oid, row); }
  HRESULT GetRowsByOIDs(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) override {
    return table_->GetRowsByOIDs(oids, recycling, cursor);
  }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override { return table_->CreateRowBuffer(buffer); }
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override {
    return table_->UpdateSearchedRows(filter, buffer);
  }
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override { return table_->DeleteSearchedRows(filter); }
  HRESULT CountRows(IQueryFilter* filter, LONGLONG* count) override { return table_->CountRows(filter, count); }
  HRESULT SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return table_->SearchRows(filter, recycling, cursor);
  }
  HRESULT OpenUpdateCursor(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return table_->OpenUpdateCursor(filter, recycling, cursor);
  }
  HRESULT OpenInsertCursor(VARIANT_BOOL buffering, ICursor** cursor) override {
    return table_->OpenInsertCursor(buffering, cursor);
  }
  HRESULT SelectRows(IQueryFilter* filter, LONG type, LONG option, IWorkspace* container,
                     ISelectionSet** selection) override {
    return table_->SelectRows(filter, type, option, container, selection);
  }

 protected:
  ComPtr<ITable> table_;
};

/// A table that hands every call to `inner`, except that its row count can report `count`
/// (without rows) and its searches fail once `searches` of them have been opened.
class HookedTable final : public TableForwarder<ITable> {
 public:
  HookedTable(ComPtr<ITable> inner, LONGLONG count, int searches)
      : TableForwarder<ITable>(std::move(inner)), count_(count), searches_(searches) {}
  HRESULT CountRows(IQueryFilter* filter, LONGLONG* count) override {
    if (count_ < 0) return table_->CountRows(filter, count);
    *count = count_;
    return S_OK;
  }
  HRESULT SearchRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    if (searches_ >= 0 && searches_-- == 0) return E_UNEXPECTED;
    return table_->SearchRows(filter, recycling, cursor);
  }

 private:
  void* QueryOther(REFIID iid) override { return iid == IClass::iid ? static_cast<IClass*>(this) : nullptr; }
  LONGLONG count_;
  int searches_;
};

/// `inner` with a row count of `count` (-1: its own) and searches that fail after `searches`
/// (-1: never).
inline ComPtr<ITable> Hooked(ComPtr<ITable> inner, LONGLONG count, int searches) {
  return platform::MakeObject<ITable, HookedTable>(std::move(inner), count, searches);
}

/// A cancel tracker that cancels after `queries` continue queries, held by the workspace.
inline ComPtr<IUnknown> CancelAfterQueries(INetCDFWorkspaceImpl* workspace, LONG queries) {
  ComPtr<IUnknown> tracker;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_CancelTracker, tracker.put()), S_OK);
  EXPECT_EQ(platform::CancelAfter(tracker.get(), queries), S_OK);
  EXPECT_EQ(workspace->putref_ProgressTracker(tracker.get()), S_OK);
  return tracker;
}

/// The file as netCDF4, xarray and GDAL read it (null, and a failed expectation, when the
/// readers cannot run).
inline Json ReadersOf(const fs::path& file) {
  const char* sources = std::getenv("NIMBARA_TEST_SOURCE_DIR");
  const fs::path script = fs::path(sources ? sources : ".") / "export" / "record_reference.py";
  int code = -1;
  const std::string output =
      RunCommand(Python3() + " " + ShellQuote(script.string()) + " " + ShellQuote(file.string()) + " 2>&1", &code);
  EXPECT_EQ(code, 0) << "the readers failed on " << file << ":\n" << output;
  if (code != 0) return Json();
  return Json::parse(output);
}

}  // namespace nimbara::test

/// Skips the test (or fails it where every test must run) without the python readers.
#define NIMBARA_REQUIRE_RECORD_READERS()           \
  NIMBARA_REQUIRE_PYTHON_MODULE("netCDF4");        \
  NIMBARA_REQUIRE_PYTHON_MODULE("xarray");         \
  NIMBARA_REQUIRE_PYTHON_MODULE("osgeo.gdal")
