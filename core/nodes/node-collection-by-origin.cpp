// What a node reads for an item of a device origin: its agent, SNMP,
// SM-CLP, SSH, MQTT, its device driver, Modbus, EtherNet/IP, NETCONF and
// the traffic observation of its host, each with the item's settings.
#include "collection-by-origin.h"

#include "ovcore-business-observation-hosts.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-nodes-node.h"

#include <ovtable.h>

// Two switches map an item's origin to one reader call, for single values and for tables, and
// return that reader's result code unchanged. The item supplies its own SNMP settings, while the
// other readers get little more than the name and the output. The two OwnSource methods have no
// item, just an origin, and answer traffic observation alone. An origin without a branch yields
// DCE_NOT_SUPPORTED and leaves the output untouched.
static DataCollectionError CollectFromSnmp(Node *node, DCItem &item, const wchar_t *oid, wchar_t *buffer, size_t size)
{
   // The item's raw value type counts only while its octet string flag is set; otherwise 0 is
   // passed, as getMetricForClient does for a client's read.
   int rawValueType = (item.getFlags() & DCObject::RAW_VALUE_OCTET_STRING) ? item.getSnmpRawValueType() : 0;
   return node->getMetricFromSNMP(item.getSnmpPort(), static_cast<SNMP_Version>(item.getSnmpVersion()), oid, buffer, size, rawValueType,
                                  item.getSnmpContext(), item.getSnmpAgentName());
}

DataCollectionError Node::collectDeviceMetric(DCItem &item, const wchar_t *name, wchar_t *buffer, size_t size)
{
   switch (item.getOrigin())
   {
      case DCI_ORIGIN_AGENT:
         return getMetricFromAgent(name, buffer, size);
      case DCI_ORIGIN_SNMP:
         return CollectFromSnmp(this, item, name, buffer, size);
      case DCI_ORIGIN_WINPERF:
         // This reader gets the item itself as well as the name.
         return CollectPerformanceCounter(this, &item, name, buffer, size);
      case DCI_ORIGIN_SMCLP:
         return getMetricFromSmclp(name, buffer, size);
      case DCI_ORIGIN_SSH:
         return CollectSshCommandOutput(this, name, buffer, size);
      case DCI_ORIGIN_MQTT:
         return CollectMqttTopic(this, name, buffer, size);
      case DCI_ORIGIN_DEVICE_DRIVER:
         return getMetricFromDeviceDriver(name, buffer, size);
      case DCI_ORIGIN_MODBUS:
         // The unit id is the same constant for every item here, not an item setting.
         return getMetricFromModbus(name, buffer, size, MODBUS_NODE_UNIT_ID);
      case DCI_ORIGIN_ETHERNET_IP:
         return getMetricFromEtherNetIP(name, buffer, size);
      case DCI_ORIGIN_TRAFFIC_OBSERVER:
         return GetObservationPointHostMetric(this, name, buffer, size);
      case DCI_ORIGIN_NETCONF:
         return getMetricFromNetconf(name, buffer, size);
      default:
         return DCE_NOT_SUPPORTED;
   }
}

DataCollectionError Node::collectDeviceTable(DCTable &item, const wchar_t *name, std::shared_ptr<Table> *table)
{
   switch (item.getOrigin())
   {
      case DCI_ORIGIN_AGENT:
         return getTableFromAgent(name, table);
      case DCI_ORIGIN_SNMP:
         // The item's column definitions shape the table, and the instance column flag is reduced
         // to a bool.
         return getTableFromSNMP(item.getSnmpPort(), static_cast<SNMP_Version>(item.getSnmpVersion()), name, item.getColumns(), table,
                                 item.getSnmpContext(), (item.getFlags() & DCObject::SNMP_INSTANCE_COLUMN) != 0, item.getSnmpAgentName());
      case DCI_ORIGIN_TRAFFIC_OBSERVER:
         return GetObservationPointHostTable(this, name, table);
      // Fewer origins give tables than metrics: an SSH or Modbus item has a metric reader above
      // but ends here as a table.
      default:
         return DCE_NOT_SUPPORTED;
   }
}

// A client's read of traffic observation: the node answers for the
// observation point it hosts.
DataCollectionError Node::getMetricFromOwnSource(int origin, const wchar_t *name, wchar_t *buffer, size_t size)
{
   return (origin == DCI_ORIGIN_TRAFFIC_OBSERVER) ? GetObservationPointHostMetric(this, name, buffer, size) : DCE_NOT_SUPPORTED;
}

DataCollectionError Node::getTableFromOwnSource(int origin, const wchar_t *name, std::shared_ptr<Table> *table)
{
   return (origin == DCI_ORIGIN_TRAFFIC_OBSERVER) ? GetObservationPointHostTable(this, name, table) : DCE_NOT_SUPPORTED;
}
