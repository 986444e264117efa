// Stand-in objects for classes whose implementation has not been built: they carry their
// row's class name, class id, error source and help file and answer only the framework
// interfaces (IUnknown, IClassID, ISupportErrorInfo where an error source is named).
#pragma once

#include "server/unknown.h"

namespace vexo {

struct PlaceholderInfo {
  const char16_t* class_name;
  const CLSID* class_id;
  const char16_t* error_source;
  const char16_t* help_file;
};

template <const PlaceholderInfo& Info>
class Placeholder final : public Unknown {
 public:
  explicit Placeholder(IUnknown* outer) : Unknown(outer) {}
  const char16_t* GetClassName() const override { return Info.class_name; }
  HRESULT GetClassID(CLSID* clsid) override { return CopyClassId(*Info.class_id, clsid); }
  const char16_t* GetErrorSource() const override { return Info.error_source; }
  const char16_t* GetHelpFile() const override { return Info.help_file; }

 private:
  ~Placeholder() override = default;
};

}  // namespace vexo
