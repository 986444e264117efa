// Helpers of the raster tests: raster views opened through the workspace's OpenView, pixel
// blocks made and read through the bands, and the planes of a block as plain values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "com/safearray.h"
#include "gridkit/raster_interfaces.h"
#include "host/geometry.h"
#include "host/pixel_block.h"
#include "host/point.h"
#include "host/raster_dataset.h"
#include "views/view_fixture.h"

namespace nimbara::test {

// What a test asks of OpenView, with defaults for what most tests leave out. The constructor is
// not explicit, so a table row can write a view as {u"v", u"lon", u"lat"}. An empty band name
// stands for a view without a band dimension.
struct ViewRequest {
  ViewRequest(std::u16string variable_text, std::u16string x_name, std::u16string y_name,
              std::u16string band_name = u"", std::vector<std::pair<std::u16string, LONG>> selected = {},
              ComPtr<IEnvelope> view_envelope = nullptr, std::u16string view_name = u"view")
      : variable(std::move(variable_text)),
        x(std::move(x_name)),
        y(std::move(y_name)),
        band(std::move(band_name)),
        selections(std::move(selected)),
        envelope(std::move(view_envelope)),
        name(std::move(view_name)) {}

  std::u16string variable;  // the whole variable text ("sst", "sst = 1")
  std::u16string x;
  std::u16string y;
  std::u16string band;
  // Pairs of a dimension and the index it is fixed at, applied in this order.
  std::vector<std::pair<std::u16string, LONG>> selections;
  // Null leaves the name without a view object of its own.
  ComPtr<IEnvelope> envelope;
  std::u16string name;
};

/// A raster name over `workspace_name` filled from the request.
inline ComPtr<IMDRasterDatasetView> RasterNameOf(IWorkspaceName* workspace_name, const ViewRequest& request) {
  auto name = RasterName(workspace_name, request.variable, request.x, request.y, request.band);
  // A missing name is passed on as it is; OpenRaster turns it into E_FAIL.
  if (!name) return name;
  QueryAs<IDatasetName>(name.get())->put_Name(Bstr(request.name).get());
  const auto selections = name.As<IMDDatasetView>();
  for (const auto& [dimension, index] : request.selections)
    EXPECT_EQ(selections->SelectDimensionIndex(Bstr(dimension).get(), index), S_OK);
  if (request.envelope) name.As<IMDRasterDatasetViewImpl>()->putref_ViewObject(request.envelope.get());
  return name;
}

/// OpenView of the request's view on the file's workspace; `hr` receives the answer.
inline ComPtr<IDataset> OpenRaster(const OpenedFile& file, const ViewRequest& request, HRESULT* hr = nullptr) {
  // Success is not expected in here, so tests of refused views can use it too: they get a null
  // dataset and read the reason from `hr`.
  ComPtr<IDataset> dataset;
  const auto name = RasterNameOf(file.name.get(), request);
  const auto workspace = QueryAs<IMDWorkspace>(file.workspace.get());
  // OpenView is called only when both the workspace interface and the name exist. The request's
  // name is given twice, once on the name object and once as the first argument.
  const HRESULT opened =
      workspace && name ? workspace->OpenView(Bstr(request.name).get(), name.As<IMDDatasetView>().get(), dataset.put())
                        : E_FAIL;
  if (hr) *hr = opened;
  return dataset;
}

// The corners go in as both minima and then both maxima: (-0.5, -0.5, 3.5, 3.5) is a square of
// side 4.
inline ComPtr<IEnvelope> Envelope(double xmin, double ymin, double xmax, double ymax) {
  ComPtr<IEnvelope> envelope;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_Envelope, envelope.put()), S_OK);
  envelope->PutCoords(xmin, ymin, xmax, ymax);
  return envelope;
}

// Serves for sizes and for positions alike: (4, 3) asks for a block of 4 columns and 3 rows, (0,
// 0) is the top left cell.
inline ComPtr<IPnt> Point(double x, double y) {
  ComPtr<IPnt> point;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_Pnt, point.put()), S_OK);
  point->SetCoords(x, y);
  return point;
}

// The block is sized through its set-up interface first; the same object is then returned under
// the interface that reads its planes.
inline ComPtr<IPixelBlock3> NewBlock(LONG planes, LONG width, LONG height, LONG pixel_type) {
  ComPtr<IPixelBlockSetup> setup;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_PixelBlock, setup.put()), S_OK);
  EXPECT_EQ(setup->Initialize(planes, width, height, pixel_type), S_OK);
  return setup.As<IPixelBlock3>();
}

// Indexes count from 0. One outside the list fails the test here and gives a null band.
inline ComPtr<IRasterBand> BandOf(IDataset* dataset, LONG index) {
  ComPtr<IRasterBand> band;
  EXPECT_EQ(QueryAs<IRasterBandCollection>(dataset)->Item(index, band.put()), S_OK);
  return band;
}

// The -1 comes back if the getter writes nothing.
inline LONG PixelTypeOf(IDataset* dataset) {
  LONG type = -1;
  QueryAs<INetCDFRasterPropsPS>(dataset)->get_PixelType(&type);
  return type;
}

/// Reads band `band` of the dataset from the cell (x, y) into `block` through the band.
inline HRESULT ReadBand(IDataset* dataset, LONG band, double x, double y, IPixelBlock3* block) {
  const auto pixels = BandOf(dataset, band).As<IRawPixels>();
  return pixels->Read(Point(x, y).get(), block);
}

/// The pixels of a plane, as doubles, row after row.
inline std::vector<double> PlaneValues(IPixelBlock3* block, LONG plane) {
  VARIANT data;  // the block's own array
  EXPECT_EQ(block->get_PixelData(plane, &data), S_OK);
  const SAFEARRAY* a = data.parray;
  // The product of both bounds counts the cells whichever of them is the rows: 4 by 3 gives 12.
  // The cast comes first so that the multiplication is done in size_t.
  const size_t n = static_cast<size_t>(a->rgsabound[0].cElements) * a->rgsabound[1].cElements;
  // The values are copied out, so the result stays as it is when the block is read into again.
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    // The type carries the VT_ARRAY flag beside the element type, and the mask strips it: 0x2002
    // becomes 2, which is VT_I2. The integer types here have at most 32 bits, so a double holds
    // their values exactly.
    switch (data.vt & VT_TYPEMASK) {
      case VT_UI1:
        out[i] = static_cast<const uint8_t*>(a->pvData)[i];
        break;
      case VT_I1:
        out[i] = static_cast<const int8_t*>(a->pvData)[i];
        break;
      case VT_UI2:
        out[i] = static_cast<const uint16_t*>(a->pvData)[i];
        break;
      case VT_I2:
        out[i] = static_cast<const int16_t*>(a->pvData)[i];
        break;
      case VT_UI4:
        out[i] = static_cast<const uint32_t*>(a->pvData)[i];
        break;
      case VT_I4:
        out[i] = static_cast<const int32_t*>(a->pvData)[i];
        break;
      case VT_R4:
        out[i] = static_cast<const float*>(a->pvData)[i];
        break;
      case VT_R8:
        out[i] = static_cast<const double*>(a->pvData)[i];
        break;
      default:
        ADD_FAILURE() << "no pixel type";
        // The vector already has its full size, so a test that indexes it after this failure reads
        // zeros and stays within bounds.
        return out;
    }
  }
  return out;
}

// One byte for each cell in the order of PlaneValues, so the same index finds a pixel and its
// mask: 1 for a valid cell, 0 for no data.
inline std::vector<uint8_t> PlaneMask(IPixelBlock3* block, LONG plane) {
  VARIANT mask;
  EXPECT_EQ(block->get_NoDataMask(plane, &mask), S_OK);
  const SAFEARRAY* a = mask.parray;
  const auto* cells = static_cast<const uint8_t*>(a->pvData);
  return std::vector<uint8_t>(cells,
                              cells + static_cast<size_t>(a->rgsabound[0].cElements) * a->rgsabound[1].cElements);
}

/// Fills a plane with one value (so that what a read leaves alone shows).
template <class T>
void FillPlane(IPixelBlock3* block, LONG plane, T value) {
  VARIANT data;
  // A fatal assertion can only stand in a function returning void, and it leaves this helper
  // alone: the calling test goes on.
  ASSERT_EQ(block->get_PixelData(plane, &data), S_OK);
  const SAFEARRAY* a = data.parray;
  // Only the size is compared. T must also be the plane's own kind of number, since float and
  // int32_t both take 4 bytes.
  ASSERT_EQ(a->cbElements, sizeof(T));
  auto* cells = static_cast<T*>(a->pvData);
  std::fill(cells, cells + static_cast<size_t>(a->rgsabound[0].cElements) * a->rgsabound[1].cElements, value);
}

/// The geometry a dataset answers.
struct GeometryFigures {
  // The zeros remain where the dataset gives no answer; all four corners at 0 can mean that there
  // was no extent.
  LONG columns = 0, rows = 0;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

inline GeometryFigures GeometryOf(IDataset* dataset) {
  GeometryFigures g;
  const auto props = QueryAs<INetCDFRasterPropsPS>(dataset);
  props->get_Width(&g.columns);
  props->get_Height(&g.rows);
  ComPtr<IEnvelope> extent;
  // Both checks are needed, because a call can succeed with S_FALSE and still leave the pointer
  // null.
  if (SUCCEEDED(props->get_Extent(extent.put())) && extent) extent->QueryCoords(&g.xmin, &g.ymin, &g.xmax, &g.ymax);
  return g;
}

}  // namespace nimbara::test
