// The network map requests of clients: a copy of a map, elements moved by
// the client, nodes linked by their topology, and the vendors of MAC
// addresses that a map shows. The map does the work; these check the
// rights, audit and answer.
#include "network-map-requests.h"

#include "readable-object.h"
#include "request-id-list.h"

#include "ovcore-classes-networkmap.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-nodes-l2-connections.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-mac-search.h"
#include "ovcore-topology-map-objects.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <jansson.h>

#include <memory>

namespace
{
std::shared_ptr<NetworkMap> FindMap(ClientSession &session, const OVCPMessage &request, uint32_t accessRights, uint32_t *rcc,
                                    const wchar_t *deniedAuditText = nullptr)
{
   return std::static_pointer_cast<NetworkMap>(
       FindObjectForAccess(session, request.getFieldAsUInt32(VID_MAP_ID), OBJECT_NETWORKMAP, accessRights, rcc, deniedAuditText));
}
} // namespace

void HandleCloneNetworkMap(ClientSession &session, const OVCPMessage &request)
{
   uint32_t rcc;
   std::shared_ptr<NetworkMap> map = FindMap(session, request, OBJECT_ACCESS_READ, &rcc, L"Access denied on clone network map");
   if (map != nullptr)
   {
      wchar_t name[MAX_OBJECT_NAME], alias[MAX_OBJECT_NAME];
      request.getFieldAsString(VID_NAME, name, MAX_OBJECT_NAME);
      request.getFieldAsString(VID_ALIAS, alias, MAX_OBJECT_NAME);
      // A copy that got no identifier is none; one the database did not
      // take is deleted again.
      std::shared_ptr<NetworkMap> copy = map->clone(name, alias);
      rcc = ((copy != nullptr) && StoreNewObject(copy, {})) ? RCC_SUCCESS : RCC_DB_FAILURE;
      if (rcc == RCC_SUCCESS)
         session.writeAuditLog(L"OBJECTS", true, map->getId(), L"Network map cloned successfully");
   }
   session.sendResult(request.getId(), rcc);
}

void HandleUpdateNetworkMapElementLocaiton(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_MAP_ID), OBJECT_NETWORKMAP);
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_MODIFY))
   {
      session.writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on \"%ls\" [%u] network map object location update",
                            object->getName(), object->getId());
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   auto map = std::static_pointer_cast<NetworkMap>(object);
   json_t *before = map->toJson(0);
   map->updateObjectLocation(request);
   json_t *after = map->toJson(0);
   session.writeAuditLogWithValues(L"OBJECTS", true, map->getId(), before, after, L"Object %ls modified from client", map->getName());
   json_decref(before);
   json_decref(after);
   session.sendResult(request.getId(), StoredChangeResult(map));
}

void HandleAutoConnectNetworkMapNodes(ClientSession &session, const OVCPMessage &request)
{
   uint32_t rcc;
   std::shared_ptr<NetworkMap> map =
       FindMap(session, request, OBJECT_ACCESS_MODIFY, &rcc, L"Access denied on auto-connecting network map nodes");
   if (map != nullptr)
   {
      IntegerArray<uint32_t> nodeIds;
      for (uint32_t id : ReadIdList(request, VID_NODE_LIST))
         nodeIds.add(id);
      ObjectArray<ObjLink> connections(0, 16, Ownership::True);
      CollectL2ConnectionsBetween(nodeIds, &connections);
      map->autoConnectNodes(connections);
      session.writeAuditLog(L"OBJECTS", true, map->getId(), L"Network map nodes auto-connected successfully");
      rcc = StoredChangeResult(map);
   }
   session.sendResult(request.getId(), rcc);
}

void HandleFindVendorByMac(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FindVendorsByMacList(request, &response);
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}
