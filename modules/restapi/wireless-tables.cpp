// The wireless side of a node, an access point or a wireless domain: the
// radios each reports and the stations associated with them, with the
// vendors of their MAC addresses and the access points and nodes the user
// may read.
#include "result-answers.h"
#include "topology.h"

#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-wirelessdomain.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-topology-link-layer.h>

#include <ovsrv-wireless.h>

#include <memory>

namespace
{
// Appends the radios of a node or an access point, each with the vendor of
// its BSSID and the object that reported it.
void AddRadioInterfaces(json_t *entries, const NetObj &owner)
{
   json_t *radios = (owner.getObjectClass() == OBJECT_NODE) ? static_cast<const Node &>(owner).getRadioInterfacesAsJson()
                                                            : static_cast<const AccessPoint &>(owner).getRadioInterfacesAsJson();
   size_t index;
   json_t *radio;
   json_array_foreach(radios, index, radio)
   {
      const char *bssid = json_string_value(json_object_get(radio, "bssid"));
      json_object_set_new(radio, "vendor", json_string_w(FindVendorByMac(MacAddress::parse((bssid != nullptr) ? bssid : ""))));
      json_object_set_new(radio, "ownerId", json_integer(owner.getId()));
      json_object_set_new(radio, "ownerName", json_string_w(owner.getName()));
      json_array_append(entries, radio);
   }
   json_decref(radios);
}

template <typename T> void AddReadableRadioInterfaces(json_t *entries, const SharedObjectArray<T> &owners, uint32_t userId)
{
   for (int i = 0; i < owners.size(); i++)
   {
      std::shared_ptr<T> owner = owners.getShared(i);
      if (owner->checkAccessRights(userId, OBJECT_ACCESS_READ))
         AddRadioInterfaces(entries, *owner);
   }
}

std::unique_ptr<ObjectArray<WirelessStationInfo>> GetStations(NetObj &object)
{
   switch (object.getObjectClass())
   {
   case OBJECT_ACCESSPOINT:
      return std::unique_ptr<ObjectArray<WirelessStationInfo>>(static_cast<AccessPoint &>(object).getWirelessStations());
   case OBJECT_NODE:
      return std::unique_ptr<ObjectArray<WirelessStationInfo>>(static_cast<Node &>(object).getWirelessStations(0));
   default:
      return std::unique_ptr<ObjectArray<WirelessStationInfo>>(static_cast<WirelessDomain &>(object).getWirelessStations());
   }
}

json_t *StationToJson(const WirelessStationInfo &station, const std::shared_ptr<NetObj> &accessPoint, uint32_t userId)
{
   MacAddress mac(station.macAddr, 6);
   json_t *json = json_object();
   json_object_set_new(json, "macAddress", json_string_w(mac.toString(MacAddressNotation::COLON_SEPARATED).cstr()));
   json_object_set_new(json, "vendor", json_string_w(FindVendorByMac(mac)));
   json_object_set_new(json, "ipAddress", station.ipAddr.isValid() ? station.ipAddr.toJson() : json_null());
   json_object_set_new(json, "ssid", json_string_w(station.ssid));
   json_object_set_new(json, "bssid", json_string_w(MacAddress(station.bssid, 6).toString(MacAddressNotation::COLON_SEPARATED).cstr()));
   json_object_set_new(json, "vlan", json_integer(station.vlan));
   json_object_set_new(json, "rssi", json_integer(station.rssi));
   json_object_set_new(json, "txRate", json_integer(station.txRate));
   json_object_set_new(json, "rxRate", json_integer(station.rxRate));
   json_object_set_new(json, "radioIndex", json_integer(station.rfIndex));
   json_object_set_new(json, "radioName", (station.rfName[0] != 0) ? json_string_w(station.rfName) : json_null());
   json_object_set_new(json, "accessPointId", json_integer((accessPoint != nullptr) ? accessPoint->getId() : 0));
   json_object_set_new(json, "accessPointName", (accessPoint != nullptr) ? json_string_w(accessPoint->getName()) : json_null());
   std::shared_ptr<NetObj> peer = (station.nodeId != 0) ? FindObjectById(station.nodeId, OBJECT_NODE) : FindNodeByMAC(mac);
   AddPeerNodeFields(json, peer, userId);
   return json;
}
} // namespace

int H_ObjectWirelessRadios(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetWirelessObjectForRequest(context, &status);
   if (object == nullptr)
      return status;
   json_t *entries = json_array();
   if (object->getObjectClass() == OBJECT_WIRELESSDOMAIN)
   {
      const WirelessDomain &domain = static_cast<const WirelessDomain &>(*object);
      AddReadableRadioInterfaces(entries, domain.getControllers(), context->getUserId());
      AddReadableRadioInterfaces(entries, domain.getAccessPoints(), context->getUserId());
   }
   else
   {
      AddRadioInterfaces(entries, *object);
   }
   return AnswerWithDocument(context, json_pack("{s:o}", "entries", entries), 200);
}

int H_ObjectWirelessStations(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetWirelessObjectForRequest(context, &status);
   if (object == nullptr)
      return status;
   uint32_t userId = context->getUserId();
   // Through a domain a station of a hidden access point would show where
   // that access point is; a node or access point the user reads shows its
   // own stations anyway.
   bool hideUnreadable = (object->getObjectClass() == OBJECT_WIRELESSDOMAIN);
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations = GetStations(*object);
   json_t *entries = json_array();
   for (int i = 0; (stations != nullptr) && (i < stations->size()); i++)
   {
      const WirelessStationInfo &station = *stations->get(i);
      std::shared_ptr<NetObj> accessPoint = (station.apObjectId != 0) ? FindObjectById(station.apObjectId, OBJECT_ACCESSPOINT) : nullptr;
      if ((accessPoint != nullptr) && !accessPoint->checkAccessRights(userId, OBJECT_ACCESS_READ))
      {
         if (hideUnreadable)
            continue;
         accessPoint.reset();
      }
      json_array_append_new(entries, StationToJson(station, accessPoint, userId));
   }
   return AnswerWithDocument(context, json_pack("{s:o}", "entries", entries), 200);
}
