// The metric catalog as clients read it: command 530 and GET
// "v1/objects/:object-id/otlp-metrics".
#include "otlp-catalog.h"

#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-sessions-webapi.h>
#include <ovcore-sessions.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <cstdlib>
#include <cstring>

static void FillMetricsMessage(OVCPMessage *reply, uint32_t nodeId)
{
   uint32_t count = 0;
   ReadCatalogNode(nodeId,
                   [reply, &count](const CatalogNode *node)
                   {
                      if (node == nullptr)
                         return;
                      uint32_t fieldId = OTLP_METRICS_BASE_FIELD_ID;
                      for (const auto &metric : *node)
                      {
                         reply->setFieldFromUtf8String(fieldId++, metric.first.c_str());
                         reply->setField(fieldId++, metric.second.kind);
                         reply->setField(fieldId++, static_cast<uint32_t>(metric.second.attributeKeys.size()));
                         for (const auto &key : metric.second.attributeKeys)
                            reply->setFieldFromUtf8String(fieldId++, key.first.c_str());
                         count++;
                      }
                   });
   reply->setField(VID_NUM_ELEMENTS, count);
   reply->setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
}

int ProcessOtlpClientCommand(uint16_t command, OVCPMessage *request, ClientSession *session)
{
   if (command != CMD_GET_OTLP_METRICS)
      return -1;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request->getId(), 5);
   uint32_t nodeId = request->getFieldAsUInt32(VID_OBJECT_ID);
   std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
   if (node == nullptr)
      reply.setField(VID_RCC, static_cast<uint32_t>(RCC_INVALID_OBJECT_ID));
   else if (!node->checkAccessRights(session->getUserId(), OBJECT_ACCESS_READ))
      reply.setField(VID_RCC, static_cast<uint32_t>(RCC_ACCESS_DENIED));
   else
      FillMetricsMessage(&reply, nodeId);
   session->sendMessage(reply);
   return 0;
}

static json_t *MetricsAsJson(uint32_t nodeId)
{
   json_t *metrics = json_array();
   ReadCatalogNode(nodeId,
                   [metrics](const CatalogNode *node)
                   {
                      if (node == nullptr)
                         return;
                      for (const auto &metric : *node)
                      {
                         json_t *keys = json_array();
                         for (const auto &key : metric.second.attributeKeys)
                            json_array_append_new(keys, json_string(key.first.c_str()));
                         json_t *entry = json_object();
                         json_object_set_new(entry, "name", json_string(metric.first.c_str()));
                         json_object_set_new(entry, "type", json_string(CatalogKindName(metric.second.kind)));
                         json_object_set_new(entry, "attributeKeys", keys);
                         json_array_append_new(metrics, entry);
                      }
                   });
   return metrics;
}

int GetObjectOtlpMetrics(Context *context)
{
   uint32_t nodeId = context->getPlaceholderValueAsUInt32(L"object-id", 0);
   if (nodeId == 0)
      return 400;
   std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
   if ((node == nullptr) || node->isDeleted())
      return 404;
   if (!node->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ))
      return 403;
   json_t *metrics = MetricsAsJson(nodeId);
   char *text = json_dumps(metrics, 0);
   json_decref(metrics);
   context->setResponseData(text, strlen(text), "application/json");
   free(text);
   return 200;
}
