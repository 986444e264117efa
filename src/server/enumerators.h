// The framework's enumerators: over a copied list of items, over nothing, and over strings
// the enumerator owns.
#pragma once

#include <vector>

#include "com/bstr.h"
#include "host/enumerators.h"
#include "server/base_array.h"
#include "server/unknown.h"

namespace vexo {

/// Enumerates a list of items copied into it (each copy counted).
template <class EnumInterface, class Item>
class SimpleEnumerator2 final : public Unknown, public Exposed<SimpleEnumerator2<EnumInterface, Item>, EnumInterface> {
 public:
  SimpleEnumerator2(IUnknown* outer, const std::vector<Item*>& items) : Unknown(outer) {
    items_.reserve(items.size());
    for (Item* item : items) items_.push_back(ComPtr<Item>(item));
  }

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (iid == EnumInterface::iid) return Hand(static_cast<EnumInterface*>(this), ppv);
    return Unknown::InternalQueryInterface(iid, ppv);
  }
  const char16_t* GetClassName() const override { return u"ENUM_TYPE_STORAGE"; }

  /// The item at the position with a new reference (S_OK), or null and S_FALSE at the end.
  HRESULT Next(Item** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    if (position_ < static_cast<LONG>(items_.size())) return items_[static_cast<size_t>(position_++)].CopyTo(item);
    return S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

 private:
  ~SimpleEnumerator2() override = default;

  ComPtr<IUnknown> owner_;
  LONG position_ = 0;
  std::vector<ComPtr<Item>> items_;
};

/// Never has an item.
template <class EnumInterface, class Item>
class EmptyEnum final : public Unknown, public Exposed<EmptyEnum<EnumInterface, Item>, EnumInterface> {
 public:
  explicit EmptyEnum(IUnknown* outer) : Unknown(outer) {}
  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (iid == EnumInterface::iid) return Hand(static_cast<EnumInterface*>(this), ppv);
    return Unknown::InternalQueryInterface(iid, ppv);
  }
  const char16_t* GetClassName() const override { return u"ENUM_INTERFACE"; }
  HRESULT Next(Item** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    return S_FALSE;
  }
  HRESULT Reset() override { return S_OK; }

 private:
  ~EmptyEnum() override = default;
};

/// Enumerates strings that it owns; Next hands out copies.
class EnumBSTR final : public Unknown, public Exposed<EnumBSTR, IEnumBSTR> {
 public:
  explicit EnumBSTR(IUnknown* outer) : Unknown(outer) {}
  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"EnumBSTR"; }
  HRESULT Next(BSTR* item) override;
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }

  /// Takes ownership of `text`; false when the array cannot grow (the text is then freed).
  bool Append(BSTR text);
  /// Frees every string and the array's buffer.
  void ClearStrings();

 private:
  ~EnumBSTR() override { ClearStrings(); }

  LONG position_ = 0;
  BaseArray<BSTR> strings_;
};

}  // namespace vexo
