// The geometry of a raster view (columns, rows, cell size and the envelope of the cell
// centres) and the spacing test of one coordinate variable, both of INetCDFWorkspaceImpl.
#include <netcdf.h>

#include <limits>
#include <vector>

#include "host/geometry.h"
#include "host/property_set.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"
#include "server/boundary.h"
#include "server/critical_section_lock.h"
#include "server/locks.h"
#include "values/evenly_spaced_slice.h"
#include "values/scan_coordinate_axis.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/workspace_support.h"

namespace vexo {
namespace {

template <class T>
ComPtr<T> NewHostObject(REFCLSID clsid) {
  ComPtr<IUnknown> object;
  ThrowIfFailed(qm::QmCreateInstance(clsid, CLSCTX_ALL, IUnknown::iid, object.put_void()));
  ComPtr<T> typed = QueryAs<T>(object.get());
  if (!typed) ThrowHr(E_FAIL, "a host object without its interface");
  return typed;
}

void SetNumber(IPropertySet* set, const char16_t* key, qm::Variant value) {
  qm::BString name(key);
  (void)set->SetProperty(name.get(), value);  // the set keeps a copy; its answer is not needed
}

void SetExtent(IPropertySet* set, IEnvelope* envelope, double xmin, double ymin, double xmax, double ymax) {
  (void)envelope->PutCoords(xmin, ymin, xmax, ymax);
  VARIANT value;
  value.vt = VT_UNKNOWN;
  value.punkVal = envelope;  // the set counts its own reference
  qm::BString name(u"Raster_Extent");
  (void)set->SetProperty(name.get(), value);
}

// The length of a raster dimension as a positive 32-bit count; nothing otherwise.
bool DimensionCount(NetCDFWorkspace& workspace, BSTR dimension, LONG* count) {
  ULONG size = 0;
  if (FAILED(workspace.GetSize(dimension, &size)) || size == 0 ||
      size > static_cast<ULONG>(std::numeric_limits<LONG>::max()))
    return false;
  *count = static_cast<LONG>(size);
  return true;
}

LONG EffectiveTypeOf(NetCDFWorkspace& workspace, BSTR name) {
  LONG type = 0;
  qm::Variant scale, offset;
  VARIANT_BOOL has_scale_offset = VARIANT_FALSE;
  (void)workspace.GetEffectiveType(name, &type, &scale, &offset, &has_scale_offset);  // NC_INT when unknown
  return type;
}

}  // namespace

/// The raster geometry of the x and y names of a view, as a new property set the caller owns:
/// "Raster_Width" and "Raster_Height" (VT_I4, the sizes of the x and y dimensions),
/// "Raster_Pixel_Width" and "Raster_Pixel_Height" (VT_R8, the steps of the axes; 0 for an axis
/// of one value) and "Raster_Extent" (an envelope of the outermost cell centres). Where either
/// name has no coordinate variable the cells are numbered: steps 1.0, extent (0, 0) to
/// (columns - 1, rows - 1). E_POINTER for a null out; E_FAIL for names the dimensions of which
/// cannot be had, a dimension of length 0 or beyond 2^31-1, a coordinate type that holds no
/// numbers, or an axis that cannot be scanned or steps unevenly; E_OUTOFMEMORY for an axis
/// beyond the memory budget; a failed connect's code.
HRESULT NetCDFWorkspace::GetRasterGeometry(BSTR x_name, BSTR y_name, IStringArray* selection_names,
                                           ILongArray* selection_indices, IPropertySet** geometry) {
  return Boundary([&]() -> HRESULT {
    InitOut(geometry);
    CriticalSectionLock lock(NetCDFAccessLock);
    const HRESULT connected = EnsureConnected();
    if (FAILED(connected)) return connected;
    qm::BString x_dimension, y_dimension;
    if (FAILED(GetXYDimensionNames(x_name, y_name, x_dimension.put(), y_dimension.put()))) return E_FAIL;
    const LONG x_type = EffectiveTypeOf(*this, x_name);
    const LONG y_type = EffectiveTypeOf(*this, y_name);
    ComPtr<IPropertySet> set = NewHostObject<IPropertySet>(CLSID_PropertySet);
    ComPtr<IEnvelope> envelope = NewHostObject<IEnvelope>(CLSID_Envelope);

    LONG columns = 0, rows = 0;
    if (!DimensionCount(*this, x_dimension.get(), &columns)) return E_FAIL;
    SetNumber(set.get(), u"Raster_Width", qm::Variant::I4(columns));
    if (!DimensionCount(*this, y_dimension.get(), &rows)) return E_FAIL;
    SetNumber(set.get(), u"Raster_Height", qm::Variant::I4(rows));

    const netCDF::NcVar x = LookupVariable(BstrView(x_name));
    const netCDF::NcVar y = LookupVariable(BstrView(y_name));
    if (x.isNull() || y.isNull()) {
      // Numbered cells, on both axes even when one of them has a coordinate variable.
      SetExtent(set.get(), envelope.get(), 0.0, 0.0, static_cast<double>(columns - 1), static_cast<double>(rows - 1));
      SetNumber(set.get(), u"Raster_Pixel_Width", qm::Variant::R8(1.0));
      SetNumber(set.get(), u"Raster_Pixel_Height", qm::Variant::R8(1.0));
    } else {
      AxisScan xs, ys;
      if (!ScanCoordinateAxisByType(x_type, *this, x, selection_names, selection_indices, x_name, y_name,
                                    x_dimension.get(), &xs))
        return E_FAIL;
      if (!ScanCoordinateAxisByType(y_type, *this, y, selection_names, selection_indices, y_name, x_name,
                                    y_dimension.get(), &ys))
        return E_FAIL;
      SetNumber(set.get(), u"Raster_Pixel_Width", qm::Variant::R8(xs.step));
      SetNumber(set.get(), u"Raster_Pixel_Height", qm::Variant::R8(ys.step));
      SetExtent(set.get(), envelope.get(), xs.minimum, ys.minimum, xs.maximum, ys.maximum);
    }
    return set->QueryInterface(IPropertySet::iid, reinterpret_cast<void**>(geometry));
  });
}

/// VARIANT_TRUE when a run of the variable's stored values along its last dimension does not
/// step evenly (every difference equal to the first, exactly), cannot be read, or is no number
/// (NC_CHAR, NC_STRING); runs are taken at every index of the second-to-last dimension, the
/// dimensions before it at 0. S_FALSE with VARIANT_FALSE for an unknown name or a variable
/// without dimensions; E_POINTER for a null out; a failed connect's code.
HRESULT NetCDFWorkspace::IsIrregularlySpaced(BSTR name, VARIANT_BOOL* irregular) {
  return Boundary([&]() -> HRESULT {
    CheckOut(irregular);
    *irregular = VARIANT_FALSE;
    return WithConnectedVariable(
        *this, BstrView(name),
        [&](const netCDF::NcVar& variable) -> HRESULT {
          const int n = variable.getDimCount();
          if (n < 1) return S_FALSE;
          std::vector<size_t> sizes;
          for (int i = 0; i < n; ++i) {
            const netCDF::NcDim dim = variable.getDim(i);
            sizes.push_back(dim.isNull() ? 0 : dim.getSize());
          }
          std::vector<size_t> start(sizes.size(), 0), count(sizes.size(), 1);
          count.back() = sizes.back();
          const int type = variable.getType().getId();
          if (!IsSpacingTestable(type)) {
            *irregular = VARIANT_TRUE;
            return S_OK;
          }
          const size_t rows = n >= 2 ? sizes[sizes.size() - 2] : 1;
          do {
            if (!IsEvenlySpacedSliceByType(type, variable, start, count)) {
              *irregular = VARIANT_TRUE;
              break;
            }
            if (n == 1) break;
          } while (++start[sizes.size() - 2] < rows);
          return S_OK;
        },
        S_FALSE);
  });
}

}  // namespace vexo
