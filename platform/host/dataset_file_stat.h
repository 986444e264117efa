// The host's file-status interfaces of dataset names: cached times, size and mode of the file
// a name stands for. The three generations extend each other; one object serves them all.
// Kinds of time: 0 modification, 1 last access, 2 status change, in seconds since 1970 (the
// framework's FileStat::GetFileTime numbers them so). The mode is the access: 4 read, 2 write.
#pragma once

#include "com/unknown.h"

struct IDatasetNameFileStat : IUnknown {
  static constexpr IID iid = make_guid("{9DB4594F-DC4B-457A-AE2E-FFEA8BD8D72E}");
  virtual HRESULT put_FileTime(LONG kind, LONG time) = 0;    // 1
  virtual HRESULT get_FileTime(LONG kind, ULONG* time) = 0;  // 2
  virtual HRESULT put_FileSize(LONG size) = 0;               // 3
  virtual HRESULT get_FileSize(ULONG* size) = 0;             // 4
  virtual HRESULT put_FileMode(LONG mode) = 0;               // 5
  virtual HRESULT get_FileMode(LONG* mode) = 0;              // 6

 protected:
  ~IDatasetNameFileStat() = default;
};

struct IDatasetNameFileStat2 : IDatasetNameFileStat {
  static constexpr IID iid = make_guid("{49C5F97E-23D7-4E47-94A3-A2D300F2B50E}");
  virtual HRESULT put_FileSize64(LONGLONG size) = 0;    // 7
  virtual HRESULT get_FileSize64(LONGLONG* size) = 0;   // 8
  virtual HRESULT UpdateFileStat() = 0;                 // 9

 protected:
  ~IDatasetNameFileStat2() = default;
};

struct IDatasetNameFileStat3 : IDatasetNameFileStat2 {
  static constexpr IID iid = make_guid("{C37C50B3-9E94-41BE-85E3-39937C4736D8}");
  virtual HRESULT put_FileTime64(LONG kind, LONGLONG time) = 0;    // 10
  virtual HRESULT get_FileTime64(LONG kind, LONGLONG* time) = 0;   // 11

 protected:
  ~IDatasetNameFileStat3() = default;
};

struct IDatasetNameFileSize : IUnknown {
  static constexpr IID iid = make_guid("{62AE7F20-59E5-44AF-8DBA-FA4DA33B6AF7}");
  virtual HRESULT get_FileSize64(LONGLONG* size) = 0;  // 1

 protected:
  ~IDatasetNameFileSize() = default;
};
