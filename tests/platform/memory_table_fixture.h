// Helpers of the in-memory workspace tests: field collections, a new workspace and table,
// and inserting rows.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "com/bstr.h"
#include "com/com_ptr.h"
#include "host/memory_workspace.h"
#include "host/names.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace nimbara::test {

// Input for MakeFields; a spec without a third value makes a nullable field.
struct FieldSpec {
  std::u16string name;
  LONG type;
  bool nullable = true;
};

// The position in the list becomes the field index that tests use later. An empty list gives a
// collection without fields, which the create tests need.
inline ComPtr<IFields> MakeFields(std::initializer_list<FieldSpec> specs) {
  ComPtr<IFieldsEdit> edit;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_Fields, edit.put()), S_OK);
  for (const FieldSpec& spec : specs) {
    ComPtr<IFieldEdit> field;
    EXPECT_EQ(qm::QmCreateInstance(CLSID_Field, field.put()), S_OK);
    EXPECT_EQ(field->put_Name(qm::BString(spec.name).get()), S_OK);
    EXPECT_EQ(field->put_Type(spec.type), S_OK);
    // The same length goes to every type. It does not cap texts: tests store longer ones in string
    // fields and read them back whole.
    EXPECT_EQ(field->put_Length(4), S_OK);
    EXPECT_EQ(field->put_IsNullable(spec.nullable ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    if (spec.type == platform::kFieldTypeObjectId) {
      EXPECT_EQ(field->put_IsRequired(VARIANT_TRUE), S_OK);
    }
    EXPECT_EQ(edit->AddField(field.As<IField>().get()), S_OK);
  }
  return edit.As<IFields>();
}

inline ComPtr<IWorkspaceName> CreateWorkspaceName(const char16_t* name) {
  ComPtr<IWorkspaceFactory> factory;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_MemoryWorkspaceFactory, factory.put()), S_OK);
  ComPtr<IWorkspaceName> workspace_name;
  // A missing factory has already been reported; the check avoids a call through null, and the
  // caller gets a null name.
  if (factory) {
    EXPECT_EQ(factory->Create(nullptr, qm::BString(name).get(), nullptr, 0, workspace_name.put()), S_OK);
  }
  return workspace_name;
}

// As the band opens its scratch workspace: create, open the name, ask for table creation.
inline ComPtr<IFeatureWorkspace> NewWorkspace(const char16_t* name = u"MemWS") {
  ComPtr<IWorkspaceName> workspace_name = CreateWorkspaceName(name);
  ComPtr<IName> as_name = workspace_name.As<IName>();
  ComPtr<IUnknown> opened;
  if (as_name) {
    EXPECT_EQ(as_name->OpenDataset(opened.put()), S_OK);
  }
  return opened.As<IFeatureWorkspace>();
}

inline ComPtr<ITable> NewTable(IFeatureWorkspace* workspace, std::u16string_view name, IFields* fields) {
  ComPtr<ITable> table;
  EXPECT_EQ(
      workspace->CreateTable(qm::BString(name).get(), fields, nullptr, nullptr, qm::BString(u"").get(), table.put()),
      S_OK);
  return table;
}

// Puts `values` into the buffer field by field and inserts it; the first failure's code.
inline HRESULT Insert(ICursor* cursor, IRowBuffer* buffer, const std::vector<qm::Variant>& values, LONG* oid = nullptr) {
  // Fields beyond the end of `values` keep what the buffer held before; in a fresh buffer that is
  // null.
  for (size_t i = 0; i < values.size(); ++i) {
    if (HRESULT hr = buffer->put_Value(static_cast<LONG>(i), values[i]); FAILED(hr)) return hr;
  }
  qm::Variant id;
  HRESULT hr = cursor->InsertRow(buffer, &id);
  if (SUCCEEDED(hr) && oid != nullptr) {
    // An id returned here has to fit 32 bits. Tests with wider ids leave `oid` out and read the id
    // from the row.
    EXPECT_EQ(id.vt, VT_I4);
    *oid = id.lVal;
  }
  return hr;
}

inline ComPtr<ICursor> InsertCursor(ITable* table, bool buffered) {
  ComPtr<ICursor> cursor;
  EXPECT_EQ(table->OpenInsertCursor(buffered ? VARIANT_TRUE : VARIANT_FALSE, cursor.put()), S_OK);
  return cursor;
}

// A buffer belongs to its table: an insert cursor of another table refuses it even when the fields
// match, while several cursors of the same table can share it.
inline ComPtr<IRowBuffer> RowBuffer(ITable* table) {
  ComPtr<IRowBuffer> buffer;
  EXPECT_EQ(table->CreateRowBuffer(buffer.put()), S_OK);
  return buffer;
}

}  // namespace nimbara::test
