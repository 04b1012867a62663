// The last value of a table item, with the item's collection state.
#include "datacoll.h"

#include <ovcore-datacoll-error.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-target.h>

#include <ovjson.h>
#include <ovtable.h>

#include <memory>

namespace
{
// A table bound to a cluster resource that this node does not hold is not
// collected here, whatever its own status.
int EffectiveStatus(const DCObject &dci)
{
   // The item's own status is not changed; only the answer shows it as disabled.
   return dci.matchClusterResource() ? dci.getStatus() : ITEM_STATUS_DISABLED;
}

// Callers must pass an item already known to be a table.
json_t *TableValueResponse(const DCTable &dci)
{
   Timestamp timestamp;
   // One call gives both the value and its time. The shared pointer keeps the table alive until it
   // has been turned into JSON below, even if a newer value replaces it meanwhile.
   std::shared_ptr<Table> value = dci.getLastValue(&timestamp);
   json_t *response = json_object();
   json_object_set_new(response, "id", json_integer(dci.getId()));
   json_object_set_new(response, "description", json_string_w(dci.getDescription().cstr()));
   json_object_set_new(response, "status", json_integer(EffectiveStatus(dci)));
   json_object_set_new(response, "errorCount", json_integer(dci.getErrorCount()));
   json_object_set_new(response, "lastCollectionError", json_string_w(GetDataCollectionErrorName(dci.getLastCollectionError())));
   json_object_set_new(response, "noValue", json_boolean(!dci.hasValue()));
   // The time is read only when there is a value; otherwise 0 is passed, which goes out as null
   // beside a null "table".
   json_object_set_new(response, "timestamp", json_timestamp_ms_or_null((value != nullptr) ? timestamp.asMilliseconds() : 0));
   json_object_set_new(response, "table", (value != nullptr) ? TableToJson(*value) : json_null());
   return response;
}
} // namespace

int H_DataCollectionTableValue(Context *context)
{
   std::shared_ptr<NetObj> object;
   int status = OpenDataCollectionObject(context, true, &object);
   std::shared_ptr<DCObject> dci;
   if (status == 0)
      status = FindRequestedDci(context, *object, DCO_TYPE_TABLE, "This endpoint can be used only for table DCIs", &dci);
   // A nonzero status is answered before dci is dereferenced, since dci may still be null then.
   // The cast relies on the lookup having been asked for DCO_TYPE_TABLE.
   return (status != 0) ? status : AnswerWithDocument(context, TableValueResponse(static_cast<const DCTable &>(*dci)), 200);
}
