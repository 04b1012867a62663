// Storage classes of collected data by retention time, and the names their
// tables carry (TimescaleDB keeps one table per class), for the services
// that move or read a class's rows without the items themselves.
#pragma once

enum class DCObjectStorageClass
{
   DEFAULT = 0,
   BELOW_7 = 1,
   BELOW_30 = 2,
   BELOW_90 = 3,
   BELOW_180 = 4,
   OTHER = 5
};

// Storage classes of items by retention: default, 7, 30, 90, 180 days, other.
#define DCI_STORAGE_CLASS_COUNT 6

// The class's table name suffix; "default" for a code out of range.
const wchar_t *StorageClassName(int storageClass);
