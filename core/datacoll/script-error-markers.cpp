// The collection errors that data collection scripts report by returning one
// of the script constants DataCollection::ERROR, ::INVALID_DATA,
// ::NO_SUCH_INSTANCE and ::NOT_SUPPORTED instead of a value.
#include "ovcore-datacoll-item.h"
#include "ovcore-script-env-constants.h"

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
