// What the server holds or reads about a device, for a client: a switch's
// forwarding database, a node's routing table and ARP cache, and a mobile
// device's location history.
#include "device-table-requests.h"

#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-paths.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovsrv-arp-cache.h>
#include <ovsrv-routing-table.h>

namespace
{
constexpr size_t COORDINATE_SIZE = 32;

// The object of VID_OBJECT_ID of that class that the user may read; a
// refusal is audited with the text.
uint32_t FindReadableObject(ClientSession &session, const OVCPMessage &request, int objectClass, const wchar_t *refusal,
                            std::shared_ptr<NetObj> *object)
{
   *object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID), objectClass);
   if (*object == nullptr)
      return RCC_INVALID_OBJECT_ID;
   if ((*object)->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
      return RCC_SUCCESS;
   session.writeAuditLog(L"OBJECTS", false, (*object)->getId(), L"%ls", refusal);
   return RCC_ACCESS_DENIED;
}

// The node's interface of that index by name, else "[index]", else nothing.
String InterfaceName(const Node &node, uint32_t ifIndex)
{
   std::shared_ptr<Interface> iface = node.findInterfaceByIndex(ifIndex);
   if (iface != nullptr)
      return String(iface->getName());
   return (ifIndex != 0) ? String::format(L"[%u]", ifIndex) : String();
}
} // namespace

void HandleGetSwitchForwardingDatabase(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindReadableObject(session, request, OBJECT_NODE, L"Access denied on reading FDB", &object);
   std::shared_ptr<ForwardingDatabase> fdb = (rcc == RCC_SUCCESS) ? static_cast<Node &>(*object).getSwitchForwardingDatabase() : nullptr;
   if ((rcc == RCC_SUCCESS) && (fdb == nullptr))
      rcc = RCC_NO_FDB;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, rcc);
   if (fdb != nullptr)
      fdb->fillMessage(&reply);
   session.sendMessage(reply);
}

void HandleGetRoutingTable(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindReadableObject(session, request, OBJECT_NODE, L"Access denied on reading routing table", &object);
   std::shared_ptr<RoutingTable> routes = (rcc == RCC_SUCCESS) ? static_cast<Node &>(*object).getRoutingTable() : nullptr;
   if ((rcc == RCC_SUCCESS) && (routes == nullptr))
      rcc = RCC_NO_ROUTING_TABLE;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, rcc);
   if (routes != nullptr)
   {
      const Node &node = static_cast<Node &>(*object);
      uint32_t fieldId = VID_LIST_BASE;
      for (int i = 0; i < routes->size(); i++, fieldId += 10)
      {
         const ROUTE *route = routes->get(i);
         reply.setField(fieldId, route->destination);
         reply.setField(fieldId + 1, route->nextHop);
         reply.setField(fieldId + 2, route->ifIndex);
         reply.setField(fieldId + 3, route->routeType);
         reply.setField(fieldId + 4, route->metric);
         reply.setField(fieldId + 5, route->protocol);
         reply.setField(fieldId + 6, InterfaceName(node, route->ifIndex).cstr());
      }
      reply.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(routes->size()));
   }
   session.sendMessage(reply);
}

void HandleGetArpCache(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindReadableObject(session, request, OBJECT_NODE, L"Access denied on reading ARP cache", &object);
   std::shared_ptr<ArpCache> cache =
      (rcc == RCC_SUCCESS) ? static_cast<Node &>(*object).getArpCache(request.getFieldAsBoolean(VID_FORCE_RELOAD)) : nullptr;
   if ((rcc == RCC_SUCCESS) && (cache == nullptr))
      rcc = RCC_NO_ARP_CACHE;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, rcc);
   if (cache != nullptr)
   {
      const Node &node = static_cast<Node &>(*object);
      uint32_t fieldId = VID_LIST_BASE;
      for (int i = 0; i < cache->size(); i++, fieldId += 10)
      {
         const ArpEntry *entry = cache->get(i);
         reply.setField(fieldId, entry->ipAddr);
         reply.setField(fieldId + 1, entry->macAddr);
         reply.setField(fieldId + 2, entry->ifIndex);
         reply.setField(fieldId + 3, InterfaceName(node, entry->ifIndex).cstr());
         // The owner of the address only when the user may read it.
         std::shared_ptr<Node> owner = FindNodeByIP(node.getZoneUIN(), entry->ipAddr);
         bool readable = (owner != nullptr) && owner->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ);
         reply.setField(fieldId + 4, readable ? owner->getId() : 0u);
         reply.setField(fieldId + 5, readable ? owner->getName() : L"");
      }
      reply.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(cache->size()));
   }
   session.sendMessage(reply);
}

void HandleGetLocationHistory(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindReadableObject(session, request, OBJECT_MOBILEDEVICE, L"Access denied on reading location history", &object);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   wchar_t query[256];
   swprintf(query, 256, L"SELECT latitude,longitude,accuracy,start_timestamp,end_timestamp FROM gps_history_%u WHERE start_timestamp<? AND end_timestamp>?",
            object->getId());
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, query);
   db_result_t *result = nullptr;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(request.getFieldAsTime(VID_TIME_TO)));
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(request.getFieldAsTime(VID_TIME_FROM)));
      result = DBSelectPrepared(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
   {
      session.sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   int count = DBGetNumRows(result);
   uint32_t fieldId = VID_LIST_BASE;
   for (int row = 0; row < count; row++, fieldId += 10)
   {
      wchar_t coordinate[COORDINATE_SIZE];
      reply.setField(fieldId, DBGetField(result, row, 0, coordinate, COORDINATE_SIZE));
      reply.setField(fieldId + 1, DBGetField(result, row, 1, coordinate, COORDINATE_SIZE));
      reply.setField(fieldId + 2, DBGetFieldUInt32(result, row, 2));
      reply.setField(fieldId + 3, DBGetFieldUInt32(result, row, 3));
      reply.setField(fieldId + 4, DBGetFieldUInt32(result, row, 4));
   }
   DBFreeResult(result);
   reply.setField(VID_NUM_RECORDS, static_cast<uint32_t>(count));
   session.sendMessage(reply);
}
