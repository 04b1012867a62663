// What nodes and clients read of the hosts observation points see: "Host."
// metrics and tables of a node through the point's connector, a point's
// active hosts, and the points that see a node.
#include "ovcore-business-observation-hosts.h"
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-traffic-connector.h"
#include "ovcore-business-trafficobserver.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"

#include <ovrcc.h>
#include <ovtable.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cwchar>
#include <string>

namespace
{
// What a "Host." item asks for of which host.
struct HostItem
{
   uint32_t pointId = 0;
   std::string hostKey;      // UTF-8
   std::wstring metricName;  // without "Host."
};

bool ParseHostItem(const wchar_t *name, HostItem *item)
{
   const wchar_t *open = wcschr(name, L'(');
   if (open == nullptr)
      return false;
   const wchar_t *close = wcsrchr(open, L')');
   std::wstring argument(open + 1, (close != nullptr) ? close : open + wcslen(open));
   size_t comma = argument.find(L',');
   if (comma != std::wstring::npos)
      argument.resize(comma);
   size_t colon = argument.find(L':');
   if ((colon == std::wstring::npos) || (colon == 0))
      return false;
   std::wstring digits = argument.substr(0, colon);
   if (digits.find_first_not_of(L"0123456789") != std::wstring::npos)
      return false;
   item->pointId = static_cast<uint32_t>(wcstoul(digits.c_str(), nullptr, 10));
   item->hostKey = WideToUTF8(argument.substr(colon + 1).c_str()).substr(0, 255);
   if ((item->pointId == 0) || item->hostKey.empty())
      return false;
   item->metricName.assign(name, std::min<size_t>(open - name, 255));
   if (item->metricName.compare(0, 5, L"Host.") == 0)
      item->metricName.erase(0, 5);
   return true;
}

// The point of a host item matched to the node, with its owner's connector.
struct HostSource
{
   std::shared_ptr<ObservationPoint> point;
   std::shared_ptr<TrafficObserver> owner;
   TrafficConnectorInterface *connector = nullptr;
};

bool FindHostSource(const NetObj &node, const HostItem &item, HostSource *source)
{
   ObservationPointHostRecord record;
   if (!GetObservationPointHost(item.pointId, item.hostKey.c_str(), &record) || (record.nodeId != node.getId()))
      return false;
   source->point = std::static_pointer_cast<ObservationPoint>(FindObjectById(item.pointId, OBJECT_OBSERVATIONPOINT));
   source->owner = (source->point != nullptr) ? source->point->getOwner() : nullptr;
   source->connector = (source->owner != nullptr) ? FindTrafficConnector(source->owner->getConnectorName().cstr()) : nullptr;
   return source->connector != nullptr;
}

std::wstring FlagWords(uint32_t flags)
{
   static const wchar_t *const words[] = {L"local", L"multicast", L"broadcast", L"blacklisted"};
   std::wstring text;
   for (int bit = 0; bit < 4; bit++)
      if ((flags & (1u << bit)) != 0)
         text += (text.empty() ? L"" : L" ") + std::wstring(words[bit]);
   return text;
}

String TimestampText(time_t t)
{
   wchar_t buffer[64];
   return (t != 0) ? String(FormatTimestamp(t, buffer)) : String();
}

bool IsZeroMac(const MacAddress &mac)
{
   for (size_t i = 0; i < mac.length(); i++)
      if (mac.value()[i] != 0)
         return false;
   return true;
}
} // namespace

DataCollectionError GetObservationPointHostMetric(NetObj *node, const wchar_t *name, wchar_t *buffer, size_t size)
{
   HostItem item;
   HostSource source;
   if (!ParseHostItem(name, &item) || !FindHostSource(*node, item, &source) || (source.connector->getHostMetric == nullptr))
      return DCE_NOT_SUPPORTED;
   json_t *credentials = source.owner->copyConnectorConfiguration();
   uint32_t rc = source.connector->getHostMetric(source.point->getExternalId().c_str(), item.hostKey.c_str(), item.metricName.c_str(), buffer,
                                                 size, credentials);
   json_decref(credentials);
   return static_cast<DataCollectionError>(rc);
}

DataCollectionError GetObservationPointHostTable(NetObj *node, const wchar_t *name, std::shared_ptr<Table> *table)
{
   HostItem item;
   HostSource source;
   if (!ParseHostItem(name, &item) || !FindHostSource(*node, item, &source) || (source.connector->getHostTable == nullptr))
      return DCE_NOT_SUPPORTED;
   json_t *credentials = source.owner->copyConnectorConfiguration();
   uint32_t rc = source.connector->getHostTable(source.point->getExternalId().c_str(), item.hostKey.c_str(), item.metricName.c_str(), table,
                                                credentials);
   json_decref(credentials);
   return static_cast<DataCollectionError>(rc);
}

uint32_t GetObservationPointActiveHosts(const ObservationPoint &point, uint32_t userId, std::shared_ptr<Table> *table)
{
   std::shared_ptr<TrafficObserver> owner = point.getOwner();
   TrafficConnectorInterface *connector = (owner != nullptr) ? FindTrafficConnector(owner->getConnectorName().cstr()) : nullptr;
   if ((connector == nullptr) || (connector->getActiveHosts == nullptr))
      return RCC_INCOMPATIBLE_OPERATION;
   json_t *credentials = owner->copyConnectorConfiguration();
   std::unique_ptr<ObjectArray<TrafficHostEntry>> hosts(connector->getActiveHosts(point.getExternalId().c_str(), credentials));
   json_decref(credentials);
   if (hosts == nullptr)
      return RCC_COMM_FAILURE;

   auto result = std::make_shared<Table>();
   result->addColumn(L"HOST_KEY", DCI_DATA_TYPE_STRING, L"Host key", true);
   result->addColumn(L"NAME", DCI_DATA_TYPE_STRING, L"Name");
   result->addColumn(L"IP", DCI_DATA_TYPE_STRING, L"IP address");
   result->addColumn(L"VLAN", DCI_DATA_TYPE_INT32, L"VLAN");
   result->addColumn(L"MAC", DCI_DATA_TYPE_STRING, L"MAC address");
   result->addColumn(L"FLAGS", DCI_DATA_TYPE_STRING, L"Flags");
   result->addColumn(L"NODE_ID", DCI_DATA_TYPE_UINT32, L"Node ID");
   result->addColumn(L"NODE", DCI_DATA_TYPE_STRING, L"Node");
   result->addColumn(L"FIRST_SEEN", DCI_DATA_TYPE_STRING, L"First seen");
   result->addColumn(L"LAST_SEEN", DCI_DATA_TYPE_STRING, L"Last seen");
   for (int i = 0; i < hosts->size(); i++)
   {
      const TrafficHostEntry &host = *hosts->get(i);
      uint32_t nodeId = 0;
      String nodeName;
      ObservationPointHostRecord record;
      if (GetObservationPointHost(point.getId(), host.hostKey, &record) && (record.nodeId != 0))
      {
         std::shared_ptr<NetObj> node = FindObjectById(record.nodeId, OBJECT_NODE);
         if ((node != nullptr) && node->checkAccessRights(userId, OBJECT_ACCESS_READ))
         {
            nodeId = record.nodeId;
            nodeName = node->getName();
         }
      }
      int row = result->addRow();
      result->setAt(row, 0, String(host.hostKey));
      result->setAt(row, 1, host.name);
      result->setAt(row, 2, host.ipAddress.isValid() ? host.ipAddress.toString() : String());
      result->setAt(row, 3, host.vlan);
      result->setAt(row, 4, IsZeroMac(host.macAddress) ? String() : host.macAddress.toString());
      result->setAt(row, 5, FlagWords(host.flags).c_str());
      result->setAt(row, 6, nodeId);
      result->setAt(row, 7, nodeName);
      result->setAt(row, 8, TimestampText(host.firstSeen));
      result->setAt(row, 9, TimestampText(host.lastSeen));
   }
   *table = result;
   return RCC_SUCCESS;
}

DataCollectionError GetNodeObservationPointsTable(NetObj *node, std::shared_ptr<Table> *table)
{
   auto result = std::make_shared<Table>();
   result->addColumn(L"INSTANCE", DCI_DATA_TYPE_STRING, L"Instance", true);
   result->addColumn(L"OBSERVER", DCI_DATA_TYPE_STRING, L"Observer");
   result->addColumn(L"POINT", DCI_DATA_TYPE_STRING, L"Observation point");
   result->addColumn(L"POINT_ID", DCI_DATA_TYPE_UINT32, L"Point object ID");
   result->addColumn(L"HOST_KEY", DCI_DATA_TYPE_STRING, L"Host key");
   result->addColumn(L"IP", DCI_DATA_TYPE_STRING, L"IP address");
   result->addColumn(L"VLAN", DCI_DATA_TYPE_INT32, L"VLAN");
   result->addColumn(L"SAMPLING_RATE", DCI_DATA_TYPE_UINT32, L"Sampling rate");
   for (const ObservationPointHostRecord &record : GetObservationPointHostsForNode(node->getId()))
   {
      auto point = std::static_pointer_cast<ObservationPoint>(FindObjectById(record.pointId, OBJECT_OBSERVATIONPOINT));
      std::shared_ptr<TrafficObserver> owner = (point != nullptr) ? point->getOwner() : nullptr;
      int row = result->addRow();
      result->setAt(row, 0, String((std::to_string(record.pointId) + ":" + record.hostKey).c_str()));
      result->setAt(row, 1, (owner != nullptr) ? std::wstring(owner->getName()).substr(0, 63).c_str() : L"");
      result->setAt(row, 2, (point != nullptr) ? std::wstring(point->getName()).substr(0, 63).c_str() : L"");
      result->setAt(row, 3, record.pointId);
      result->setAt(row, 4, String(record.hostKey));
      result->setAt(row, 5, record.ipAddress.toString());
      result->setAt(row, 6, record.vlan);
      result->setAt(row, 7, (point != nullptr) ? point->getSamplingRate() : 0u);
   }
   *table = result;
   return DCE_SUCCESS;
}
