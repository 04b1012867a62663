// A MAC search result in the client message and in the web API's JSON:
// where the address is connected and who owns it, each object's data only
// for a user who may read it.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-nodes-connection-point.h"
#include "ovcore-topology-mac-search.h"

#include <ovcp.h>
#include <ovjson.h>

namespace
{
// Writes one MacAddressInfo out in two forms: a run of numbered message fields for the client, and
// members of a caller's JSON object for the web API. Both methods go from the address and
// connection type to the connection point and then to the owner. A null pointer turns into zero
// IDs, and an interface as owner is handled apart from an access point. The JSON form can also
// nest whole objects, built by the caller's objectToJson after a rights test through
// ReadableByUser.
const wchar_t *MacConnectionTypeName(int type)
{
   static const wchar_t *const names[] = {L"INDIRECT", L"DIRECT", L"WIRELESS", L"UNKNOWN", L"NOT_FOUND"};
   return ((type >= 0) && (type <= CP_TYPE_NOT_FOUND)) ? names[type] : L"UNKNOWN";
}

// The null test comes first, so callers can pass the result of a lookup without testing it
// themselves.
bool ReadableByUser(const std::shared_ptr<NetObj> &object, uint32_t userId)
{
   return (object != nullptr) && object->checkAccessRights(userId, OBJECT_ACCESS_READ);
}
} // namespace

// One result takes the eight field IDs from baseId to baseId + 7, so a caller that writes several
// must keep their bases at least eight apart: a result at 1000 ends at 1007.
void MacAddressInfo::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, address.value(), address.length());
   msg->setField(baseId + 1, static_cast<int16_t>(connectionType));
   msg->setField(baseId + 2, (connectionPoint != nullptr) ? connectionPoint->getParentNodeId() : 0);
   msg->setField(baseId + 3, (connectionPoint != nullptr) ? connectionPoint->getId() : 0);
   msg->setField(baseId + 4, (connectionPoint != nullptr) ? connectionPoint->getIfIndex() : 0);

   if (owner == nullptr)
   {
      // The casts give the zeros the same unsigned 32-bit type as the IDs written in the other
      // branches.
      msg->setField(baseId + 5, static_cast<uint32_t>(0));
      msg->setField(baseId + 6, static_cast<uint32_t>(0));
      msg->setField(baseId + 7, InetAddress());
   }
   else if (owner->getObjectClass() == OBJECT_INTERFACE)
   {
      auto &iface = static_cast<Interface &>(*owner);
      msg->setField(baseId + 5, iface.getParentNodeId());
      msg->setField(baseId + 6, iface.getId());
      msg->setField(baseId + 7, iface.getIpAddressList().getFirstUnicastAddress());
   }
   else if (owner->getObjectClass() == OBJECT_ACCESSPOINT)
   {
      // An access point is its own owner object, so its ID goes where an interface's parent node
      // would and the interface field is zero.
      msg->setField(baseId + 5, owner->getId());
      msg->setField(baseId + 6, static_cast<uint32_t>(0));
      msg->setField(baseId + 7, owner->getPrimaryIpAddress());
   }
}

// The caller keeps its reference to json, while each value set here is handed over to it,
// including the new reference that objectToJson must return.
void MacAddressInfo::fillJson(json_t *json, uint32_t userId, bool includeObjectData,
                              std::function<json_t *(const NetObj &)> objectToJson) const
{
   json_object_set_new(json, "localMacAddress", json_string_w(address.toString(MacAddressNotation::COLON_SEPARATED).cstr()));
   json_object_set_new(json, "type", json_string_w(MacConnectionTypeName(connectionType)));

   std::shared_ptr<Node> node = (connectionPoint != nullptr) ? connectionPoint->getParentNode() : nullptr;
   // True only when node is not null, which in turn needs a connection point, so both pointers can
   // be dereferenced under this flag.
   bool showPoint = includeObjectData && ReadableByUser(node, userId);
   json_object_set_new(json, "nodeId", json_integer((node != nullptr) ? node->getId() : 0));
   if (showPoint)
      json_object_set_new(json, "node", objectToJson(*node));
   json_object_set_new(json, "interfaceId", json_integer((connectionPoint != nullptr) ? connectionPoint->getId() : 0));
   if (showPoint)
      json_object_set_new(json, "interface", objectToJson(*connectionPoint));
   json_object_set_new(json, "interfaceIndex", json_integer((connectionPoint != nullptr) ? connectionPoint->getIfIndex() : 0));

   if (owner == nullptr)
   {
      json_object_set_new(json, "localNodeId", json_integer(0));
      json_object_set_new(json, "localInterfaceId", json_integer(0));
      json_object_set_new(json, "localIpAddress", json_null());
   }
   else if (owner->getObjectClass() == OBJECT_INTERFACE)
   {
      auto &iface = static_cast<Interface &>(*owner);
      uint32_t nodeId = iface.getParentNodeId();
      json_object_set_new(json, "localNodeId", json_integer(nodeId));
      json_object_set_new(json, "localInterfaceId", json_integer(iface.getId()));
      json_object_set_new(json, "localIpAddress", iface.getIpAddressList().getFirstUnicastAddress().toJson());
      if (includeObjectData && ReadableByUser(owner, userId))
         json_object_set_new(json, "localInterface", objectToJson(iface));
      // The parent may no longer be found by its ID; localNodeId is then still written, but
      // localNode is left out.
      std::shared_ptr<NetObj> localNode = FindObjectById(nodeId);
      if (includeObjectData && ReadableByUser(localNode, userId))
         json_object_set_new(json, "localNode", objectToJson(*localNode));
   }
   else if (owner->getObjectClass() == OBJECT_ACCESSPOINT)
   {
      json_object_set_new(json, "localNodeId", json_integer(owner->getId()));
      json_object_set_new(json, "localInterfaceId", json_integer(0));
      json_object_set_new(json, "localIpAddress", owner->getPrimaryIpAddress().toJson());
      if (includeObjectData && ReadableByUser(owner, userId))
         json_object_set_new(json, "localNode", objectToJson(*owner));
   }
}
