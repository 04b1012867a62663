// The table name suffixes of the storage classes of collected data.
#include "ovcore-dc-services-storage-class.h"

const wchar_t *StorageClassName(int storageClass)
{
   static const wchar_t *const names[DCI_STORAGE_CLASS_COUNT] = {L"default", L"7", L"30", L"90", L"180", L"other"};
   return (storageClass >= 0 && storageClass < DCI_STORAGE_CLASS_COUNT) ? names[storageClass] : names[0];
}
