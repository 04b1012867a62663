// The tables a node's device reports, as the server last read them or reads
// them now: the ARP cache, the routing table and the switch forwarding
// database, with the node's interface names, the vendors of MAC addresses
// and the neighbour nodes the user may read.
#include "result-answers.h"
#include "topology.h"

#include <ovcore-classes-interface.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-topology-link-layer.h>
#include <ovcore-topology-paths.h>

#include <ovsrv-arp-cache.h>
#include <ovsrv-routing-table.h>
#include <ovtext.h>

namespace
{
const CodeLookupElement s_routeTypes[] = {{1, L"Other"}, {2, L"Invalid"}, {3, L"Direct"}, {4, L"Indirect"}, {0, nullptr}};

const CodeLookupElement s_routeProtocols[] = {{1, L"Other"},  {2, L"Local"},  {3, L"Network Management"},
                                              {4, L"ICMP"},   {5, L"EGP"},    {6, L"GGP"},
                                              {7, L"HELLO"},  {8, L"RIP"},    {9, L"IS-IS"},
                                              {10, L"ES-IS"}, {11, L"IGRP"},  {12, L"BBN SPF IGP"},
                                              {13, L"OSPF"},  {14, L"BGP"},   {15, L"IDPR"},
                                              {16, L"EIGRP"}, {17, L"DVMRP"}, {18, L"RPL"},
                                              {19, L"DHCP"},  {0, nullptr}};

// A forwarding database names a member port of an Ethernet or aggregated
// parent after the parent, where the addresses are learned; the ARP cache
// and routes name the port itself.
json_t *InterfaceNameToJson(const std::shared_ptr<Node> &node, uint32_t ifIndex, bool useAggregateParent)
{
   std::shared_ptr<Interface> iface = node->findInterfaceByIndex(ifIndex);
   if (iface == nullptr)
      return json_null();
   return useAggregateParent ? json_string_w(ForwardingDatabase::interfaceIndexToName(node, ifIndex).cstr())
                             : json_string_w(iface->getName());
}

json_t *MacAddressJson(const MacAddress &mac)
{
   return json_string_w(mac.toString(MacAddressNotation::COLON_SEPARATED).cstr());
}

json_t *VendorJson(const MacAddress &mac)
{
   return json_string_w(FindVendorByMac(mac));
}

// "timestamp" and "entries", each row in the form toJson gives it; a table
// the node does not have (null rows) is an empty list read at no time.
template <typename Rows, typename ToJson> int AnswerTable(Context *context, const Rows *rows, time_t timestamp, ToJson toJson)
{
   json_t *entries = json_array();
   for (int i = 0; (rows != nullptr) && (i < rows->size()); i++)
      json_array_append_new(entries, toJson(*rows->get(i)));
   json_t *answer = json_object();
   json_object_set_new(answer, "timestamp", json_timestamp_or_null(timestamp));
   json_object_set_new(answer, "entries", entries);
   return AnswerWithDocument(context, answer, 200);
}

json_t *ArpEntryToJson(const ArpEntry &entry, const std::shared_ptr<Node> &node, uint32_t userId)
{
   json_t *json = json_object();
   json_object_set_new(json, "ipAddress", entry.ipAddr.toJson());
   json_object_set_new(json, "macAddress", MacAddressJson(entry.macAddr));
   json_object_set_new(json, "vendor", VendorJson(entry.macAddr));
   json_object_set_new(json, "interfaceIndex", json_integer(entry.ifIndex));
   json_object_set_new(json, "interfaceName", InterfaceNameToJson(node, entry.ifIndex, false));
   AddPeerNodeFields(json, FindNodeByIP(node->getZoneUIN(), entry.ipAddr), userId);
   return json;
}

json_t *RouteToJson(const ROUTE &route, const std::shared_ptr<Node> &node)
{
   json_t *json = json_object();
   json_object_set_new(json, "destination", route.destination.toJson());
   json_object_set_new(json, "nextHop", route.nextHop.toJson());
   json_object_set_new(json, "interfaceIndex", json_integer(route.ifIndex));
   json_object_set_new(json, "interfaceName", InterfaceNameToJson(node, route.ifIndex, false));
   json_object_set_new(json, "type", json_integer(route.routeType));
   json_object_set_new(json, "typeText", json_string_w(CodeToText(static_cast<int32_t>(route.routeType), s_routeTypes, L"Unknown")));
   json_object_set_new(json, "metric", json_integer(route.metric));
   json_object_set_new(json, "protocol", json_integer(route.protocol));
   json_object_set_new(json, "protocolText", json_string_w(CodeToText(static_cast<int32_t>(route.protocol), s_routeProtocols, L"Unknown")));
   return json;
}

json_t *ForwardingEntryToJson(const ForwardingDatabaseEntry &entry, const std::shared_ptr<Node> &node, uint32_t userId)
{
   json_t *json = json_object();
   json_object_set_new(json, "macAddress", MacAddressJson(entry.macAddr));
   json_object_set_new(json, "vendor", VendorJson(entry.macAddr));
   json_object_set_new(json, "bridgePort", json_integer(entry.bridgePort));
   json_object_set_new(json, "interfaceIndex", json_integer(entry.ifIndex));
   json_object_set_new(json, "interfaceName", InterfaceNameToJson(node, entry.ifIndex, true));
   json_object_set_new(json, "vlanId", json_integer(entry.vlanId));
   AddPeerNodeFields(json, (entry.nodeObject != 0) ? FindObjectById(entry.nodeObject, OBJECT_NODE) : nullptr, userId);
   json_object_set_new(json, "type", json_integer(entry.type));
   json_object_set_new(json, "typeText", json_string_w(ForwardingDatabaseEntryTypeName(entry.type)));
   return json;
}
} // namespace

int H_ObjectArpCache(Context *context)
{
   int status;
   std::shared_ptr<Node> node = GetNodeForRequest(context, &status);
   if (node == nullptr)
      return status;
   std::shared_ptr<ArpCache> cache = node->getArpCache(context->getQueryParameterAsBoolean("forceRead", false));
   return AnswerTable(context, cache.get(), (cache != nullptr) ? cache->getTimestamp() : 0,
                      [&](const ArpEntry &entry) { return ArpEntryToJson(entry, node, context->getUserId()); });
}

int H_ObjectRoutingTable(Context *context)
{
   int status;
   std::shared_ptr<Node> node = GetNodeForRequest(context, &status);
   if (node == nullptr)
      return status;
   std::shared_ptr<RoutingTable> table = node->getRoutingTable();
   return AnswerTable(context, table.get(), (table != nullptr) ? table->getTimestamp() : 0,
                      [&](const ROUTE &route) { return RouteToJson(route, node); });
}

int H_ObjectSwitchForwardingDatabase(Context *context)
{
   int status;
   std::shared_ptr<Node> node = GetNodeForRequest(context, &status);
   if (node == nullptr)
      return status;
   // A shared snapshot: it stays whole while a poll replaces the node's.
   std::shared_ptr<ForwardingDatabase> database = node->getSwitchForwardingDatabase();
   return AnswerTable(context, (database != nullptr) ? &database->entries() : nullptr, (database != nullptr) ? database->getTimestamp() : 0,
                      [&](const ForwardingDatabaseEntry &entry) { return ForwardingEntryToJson(entry, node, context->getUserId()); });
}
