// The interface in the web API: its JSON form and the members a request may
// change. Every member of a request is checked before any is applied, so a
// refused request leaves the interface as it was.
#include "ovcore-classes-interface.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-generic-client-session.h"
#include "ovcore-topology-link-layer.h"

#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

namespace
{
// Ties a JSON member name to its bit in m_flags. Checking, applying and output all loop over the
// table of these, so a further flag needs only a new row there.
struct UserFlag
{
   const char *key;
   uint32_t bit;
};
} // namespace

// The keys are part of the web API in both directions: requests are read by them and "userFlags"
// is written with them.
static const UserFlag USER_FLAGS[] = {
    {"excludeFromTopology", IF_EXCLUDE_FROM_TOPOLOGY},        {"includeInIcmpPoll", IF_INCLUDE_IN_ICMP_POLL},
    {"disableSnmpStatusPoll", IF_DISABLE_SNMP_STATUS_POLL},   {"disableIcmpStatusPoll", IF_DISABLE_ICMP_STATUS_POLL},
    {"disableAgentStatusPoll", IF_DISABLE_AGENT_STATUS_POLL},
};

// Indexed by the expected state's code, 0 for up to 3 for automatic, so the order must follow the
// codes. addStateToJson reads it without a range check.
static const char *const EXPECTED_STATE_TEXTS[] = {"UP", "DOWN", "IGNORE", "AUTO"};
static const char *const ADMIN_STATE_TEXTS[] = {"UNKNOWN", "UP", "DOWN", "TESTING"};
static const char *const OPER_STATE_TEXTS[] = {"UNKNOWN", "UP", "DOWN", "TESTING", "DORMANT", "NOT_PRESENT"};

// The array's size is deduced as N, so each table brings its own limit. For operational states 5
// gives "NOT_PRESENT", while 6 and -1 give "UNKNOWN".
template <size_t N> static const char *StateText(const char *const (&texts)[N], int state)
{
   return (state >= 0 && static_cast<size_t>(state) < N) ? texts[state] : "UNKNOWN";
}

const char *GetInterfaceAdminStateText(int state)
{
   return StateText(ADMIN_STATE_TEXTS, state);
}

const char *GetInterfaceOperStateText(int state)
{
   return StateText(OPER_STATE_TEXTS, state);
}

// A flag that is absent is fine and stays unchanged later, but a null or a number in its place
// refuses the request. Keys not in the table are ignored.
static bool IsValidUserFlags(json_t *flags)
{
   if (!json_is_object(flags))
      return false;
   for (const UserFlag &flag : USER_FLAGS)
   {
      json_t *value = json_object_get(flags, flag.key);
      if (value != nullptr && !json_is_boolean(value))
         return false;
   }
   return true;
}

// Takes the numeric code from 0 to 3 only. The texts written as "expectedStateText" are not
// accepted back.
static bool IsValidExpectedState(json_t *value)
{
   return json_is_integer(value) && json_integer_value(value) >= IF_EXPECTED_STATE_UP &&
          json_integer_value(value) <= IF_EXPECTED_STATE_AUTO;
}

// The interface a "peer" member names; null when there is none or it is
// being deleted, since a link to it would outlive it.
static std::shared_ptr<Interface> FindNamedPeer(json_t *peer)
{
   // The lookup is limited to OBJECT_INTERFACE, which is what makes the unchecked cast valid.
   auto other = std::static_pointer_cast<Interface>(FindObjectById(static_cast<uint32_t>(json_integer_value(peer)), OBJECT_INTERFACE));
   return ((other != nullptr) && !other->isDeleteInitiated()) ? other : nullptr;
}

// Null and 0 both ask for the link to be removed. This differs from a request without "peer",
// which leaves the link alone.
static bool NamesNoPeer(json_t *peer)
{
   return json_is_null(peer) || (json_is_integer(peer) && json_integer_value(peer) == 0);
}

// The peer a "peer" member names, with the reason when it is refused.
static uint32_t CheckPeer(const Interface &iface, json_t *peer, GenericClientSession *session)
{
   if (NamesNoPeer(peer))
      return RCC_SUCCESS;
   if (!json_is_integer(peer))
      return RCC_INVALID_ARGUMENT;
   std::shared_ptr<Interface> other = FindNamedPeer(peer);
   // An interface cannot be its own peer.
   if (other == nullptr || other.get() == &iface)
      return RCC_INVALID_OBJECT_ID;
   // Linking changes the other interface as well, so the user needs the right to modify that one
   // too. Without a session there is no user to check.
   if (session != nullptr && !other->checkAccessRights(session->getUserId(), ACCESS_MODIFY))
      return RCC_ACCESS_DENIED;
   // Both ends must belong to a node.
   if (iface.getParentNode() == nullptr || other->getParentNode() == nullptr)
      return RCC_INVALID_OBJECT_ID;
   return RCC_SUCCESS;
}

// Returns the first error found and changes nothing. applyJSONMembers reads the same members
// without checking types again, so a member added there needs its check here.
uint32_t Interface::checkJSONMembers(json_t *data) const
{
   json_t *mac = json_object_get(data, "macAddress");
   if (mac != nullptr)
   {
      // Tested before the type, so on an interface not created manually even a malformed address
      // is answered with RCC_INCOMPATIBLE_OPERATION.
      if ((m_flags & IF_CREATED_MANUALLY) == 0)
         return RCC_INCOMPATIBLE_OPERATION;
      if (!json_is_string(mac))
         return RCC_INVALID_ARGUMENT;
   }
   json_t *polls = json_object_get(data, "requiredPollCount");
   // Null is allowed and is stored as 0 when applied.
   if (polls != nullptr && !json_is_integer(polls) && !json_is_null(polls))
      return RCC_INVALID_ARGUMENT;
   json_t *flags = json_object_get(data, "userFlags");
   if (flags != nullptr && !IsValidUserFlags(flags))
      return RCC_INVALID_ARGUMENT;
   json_t *expectedState = json_object_get(data, "expectedState");
   if (expectedState != nullptr && !IsValidExpectedState(expectedState))
      return RCC_INVALID_ARGUMENT;
   return RCC_SUCCESS;
}

void Interface::applyJSONMembers(json_t *data)
{
   if (json_t *mac = json_object_get(data, "macAddress"))
      m_macAddress = MacAddress::parse(json_string_value(mac));
   if (json_t *polls = json_object_get(data, "requiredPollCount"))
      m_requiredPollCount = static_cast<int32_t>(json_integer_or(polls, 0));
   if (json_t *flags = json_object_get(data, "userFlags"))
   {
      // The mask collects the flags the request names and value those it sets to true. With
      // "includeInIcmpPoll" true and "disableIcmpStatusPoll" false, mask has both bits and value
      // only the first, so one is set, the other cleared and the rest kept.
      uint32_t mask = 0, value = 0;
      for (const UserFlag &flag : USER_FLAGS)
      {
         json_t *member = json_object_get(flags, flag.key);
         if (member == nullptr)
            continue;
         mask |= flag.bit;
         if (json_is_true(member))
            value |= flag.bit;
      }
      // An empty "userFlags" object names nothing, so updateFlags is not called.
      if (mask != 0)
         updateFlags(value, mask);
   }
   if (json_t *expectedState = json_object_get(data, "expectedState"))
      setExpectedStateInternal(static_cast<int>(json_integer_value(expectedState)));
}

bool Interface::applyJSONPeer(json_t *peer)
{
   if (!NamesNoPeer(peer))
   {
      // The peer is looked up again because it may have been deleted since CheckPeer accepted it.
      // That case returns false.
      std::shared_ptr<Interface> other = FindNamedPeer(peer);
      return (other != nullptr) && setPeerInterface(std::static_pointer_cast<Interface>(self()), other);
   }
   // The other end is found through this interface's own peer id, so it must be cleared before the
   // link here is dropped. With no interface found there, only this side is cleared and the call
   // still succeeds.
   auto other = std::static_pointer_cast<Interface>(FindObjectById(getPeerInterfaceId(), OBJECT_INTERFACE));
   if (other != nullptr)
      other->clearPeer();
   clearPeer();
   return true;
}

// Only checks, under the mutex: linking the peer locks other interfaces, so
// it runs in the second step, and first there, since it is the one change
// that can still fail.
uint32_t Interface::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   // Errors in plain members are reported before errors in "peer", which is examined only when the
   // rest is in order.
   uint32_t rcc = checkJSONMembers(data);
   json_t *peer = json_object_get(data, "peer");
   if ((rcc == RCC_SUCCESS) && (peer != nullptr))
      rcc = CheckPeer(*this, peer, session);
   return rcc;
}

uint32_t Interface::modifyFromJSONInternalStage2(json_t *data, GenericClientSession *session)
{
   json_t *peer = json_object_get(data, "peer");
   // A failed link returns before any other member is applied, so the rest of the interface stays
   // unchanged.
   if ((peer != nullptr) && !applyJSONPeer(peer))
      return RCC_INVALID_OBJECT_ID;
   // Locked by hand, not with a guard, because the mutex must be released before the base class's
   // second step is called below.
   m_mutex.lock();
   applyJSONMembers(data);
   // The first step did not call the base class, so its part of the request is applied here. If it
   // fails, its code is returned and the base's second step is skipped.
   uint32_t rcc = NetObj::modifyFromJSONInternal(data, session);
   m_mutex.unlock();
   return (rcc == RCC_SUCCESS) ? NetObj::modifyFromJSONInternalStage2(data, session) : rcc;
}

// A text never set has a null pointer and is written as "", so clients find a string either way.
static json_t *TextOrEmpty(const SharedString &text)
{
   return json_string_w(text.cstr() != nullptr ? text.cstr() : L"");
}

// Reads the fields without locking; the caller must hold m_mutex, as toJson does, so that the
// values belong to one moment.
void Interface::addStateToJson(json_t *json) const
{
   json_object_set_new(json, "index", json_integer(m_ifIndex));
   json_object_set_new(json, "macAddress", json_string_w(m_macAddress.toString(MacAddressNotation::COLON_SEPARATED).cstr()));
   json_object_set_new(json, "ipAddressList", m_ipAddressList.toJson());
   json_object_set_new(json, "flags", json_integer(m_flags));
   json_t *userFlags = json_object();
   // Writes every flag in the table as true or false, so clients need not pick bits out of
   // "flags".
   for (const UserFlag &flag : USER_FLAGS)
      json_object_set_new(userFlags, flag.key, json_boolean((m_flags & flag.bit) != 0));
   json_object_set_new(json, "userFlags", userFlags);
   // The state is kept inside m_flags and shifted down to its code: stored bits for 2 give 2 here
   // and "IGNORE" as text. The mask must not let through more than 3, the last index of the text
   // table.
   int expectedState = static_cast<int>((m_flags & IF_EXPECTED_STATE_MASK) >> IF_EXPECTED_STATE_SHIFT);
   json_object_set_new(json, "expectedState", json_integer(expectedState));
   json_object_set_new(json, "expectedStateText", json_string(EXPECTED_STATE_TEXTS[expectedState]));
   json_object_set_new(json, "description", TextOrEmpty(m_description));
   json_object_set_new(json, "ifAlias", TextOrEmpty(m_ifAlias));
   json_object_set_new(json, "type", json_integer(m_ifType));
   json_object_set_new(json, "mtu", json_integer(m_mtu));
   json_object_set_new(json, "speed", json_integer(static_cast<json_int_t>(m_speed)));
   json_object_set_new(json, "maxSpeed", json_integer(static_cast<json_int_t>(m_maxSpeed)));
   json_object_set_new(json, "lastKnownSpeed", json_integer(static_cast<json_int_t>(m_lastKnownSpeed)));
   json_object_set_new(json, "inboundUtilization", json_integer(m_inboundUtilization));
   json_object_set_new(json, "outboundUtilization", json_integer(m_outboundUtilization));
   json_object_set_new(json, "bridgePortNumber", json_integer(m_bridgePortNumber));
   json_object_set_new(json, "peerNodeId", json_integer(m_peerNodeId));
   json_object_set_new(json, "peerInterfaceId", json_integer(m_peerInterfaceId));
   // A time of 0 means there was no update and becomes null, not a date in 1970.
   json_object_set_new(json, "peerLastUpdated",
                       (m_peerLastUpdated != 0) ? json_string(FormatISO8601Timestamp(m_peerLastUpdated).c_str()) : json_null());
   json_object_set_new(json, "parentInterfaceId", json_integer(m_parentInterfaceId));
   json_object_set_new(json, "peerDiscoveryProtocol", json_integer(m_peerDiscoveryProtocol));
   json_object_set_new(json, "peerDiscoveryProtocolText", json_string_w(GetLinkLayerProtocolName(m_peerDiscoveryProtocol)));
   json_object_set_new(json, "adminState", json_integer(m_adminState));
   json_object_set_new(json, "adminStateText", json_string(GetInterfaceAdminStateText(m_adminState)));
   json_object_set_new(json, "operState", json_integer(m_operState));
   json_object_set_new(json, "operStateText", json_string(GetInterfaceOperStateText(m_operState)));
   json_object_set_new(json, "stpPortState", json_integer(m_stpPortState));
   json_object_set_new(json, "stpPortStateText", json_string_w(STPPortStateToText(m_stpPortState)));
   json_object_set_new(json, "lastKnownOperState", json_integer(m_lastKnownOperState));
   json_object_set_new(json, "lastKnownAdminState", json_integer(m_lastKnownAdminState));
   json_object_set_new(json, "pendingOperState", json_integer(m_pendingOperState));
   json_object_set_new(json, "confirmedOperState", json_integer(m_confirmedOperState));
   json_object_set_new(json, "dot1xPaeAuthState", json_integer(m_dot1xPaeAuthState));
   json_object_set_new(json, "dot1xBackendAuthState", json_integer(m_dot1xBackendAuthState));
   json_object_set_new(json, "lastDownEventId", json_integer(static_cast<json_int_t>(m_lastDownEventId)));
   json_object_set_new(json, "pendingStatus", json_integer(m_pendingStatus));
   json_object_set_new(json, "statusPollCount", json_integer(m_statusPollCount));
   json_object_set_new(json, "operStatePollCount", json_integer(m_operStatePollCount));
   json_object_set_new(json, "requiredPollCount", json_integer(m_requiredPollCount));
   json_object_set_new(json, "zoneUIN", json_integer(m_zoneUIN));
   json_object_set_new(json, "ifTableSuffixLen", json_integer(m_ifTableSuffixLen));
   json_t *suffix = json_array();
   // Only the first m_ifTableSuffixLen elements are written; a length of 0 gives an empty array.
   for (int i = 0; i < m_ifTableSuffixLen; i++)
      json_array_append_new(suffix, json_integer(m_ifTableSuffix[i]));
   json_object_set_new(json, "ifTableSuffix", suffix);
   json_t *vlans = json_array();
   // m_vlans may be null, which the loop condition tests before using it, so "vlans" is then an
   // empty array and not absent.
   for (int i = 0; m_vlans != nullptr && i < m_vlans->size(); i++)
      json_array_append_new(vlans, json_integer(m_vlans->get(i)));
   json_object_set_new(json, "vlans", vlans);
   json_t *location = json_object();
   json_object_set_new(location, "chassis", json_integer(m_physicalLocation.chassis));
   json_object_set_new(location, "module", json_integer(m_physicalLocation.module));
   json_object_set_new(location, "pic", json_integer(m_physicalLocation.pic));
   json_object_set_new(location, "port", json_integer(m_physicalLocation.port));
   json_object_set_new(json, "physicalLocation", location);
   // These three members appear only when the flag is set, so clients must expect them to be
   // missing.
   if (m_flags & IF_OSPF_INFORMATION)
   {
      json_object_set_new(json, "ospfArea", json_string_w(InetAddress(m_ospfArea).toString().cstr()));
      json_object_set_new(json, "ospfType", json_integer(m_ospfType));
      json_object_set_new(json, "ospfState", json_integer(m_ospfState));
   }
}

// An unknown vendor gives a JSON null, so the member is present in either case.
static json_t *VendorToJson(const MacAddress &mac)
{
   const wchar_t *vendor = FindVendorByMac(mac);
   return (vendor != nullptr) ? json_string_w(vendor) : json_null();
}

json_t *Interface::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   MacAddress mac;
   uint32_t peerInterfaceId;
   {
      // The MAC address and peer id are copied under the lock. The vendor search, the object
      // lookup and the call to the peer then run on the copies, without m_mutex held.
      LockGuard guard(m_mutex);
      addStateToJson(json);
      mac = m_macAddress;
      peerInterfaceId = m_peerInterfaceId;
   }
   json_object_set_new(json, "vendor", VendorToJson(mac));
   auto peer = std::static_pointer_cast<Interface>(FindObjectById(peerInterfaceId, OBJECT_INTERFACE));
   // Null stands both for no peer and for a peer whose vendor is unknown; "peerInterfaceId" helps
   // tell them apart.
   json_object_set_new(json, "peerVendor", (peer != nullptr) ? VendorToJson(peer->getMacAddress()) : json_null());
   return json;
}
