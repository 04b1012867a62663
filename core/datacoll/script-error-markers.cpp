// The markers with which data collection scripts report a collection error
// instead of a value: the script constants DataCollection::ERROR,
// ::INVALID_DATA, ::NO_SUCH_INSTANCE and ::NOT_SUPPORTED hold these GUIDs.
#include "ovcore-datacoll-item.h"

const uuid g_dcErrorGuids[4] = {uuid::parse(L"8c640b20-ee7d-4a5b-9e34-eebbf868302a"), uuid::parse(L"b3f6f73c-8a33-45b0-8e6f-f3c2cce4e949"),
                                uuid::parse(L"0043db2a-17f0-464c-83ee-bf0ac6e8cfb4"), uuid::parse(L"6e3282cc-84c5-4f5b-b354-b08691d8404f")};

static const DataCollectionError s_markerErrors[4] = {DCE_COLLECTION_ERROR, DCE_INVALID_DATA, DCE_NO_SUCH_INSTANCE, DCE_NOT_SUPPORTED};

DataCollectionError MapScriptErrorGuid(const uuid &guid)
{
   for (int i = 0; i < 4; i++)
   {
      if (g_dcErrorGuids[i].equals(guid))
         return s_markerErrors[i];
   }
   return DCE_SUCCESS;
}
