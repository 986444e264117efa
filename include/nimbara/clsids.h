// Class ids of the module's eight creatable classes.
#pragma once

#include "com/guid.h"

// The ids are compile-time constants that make_guid builds from text. Being inline, each is one
// object across the program, so code can keep its address in a table. An id names its class to
// clients and in the registry; changing it makes a different class.
inline constexpr CLSID CLSID_NetCDFWorkspace = make_guid("{434116CC-611E-44BE-A194-E4594C2FC926}");
inline constexpr CLSID CLSID_NetCDFRasterDataset = make_guid("{0488A597-4084-4266-90C9-479A3F4EF894}");
inline constexpr CLSID CLSID_NetCDFRasterBand = make_guid("{29471821-9E51-4AB8-9D58-22F5AA5BF170}");
inline constexpr CLSID CLSID_NetCDFRasterDatasetName = make_guid("{8CB4AA2B-58CE-438F-8CD8-F5F0BEF41AAF}");
inline constexpr CLSID CLSID_NetCDFFeatureClassName = make_guid("{EE5EF168-7B62-4ED5-89BB-FF73D390AF93}");
inline constexpr CLSID CLSID_NetCDFTableName = make_guid("{2D597A23-A989-43C1-9B1B-19E75BBFB78F}");
inline constexpr CLSID CLSID_NetCDFUtil = make_guid("{E6A707E4-1B20-4D15-BB75-F1C070D3F8BA}");
inline constexpr CLSID CLSID_NetCDFMetadataExtractor = make_guid("{971681EA-56DA-46EF-B849-0A2996E39E2B}");
