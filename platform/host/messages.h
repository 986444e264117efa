// The host's message service and the auxiliary object it writes its entries into.
#pragma once

#include <string>
#include <vector>

#include "com/variant.h"

inline constexpr CLSID CLSID_MessageService = make_guid("{E1A80771-862A-494B-8AED-6D9125F5AFAC}");

/// A host object that collects entries (messages, notes) for whoever set it on a workspace.
struct IAuxObject : IUnknown {
  static constexpr IID iid = make_guid("{0696AA9D-C26B-4A3E-89B7-3763EA11F16C}");
  virtual HRESULT get_EntryCount(LONG* count) = 0;                         // 1
  virtual HRESULT GetEntry(LONG index, LONG* code, BSTR* text) = 0;        // 2
  virtual HRESULT AddEntry(LONG code, BSTR text) = 0;                      // 3
  /// Adds an entry that carries a second text.
  virtual HRESULT AddEntryWithTexts(LONG code, BSTR text, BSTR second_text) = 0;  // 4
  /// The code and both texts of an entry (the second empty for an entry added without one).
  /// E_POINTER; E_INVALIDARG, zero and nulls, for an index out of range.
  virtual HRESULT GetEntryTexts(LONG index, LONG* code, BSTR* text, BSTR* second_text) = 0;  // 5

 protected:
  ~IAuxObject() = default;
};

struct IMessageService : IUnknown {
  static constexpr IID iid = make_guid("{A440EC5F-34B5-45B3-BCD1-AE631CF84214}");
  virtual HRESULT Reserved1() = 0;  // 1
  virtual HRESULT Reserved2() = 0;  // 2
  virtual HRESULT Reserved3() = 0;  // 3
  /// Adds a message of a category and code with its text to the auxiliary object
  /// (when one is given) and to the service's own record.
  virtual HRESULT AddMessage(LONG category, LONG code, BSTR text, IUnknown* aux) = 0;  // 4
  /// Adds a message of a type and code with two texts to the auxiliary object (when one is
  /// given) and to the service's own record.
  virtual HRESULT AddMessageWithTexts(LONG type, LONG code, BSTR text, BSTR second_text, IUnknown* aux) = 0;  // 5

 protected:
  ~IMessageService() = default;
};

namespace platform {
struct RecordedMessage {
  LONG category;
  LONG code;
  std::u16string text;
  std::u16string second_text;  // empty for a message with one text
};
/// Tests: what the message service was asked to add, oldest first.
std::vector<RecordedMessage> RecordedMessages();
void ClearRecordedMessages();
/// A new auxiliary object (the host makes these; tests hand one to a workspace).
HRESULT CreateAuxObject(IAuxObject** out);
}  // namespace platform
