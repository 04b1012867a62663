#include "ovcore-datacoll-storage.h"

#include <ovdb.h>
#include <ovsrvflags.h>

StorageLayout CurrentStorageLayout()
{
   if (!IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA))
      return StorageLayout::PerObject;
   return (g_dbSyntax == DB_SYNTAX_TSDB) ? StorageLayout::StorageClasses : StorageLayout::SingleTable;
}

const wchar_t *StorageClassName(int storageClass)
{
   static const wchar_t *const names[DCI_STORAGE_CLASS_COUNT] = {L"default", L"7", L"30", L"90", L"180", L"other"};
   return (storageClass >= 0 && storageClass < DCI_STORAGE_CLASS_COUNT) ? names[storageClass] : names[0];
}
