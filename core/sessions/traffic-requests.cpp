// What clients read of traffic observation: the registered cloud and traffic
// connectors, the traffic metrics an object can collect, and the active
// hosts of an observation point.
#include "traffic-requests.h"

#include "readable-object.h"

#include "ovcore-business-observation-hosts.h"
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-traffic-connector.h"
#include "ovcore-business-trafficobserver.h"
#include "ovcore-classes-cloud-connector.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovarray.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtable.h>

#include <jansson.h>

#include <memory>
#include <set>
#include <string>

namespace
{
constexpr uint32_t CONNECTOR_BLOCK_SIZE = 4096;
constexpr uint32_t CREDENTIAL_FIELD_OFFSET = 16;
constexpr uint32_t CREDENTIAL_FIELD_SIZE = 16;
constexpr uint32_t METRIC_DEFINITION_BASE = 0x66000000;
constexpr uint32_t METRIC_DEFINITION_SIZE = 10;
constexpr uint64_t HOST_ALIAS_SYNC_CAPABILITY = 0x40;
constexpr int32_t ACTIVE_HOSTS_QUERY = 1;

const TrafficMetricDefinition HOST_ALIAS_SYNC_METRICS[] = {
    {L"Sync.HostAliases.LastRun", L"Host alias sync: last run", L"", L"Timestamp of the last host alias synchronization run", 0,
     HOST_ALIAS_SYNC_CAPABILITY},
    {L"Sync.HostAliases.RecordsSynced", L"Host alias sync: records synced", L"",
     L"Number of host aliases pushed by the last successful synchronization run", 0, HOST_ALIAS_SYNC_CAPABILITY},
    {L"Sync.HostAliases.Errors", L"Host alias sync: errors", L"", L"Number of failed host alias synchronization runs since server start", 0,
     HOST_ALIAS_SYNC_CAPABILITY},
};

void WriteCredentialField(OVCPMessage &response, uint32_t base, const TrafficConnectorCredentialField &field)
{
   response.setFieldFromUtf8String(base, field.name);
   response.setField(base + 1, field.displayName);
   response.setField(base + 2, (field.description != nullptr) ? field.description : L"");
   response.setField(base + 3, static_cast<int16_t>(field.type));
   response.setField(base + 4, static_cast<int16_t>(field.required ? 1 : 0));
   response.setField(base + 5, (field.defaultValue != nullptr) ? field.defaultValue : L"");
}

// Which connectors a metric definitions query asks, and for whom.
struct MetricQuery
{
   int scope = TRAFFIC_METRIC_SCOPE_NODE;
   std::shared_ptr<TrafficObserver> observer; // null: every connector, unfiltered
};

// Writes the definitions in order; the first definition of a name wins.
class MetricDefinitionWriter
{
 public:
   explicit MetricDefinitionWriter(OVCPMessage &response) : m_response(response) {}

   void add(const TrafficMetricDefinition &definition, bool filtered, uint64_t capabilities)
   {
      if (filtered && (definition.requiredCapabilities != 0) && ((definition.requiredCapabilities & capabilities) == 0))
         return;
      if (!m_sent.insert(definition.name).second)
         return;
      uint32_t base = METRIC_DEFINITION_BASE + m_count * METRIC_DEFINITION_SIZE;
      m_response.setField(base, definition.name);
      m_response.setField(base + 1, definition.displayName);
      m_response.setField(base + 2, definition.units);
      m_response.setField(base + 3, definition.description);
      m_response.setField(base + 4, static_cast<int16_t>(definition.type));
      m_response.setField(base + 5, definition.requiredCapabilities);
      m_count++;
   }
   uint32_t count() const { return m_count; }

 private:
   OVCPMessage &m_response;
   std::set<std::wstring> m_sent;
   uint32_t m_count = 0;
};

void AddConnectorMetrics(MetricDefinitionWriter &writer, const wchar_t *connectorName, const MetricQuery &query, uint64_t capabilities)
{
   TrafficConnectorInterface *connector = FindTrafficConnector(connectorName);
   if ((connector == nullptr) || (connector->getMetricDefinitions == nullptr))
      return;
   json_t *configuration = (query.observer != nullptr) ? query.observer->copyConnectorConfiguration() : nullptr;
   std::unique_ptr<ObjectArray<TrafficMetricDefinition>> definitions(connector->getMetricDefinitions(static_cast<uint32_t>(query.scope), configuration));
   json_decref(configuration);
   if (definitions == nullptr)
      return;
   for (int i = 0; i < definitions->size(); i++)
      writer.add(*definitions->get(i), query.observer != nullptr, capabilities);
}
} // namespace

void HandleGetCloudConnectorNames(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::unique_ptr<StringList> names(GetCloudConnectorNames());
   names->fillMessage(&response, VID_LIST_BASE, VID_NUM_ELEMENTS);
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleGetTrafficConnectors(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::unique_ptr<StringList> names(GetTrafficConnectorNames());
   for (int i = 0; i < names->size(); i++)
   {
      uint32_t base = VID_LIST_BASE + CONNECTOR_BLOCK_SIZE * static_cast<uint32_t>(i);
      response.setField(base, names->get(i));
      TrafficConnectorInterface *connector = FindTrafficConnector(names->get(i));
      size_t count = (connector != nullptr) ? connector->credentialFieldCount : 0;
      response.setField(base + 1, static_cast<uint32_t>(count));
      for (size_t k = 0; k < count; k++)
         WriteCredentialField(response, base + CREDENTIAL_FIELD_OFFSET + CREDENTIAL_FIELD_SIZE * static_cast<uint32_t>(k),
                              connector->credentialFields[k]);
   }
   response.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(names->size()));
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleGetTrafficMetricDefinitions(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> object = FindReadableObject(session, request, &response, {});
   if (object == nullptr)
   {
      session.sendMessage(response);
      return;
   }
   MetricQuery query;
   switch (object->getObjectClass())
   {
   case OBJECT_NODE:
   case OBJECT_TEMPLATE:
      break;
   case OBJECT_TRAFFICOBSERVER:
      query.scope = TRAFFIC_METRIC_SCOPE_OBSERVER;
      query.observer = std::static_pointer_cast<TrafficObserver>(object);
      break;
   case OBJECT_OBSERVATIONPOINT:
      query.scope = TRAFFIC_METRIC_SCOPE_OBSERVATION_POINT;
      query.observer = static_cast<ObservationPoint &>(*object).getOwner();
      break;
   default:
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }

   MetricDefinitionWriter writer(response);
   if (query.observer != nullptr)
   {
      uint64_t capabilities = query.observer->getCapabilities();
      AddConnectorMetrics(writer, query.observer->getConnectorName(), query, capabilities);
      if ((query.scope == TRAFFIC_METRIC_SCOPE_OBSERVER) && ((capabilities & HOST_ALIAS_SYNC_CAPABILITY) != 0))
      {
         for (const TrafficMetricDefinition &definition : HOST_ALIAS_SYNC_METRICS)
            writer.add(definition, true, capabilities);
      }
   }
   else
   {
      std::unique_ptr<StringList> names(GetTrafficConnectorNames());
      for (int i = 0; i < names->size(); i++)
         AddConnectorMetrics(writer, names->get(i), query, 0);
   }
   response.setField(VID_NUM_ELEMENTS, writer.count());
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleQueryTrafficData(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> object = FindReadableObject(session, request, &response, {});
   if (object == nullptr)
   {
      session.sendMessage(response);
      return;
   }
   if ((request.getFieldAsInt32(VID_TRAFFIC_QUERY_TYPE) != ACTIVE_HOSTS_QUERY) || (object->getObjectClass() != OBJECT_OBSERVATIONPOINT))
   {
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   std::shared_ptr<Table> hosts;
   uint32_t rcc = GetObservationPointActiveHosts(static_cast<ObservationPoint &>(*object), session.getUserId(), &hosts);
   response.setField(VID_RCC, rcc);
   if ((rcc == RCC_SUCCESS) && (hosts != nullptr))
      hosts->fillMessage(&response, 0, -1);
   session.sendMessage(response);
}
