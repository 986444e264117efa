// The three roads by which the module opens a file by path: a workspace's Connect, the file
// probe IsNetCDFFile of NetCDFUtil, and the metadata extractor's OpenFile (with its summary).
#pragma once

#include <ostream>

#include "com/com_ptr.h"
#include "nimbara/clsids.h"
#include "nimbara/interfaces.h"
#include "qmbase/create_instance.h"
#include "units/netcdf_util.h"
#include "workspace_fixture.h"

namespace nimbara::test {

struct OpenAnswers {
  HRESULT connect = E_UNEXPECTED;
  HRESULT probe = E_UNEXPECTED;
  VARIANT_BOOL probe_answer = VARIANT_TRUE;
  HRESULT extractor = E_UNEXPECTED;

  bool operator==(const OpenAnswers&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const OpenAnswers& a) {
    return out << std::hex << "{connect 0x" << static_cast<uint32_t>(a.connect) << ", probe 0x"
               << static_cast<uint32_t>(a.probe) << std::dec << " answer " << a.probe_answer << ", extractor 0x"
               << std::hex << static_cast<uint32_t>(a.extractor) << std::dec << "}";
  }
};

/// What every opener answers for a file it opens, and for one it refuses.
inline constexpr OpenAnswers kOpened{S_OK, S_OK, VARIANT_TRUE, S_OK};
inline constexpr OpenAnswers kRefused{E_FAIL, E_FAIL, VARIANT_FALSE, E_FAIL};

/// Opens `path` through the three openers (the extractor also summarises what it opened).
inline OpenAnswers OpenThreeWays(const fs::path& path) {
  OpenAnswers answers;
  auto ws = NewWorkspace(path);
  if (ws) answers.connect = ws->Connect();
  ComPtr<INetCDFUtilImpl> util;
  if (SUCCEEDED(qm::QmCreateInstance(CLSID_NetCDFUtil, util.put())))
    answers.probe = util->IsNetCDFFile(Bstr(path.string()).get(), &answers.probe_answer);
  ComPtr<INetCDFMetadataExtractor> extractor;
  if (SUCCEEDED(qm::QmCreateInstance(CLSID_NetCDFMetadataExtractor, extractor.put()))) {
    answers.extractor = extractor->OpenFile(Bstr(path.string()).get());
    if (answers.extractor == S_OK) {
      ComPtr<IPropertySet> summary;
      const HRESULT hr = extractor->GetVariableSummary(summary.put());
      EXPECT_TRUE(hr == S_OK || hr == E_FAIL) << hr;  // a damaged netCDF-4 file may fail here
    }
  }
  return answers;
}

}  // namespace nimbara::test
