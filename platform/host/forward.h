// Host interfaces that module interfaces name before their own headers exist.
#pragma once

struct IStringArray;
struct IVariantArray;
struct ILongArray;
struct IPropertySet;
struct IDataset;
struct IMDDatasetView;
struct IPnt;
struct IPixelBlock;
struct ISpatialReference;
struct IField;
struct IClass;
