// The interface in client messages: what it sends and what a client may
// change of it.
#include "ovcore-classes-interface.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

// Copies the interface's state into a client message and applies the fields a client may set. The
// base class fills its fields first when sending and takes its turn last when modifying, so its
// result is the answer to the request. Nothing in the filling takes m_mutex, so the caller has to
// hold it for the fields to belong together.
void Interface::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageLocked(msg, userId);
   m_ipAddressList.fillMessage(msg, VID_IP_ADDRESS_LIST_BASE, VID_IP_ADDRESS_COUNT);
   msg->setField(VID_IF_INDEX, m_ifIndex);
   msg->setField(VID_IF_TYPE, m_ifType);
   msg->setField(VID_MTU, m_mtu);
   msg->setField(VID_SPEED, m_speed);
   msg->setField(VID_MAX_SPEED, m_maxSpeed);
   msg->setField(VID_INBOUND_UTILIZATION, m_inboundUtilization);
   msg->setField(VID_OUTBOUND_UTILIZATION, m_outboundUtilization);
   msg->setField(VID_PHY_CHASSIS, m_physicalLocation.chassis);
   msg->setField(VID_PHY_MODULE, m_physicalLocation.module);
   msg->setField(VID_PHY_PIC, m_physicalLocation.pic);
   msg->setField(VID_PHY_PORT, m_physicalLocation.port);
   msg->setField(VID_MAC_ADDR, m_macAddress.value(), m_macAddress.length());
   msg->setField(VID_REQUIRED_POLLS, static_cast<int16_t>(m_requiredPollCount));
   msg->setField(VID_PEER_NODE_ID, m_peerNodeId);
   msg->setField(VID_PEER_INTERFACE_ID, m_peerInterfaceId);
   msg->setField(VID_PEER_PROTOCOL, static_cast<int16_t>(m_peerDiscoveryProtocol));
   msg->setField(VID_PEER_LAST_UPDATED, static_cast<int64_t>(m_peerLastUpdated));
   msg->setField(VID_DESCRIPTION, m_description.cstr());
   msg->setField(VID_IF_ALIAS, m_ifAlias.cstr());
   msg->setField(VID_ADMIN_STATE, m_adminState);
   msg->setField(VID_OPER_STATE, m_operState);
   msg->setField(VID_STP_PORT_STATE, m_stpPortState);
   msg->setField(VID_DOT1X_PAE_STATE, m_dot1xPaeAuthState);
   msg->setField(VID_DOT1X_BACKEND_STATE, m_dot1xBackendAuthState);
   msg->setField(VID_ZONE_UIN, m_zoneUIN);
   msg->setFieldFromInt32Array(VID_IFTABLE_SUFFIX, static_cast<size_t>(m_ifTableSuffixLen), m_ifTableSuffix);
   msg->setField(VID_PARENT_INTERFACE, m_parentInterfaceId);
   // The field is set in both cases: with the ids when a list exists, and with zero length when
   // there is none, so a client can tell an empty list from a field that was not sent.
   if (m_vlans != nullptr)
   {
      IntegerArray<uint32_t> vlans = getVlans();
      std::vector<uint32_t> ids;
      for (int i = 0; i < vlans.size(); i++)
         ids.push_back(vlans.get(i));
      msg->setFieldFromInt32Array(VID_VLAN_LIST, ids.size(), ids.data());
   }
   else
   {
      // The cast selects the overload that takes a pointer and a length.
      msg->setField(VID_VLAN_LIST, static_cast<const uint8_t *>(nullptr), 0);
   }
   // The area is kept as a 32-bit number and travels as an address: 1 is sent as 0.0.0.1.
   msg->setField(VID_OSPF_AREA, InetAddress(m_ospfArea));
   msg->setField(VID_OSPF_INTERFACE_TYPE, m_ospfType);
   msg->setField(VID_OSPF_INTERFACE_STATE, m_ospfState);
}

// Checked before anything is applied, so that a refused request changes
// nothing.
uint32_t Interface::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   // Only a manually created interface accepts a MAC address from a client. The presence of the
   // field is enough to refuse the whole request, even if the value equals the current one.
   if (msg.isFieldExist(VID_MAC_ADDR) && (m_flags & IF_CREATED_MANUALLY) == 0)
      return RCC_INCOMPATIBLE_OPERATION;
   if (msg.isFieldExist(VID_MAC_ADDR))
      m_macAddress = msg.getFieldAsMacAddress(VID_MAC_ADDR);
   if (msg.isFieldExist(VID_REQUIRED_POLLS))
      m_requiredPollCount = msg.getFieldAsInt16(VID_REQUIRED_POLLS);
   // The Internal setter is used here, in the same way as the members above are assigned directly
   // instead of through their public setters.
   if (msg.isFieldExist(VID_EXPECTED_STATE))
      setExpectedStateInternal(msg.getFieldAsInt16(VID_EXPECTED_STATE));
   return NetObj::modifyFromMessageInternal(msg, session);
}
