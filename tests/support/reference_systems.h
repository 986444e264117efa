// Coordinate systems of the spatial-reference stand-in for tests that place data in two
// systems: WGS 84 and UTM zone 32N on it, read from their projection texts.
#pragma once

#include <gtest/gtest.h>

#include "com/com_ptr.h"
#include "host/coordinate_systems.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace nimbara::test {

inline constexpr char16_t kWgs84Text[] =
    u"GEOGCS[\"GCS_WGS_1984\",DATUM[\"WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
    u"PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]";
inline constexpr char16_t kUtm32NText[] =
    u"PROJCS[\"UTM_32N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
    u"PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],"
    u"PARAMETER[\"False_Easting\",500000],PARAMETER[\"False_Northing\",0],PARAMETER[\"Central_Meridian\",9],"
    u"PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0],UNIT[\"Meter\",1]]";

/// A new system of the stand-in read from `text`.
inline ComPtr<ISpatialReference> ReferenceFromText(const char16_t* text) {
  ComPtr<ISpatialReferenceFactory> factory;
  EXPECT_EQ(qm::QmCreateInstance(CLSID_SpatialReferenceFactory, factory.put()), S_OK);
  ComPtr<ISpatialReference> reference;
  if (factory) {
    EXPECT_EQ(factory->CreateFromText(qm::BString(text).get(), reference.put(), nullptr), S_OK);
  }
  return reference;
}

}  // namespace nimbara::test
