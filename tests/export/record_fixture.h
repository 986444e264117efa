// Helpers of the record-export tests: an in-memory source table with an object-id field
// "OBJECTID" first, string arrays, an export workspace over a path, and the file as the
// independent readers (record_reference.py) see it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/arrays.h"
#include "host/progress.h"
#include "platform/memory_table_fixture.h"
#include "values/written_file.h"
#include "workspace/list_helpers.h"
#include "workspace/workspace_fixture.h"

namespace nimbara::test {

using Row = std::vector<qm::Variant>;

/// A table of the fields (after OBJECTID) holding `rows` (one value per field after OBJECTID).
inline ComPtr<ITable> SourceTable(std::initializer_list<FieldSpec> fields, const std::vector<Row>& rows) {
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
  for (const Row& row : rows) {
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
