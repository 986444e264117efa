/*
 * Adds copies to the list and gives checked access; both At overloads throw before touching the
 * vector, and their references may dangle after a later Add.
 */
#include "qmbase/string_array.h"

#include <stdexcept>

namespace qm {

void StringArray::Add(const String& text) { items_.push_back(text); }

const String& StringArray::At(size_t index) const {
  if (index >= items_.size()) throw std::out_of_range("StringArray index out of range");
  return items_[index];
}

String& StringArray::At(size_t index) {
  if (index >= items_.size()) throw std::out_of_range("StringArray index out of range");
  return items_[index];
}

}  // namespace qm
