// The test interface's wrappers over the workspace's internal functions (nimbara/testing.h).
#include "nimbara/testing.h"

#ifdef NIMBARA_TEST_API
#include <stdexcept>

#include "workspace/display_text.h"
#include "workspace/netcdf_workspace.h"
#include "workspace/type_maps.h"
#include "win/thread_annotations.h"
#include "workspace/value_read.h"

namespace vexo::testing {
namespace {
// Gives the wrappers below that take an IUnknown the module's own class behind it. Nothing is
// released here, so the caller's reference must keep the workspace alive while the result is in
// use.
NetCDFWorkspace& Workspace(IUnknown* unknown) {
  NetCDFWorkspace* workspace = AsNetCDFWorkspace(unknown);
  // Also reaches the test as a C++ exception from the wrappers that return an HRESULT, so a
  // foreign or null object is never mistaken for a failed call.
  if (workspace == nullptr) throw std::invalid_argument("not a workspace of this module");
  return *workspace;
}
}  // namespace

// The vexo:: qualifier matters here and in the wrappers below: without it the name would find this
// function first and call itself. For stored NC_SHORT, a VT_R4 scale gives NC_FLOAT, while a
// VT_BSTR scale keeps NC_SHORT.
LONG EffectiveTypeId(LONG stored_type, const VARIANT& scale, bool has_scale_offset) {
  return vexo::EffectiveTypeId(stored_type, scale, has_scale_offset);
}
UnpackParameters UnpackParametersOf(const VARIANT& missing_value, const VARIANT& fill_value, const VARIANT& scale,
                                    const VARIANT& offset, VARIANT_BOOL has_scale_offset) {
  // Only VARIANT_TRUE (-1) switches unpacking on; a flag of 1 leaves it off. A no-data VARIANT
  // without a number becomes NaN, which matches no stored value.
  return vexo::UnpackParametersOf(missing_value, fill_value, scale, offset, has_scale_offset);
}
// `value` must be initialised, since it is cleared before the read. A stored short 100 with scale
// 0.5, offset 10 and effective type NC_FLOAT comes out as VT_R4 60.0, but stays 100 if 100 is a
// no-data value.
HRESULT ReadValueAsVariant(const netCDF::NcVar& variable, const std::vector<size_t>& index,
                           const UnpackParameters& unpack, LONG effective_type, VARIANT* value) {
  return vexo::ReadValueAsVariant(variable, index, unpack, effective_type, value);
}

HRESULT VariantToDisplayText(VARIANT* destination, VARIANT* source, LCID unused, VARTYPE target) {
  return vexo::VariantToDisplayText(destination, source, unused, target);
}
std::optional<double> NumericValue(const VARIANT& value) { return vexo::NumericValue(value); }
double VariantToDoubleOrMax(const VARIANT* value) { return vexo::VariantToDoubleOrMax(value); }
double VariantToDoubleOrZero(const VARIANT& value) { return vexo::VariantToDoubleOrZero(value); }
void ConvertStringVariant(const VARIANT& source, VARTYPE target, VARIANT* destination) {
  vexo::ConvertStringVariant(source, target, destination);
}
std::optional<double> TextAttributeNumber(std::u16string_view text) { return vexo::TextAttributeNumber(text); }
std::optional<double> TextAttributeNumber(std::string_view utf8) { return vexo::TextAttributeNumber(utf8); }

// Not the inverse of PixelTypeToNcType: NC_CHAR gives pixel type 4, which maps back to NC_BYTE.
bool NcTypeToPixelType(LONG type_id, LONG* pixel_type) { return vexo::NcTypeToPixelType(type_id, pixel_type); }
// Pixel types 0 to 3 all give NC_UBYTE, which maps back to 3 alone.
LONG PixelTypeToNcType(LONG pixel_type) { return vexo::PixelTypeToNcType(pixel_type); }
VARTYPE PixelTypeToVariantType(LONG pixel_type) { return vexo::PixelTypeToVariantType(pixel_type); }
// Pass a VARIANT that owns nothing, because a string in it would be overwritten and leak. Starting
// from VT_EMPTY also shows whether anything was written, which S_OK does not.
HRESULT DefaultNoDataForPixelType(LONG pixel_type, VARIANT* value) {
  return vexo::DefaultNoDataForPixelType(pixel_type, value);
}
LONG VariantTypeToNcType(const VARIANT& value) { return vexo::VariantTypeToNcType(value); }
// Stricter than VariantTypeToNcType: VT_INT gives NC_INT there, but here it keeps `default_type`,
// as its row is not marked scaled.
LONG ScaledTypeId(LONG default_type, VARTYPE scale_type) { return vexo::ScaledTypeId(default_type, scale_type); }
// Field type 5 is the one row marked as a date, and its type id is NC_DOUBLE, the same as for
// plain field type 3; only the flag tells them apart.
HRESULT FieldTypeToNcType(IClass* owner, BSTR field_name, LONG* type_id, LONG* date_flag) {
  return vexo::FieldTypeToNcType(owner, field_name, type_id, date_flag);
}

netCDF::NcVar LookupVariable(IUnknown* workspace, std::u16string_view name) {
  return Workspace(workspace).LookupVariable(name);
}
netCDF::NcDim LookupDimension(IUnknown* workspace, std::u16string_view name) {
  return Workspace(workspace).LookupDimension(name);
}
// The calling test holds NetCDFAccessLock, taken through Lock("NetCDFAccessLock"), which the
// thread-safety analysis cannot relate to the lock's own name.
netCDF::NcFile* ListingFile(IUnknown* workspace) NO_THREAD_SAFETY_ANALYSIS {
  // With the analysis off for this body, a test that forgets the lock still compiles without a
  // warning.
  return Workspace(workspace).ListingFile();
}
// The characters are copied within the one expression, so the result does not depend on how long
// the object returned by Path() lives.
std::u16string WorkspacePath(IUnknown* workspace) { return std::u16string(Workspace(workspace).Path().view()); }
std::u16string WorkspaceSecondPath(IUnknown* workspace) {
  return std::u16string(Workspace(workspace).SecondPath().view());
}
LONG DeflateLevel(IUnknown* workspace) { return Workspace(workspace).DeflateLevel(); }
HRESULT GetDimensionLengths(IUnknown* workspace, std::u16string_view variable, std::vector<size_t>& lengths) {
  return Workspace(workspace).GetDimensionLengths(variable, lengths);
}
HRESULT ReadWorkspaceHyperslab(IUnknown* workspace, std::u16string_view variable, const std::vector<size_t>& start,
                               const std::vector<size_t>& count, IVariantArray** values) {
  return Workspace(workspace).ReadHyperslab(variable, start, count, values);
}
// Set through a static member, so the opener is not tied to one workspace and can outlast the test
// that installed it.
void SetFileOpenerForTesting(NcFileOpener opener) { NetCDFWorkspace::SetFileOpenerForTesting(std::move(opener)); }
}  // namespace vexo::testing
#endif
