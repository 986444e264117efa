/*
 * Supplies the steps an export is built from: settling the dimension fields, sorting the table,
 * writing attributes and reading a raster block by block. ReadDimensionFields fills the
 * DimensionFields that SortAndCollect and ReadFieldDimensions use, so it comes first.
 * OpenRasterCursor or OpenPixelBlockCursor makes a cursor, and CurrentBlock tells what it stands
 * on. The attribute writers call the netCDF library without taking NetCDFAccessLock, which their
 * caller must hold.
 */
#include "export/catalog_parts.h"

#include <netcdf.h>

#include "crs/cf_writers.h"
#include "export/catalog_export.h"
#include "export/record_dimensions.h"
#include "host/point.h"
#include "qmbase/create_instance.h"
#include "qmbase/utf.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"

namespace vexo {

// The netCDF library is not thread-safe and closing writes out pending data, so the close needs
// the lock too. With no file open, reset does nothing.
ExportFileCloser::~ExportFileCloser() {
  CriticalSectionLock lock(NetCDFAccessLock);
  file.reset();
}

std::vector<std::u16string> StringsOf(IStringArray* array) {
  LONG count = 0;
  (void)array->get_Count(&count);
  std::vector<std::u16string> texts;
  for (LONG i = 0; i < count; ++i) texts.push_back(StringElement(array, i));
  return texts;
}

HRESULT ReadDimensionFields(ITable* table, IStringArray* fields, IStringArray* units, DimensionFields& out) {
  qm::BString oid_name;
  if (FAILED(table->get_OIDFieldName(oid_name.put())) || oid_name.get() == nullptr) return E_FAIL;
  out.oid_field = std::u16string(BstrView(oid_name.get()));
  out.array = ComPtr<IStringArray>(fields);
  out.fields = StringsOf(fields);
  // Settled before the object-id field is appended, so later code can still tell the fallback from
  // a caller's list.
  out.given = !out.fields.empty();
  if (!out.given) {
    // The caller's arrays keep the appended object-id field, as the host expects.
    (void)fields->Add(oid_name.get());
    (void)units->Add(qm::BString(u"").get());
    out.fields.push_back(out.oid_field);
  }
  // Read after the Add above, so the entry appended for the object-id field is included.
  out.units = StringsOf(units);
  return S_OK;
}

HRESULT SortAndCollect(NetCDFWorkspace& workspace, ITable* table, const DimensionFields& fields,
                       ComPtr<ICursor>& items) {
  ComPtr<ITableSort> sort;
  if (FAILED(qm::QmCreateInstance(CLSID_TableSort, sort.put())) || !sort) return E_FAIL;
  std::u16string joined;
  // Fields Time and Depth become "Time, Depth".
  for (size_t i = 0; i < fields.fields.size(); ++i) joined += (i == 0 ? u"" : u", ") + fields.fields[i];
  if (FAILED(sort->put_Fields(qm::BString(joined).get())) || FAILED(sort->putref_Table(table)) ||
      FAILED(sort->Sort(nullptr)))
    return E_FAIL;
  // The array passed here includes an appended object-id field. The cursor for the items is
  // fetched afterwards, so the collection never gets hold of it.
  if (FAILED(CollectDimensionValues(workspace, sort.get(), fields.array.get()))) return E_FAIL;
  if (FAILED(sort->get_Rows(items.put())) || !items) return E_FAIL;
  return S_OK;
}

HRESULT ReadFieldDimensions(ITable* table, const DimensionFields& fields, std::vector<FieldDimension>& out) {
  out.clear();
  for (size_t i = 0; i < fields.fields.size(); ++i) {
    FieldDimension fd;
    fd.field = qm::Utf16ToUtf8(fields.fields[i]);
    // The object-id field gets this name whether it was appended or listed by the caller, in any
    // letter case; fd.field keeps the real name for the attributes.
    fd.name = qm::EqualsNoCase(fields.fields[i], fields.oid_field) ? std::string("RecordID") : fd.field;
    fd.units = i < fields.units.size() ? qm::Utf16ToUtf8(fields.units[i]) : std::string();
    if (fields.given) {
      LONG type_id = 0, date_flag = 0;
      if (FAILED(FieldTypeToNcType(table, qm::BString(fields.fields[i]).get(), &type_id, &date_flag)) || type_id == 0)
        return E_FAIL;
      // Replaces the caller's units. The day is the zero of an OLE DATE, so 2.5 means noon on 1
      // January 1900.
      if (date_flag != 0) fd.units = "days since 1899-12-30";
      fd.type_id = type_id == NC_CHAR ? NC_STRING : static_cast<int>(type_id);  // one text per entry
    }
    out.push_back(std::move(fd));
  }
  return S_OK;
}

void PutNameAttributes(const NetCDFWorkspace& workspace, const netCDF::NcVar& variable, const std::string& name,
                       const std::string& units) {
  variable.putAtt(workspace.AttributeNameText(kLongName), name);
  variable.putAtt(workspace.AttributeNameText(kStandardName), name);
  if (!units.empty()) variable.putAtt(workspace.AttributeNameText(kUnits), units);
}

void PutDataUnits(const NetCDFWorkspace& workspace, const netCDF::NcVar& data, const std::string& units,
                  ISpatialReference* reference) {
  std::string text = units;
  if (text.empty()) {
    qm::BString unit_name;
    // The result is not checked: the name alone decides, and without one no units attribute is
    // written.
    GetCoordinateUnitName(reference, unit_name);
    if (unit_name.get() != nullptr) text = qm::Utf16ToUtf8(BstrView(unit_name.get()));
  }
  if (!text.empty()) data.putAtt(workspace.AttributeNameText(kUnits), text);
}

void PutUnreferencedAxisAttributes(const NetCDFWorkspace& workspace, const netCDF::NcVar& x, const std::string& x_name,
                                   const netCDF::NcVar& y, const std::string& y_name, const netCDF::NcVar& data,
                                   const std::string& variable_name) {
  std::string x_units, y_units;
  AxisUnitsForNames(x_name, y_name, x_units, y_units);
  PutNameAttributes(workspace, x, x_name, x_units);
  PutNameAttributes(workspace, y, y_name, y_units);
  // Empty units here leave the data variable's units attribute as PutDataUnits set it.
  PutNameAttributes(workspace, data, variable_name, std::string());
}

void StorageBlockSize(IRasterInfo* info, LONG& width, LONG& height) {
  width = height = 0;
  (void)info->get_BlockWidth(&width);
  (void)info->get_BlockHeight(&height);
  // One unusable side replaces both: 512 by 0 becomes 1024 by 256. The zeros set above send a side
  // that was never filled in here too.
  if (width <= 0 || height <= 0) {
    width = 1024;
    height = 256;
  }
}

HRESULT CurrentBlock(IRasterCursor* cursor, CursorBlock& block) {
  ComPtr<IPnt> top_left;
  ComPtr<IPixelBlock> pixels;
  if (FAILED(cursor->get_TopLeft(top_left.put())) || !top_left || FAILED(cursor->get_PixelBlock(pixels.put())) ||
      !pixels)
    return E_FAIL;
  double column = 0.0, row = 0.0;
  if (FAILED(top_left->QueryCoords(&column, &row))) return E_FAIL;
  block.column = static_cast<LONG>(column);
  block.row = static_cast<LONG>(row);
  if (FAILED(pixels->get_Width(&block.width)) || FAILED(pixels->get_Height(&block.height)) || block.width < 0 ||
      block.height < 0)
    return E_FAIL;
  // Widened before multiplying, or the product could overflow a LONG: 46341 by 46341 is
  // 2147488281, just past the limit of 2147483647, and is refused.
  if (static_cast<long long>(block.width) * block.height > 0x7FFFFFFF) return E_FAIL;  // the writers count in 32 bits
  block.planes = pixels.As<IPixelBlock3>();
  return block.planes ? S_OK : E_FAIL;
}

namespace {

/// A cursor of the class `clsid` set up over `raster` by blocks of that size.
template <class Cursor, class Init>
HRESULT OpenCursor(REFCLSID clsid, IUnknown* raster, LONG block_width, LONG block_height, ComPtr<Cursor>& cursor) {
  // The object is first asked for its set-up interface. The cursor interface is queried from the
  // same object once InitByRaster has succeeded, so the caller never receives a cursor without a
  // raster.
  ComPtr<Init> init;
  if (FAILED(qm::QmCreateInstance(clsid, init.put())) || !init) return E_FAIL;
  ComPtr<IPnt> block_size;
  if (FAILED(qm::QmCreateInstance(CLSID_Pnt, block_size.put())) || !block_size) return E_FAIL;
  (void)block_size->SetCoords(block_width, block_height);
  if (FAILED(init->InitByRaster(raster, block_size.get()))) return E_FAIL;
  cursor = init.template As<Cursor>();
  return cursor ? S_OK : E_FAIL;
}

}  // namespace

HRESULT OpenRasterCursor(IUnknown* raster, LONG block_width, LONG block_height, ComPtr<IRasterCursor>& cursor) {
  return OpenCursor<IRasterCursor, IRasterCursorInit>(CLSID_RasterCursor, raster, block_width, block_height, cursor);
}

// CurrentBlock takes this cursor as well, since IPixelBlockCursor converts to IRasterCursor;
// WriteItem relies on that.
HRESULT OpenPixelBlockCursor(IUnknown* raster, LONG block_width, LONG block_height, ComPtr<IPixelBlockCursor>& cursor) {
  return OpenCursor<IPixelBlockCursor, IPixelBlockCursorInit>(CLSID_PixelBlockCursor, raster, block_width, block_height,
                                                              cursor);
}

}  // namespace vexo
