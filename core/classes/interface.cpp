// A network interface: its construction, the loopback flag, its addresses, names, speed,
// port position, states and peer, and flags kept in step with the address index.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-interface-script.h"
#include "ovcore-objects-lookup.h"

#include <ovsl-vm.h>

#include <ovtext.h>

#include <algorithm>
#include <cstring>

// Keeps the interface's fields behind m_mutex: getters return values read under the lock, and
// setters write under it. The constructors that take arguments end in initNew, which needs the
// type already set because the loopback flag depends on it. Flag changes follow a fixed course:
// note whether the interface is indexed by address, change m_flags, then let reconcileAddressIndex
// add or remove the addresses if the answer has changed. Some setters lock and then call another
// method that locks again, so m_mutex has to admit a thread that already holds it.
Interface::Interface() = default;

Interface::Interface(const wchar_t *interfaceName, uint32_t parentNodeId, int32_t zoneUIN) : m_parentNodeId(parentNodeId)
{
   wcslcpy(name, interfaceName, NAME_SIZE);
   initNew(InetAddressList(), zoneUIN);
}

// For an interface known only by its addresses: names are placeholders and the index is 1. No type
// is given, so m_ifType keeps its default when initNew works out the loopback flag.
Interface::Interface(const InetAddressList &addresses, int32_t zoneUIN, bool syntheticMask)
{
   wcslcpy(name, L"unknown", NAME_SIZE);
   m_description = SharedString(L"unknown");
   m_ifName = SharedString(L"unknown");
   m_ifIndex = 1;
   initNew(addresses, zoneUIN);
   if (syntheticMask)
      m_flags |= IF_SYNTHETIC_MASK;
}

Interface::Interface(const wchar_t *interfaceName, const wchar_t *ifName, const wchar_t *description, uint32_t ifIndex,
                     const InetAddressList &addresses, uint32_t ifType, int32_t zoneUIN)
    : m_ifIndex(ifIndex), m_ifType(ifType)
{
   // The name is cut to fit NAME_SIZE, terminator included. A null ifName or description leaves
   // that member at its default.
   wcslcpy(name, interfaceName, NAME_SIZE);
   if (ifName != nullptr)
      m_ifName = SharedString(ifName);
   if (description != nullptr)
      m_description = SharedString(description);
   initNew(addresses, zoneUIN);
}

// Shared tail of the constructors. It does not touch the address index or take the lock.
void Interface::initNew(const InetAddressList &addresses, int32_t zoneUIN)
{
   m_ipAddressList = addresses;
   m_zoneUIN = zoneUIN;
   // Reads both m_ipAddressList and m_ifType, so the addresses must be stored before this call and
   // the type set in the constructor's initializer list.
   recomputeLoopbackFlag();
   m_isHidden = true;
   m_creationTime = time(nullptr);
}

Interface::~Interface()
{
   // The suffix is a plain array and needs delete[]; the VLAN list is a single object. Either
   // pointer may be null.
   delete[] m_ifTableSuffix;
   delete m_vlans;
}

// Type 24 always; otherwise only a list of loopback addresses alone.
void Interface::recomputeLoopbackFlag()
{
   // Changes only the IF_LOOPBACK bit and clears it too, so it can be repeated after the type or
   // the addresses change.
   if (m_ifType == IFTYPE_SOFTWARE_LOOPBACK || m_ipAddressList.isLoopbackOnly())
      m_flags |= IF_LOOPBACK;
   else
      m_flags &= ~IF_LOOPBACK;
}

// Before the interface is linked (new, or loaded and not yet post-loaded)
// its node is the one it was made for or stored with.
std::shared_ptr<NetObj> Interface::getParentNodeObject() const
{
   // A linked node wins over m_parentNodeId. Parents of other classes are passed over, so the
   // first node found is the answer.
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
      if (static_cast<NetObj *>(parent.get())->getObjectClass() == OBJECT_NODE)
         return std::static_pointer_cast<NetObj>(parent);
   return FindObjectById(m_parentNodeId, OBJECT_NODE);
}

uint32_t Interface::getParentNodeId() const
{
   std::shared_ptr<NetObj> node = getParentNodeObject();
   // 0 stands for no node, also when m_parentNodeId is set but no such node is found.
   return (node != nullptr) ? node->getId() : 0;
}

String Interface::getParentNodeName() const
{
   std::shared_ptr<NetObj> node = getParentNodeObject();
   return (node != nullptr) ? String(node->getName()) : String(L"<none>");
}

OVSL_Value *Interface::createOVSLObject(OVSL_VM *vm)
{
   // The heap-allocated shared_ptr holds a reference of its own, so the interface stays alive for
   // as long as that pointer exists.
   return vm->createObjectValue(&g_ovslInterfaceClass, new std::shared_ptr<NetObj>(self()));
}

int32_t Interface::getZoneUIN() const
{
   LockGuard guard(m_mutex);
   return m_zoneUIN;
}

InetAddress Interface::getPrimaryIpAddress() const
{
   LockGuard guard(m_mutex);
   return m_ipAddressList.getFirstUnicastAddress();
}

// Returned by value, so the caller can walk the list without holding m_mutex.
InetAddressList Interface::getIpAddressList() const
{
   LockGuard guard(m_mutex);
   return m_ipAddressList;
}

bool Interface::hasIpAddress(const InetAddress &address) const
{
   LockGuard guard(m_mutex);
   return m_ipAddressList.hasAddress(address);
}

InetAddress Interface::getSameSubnetAddress(const InetAddress &address) const
{
   LockGuard guard(m_mutex);
   return m_ipAddressList.findSameSubnetAddress(address);
}

InetAddress Interface::getFirstIpAddress() const
{
   LockGuard guard(m_mutex);
   const InetAddress &unicast = m_ipAddressList.getFirstUnicastAddress();
   // Without a valid unicast address the first list entry is used, whatever its kind, so the
   // result need not be unicast.
   return unicast.isValid() ? unicast : m_ipAddressList.get(0);
}

MacAddress Interface::getMacAddress() const
{
   LockGuard guard(m_mutex);
   return m_macAddress;
}

String Interface::getDescription() const
{
   LockGuard guard(m_mutex);
   return String(m_description.cstr());
}

void Interface::setDescription(const wchar_t *description)
{
   LockGuard guard(m_mutex);
   m_description = SharedString(description);
   setModified(CHANGE_INTERFACE_DATA);
}

String Interface::getIfName() const
{
   LockGuard guard(m_mutex);
   return String(m_ifName.cstr());
}

String Interface::getIfAlias() const
{
   LockGuard guard(m_mutex);
   return String(m_ifAlias.cstr());
}

void Interface::setIfAlias(const wchar_t *alias)
{
   LockGuard guard(m_mutex);
   m_ifAlias = SharedString(alias);
   setModified(CHANGE_INTERFACE_DATA);
}

uint32_t Interface::getMtu() const
{
   LockGuard guard(m_mutex);
   return m_mtu;
}

void Interface::setMtu(uint32_t mtu)
{
   LockGuard guard(m_mutex);
   m_mtu = mtu;
   setModified(CHANGE_INTERFACE_DATA);
}

void Interface::setRequiredPollCount(int32_t count)
{
   LockGuard guard(m_mutex);
   m_requiredPollCount = count;
   setModified(CHANGE_INTERFACE_DATA);
}

int32_t Interface::getRequiredPollCount() const
{
   LockGuard guard(m_mutex);
   return m_requiredPollCount;
}

uint32_t Interface::getFlags() const
{
   LockGuard guard(m_mutex);
   return m_flags;
}

// Replaces the whole word, including the expected state and OSPF bits, where updateFlags changes
// only masked bits. It posts no expected state event.
void Interface::setFlags(uint32_t flags)
{
   LockGuard guard(m_mutex);
   // Must be taken before m_flags changes; afterwards the old answer can no longer be worked out.
   bool wasIndexed = isIndexedByAddress();
   m_flags = flags;
   reconcileAddressIndex(wasIndexed);
}

bool Interface::isExcludedFromTopology() const
{
   LockGuard guard(m_mutex);
   // Uses the same test that decides on index membership, so the two cannot disagree.
   return !isIndexedByAddress();
}

int Interface::getExpectedState() const
{
   LockGuard guard(m_mutex);
   // Reverses the packing in setExpectedStateInternal: mask first, then shift down.
   return static_cast<int>((m_flags & IF_EXPECTED_STATE_MASK) >> IF_EXPECTED_STATE_SHIFT);
}

uint32_t Interface::getIfIndex() const
{
   LockGuard guard(m_mutex);
   return m_ifIndex;
}

void Interface::setIfIndex(uint32_t ifIndex)
{
   LockGuard guard(m_mutex);
   m_ifIndex = ifIndex;
   setModified(CHANGE_INTERFACE_DATA);
}

uint32_t Interface::getIfType() const
{
   LockGuard guard(m_mutex);
   return m_ifType;
}

uint64_t Interface::getSpeed() const
{
   LockGuard guard(m_mutex);
   return m_speed;
}

void Interface::setSpeed(uint64_t speed)
{
   LockGuard guard(m_mutex);
   m_speed = speed;
   setModified(CHANGE_INTERFACE_DATA);
}

int32_t Interface::getInboundUtilization() const
{
   LockGuard guard(m_mutex);
   return m_inboundUtilization;
}

// Unlike setSpeed, this does not mark the interface modified, so a new traffic value alone causes
// no such mark. The outbound setter does the same.
void Interface::setInboundUtilization(int32_t utilization)
{
   LockGuard guard(m_mutex);
   m_inboundUtilization = utilization;
}

int32_t Interface::getOutboundUtilization() const
{
   LockGuard guard(m_mutex);
   return m_outboundUtilization;
}

void Interface::setOutboundUtilization(int32_t utilization)
{
   LockGuard guard(m_mutex);
   m_outboundUtilization = utilization;
}

std::vector<uint32_t> Interface::getIfTableSuffix() const
{
   LockGuard guard(m_mutex);
   // With length 0 and a null pointer, as setIfTableSuffix leaves them for an empty suffix, the
   // range is empty and so is the vector.
   return std::vector<uint32_t>(m_ifTableSuffix, m_ifTableSuffix + m_ifTableSuffixLen);
}

// Copies the suffix, so the caller keeps its array. That array must not be the stored one, which
// is freed before the copy.
void Interface::setIfTableSuffix(int length, const uint32_t *suffix)
{
   LockGuard guard(m_mutex);
   delete[] m_ifTableSuffix;
   m_ifTableSuffix = nullptr;
   // Negative lengths become 0 and long ones are cut to MAX_IFTABLE_SUFFIX_LENGTH. A length of -1
   // therefore just clears the suffix, and the suffix pointer is not read.
   m_ifTableSuffixLen = std::min(std::max(length, 0), MAX_IFTABLE_SUFFIX_LENGTH);
   if (m_ifTableSuffixLen > 0)
   {
      m_ifTableSuffix = new uint32_t[m_ifTableSuffixLen];
      memcpy(m_ifTableSuffix, suffix, m_ifTableSuffixLen * sizeof(uint32_t));
   }
   setModified(CHANGE_INTERFACE_DATA);
}

bool Interface::isPhysicalPort() const
{
   LockGuard guard(m_mutex);
   return (m_flags & IF_PHYSICAL_PORT) != 0;
}

InterfacePhysicalLocation Interface::getPhysicalLocation() const
{
   LockGuard guard(m_mutex);
   return m_physicalLocation;
}

void Interface::setPhysicalPort(const InterfacePhysicalLocation &location)
{
   LockGuard guard(m_mutex);
   m_flags |= IF_PHYSICAL_PORT;
   m_physicalLocation = location;
   // CHANGE_PROPERTIES is added because m_flags changes as well; setPhysicalLocation moves the
   // position only and leaves the port flag as it is.
   setModified(CHANGE_INTERFACE_DATA | CHANGE_PROPERTIES);
}

void Interface::setPhysicalLocation(const InterfacePhysicalLocation &location)
{
   LockGuard guard(m_mutex);
   m_physicalLocation = location;
   setModified(CHANGE_INTERFACE_DATA);
}

void Interface::setBridgePortNumber(uint32_t portNumber)
{
   LockGuard guard(m_mutex);
   m_bridgePortNumber = portNumber;
   setModified(CHANGE_INTERFACE_DATA);
}

uint32_t Interface::getBridgePortNumber() const
{
   LockGuard guard(m_mutex);
   return m_bridgePortNumber;
}

uint32_t Interface::getPeerNodeId() const
{
   LockGuard guard(m_mutex);
   return m_peerNodeId;
}

uint32_t Interface::getPeerInterfaceId() const
{
   LockGuard guard(m_mutex);
   return m_peerInterfaceId;
}

InterfaceAdminState Interface::getAdminState() const
{
   LockGuard guard(m_mutex);
   return static_cast<InterfaceAdminState>(m_adminState);
}

InterfaceOperState Interface::getOperState() const
{
   LockGuard guard(m_mutex);
   return static_cast<InterfaceOperState>(m_operState);
}

int16_t Interface::getConfirmedOperState() const
{
   LockGuard guard(m_mutex);
   return m_confirmedOperState;
}

// Both states are written under one lock, so no other thread holding it sees one new and one old.
// The confirmed operational state is left alone.
void Interface::setStates(InterfaceAdminState adminState, InterfaceOperState operState)
{
   {
      LockGuard guard(m_mutex);
      m_adminState = static_cast<int16_t>(adminState);
      m_operState = static_cast<int16_t>(operState);
   }
   setModified(CHANGE_INTERFACE_DATA);
}

LinkLayerProtocol Interface::getPeerDiscoveryProtocol() const
{
   LockGuard guard(m_mutex);
   return m_peerDiscoveryProtocol;
}

time_t Interface::getPeerLastUpdated() const
{
   LockGuard guard(m_mutex);
   return m_peerLastUpdated;
}

// Builds a separate array, so a later updateVlans that deletes m_vlans does not affect the caller.
// No stored list gives an empty result.
IntegerArray<uint32_t> Interface::getVlans() const
{
   LockGuard guard(m_mutex);
   IntegerArray<uint32_t> vlans;
   if (m_vlans != nullptr)
      for (int i = 0; i < m_vlans->size(); i++)
         vlans.add(m_vlans->get(i));
   return vlans;
}

bool Interface::hasSavedMaintenanceState(uint32_t targetId) const
{
   LockGuard guard(m_mutex);
   return m_statesBeforeMaintenance.count(targetId) != 0;
}

// The caller must hold m_mutex and pass the isIndexedByAddress result from before its change. If
// it was true and is now false, the addresses leave the index; the reverse adds them; no
// difference does nothing.
void Interface::reconcileAddressIndex(bool wasIndexed)
{
   if (wasIndexed == isIndexedByAddress())
      return;
   if (wasIndexed)
      removeFromAddressIndex(m_ipAddressList);
   else
      addToAddressIndex(m_ipAddressList);
}

uint32_t Interface::updateFlags(uint32_t flags, uint32_t mask)
{
   LockGuard guard(m_mutex);
   bool wasIndexed = isIndexedByAddress();
   // Bits outside IF_USER_FLAGS_MASK are dropped from the mask, so a request cannot change them
   // through this call.
   uint32_t oldFlags = NetObj::updateFlags(flags, mask & IF_USER_FLAGS_MASK);
   reconcileAddressIndex(wasIndexed);
   return oldFlags;
}

void Interface::setExcludeFromTopology(bool excluded)
{
   LockGuard guard(m_mutex);
   // Goes through updateFlags rather than setting the bit directly, so the address index follows
   // the change. The mask limits the call to this one bit, and passing 0 as flags clears it.
   updateFlags(excluded ? IF_EXCLUDE_FROM_TOPOLOGY : 0, IF_EXCLUDE_FROM_TOPOLOGY);
   setModified(CHANGE_PROPERTIES);
}

void Interface::setIncludeInIcmpPoll(bool included)
{
   LockGuard guard(m_mutex);
   updateFlags(included ? IF_INCLUDE_IN_ICMP_POLL : 0, IF_INCLUDE_IN_ICMP_POLL);
   setModified(CHANGE_PROPERTIES);
}
