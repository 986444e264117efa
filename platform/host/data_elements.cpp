/*
 * Builds named data elements from workspaces and datasets, and logs the number of each builder
 * call. An element holds only a name, the workspace's path or the dataset's name, copied when it
 * is built. Each builder method records its number first and then checks its arguments, so failed
 * calls are logged too. The log is one per process, shared by all builders behind a mutex, and is
 * read and emptied through the two platform functions.
 */
#include "host/data_elements.h"

#include <mutex>
#include <string>

#include "com/bstr.h"
#include "com/object.h"
#include "host/workspace.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace {
struct CallRecord {
  std::mutex mutex;
  std::vector<int> calls;
};

CallRecord& Calls() {
  // Never deleted, so calls made while static objects are being destroyed still find a live
  // record.
  static auto* record = new CallRecord;
  return *record;
}

void Record(int operation) {
  std::lock_guard lock(Calls().mutex);
  Calls().calls.push_back(operation);
}

class DataElement final : public platform::Object<IDataElement> {
 public:
  explicit DataElement(std::u16string name) : name_(std::move(name)) {}
  HRESULT get_Name(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(std::u16string_view(name_));
    return *name ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::u16string name_;
};

// The element is requested as IUnknown, so the pointer written through the cast is what the
// caller's IUnknown** expects.
HRESULT GiveElement(std::u16string name, IUnknown** element) {
  return platform::CreateObject<DataElement>(IUnknown::iid, reinterpret_cast<void**>(element), std::move(name));
}

class DataElementsBuilder final : public platform::Object<IDataElementsBuilder> {
 public:
  HRESULT BuildWorkspaceElements(IWorkspace* workspace, IUnknown*, IUnknown** elements) override {
    Record(1);
    return ForWorkspace(workspace, elements);
  }
  HRESULT BuildObjectElement(IUnknown* object, IUnknown*, IUnknown** element) override {
    Record(2);
    if (element == nullptr) return E_POINTER;
    *element = nullptr;
    if (object == nullptr) return E_INVALIDARG;
    qm::BString name;
    // An object that is no IDataset is not an error: it gets an element whose name was never
    // filled in.
    if (ComPtr<IDataset> dataset = QueryAs<IDataset>(object)) {
      HRESULT hr = dataset->get_Name(name.put());
      if (FAILED(hr)) return hr;
    }
    return GiveElement(std::u16string(name.view()), element);
  }
  HRESULT Reserved3() override {
    Record(3);
    return E_NOTIMPL;
  }
  HRESULT Reserved4() override {
    Record(4);
    return E_NOTIMPL;
  }
  HRESULT Reserved5() override {
    Record(5);
    return E_NOTIMPL;
  }
  HRESULT BuildWorkspaceElementsEx(IWorkspace* workspace, IUnknown*, IUnknown** elements) override {
    Record(6);
    return ForWorkspace(workspace, elements);
  }

 private:
  static HRESULT ForWorkspace(IWorkspace* workspace, IUnknown** elements) {
    if (elements == nullptr) return E_POINTER;
    *elements = nullptr;
    if (workspace == nullptr) return E_INVALIDARG;
    qm::BString path;
    HRESULT hr = workspace->get_PathName(path.put());
    if (FAILED(hr)) return hr;
    return GiveElement(std::u16string(path.view()), elements);
  }
};

HRESULT CreateDataElementsBuilder(REFIID iid, void** ppv) {
  return platform::CreateObject<DataElementsBuilder>(iid, ppv);
}
const bool registered = qm::RegisterHostClass(CLSID_DataElementsBuilder, CreateDataElementsBuilder);
}  // namespace

namespace platform {
std::vector<int> RecordedDataElementCalls() {
  std::lock_guard lock(Calls().mutex);
  // The copy is made before the lock is released, so the caller can read it while new calls are
  // logged.
  return Calls().calls;
}

void ClearRecordedDataElementCalls() {
  std::lock_guard lock(Calls().mutex);
  Calls().calls.clear();
}
}  // namespace platform
