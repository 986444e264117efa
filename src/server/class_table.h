// The class table: one row per creatable class, with its class id, name and factory.
#pragma once

#include "com/unknown.h"

namespace vexo {

struct ClassTableEntry {
  const CLSID* class_id;          // null ends the table for lookups
  const char16_t* class_name;     // null ends the table for registration
  IClassFactory* factory;         // the row holds one reference
  const CATID* categories[5];     // implemented categories (a category row: the one defined)
  LONG notify_on_unload;
  const CLSID* extended_errors;   // registered under "ExtendedErrors", or null
  LONG threading_model;           // 0 Apartment, 1 Free, 2 Both
  LONG category_row;              // non-zero: the row defines a component category
};

/// The rows followed by an all-zero end row.
extern ClassTableEntry ClassTable[];

/// Builds the lookup index and the unload-notify list once (thread-safe).
void EnsureClassTableIndex();

}  // namespace vexo
