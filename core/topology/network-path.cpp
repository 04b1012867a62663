// A traced path's hops as the trace adds them, and the path's message and
// JSON forms.
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-topology-paths.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovtext.h>

static const wchar_t *const s_elementTypeNames[] = {L"ROUTE", L"VPN", L"PROXY", L"DESTINATION", L"L2_LINK"};

const wchar_t *NetworkPathElementTypeName(uint32_t type)
{
   return (type < sizeof(s_elementTypeNames) / sizeof(s_elementTypeNames[0])) ? s_elementTypeNames[type] : L"UNKNOWN";
}

static NetworkPathElement MakeHop(const std::shared_ptr<NetObj> &object, NetworkPathElementType type, uint32_t index, const wchar_t *name)
{
   NetworkPathElement hop;
   hop.type = type;
   hop.object = object;
   hop.ifIndex = index;
   wcslcpy(hop.name, (name != nullptr) ? name : L"", sizeof(hop.name) / sizeof(hop.name[0]));
   return hop;
}

void NetworkPath::addHop(const std::shared_ptr<NetObj> &object, const InetAddress &nextHop, const InetAddress &route, uint32_t ifIndex,
                         const wchar_t *name)
{
   NetworkPathElement hop = MakeHop(object, NETWORK_PATH_HOP_ROUTE, ifIndex, name);
   hop.nextHop = nextHop;
   hop.route = route;
   m_hops.push_back(std::move(hop));
}

void NetworkPath::addHop(const std::shared_ptr<NetObj> &object, NetworkPathElementType type, uint32_t objectId, const wchar_t *name)
{
   m_hops.push_back(MakeHop(object, type, objectId, name));
}

void NetworkPath::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_HOP_COUNT, static_cast<int16_t>(m_hops.size()));
   msg->setField(VID_IS_COMPLETE, static_cast<int16_t>(m_complete ? 1 : 0));
   uint32_t fieldId = VID_LIST_BASE_4;
   for (const NetworkPathElement &hop : m_hops)
   {
      msg->setField(fieldId, (hop.object != nullptr) ? hop.object->getId() : 0);
      msg->setField(fieldId + 1, hop.nextHop);
      msg->setField(fieldId + 2, hop.ifIndex);
      msg->setField(fieldId + 3, static_cast<int16_t>(hop.type));
      msg->setField(fieldId + 4, hop.name);
      fieldId += 10;
   }
}

// The name is copied while the reference keeps the object alive.
static json_t *ObjectNameJson(uint32_t id)
{
   std::shared_ptr<NetObj> object = FindObjectById(id);
   return json_string_w((object != nullptr) ? object->getName() : L"unknown");
}

static json_t *HopToJson(const NetworkPathElement &hop)
{
   json_t *json = json_object();
   json_object_set_new(json, "objectId", json_integer((hop.object != nullptr) ? hop.object->getId() : 0));
   json_object_set_new(json, "objectName", json_string_w((hop.object != nullptr) ? hop.object->getName() : L""));
   json_object_set_new(json, "type", json_string_w(NetworkPathElementTypeName(hop.type)));
   switch (hop.type)
   {
   case NETWORK_PATH_HOP_ROUTE:
      if (hop.ifIndex != 0)
         json_object_set_new(json, "ifIndex", json_integer(hop.ifIndex));
      json_object_set_new(json, "nextHop", hop.nextHop.toJson());
      json_object_set_new(json, "route", hop.route.toJson());
      break;
   case NETWORK_PATH_HOP_VPN:
      json_object_set_new(json, "vpnConnectorId", json_integer(hop.ifIndex));
      json_object_set_new(json, "vpnConnectorName", ObjectNameJson(hop.ifIndex));
      break;
   case NETWORK_PATH_HOP_PROXY:
      json_object_set_new(json, "proxyNodeId", json_integer(hop.ifIndex));
      json_object_set_new(json, "proxyNodeName", ObjectNameJson(hop.ifIndex));
      break;
   case NETWORK_PATH_HOP_L2_LINK:
      if (hop.ifIndex != 0)
         json_object_set_new(json, "ifIndex", json_integer(hop.ifIndex));
      break;
   default:
      break;
   }
   json_object_set_new(json, "name", json_string_w(hop.name));
   return json;
}

json_t *NetworkPath::toJson() const
{
   json_t *hops = json_array();
   for (const NetworkPathElement &hop : m_hops)
      json_array_append_new(hops, HopToJson(hop));
   json_t *json = json_object();
   json_object_set_new(json, "hops", hops);
   json_object_set_new(json, "isComplete", json_boolean(m_complete));
   return json;
}
