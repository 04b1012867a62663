// What the storage drivers say about an item beside its value: the texts of
// its data source, data type and delta calculation (the drivers' own names,
// which differ from the core's data provider names), the name a value is
// stored under, and UTF-8 copies cut as the drivers' records hold them.
#pragma once

#include <ovversion.h>
#include <ovsharedstring.h>

#include <string>

class DCItem;

// The drivers' user agents carry this version.
#define PDSD_DRIVER_VERSION ORVANE_VERSION_STRING_A

struct ItemDataType
{
   const char *text;
   bool isInteger;
   bool isUnsigned;
};

const char *StorageDataSourceText(int origin);
const char *StorageDeltaTypeText(int method);
ItemDataType StorageDataType(int dataType);

// The description for SNMP and Modbus items and for internal items whose
// name begins with "Dummy"; the name otherwise.
SharedString StorageMetricName(const DCItem &item);

// The UTF-8 form, cut to what a 1024-byte buffer holds (whole characters).
std::string StorageUtf8(const wchar_t *text);
