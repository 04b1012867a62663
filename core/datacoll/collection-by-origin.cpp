// One read of a single value by the item's origin, on the object that
// collects it. Origins of device protocols ask nodes only (Modbus also
// sensors, cloud values resources, traffic observation its own classes);
// any other class of collecting object does not support them.
#include "collection-by-origin.h"

#include "ovcore-business-observation-hosts.h"
#include "ovcore-datacoll-collector.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"

static constexpr size_t SIZE = DCI_VALUE_BUFFER_SIZE;

static DataCollectionError CollectFromSnmp(Node *node, DCItem *item, const wchar_t *oid, wchar_t *buffer)
{
   int rawValueType = (item->getFlags() & DCObject::RAW_VALUE_OCTET_STRING) ? item->getSnmpRawValueType() : 0;
   return node->getMetricFromSNMP(item->getSnmpPort(), static_cast<SNMP_Version>(item->getSnmpVersion()), oid, buffer, SIZE,
                                  rawValueType, item->getSnmpContext(), item->getSnmpAgentName());
}

static DataCollectionError CollectFromNode(Node *node, DCItem *item, const wchar_t *name, wchar_t *buffer)
{
   switch (item->getOrigin())
   {
      case DCI_ORIGIN_AGENT:
         return node->getMetricFromAgent(name, buffer, SIZE);
      case DCI_ORIGIN_SNMP:
         return CollectFromSnmp(node, item, name, buffer);
      case DCI_ORIGIN_WINPERF:
         return CollectPerformanceCounter(node, item, name, buffer, SIZE);
      case DCI_ORIGIN_SMCLP:
         return node->getMetricFromSmclp(name, buffer, SIZE);
      case DCI_ORIGIN_SSH:
         return CollectSshCommandOutput(node, name, buffer, SIZE);
      case DCI_ORIGIN_MQTT:
         return CollectMqttTopic(node, name, buffer, SIZE);
      case DCI_ORIGIN_DEVICE_DRIVER:
         return node->getMetricFromDeviceDriver(name, buffer, SIZE);
      case DCI_ORIGIN_MODBUS:
         return node->getMetricFromModbus(name, buffer, SIZE, MODBUS_NODE_UNIT_ID);
      case DCI_ORIGIN_ETHERNET_IP:
         return node->getMetricFromEtherNetIP(name, buffer, SIZE);
      case DCI_ORIGIN_TRAFFIC_OBSERVER:
         return GetObservationPointHostMetric(node, name, buffer, SIZE);
      case DCI_ORIGIN_NETCONF:
         return node->getMetricFromNetconf(name, buffer, SIZE);
      default:
         return DCE_NOT_SUPPORTED;
   }
}

DataCollectionError CollectMetricValue(DataCollectionTarget *source, DCItem *item, wchar_t *buffer)
{
   // A cluster collects nothing itself: its aggregating items read their
   // members' values; every other item of it is ignored.
   if (source->getObjectClass() == OBJECT_CLUSTER)
      return (item->getFlags() & DCObject::AGGREGATE_ON_CLUSTER) ? source->collectAggregatedData(*item, buffer) : DCE_IGNORE;
   SharedString name = item->getName();
   switch (item->getOrigin())
   {
      case DCI_ORIGIN_INTERNAL:
         return source->getInternalMetric(name, buffer, SIZE);
      case DCI_ORIGIN_WEB_SERVICE:
         return source->getMetricFromWebService(name, buffer, SIZE);
      case DCI_ORIGIN_SCRIPT:
      {
         std::shared_ptr<DataCollectionOwner> owner = item->getOwner();
         auto ownerTarget = std::dynamic_pointer_cast<DataCollectionTarget>(owner);
         return source->getMetricFromScript(name, buffer, SIZE, ownerTarget.get(), item->createDescriptor());
      }
      case DCI_ORIGIN_PUSH:
      case DCI_ORIGIN_OTLP:
      case DCI_ORIGIN_COMPUTED:
         return DCE_NOT_SUPPORTED;
      default:
         if (source->getObjectClass() == OBJECT_NODE)
            return CollectFromNode(static_cast<Node *>(source), item, name, buffer);
         return source->getMetricFromOwnSource(item->getOrigin(), name, buffer, SIZE);
   }
}
