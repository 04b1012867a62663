// An access point in client messages and JSON: the essential fields with its radio list,
// then its domain, controller, address, state and wired peer.
#include "ovcore-classes-accesspoint.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>

// Under m_mutex, as both fillMessage steps are.
void AccessPoint::fillMessageLockedEssential(OVCPMessage *msg, uint32_t userId)
{
   // The base class's fields go in first. Both fill steps read the members directly and not
   // through the getters, which would lock m_mutex a second time.
   DataCollectionTarget::fillMessageLockedEssential(msg, userId);
   msg->setField(VID_MODEL, m_model.cstr());
   msg->setField(VID_MAC_ADDR, m_macAddress);
   // Tells the reader how many radio blocks follow from VID_RADIO_LIST_BASE; an empty list sends 0
   // and no block.
   msg->setField(VID_RADIO_COUNT, static_cast<int16_t>(m_radioInterfaces.size()));
   // Each radio takes a block of ten field IDs, of which offsets 0 to 8 are filled and 9 stays
   // free. The third radio therefore starts at VID_RADIO_LIST_BASE + 20 and has its SSID at + 28.
   // An offset of 10 or more would run into the next radio's block.
   uint32_t fieldId = VID_RADIO_LIST_BASE;
   for (const RadioInterfaceInfo &radio : m_radioInterfaces)
   {
      msg->setField(fieldId, radio.index);
      msg->setField(fieldId + 1, radio.name);
      // The BSSID is raw bytes without a terminator, so its length goes with it.
      msg->setField(fieldId + 2, radio.bssid, sizeof(radio.bssid));
      msg->setField(fieldId + 3, radio.frequency);
      msg->setField(fieldId + 4, static_cast<int16_t>(radio.band));
      msg->setField(fieldId + 5, radio.channel);
      msg->setField(fieldId + 6, radio.powerDBm);
      msg->setField(fieldId + 7, radio.powerMW);
      msg->setField(fieldId + 8, radio.ssid);
      fieldId += 10;
   }
}

void AccessPoint::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   msg->setField(VID_WIRELESS_DOMAIN_ID, m_domainId);
   msg->setField(VID_CONTROLLER_ID, m_controllerId);
   msg->setField(VID_IP_ADDRESS, m_ipAddress);
   msg->setField(VID_VENDOR, m_vendor.cstr());
   msg->setField(VID_SERIAL_NUMBER, m_serialNumber.cstr());
   // The state travels as its enum number, so the numbers must keep their meaning for whoever
   // reads the message.
   msg->setField(VID_STATE, static_cast<int16_t>(m_apState));
   msg->setField(VID_AP_INDEX, m_index);
   msg->setField(VID_PEER_NODE_ID, m_peerNodeId);
   msg->setField(VID_PEER_INTERFACE_ID, m_peerInterfaceId);
   msg->setField(VID_PEER_PROTOCOL, static_cast<int16_t>(m_peerDiscoveryProtocol));
}

// Returns the object that the base class created, with this class's keys added; the caller owns
// the reference.
json_t *AccessPoint::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   // Built before the guard below, because getRadioInterfacesAsJson locks m_mutex itself.
   json_t *radios = getRadioInterfacesAsJson();
   LockGuard guard(m_mutex);
   json_object_set_new(json, "index", json_integer(m_index));
   json_object_set_new(json, "ipAddress", m_ipAddress.toJson());
   json_object_set_new(json, "domainId", json_integer(m_domainId));
   json_object_set_new(json, "controllerId", json_integer(m_controllerId));
   json_object_set_new(json, "macAddress", json_string_w(m_macAddress.toString().cstr()));
   json_object_set_new(json, "vendor", json_string_w(m_vendor.cstr()));
   json_object_set_new(json, "model", json_string_w(m_model.cstr()));
   json_object_set_new(json, "serialNumber", json_string_w(m_serialNumber.cstr()));
   // json_object_set_new takes over the reference to radios, so it must not be released here.
   json_object_set_new(json, "radioInterfaces", radios);
   json_object_set_new(json, "state", json_integer(m_apState));
   // The previous state, and downSince below, appear in the JSON though the message steps above
   // leave them out.
   json_object_set_new(json, "prevState", json_integer(m_prevState));
   json_object_set_new(json, "peerNodeId", json_integer(m_peerNodeId));
   json_object_set_new(json, "peerInterfaceId", json_integer(m_peerInterfaceId));
   json_object_set_new(json, "peerDiscoveryProtocol", json_integer(m_peerDiscoveryProtocol));
   json_object_set_new(json, "downSince", json_integer(m_downSince));
   return json;
}
