// GetSpatialReference: the coordinate system the host draws a variable in. A projection text
// stored with the variable wins; otherwise the x and y coordinate variables are classified and
// a projected system is built from the grid-mapping variable through the grid-mapping table, a
// geographic one for longitude and latitude, or the unknown system when neither can be made.
#include "crs/spatial_reference_reader.h"

#include <optional>
#include <string>

#include "crs/attribute_reads.h"
#include "crs/classify_coordinates.h"
#include "crs/grid_mapping_table.h"
#include "gridkit/to_double.h"
#include "host/coordinate_systems.h"
#include "host/messages.h"
#include "qmbase/create_instance.h"
#include "server/boundary.h"
#include "units/netcdf_util.h"
#include "workspace/netcdf_workspace.h"

namespace vexo {
namespace {

constexpr LONG kGeographicFactoryCode = 4326;
constexpr LONG kUnsupportedMappingType = 50;
constexpr LONG kUnsupportedMappingCode = 1391;
constexpr std::u16string_view kUnknownName = u"Unknown";
constexpr std::u16string_view kPolarStereographic = u"polar_stereographic";
constexpr std::u16string_view kCentralMeridian = u"Central_Meridian";
constexpr std::u16string_view kStandardParallel1 = u"Standard_Parallel_1";
constexpr std::u16string_view kStandardParallel2 = u"Standard_Parallel_2";

struct ParameterSetters {
  IProjectedCoordinateSystemParameters* parameters;
  IProjectedCoordinateSystemHeight* height;
};

/// The setter each projection parameter name goes through; other names set nothing.
struct ParameterSetter {
  std::u16string_view name;
  HRESULT (*set)(const ParameterSetters& to, double value);
};
constexpr ParameterSetter kParameterSetters[] = {
    {u"Central_Meridian",
     [](const ParameterSetters& to, double v) { return to.parameters->put_CentralMeridian(VARIANT_FALSE, v); }},
    {u"Latitude_Of_Origin",
     [](const ParameterSetters& to, double v) { return to.parameters->put_LatitudeOfOrigin(v); }},
    {u"False_Easting", [](const ParameterSetters& to, double v) { return to.parameters->put_FalseEasting(v); }},
    {u"False_Northing", [](const ParameterSetters& to, double v) { return to.parameters->put_FalseNorthing(v); }},
    {u"Standard_Parallel_1",
     [](const ParameterSetters& to, double v) { return to.parameters->put_StandardParallel1(v); }},
    {u"Standard_Parallel_2",
     [](const ParameterSetters& to, double v) { return to.parameters->put_StandardParallel2(v); }},
    {u"Scale_Factor", [](const ParameterSetters& to, double v) { return to.parameters->put_ScaleFactor(v); }},
    {u"Longitude_Of_Center",
     [](const ParameterSetters& to, double v) { return to.parameters->put_LongitudeOfCenter(v); }},
    {u"Latitude_Of_Center",
     [](const ParameterSetters& to, double v) { return to.parameters->put_LatitudeOfCenter(v); }},
    {u"Height", [](const ParameterSetters& to, double v) { return to.height->put_Height(v); }},
};

template <class T>
ComPtr<T> Create(REFCLSID clsid) {
  ComPtr<T> object;
  if (FAILED(qm::QmCreateInstance(clsid, object.put()))) return nullptr;
  return object;
}

qm::String Element(IStringArray* array, LONG index) {
  qm::BString text;
  if (FAILED(array->get_Element(index, text.put()))) return {};
  return qm::String(text.view());
}

LONG Count(IStringArray* array) {
  LONG count = 0;
  if (array == nullptr || FAILED(array->get_Count(&count))) return 0;
  return count;
}

/// The domain and the two settings the host expects on every system it is handed.
void ApplyFinalSettings(ISpatialReference* reference) {
  // The stand-in records them; a host that refuses one still draws the system.
  (void)reference->SetDomain(-1000000.0, 10000000.0, -1000000.0, 10000000.0);
  (void)reference->SetSettingPair2(1.0, 1.0);  // the later of the two first
  (void)reference->SetSettingPair1(1.0, 1.0);
}

bool HasEntryWithCode(IUnknown* aux, LONG code) {
  const ComPtr<IAuxObject> entries = QueryAs<IAuxObject>(aux);
  LONG count = 0;
  if (!entries || FAILED(entries->get_EntryCount(&count))) return false;
  for (LONG i = 0; i < count; ++i) {
    LONG entry_code = 0;
    qm::BString text;
    if (SUCCEEDED(entries->GetEntry(i, &entry_code, text.put())) && entry_code == code) return true;
  }
  return false;
}

class SpatialReferenceReader {
 public:
  SpatialReferenceReader(NetCDFWorkspace& workspace, BSTR variable, BSTR x_name, BSTR y_name)
      : workspace_(workspace), variable_(variable), x_name_(x_name), y_name_(y_name) {}

  /// The system to hand out, and the answer.
  HRESULT Read(ComPtr<ISpatialReference>& out) {
    if ((out = FromProjectionText())) return S_OK;

    ComPtr<ISpatialReference> unknown;
    const HRESULT created = qm::QmCreateInstance(CLSID_UnknownCoordinateSystem, unknown.put());
    if (FAILED(created)) return created;
    if (!unknown) return E_OUTOFMEMORY;
    out = unknown;  // every later ending leaves the caller at least this

    classification_ = ClassifyCoordinateVariables(workspace_, variable_, x_name_, y_name_);
    if (IsUnsupportedMapping()) {
      ReportUnsupportedMapping();
      ApplyFinalSettings(unknown.get());
      return S_OK;
    }

    ComPtr<IStringArray> row;
    if (FAILED(GetProjectionRow(classification_.grid_mapping_name, classification_.projection_name, row.put())))
      return S_OK;
    const LONG factory_code = Count(row.get()) > 2 ? static_cast<LONG>(Element(row.get(), 2).ToLong()) : -1;

    ComPtr<ISpatialReference> working = unknown;
    if (classification_.kind == kProjectedCoordinates) {
      working = Projected(row.get(), factory_code);
      if (!working) return S_OK;  // the branch ended: the unknown system, as it was made
    } else if (classification_.kind == kGeographicCoordinates) {
      ComPtr<IGeographicCoordinateSystem> geographic;
      const auto factory = Create<ISpatialReferenceFactory>(CLSID_SpatialReferenceFactory);
      if (factory && SUCCEEDED(factory->CreateGeographicCoordinateSystem(kGeographicFactoryCode, geographic.put()))) {
        working = QueryAs<ISpatialReference>(geographic.get());
        if (!working) return S_OK;
      }
    }
    ApplyFinalSettings(working.get());
    out = working;
    return S_OK;
  }

 private:
  /// The system of the variable's own projection text, when it has one the factory reads.
  ComPtr<ISpatialReference> FromProjectionText() {
    const AttributeRead text = ReadAttribute(workspace_, BstrView(variable_),
                                             qm::Utf8ToUtf16(workspace_.AttributeNameText(kProjectionString)));
    const std::optional<std::u16string_view> value = text.Text();
    if (!value || IsEmptyName(*value)) return nullptr;
    const auto factory = Create<ISpatialReferenceFactory>(CLSID_SpatialReferenceFactory);
    ComPtr<ISpatialReference> reference;
    LONG characters_read = 0;
    if (!factory || FAILED(factory->CreateFromText(text.value.bstrVal, reference.put(), &characters_read)))
      return nullptr;
    return reference;
  }

  bool IsUnsupportedMapping() const {
    // The grid mappings the host cannot draw when the table gives them no usable projection:
    // those that hold only with a unit scale factor, and those the table has no projection for.
    const GridMappingRow* row = FindGridMappingRow(classification_.grid_mapping_name.view());
    const bool unsupported = row != nullptr && (row->unit_scale_only || IsEmptyName(row->projection_name));
    return unsupported &&
           (IsEmptyName(classification_.projection_name.view()) || classification_.kind == kOtherCoordinates);
  }

  /// One message for the host, unless its auxiliary object already holds one of this code.
  void ReportUnsupportedMapping() {
    const AttributeRead units = ReadAttribute(workspace_, BstrView(variable_), u"units");
    const qm::BString name(units.Text().value_or(kUnknownName));
    ComPtr<IUnknown> aux;
    (void)workspace_.get_AuxObject(aux.put());  // none is the same as one without entries
    if (HasEntryWithCode(aux.get(), kUnsupportedMappingCode)) return;
    const auto service = Create<IMessageService>(CLSID_MessageService);
    if (!service) return;
    const qm::BString mapping(classification_.grid_mapping_name.view());
    // The message is the host's record; a refusal changes nothing for the caller.
    (void)service->AddMessageWithTexts(kUnsupportedMappingType, kUnsupportedMappingCode, mapping.get(), name.get(),
                                       aux.get());
  }

  /// The units text and the variable it came from: x, else y, else the data variable, each
  /// tried only when the one before gave a null value. Nothing when a read fails or the value
  /// is no text.
  std::optional<std::pair<std::u16string_view, qm::String>> UnitsText() const {
    const std::u16string_view candidates[] = {BstrView(x_name_), BstrView(y_name_), BstrView(variable_)};
    for (size_t i = 0; i < std::size(candidates); ++i) {
      const std::u16string_view name = candidates[i];
      const AttributeRead units = ReadAttribute(workspace_, name, u"units");
      if (!units.Succeeded()) return std::nullopt;
      if (units.value.vt == VT_NULL && i + 1 < std::size(candidates)) continue;
      const std::optional<std::u16string_view> text = units.Text();
      if (!text) return std::nullopt;
      return std::make_pair(name, qm::String(*text));
    }
    return std::nullopt;
  }

  /// meters_per_unit of the variable named like the grid mapping, else the factor of the
  /// units' canonical form. Nothing when the canonical form cannot be had.
  std::optional<double> MetersPerUnit(std::u16string_view units_variable) {
    const AttributeRead read = ReadAttribute(workspace_, classification_.grid_mapping_name.view(), u"meters_per_unit");
    if (read.Succeeded())
      if (const std::optional<double> meters = ParameterNumber(read.value)) return meters;
    ComPtr<INetCDFUtilImpl> util;
    if (FAILED(CreateNetCDFUtil(util)) || !util) return std::nullopt;
    const qm::BString variable(units_variable);
    qm::BString canonical;
    if (util->CanonicalUnits(static_cast<INetCDFWorkspace*>(&workspace_), variable.get(), canonical.put()) != S_OK)
      return std::nullopt;
    return gridkit::ToDouble(canonical.view());
  }

  /// A number of the grid-mapping variable's attribute; nothing when the read fails or the
  /// value is no number.
  std::optional<double> MappingNumber(std::u16string_view attribute, LONG index) const {
    const AttributeRead read =
        ReadAttribute(workspace_, classification_.grid_mapping_variable.view(), attribute, index);
    if (read.hr != S_OK) return std::nullopt;
    return ParameterNumber(read.value);
  }

  /// The CF attribute and default text of the row's first triple for a projection parameter.
  static std::optional<std::pair<qm::String, qm::String>> TripleFor(IStringArray* row, std::u16string_view parameter) {
    const LONG count = Count(row);
    for (LONG i = 4; i + 1 < count; i += 3) {
      if (qm::EqualsNoCase(Element(row, i).view(), parameter))
        return std::make_pair(Element(row, i - 1), Element(row, i + 1));
    }
    return std::nullopt;
  }

  /// What Standard_Parallel_1 gets in this call: its attribute's first value, else its default.
  double StandardParallel1(IStringArray* row) const {
    const auto triple = TripleFor(row, kStandardParallel1);
    if (!triple) return 0.0;
    return MappingNumber(triple->first.view(), 0).value_or(triple->second.ToDouble());
  }

  double ParameterValue(IStringArray* row, std::u16string_view parameter, const qm::String& attribute,
                        const qm::String& default_text) const {
    const bool second_parallel = qm::EqualsNoCase(parameter, kStandardParallel2);
    if (const auto value = MappingNumber(attribute.view(), second_parallel ? 1 : 0)) return *value;
    if (qm::EqualsNoCase(parameter, kCentralMeridian) &&
        qm::EqualsNoCase(classification_.grid_mapping_name.view(), kPolarStereographic))
      return MappingNumber(u"longitude_of_projection_origin", 0).value_or(default_text.ToDouble());
    // A single standard parallel serves as both.
    if (second_parallel) return StandardParallel1(row);
    return default_text.ToDouble();
  }

  void SetParameters(IStringArray* row, const ParameterArray& parameters, const ParameterSetters& setters) const {
    for (int slot = 0; slot < kProjectionParameterSlots; ++slot) {
      if (parameters[slot] == nullptr) continue;
      qm::BString name;
      if (FAILED(parameters[slot]->get_Name(name.put()))) continue;
      const auto triple = TripleFor(row, name.view());
      if (!triple) continue;  // not a parameter of this grid mapping: its default stays
      const double value = ParameterValue(row, name.view(), triple->first, triple->second);
      for (const ParameterSetter& setter : kParameterSetters) {
        // A value the system refuses leaves its default.
        if (qm::EqualsNoCase(setter.name, name.view())) (void)setter.set(setters, value);
      }
    }
  }

  /// The projected system, or null when a step of it fails.
  ComPtr<ISpatialReference> Projected(IStringArray* row, LONG factory_code) {
    const auto edit = Create<IProjectedCoordinateSystemEdit>(CLSID_ProjectedCoordinateSystem);
    const auto setters = QueryAs<IProjectedCoordinateSystemParameters>(edit.get());
    const auto height = QueryAs<IProjectedCoordinateSystemHeight>(edit.get());
    if (!edit || !setters || !height) return nullptr;
    ParameterArray parameters;

    ComPtr<IProjection> projection;
    auto factory = Create<ISpatialReferenceFactory>(CLSID_SpatialReferenceFactory);
    if (!factory || FAILED(factory->CreateProjection(factory_code, projection.put())) || !projection ||
        FAILED(projection->GetDefaultParameters(parameters.get())))
      return nullptr;

    const auto units = UnitsText();
    if (!units) return nullptr;
    const std::optional<double> meters_per_unit = MetersPerUnit(units->first);
    if (!meters_per_unit) return nullptr;
    const auto unit_edit = Create<ILinearUnitEdit>(CLSID_LinearUnit);
    const qm::BString unit_name(units->second.view());
    if (!unit_edit || FAILED(unit_edit->Define(unit_name.get(), nullptr, nullptr, nullptr, *meters_per_unit)))
      return nullptr;
    const auto unit = QueryAs<ILinearUnit>(unit_edit.get());

    ComPtr<IGeographicCoordinateSystem> geographic;
    factory = Create<ISpatialReferenceFactory>(CLSID_SpatialReferenceFactory);
    if (!unit || !factory ||
        FAILED(factory->CreateGeographicCoordinateSystem(kGeographicFactoryCode, geographic.put())) || !geographic)
      return nullptr;

    const qm::BString name(classification_.projection_name.view());
    if (FAILED(edit->Define(name.get(), nullptr, name.get(), nullptr, nullptr, geographic.get(), unit.get(),
                            projection.get(), parameters.get())))
      return nullptr;
    SetParameters(row, parameters, {setters.get(), height.get()});
    return QueryAs<ISpatialReference>(edit.get());
  }

  NetCDFWorkspace& workspace_;
  BSTR variable_;
  BSTR x_name_;
  BSTR y_name_;
  CoordinateClassification classification_;
};

}  // namespace

HRESULT ReadSpatialReference(NetCDFWorkspace& workspace, BSTR variable, BSTR x_name, BSTR y_name,
                             ISpatialReference** reference) {
  return Boundary([&]() -> HRESULT {
    InitOut(reference);
    ComPtr<ISpatialReference> read;
    const HRESULT hr = SpatialReferenceReader(workspace, variable, x_name, y_name).Read(read);
    if (SUCCEEDED(hr)) *reference = read.Detach();
    return hr;
  });
}

}  // namespace vexo
