#include "host/messages.h"

#include <mutex>

#include "com/bstr.h"
#include "com/object.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
struct MessageRecord {
  std::mutex mutex;
  std::vector<platform::RecordedMessage> messages;
};

MessageRecord& Messages() {
  // Created on first use and never deleted, so it stays usable while other static objects are
  // being destroyed at exit. The language makes this first initialization thread-safe.
  static auto* record = new MessageRecord;
  return *record;
}

class AuxObject final : public platform::Object<IAuxObject> {
 public:
  HRESULT get_EntryCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    std::lock_guard lock(mutex_);
    *count = static_cast<LONG>(entries_.size());
    return S_OK;
  }
  HRESULT GetEntry(LONG index, LONG* code, BSTR* text) override {
    if (code == nullptr || text == nullptr) return E_POINTER;
    *code = 0;
    *text = nullptr;
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return E_INVALIDARG;
    const Entry& entry = entries_[static_cast<size_t>(index)];
    *text = SysAllocString(std::u16string_view(entry.text));
    if (*text == nullptr) return E_OUTOFMEMORY;
    *code = entry.code;
    return S_OK;
  }
  HRESULT AddEntry(LONG code, BSTR text) override { return AddEntryWithTexts(code, text, nullptr); }
  HRESULT AddEntryWithTexts(LONG code, BSTR text, BSTR second_text) override {
    std::lock_guard lock(mutex_);
    entries_.push_back({code, std::u16string(BstrView(text)), std::u16string(BstrView(second_text))});
    return S_OK;
  }
  HRESULT GetEntryTexts(LONG index, LONG* code, BSTR* text, BSTR* second_text) override {
    if (code == nullptr || text == nullptr || second_text == nullptr) return E_POINTER;
    *code = 0;
    *text = nullptr;
    *second_text = nullptr;
    Entry entry;
    {
      std::lock_guard lock(mutex_);
      if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return E_INVALIDARG;
      entry = entries_[static_cast<size_t>(index)];
    }
    qm::BString first(std::u16string_view(entry.text)), second(std::u16string_view(entry.second_text));
    if (first.get() == nullptr || second.get() == nullptr) return E_OUTOFMEMORY;
    *code = entry.code;
    *text = first.Detach();
    *second_text = second.Detach();
    return S_OK;
  }

 private:
  struct Entry {
    LONG code;
    std::u16string text;
    std::u16string second_text;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

class MessageService final : public platform::Object<IMessageService> {
 public:
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT AddMessage(LONG category, LONG code, BSTR text, IUnknown* aux) override {
    {
      std::lock_guard lock(Messages().mutex);
      Messages().messages.push_back({category, code, std::u16string(BstrView(text)), {}});
    }
    if (ComPtr<IAuxObject> entries = QueryAs<IAuxObject>(aux)) return entries->AddEntry(code, text);
    return S_OK;
  }
  HRESULT AddMessageWithTexts(LONG type, LONG code, BSTR text, BSTR second_text, IUnknown* aux) override {
    {
      std::lock_guard lock(Messages().mutex);
      Messages().messages.push_back(
          {type, code, std::u16string(BstrView(text)), std::u16string(BstrView(second_text))});
    }
    if (ComPtr<IAuxObject> entries = QueryAs<IAuxObject>(aux))
      return entries->AddEntryWithTexts(code, text, second_text);
    return S_OK;
  }
};

HRESULT CreateMessageService(REFIID iid, void** ppv) { return platform::CreateObject<MessageService>(iid, ppv); }
const bool registered = qm::RegisterHostClass(CLSID_MessageService, CreateMessageService);
}  // namespace

namespace platform {
// The returned vector is copied before the lock is released, so callers can walk it while new
// messages arrive.
std::vector<RecordedMessage> RecordedMessages() {
  std::lock_guard lock(Messages().mutex);
  return Messages().messages;
}

void ClearRecordedMessages() {
  std::lock_guard lock(Messages().mutex);
  Messages().messages.clear();
}

HRESULT CreateAuxObject(IAuxObject** out) {
  return platform::CreateObject<AuxObject>(IAuxObject::iid, reinterpret_cast<void**>(out));
}
}  // namespace platform
