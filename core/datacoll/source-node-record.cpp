// The "sourceNode" record shared by the JSON forms of items and tables.
#include "source-node-record.h"

#include "ovcore-datacoll-target.h"
#include "ovcore-objects-lookup.h"

#include <ovjson.h>

json_t *SourceNodeRecord(uint32_t nodeId)
{
   auto node = std::static_pointer_cast<DataCollectionTarget>(FindObjectById(nodeId, OBJECT_NODE));
   if (node == nullptr)
      return nullptr;
   json_t *record = json_object();
   json_object_set_new(record, "id", json_integer(nodeId));
   json_object_set_new(record, "guid", json_string_w(node->getGuid().toString()));
   json_object_set_new(record, "name", json_string_w(node->getName()));
   json_object_set_new(record, "localManagement", json_boolean(node->isLocalManagement()));
   return record;
}
