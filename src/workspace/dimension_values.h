// The workspace's dimension-value state, owned by the export operations.
#pragma once

#include <cstdint>

#include "com/variant.h"
#include "qmbase/string.h"
#include "server/base_array.h"

namespace vexo {

struct DimensionTextNode {
  qm::String text;
  DimensionTextNode* next = nullptr;
};

/// One record per dimension field: two lists of texts.
struct DimensionFieldRecord {
  DimensionTextNode* first_texts = nullptr;
  DimensionTextNode* second_texts = nullptr;
  DimensionFieldRecord* next = nullptr;
};

struct DimensionValueNode {
  int32_t record_id = 0;
  uint8_t flag = 0;
  VARIANT value;
  DimensionValueNode* next = nullptr;
};

struct DimensionValueState {
  DimensionValueState() { DimensionValueList.RemoveAll(); }  // no buffer until the first Add

  int32_t count = 0;
  DimensionFieldRecord* chain_head = nullptr;
  BaseArray<DimensionValueNode*> DimensionValueList;
};

}  // namespace vexo
