// The parts of a metric catalogue in the fields of a client's reply, and
// the type of a node's item as conditions report their inputs.
#include "ovcore-datacoll-catalogue.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-objects-lookup.h"

#include <ovcp.h>
#include <ovcp-fields.h>

// Ten field ids per list definition.
constexpr uint32_t LIST_DEFINITION_STRIDE = 10;

// Each definition starts at the id after the last one the one before used.
template <typename T> static void WriteDefinitions(OVCPMessage *msg, uint32_t countField, uint32_t base, const ObjectArray<T> *definitions)
{
   msg->setField(countField, static_cast<int32_t>((definitions != nullptr) ? definitions->size() : 0));
   if (definitions == nullptr)
      return;
   uint32_t fieldId = base;
   for (const T *definition : *definitions)
      fieldId += definition->fillMessage(msg, fieldId);
}

void WriteMetricDefinitions(OVCPMessage *msg, const ObjectArray<AgentParameterDefinition> *parameters)
{
   WriteDefinitions(msg, VID_NUM_PARAMETERS, VID_LIST_BASE, parameters);
}

void WriteTableDefinitions(OVCPMessage *msg, const ObjectArray<AgentTableDefinition> *tables)
{
   WriteDefinitions(msg, VID_NUM_TABLES, VID_LIST_BASE_4, tables);
}

void WriteListDefinitions(OVCPMessage *msg, const ObjectArray<AgentListDefinition> *lists)
{
   msg->setField(VID_NUM_LISTS, static_cast<int32_t>((lists != nullptr) ? lists->size() : 0));
   if (lists == nullptr)
      return;
   uint32_t fieldId = VID_LIST_BASE_2;
   for (const AgentListDefinition *list : *lists)
   {
      msg->setField(fieldId, list->name);
      msg->setField(fieldId + 1, list->description);
      fieldId += LIST_DEFINITION_STRIDE;
   }
}

int GetDCObjectType(uint32_t nodeId, uint32_t dciId)
{
   auto node = std::static_pointer_cast<DataCollectionOwner>(FindObjectById(nodeId, OBJECT_NODE));
   if (node == nullptr)
      return DCO_TYPE_ITEM;
   std::shared_ptr<DCObject> item = node->getDCObjectById(dciId, 0, true);
   return (item != nullptr) ? item->getType() : DCO_TYPE_ITEM;
}
