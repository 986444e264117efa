// The framework base of every COM class of the module: a non-delegating IUnknown with an
// interlocked count, aggregation through a controlling unknown, class name and class id,
// error source and help file (which decide ISupportErrorInfo), and the tear-offs that answer
// ISupportErrorInfo and IClassID.
#pragma once

#include <cassert>
#include <type_traits>

#include "com/com_ptr.h"
#include "com/destroying_count.h"
#include "com/unknown.h"
#include "server/module_state.h"
#include "win/interlocked.h"

/// The framework's class-identity interface.
struct IClassID : IUnknown {
  static constexpr IID iid = make_guid("{9F9650F1-5F49-4041-BA0F-D10BAFF1D7BC}");
  virtual HRESULT get_CLSID(CLSID* clsid) = 0;  // 1
  virtual HRESULT get_ProgID(BSTR* progid) = 0;  // 2

 protected:
  ~IClassID() = default;
};

namespace vexo {

/// The object's own (non-delegating) IUnknown: its start is that IUnknown.
class IVEXOInternalUnknown : public IUnknown {
 public:
  virtual HRESULT InternalQueryInterface(REFIID iid, void** ppv) = 0;
  virtual const char16_t* GetClassName() const = 0;
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  virtual void FinalRelease() = 0;

 protected:
  virtual ~IVEXOInternalUnknown() = default;
};

class UnknownErrorBase {
 public:
  /// The error source, or null; a class that names one answers ISupportErrorInfo.
  virtual const char16_t* GetErrorSource() const { return nullptr; }
  virtual const char16_t* GetHelpFile() const { return nullptr; }

 protected:
  virtual ~UnknownErrorBase() = default;
};

class Unknown : public IVEXOInternalUnknown, public UnknownErrorBase {
 public:
  // Non-delegating IUnknown.
  HRESULT QueryInterface(REFIID iid, void** ppv) final { return InternalQueryInterface(iid, ppv); }
  ULONG AddRef() final;
  ULONG Release() final;

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"Unknown"; }
  /// Base: writes GUID_NULL (E_POINTER for a null pointer); classes with a CLSID override it.
  HRESULT GetClassID(CLSID* clsid) override;
  void FinalRelease() override {}

  /// The outer object's IUnknown when aggregated, else this object's own.
  IUnknown* ControllingUnknown() const noexcept { return controlling_; }
  IUnknown* NonDelegatingUnknown() noexcept { return static_cast<IVEXOInternalUnknown*>(this); }
  LONG RefCount() const noexcept;
  /// Takes a reference only while the object lives: false, taking none, when the count is 0
  /// (its last Release is under way) or the being-destroyed value. For caches that list
  /// objects without holding a reference.
  bool TryAddRef() noexcept;

  HRESULT DelegatingQueryInterface(REFIID iid, void** ppv) { return controlling_->QueryInterface(iid, ppv); }
  ULONG DelegatingAddRef() { return controlling_->AddRef(); }
  ULONG DelegatingRelease() { return controlling_->Release(); }

 protected:
  explicit Unknown(IUnknown* outer);
  ~Unknown() override;

  /// For a class's own query: puts `itf` into the out pointer and counts it through the
  /// controlling unknown.
  template <class I>
  static HRESULT Hand(I* itf, void** ppv) {
    *ppv = itf;
    itf->AddRef();
    return S_OK;
  }

 private:
  IUnknown* controlling_;  // not counted
  volatile LONG count_ = 1;
};

/// One exposed interface of `Owner`: its IUnknown operations go to the controlling unknown.
template <class Owner, class I>
class Exposed : public I {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) final {
    return static_cast<Owner*>(this)->DelegatingQueryInterface(iid, ppv);
  }
  ULONG AddRef() final { return static_cast<Owner*>(this)->DelegatingAddRef(); }
  ULONG Release() final { return static_cast<Owner*>(this)->DelegatingRelease(); }

 protected:
  ~Exposed() = default;
};

/// A tear-off: a small object of its own count that answers interface I for its owner, holds
/// the owner alive and hands every query to the owner.
template <class I>
class TearOff : public I {
 public:
  HRESULT QueryInterface(REFIID iid, void** ppv) final { return owner_->InternalQueryInterface(iid, ppv); }
  ULONG AddRef() final { return static_cast<ULONG>(InterlockedIncrement(&count_)); }
  ULONG Release() final {
    const LONG n = InterlockedDecrement(&count_);
    assert(n >= 0 && "Release without a matching AddRef");
    if (n == 0) {
      InterlockedExchange(&count_, static_cast<LONG>(kDestroyingRefCount));
      delete this;
    }
    return static_cast<ULONG>(n);
  }

 protected:
  explicit TearOff(IVEXOInternalUnknown* owner) : owner_(owner) { owner_->AddRef(); }
  virtual ~TearOff() { owner_->Release(); }
  IVEXOInternalUnknown* Owner() const noexcept { return owner_; }

 private:
  IVEXOInternalUnknown* owner_;
  volatile LONG count_ = 1;
};

/// Tear-off answering ISupportErrorInfo.
class ErrorInfoImpl final : public TearOff<ISupportErrorInfo> {
 public:
  explicit ErrorInfoImpl(IVEXOInternalUnknown* owner) : TearOff(owner) {}
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

 private:
  ~ErrorInfoImpl() override = default;
};

/// Tear-off answering IClassID.
class ClassIDImpl final : public TearOff<IClassID> {
 public:
  explicit ClassIDImpl(IVEXOInternalUnknown* owner) : TearOff(owner) {}
  HRESULT get_CLSID(CLSID* clsid) override { return Owner()->GetClassID(clsid); }
  HRESULT get_ProgID(BSTR* progid) override;

 private:
  ~ClassIDImpl() override = default;
};

/// Copies `id` into a class's GetClassID out pointer.
inline HRESULT CopyClassId(const CLSID& id, CLSID* out) {
  if (out == nullptr) return E_POINTER;
  *out = id;
  return S_OK;
}

/// Creates a framework object without an outer, holding its first reference.
template <class T, class... Args>
ComPtr<T> MakeInternal(Args&&... args) {
  static_assert(!std::is_destructible_v<T>, "COM classes are destroyed only by their last Release");
  return ComPtr<T>::Attach(new T(nullptr, std::forward<Args>(args)...));
}

}  // namespace vexo
