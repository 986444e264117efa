// EnumNetCDFRasters: the enumerator a raster dataset name hands out for the bands of its
// dataset. Each Next makes a new host raster-band name, "DATASET\BAND", with the name string
// "RASTER: Workspace = ...; RasterDataset = ...;" and the category of raster bands; in the
// dataset mode (IEnumDataset) it opens that name into the band.
#pragma once

#include <vector>

#include "com/com_ptr.h"
#include "host/enumerators.h"
#include "host/names.h"
#include "qmbase/string.h"
#include "qmbase/string_array.h"
#include "server/base_array.h"
#include "server/unknown.h"
#include "win/thread_annotations.h"
#include "workspace/state_mutex.h"

namespace vexo {

class EnumNetCDFRasters final : public Unknown,
                                public Exposed<EnumNetCDFRasters, IEnumDataset>,
                                public Exposed<EnumNetCDFRasters, IEnumDatasetName> {
 public:
  /// Mode 0 enumerates datasets (IEnumDataset), any other mode names (IEnumDatasetName).
  /// `dataset_name` is the raster dataset name the bands belong to (counted).
  EnumNetCDFRasters(IUnknown* outer, LONG mode, IDatasetName* dataset_name);

  HRESULT InternalQueryInterface(REFIID iid, void** ppv) override;
  const char16_t* GetClassName() const override { return u"EnumNetCDFRasters"; }

  /// Adds an entry of kind "B": the dataset's name, a backslash and the band's name.
  void AddBandEntry(const qm::String& dataset, const qm::String& band);

  // ---- IEnumDatasetName, IEnumDataset ----
  HRESULT Next(IDatasetName** name) override;
  HRESULT Next(IDataset** dataset) override;
  /// Starts again from the first entry; S_OK.
  HRESULT Reset() override;

 private:
  ~EnumNetCDFRasters() override = default;

  static constexpr const char16_t* kBandKind = u"B";

  LONG mode_;
  ComPtr<IDatasetName> dataset_name_;
  ComPtr<IUnknown> workspace_object_;  // none is ever given: the name string's workspace is empty
  qm::StringArray entries_;            // fixed once the creator has filled them
  BaseArray<const char16_t*> kinds_;
  mutable StateMutex mutex_;
  LONG position_ GUARDED_BY(mutex_) = 0;
};

}  // namespace vexo
