// A subnet: its name from its network, its flags, messages and JSON, and a corrected mask
// taken from a learned network with the subnet moved in the address index.
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-classes-subnet-script.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <jansson.h>

// The name a subnet made without one gets: "address/bits".
static void FormatNetworkName(const InetAddress &network, wchar_t *buffer)
{
   wchar_t text[MAX_IP_ADDR_TEXT_LEN];
   swprintf(buffer, NetObj::NAME_SIZE, L"%ls/%d", network.toString(text), network.getMaskBits());
}

Subnet::Subnet() = default;

Subnet::Subnet(const wchar_t *subnetName, const InetAddress &address, int32_t zoneUIN)
    : m_ipAddress(address.getSubnetAddress()), m_zoneUIN(zoneUIN)
{
   if ((subnetName != nullptr) && (*subnetName != 0))
      wcslcpy(name, subnetName, NAME_SIZE);
   else
      FormatNetworkName(m_ipAddress, name);
   m_flags |= SF_KEEP_WHEN_EMPTY;
   m_creationTime = time(nullptr);
}

// The name is formed from the network in every case and the keep flag stays unset, so housekeeping
// may delete the subnet once it has no children.
Subnet::Subnet(const InetAddress &address, int32_t zoneUIN, bool syntheticMask)
    : m_ipAddress(address.getSubnetAddress()), m_zoneUIN(zoneUIN)
{
   FormatNetworkName(m_ipAddress, name);
   if (syntheticMask)
      m_flags |= SF_SYNTHETIC_MASK;
   m_creationTime = time(nullptr);
}

void Subnet::addNode(const std::shared_ptr<NetObj> &node)
{
   if (linkObjects(self(), node))
      calculateCompoundStatus(true);
}

InetAddress Subnet::getIpAddress() const
{
   LockGuard guard(m_mutex);
   return m_ipAddress;
}

bool Subnet::isSyntheticMask() const
{
   LockGuard guard(m_mutex);
   return (m_flags & SF_SYNTHETIC_MASK) != 0;
}

bool Subnet::isKeptWhenEmpty() const
{
   LockGuard guard(m_mutex);
   return (m_flags & SF_KEEP_WHEN_EMPTY) != 0;
}

bool Subnet::isPointToPoint() const
{
   LockGuard guard(m_mutex);
   if (m_ipAddress.getFamily() == AF_INET)
      return (m_ipAddress.getAddressV4() < 0xE0000000) && (m_ipAddress.getMaskBits() >= 30);
   return (m_ipAddress.getFamily() == AF_INET6) && (m_ipAddress.getAddressV6()[0] != 0xFF) && (m_ipAddress.getMaskBits() >= 126);
}

uint32_t Subnet::getDeleteEventCode() const
{
   return SYS_SUBNET_DELETED;
}

// Unlike the getters this takes no lock, and relies on the caller for it.
void Subnet::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageLocked(msg, userId);
   msg->setField(VID_IP_ADDRESS, m_ipAddress);
   msg->setField(VID_ZONE_UIN, m_zoneUIN);
}

json_t *Subnet::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "ipAddress", m_ipAddress.toJson());
   json_object_set_new(json, "zoneUIN", json_integer(m_zoneUIN));
   return json;
}

void Subnet::takeLearnedNetwork(const InetAddress &network)
{
   LockGuard guard(m_mutex);
   wchar_t formedName[NAME_SIZE];
   FormatNetworkName(m_ipAddress, formedName);
   if (ov_wcsicmp(name, formedName) == 0)
      FormatNetworkName(network, name);
   m_ipAddress = network;
   m_flags &= ~SF_SYNTHETIC_MASK;
   setModified(CHANGE_CLASS_DATA | CHANGE_PROPERTIES);
}

void Subnet::setCorrectMask(const InetAddress &address)
{
   InetAddress network = address.getSubnetAddress();
   InetAddress oldNetwork = getIpAddress();
   bool moved = !network.equals(oldNetwork);
   // The zone's index is keyed by the address the subnet holds, so its
   // entry goes before the address changes.
   std::shared_ptr<Zone> zone = (moved && IsServerFlagSet(AF_ENABLE_ZONING)) ? FindZoneByUIN(m_zoneUIN) : nullptr;
   if (zone != nullptr)
      zone->removeFromIndex(*this);

   // Runs even when the network is unchanged, because the synthetic flag has to be cleared once
   // the mask is confirmed.
   takeLearnedNetwork(network);
   if (!moved)
      return;
   if (zone != nullptr)
   {
      zone->addToIndex(std::static_pointer_cast<Subnet>(self()));
   }
   else if (!IsServerFlagSet(AF_ENABLE_ZONING))
   {
      // This index is given its key explicitly, so the old entry can still be removed after the
      // change, using the address saved above.
      g_idxSubnetByAddr.remove(oldNetwork);
      g_idxSubnetByAddr.put(network, self());
   }
}

OVSL_Value *Subnet::createOVSLObject(OVSL_VM *vm)
{
   // The heap-allocated shared pointer keeps the subnet in memory for as long as it exists, even
   // if the subnet leaves the tree meanwhile.
   return vm->createObjectValue(&g_ovslSubnetClass, new std::shared_ptr<NetObj>(self()));
}
