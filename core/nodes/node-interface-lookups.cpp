// Finding a node's interfaces by each key a caller may hold, and the
// switch port the node is connected to.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-nodes-connection-point.h"
#include "node-interface-sync-internal.h"

#include <cstring>

// Walks a node's children and returns the first interface that a caller's predicate accepts, or
// null. The public lookups below are thin wrappers that supply the predicate, so when several
// interfaces match, child order decides. findConnectionPoint also relies on the walk stopping at
// the first match: its predicates store the peer they find in a captured variable, which then
// belongs to the interface returned. Predicates run once per interface child until one accepts,
// and may therefore have side effects of this kind.
std::shared_ptr<Interface> NodeInterfaceSync::findInterface(const Node &node, const std::function<bool(const Interface &)> &match)
{
   for (const std::shared_ptr<NObject> &child : node.childListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      // The class test has to stay on the left: children of other classes are skipped before the
      // cast to Interface, which is unchecked.
      if ((object->getObjectClass() == OBJECT_INTERFACE) && match(static_cast<const Interface &>(*object)))
         return std::static_pointer_cast<Interface>(object);
   }
   return nullptr;
}

// The first child interface that matches, or none. Names and aliases
// are compared without regard to case; a name matches the ifName, the
// description or the object name. An address without family finds
// nothing, as do a null or empty name or alias.
std::shared_ptr<Interface> Node::findInterfaceByIndex(uint32_t ifIndex) const
{
   return NodeInterfaceSync::findInterface(*this, [ifIndex](const Interface &iface) { return iface.getIfIndex() == ifIndex; });
}

std::shared_ptr<NetObj> Node::findInterfaceObjectByIndex(uint32_t ifIndex) const
{
   // The pointer converts to the base type, and a null result stays null.
   return findInterfaceByIndex(ifIndex);
}

std::shared_ptr<Interface> Node::findInterfaceByName(const wchar_t *interfaceName) const
{
   // The pointer is tested before its first character is read. Without the empty test, an empty
   // name could match an interface whose description is empty.
   if ((interfaceName == nullptr) || (*interfaceName == 0))
      return nullptr;
   return NodeInterfaceSync::findInterface(*this,
                                           [interfaceName](const Interface &iface)
                                           {
                                              // The three texts are tried on one interface before
                                              // the next is looked at, so an earlier child
                                              // matching by description wins over a later one
                                              // matching by ifName.
                                              return iface.getIfName().equalsIgnoreCase(interfaceName) ||
                                                     iface.getDescription().equalsIgnoreCase(interfaceName) ||
                                                     !wcscasecmp(iface.getName(), interfaceName);
                                           });
}

std::shared_ptr<Interface> Node::findInterfaceByAlias(const wchar_t *alias) const
{
   // An empty alias would otherwise match the first interface that has none.
   if ((alias == nullptr) || (*alias == 0))
      return nullptr;
   return NodeInterfaceSync::findInterface(*this, [alias](const Interface &iface) { return iface.getIfAlias().equalsIgnoreCase(alias); });
}

std::shared_ptr<Interface> Node::findInterfaceByLocation(const InterfacePhysicalLocation &location) const
{
   // The port test is needed because ApplyInterfaceRecord stores a location for interfaces that
   // are not physical ports too.
   return NodeInterfaceSync::findInterface(*this, [&location](const Interface &iface)
                                           { return iface.isPhysicalPort() && iface.getPhysicalLocation().equals(location); });
}

std::shared_ptr<Interface> Node::findInterfaceByMAC(const MacAddress &macAddress) const
{
   return NodeInterfaceSync::findInterface(*this,
                                           [&macAddress](const Interface &iface) { return iface.getMacAddress().equals(macAddress); });
}

std::shared_ptr<Interface> Node::findInterfaceByIP(const InetAddress &address) const
{
   if (!address.isValid())
      return nullptr;
   return NodeInterfaceSync::findInterface(*this,
                                           [&address](const Interface &iface) { return iface.getIpAddressList().hasAddress(address); });
}

std::shared_ptr<Interface> Node::findInterfaceBySubnet(const InetAddress &subnet) const
{
   // Unlike findInterfaceByIP, this does not check the argument first; the interface's own test
   // decides.
   return NodeInterfaceSync::findInterface(*this, [&subnet](const Interface &iface) { return iface.hasAddressInSubnet(subnet); });
}

std::shared_ptr<Interface> Node::findInterfaceInSameSubnet(const InetAddress &address) const
{
   return NodeInterfaceSync::findInterface(*this, [&address](const Interface &iface) { return iface.hasAddressInSameSubnet(address); });
}

std::shared_ptr<Interface> Node::findBridgePort(uint32_t bridgePort) const
{
   // The number is the one ApplyInterfaceRecord took from the interface record's bridgePort, which
   // is separate from ifIndex.
   return NodeInterfaceSync::findInterface(*this,
                                           [bridgePort](const Interface &iface) { return iface.getBridgePortNumber() == bridgePort; });
}

bool Node::isMyIP(const InetAddress &address) const
{
   // An invalid address gives false, since findInterfaceByIP returns null for it.
   return findInterfaceByIP(address) != nullptr;
}

// Writes the node's end of a link. The buffer is zeroed first, so a MAC address that is not 6
// bytes long, say an 8-byte one, leaves six zero bytes rather than a truncated address.
static void SetLocalEnd(const Interface &iface, uint32_t *localIfId, uint8_t *localMac)
{
   *localIfId = iface.getId();
   MacAddress mac = iface.getMacAddress();
   memset(localMac, 0, 6);
   if (mac.length() == 6)
      memcpy(localMac, mac.value(), 6);
}

// The other end of the node's link: an interface's known peer (type 1),
// else the switch port or access point where one of its MAC addresses
// is seen; localIfId and localMac (6 bytes) describe the node's end.
std::shared_ptr<NetObj> Node::findConnectionPoint(uint32_t *localIfId, uint8_t *localMac, int *type)
{
   std::shared_ptr<NetObj> peer;
   // First pass, over known peers. The predicate overwrites peer for each interface it sees, so
   // after a match peer is the other end of local.
   std::shared_ptr<Interface> local =
       NodeInterfaceSync::findInterface(*this,
                                        [&peer](const Interface &iface)
                                        {
                                           uint32_t peerId = iface.getPeerInterfaceId();
                                           // A peer id whose object can't be found counts as no
                                           // peer, and the search goes on with the next interface.
                                           peer = (peerId != 0) ? FindObjectById(peerId, OBJECT_INTERFACE) : nullptr;
                                           return peer != nullptr;
                                        });
   if (local != nullptr)
   {
      SetLocalEnd(*local, localIfId, localMac);
      *type = CP_TYPE_DIRECT;
      return peer;
   }
   // The MAC search starts only after no interface had a peer that could be found, so a known peer
   // wins even if its interface comes last among the children. Here the lookup is handed type to
   // fill in.
   local = NodeInterfaceSync::findInterface(*this,
                                            [&peer, type](const Interface &iface)
                                            {
                                               peer = FindInterfaceConnectionPoint(iface.getMacAddress(), type);
                                               return peer != nullptr;
                                            });
   // Nothing was found: localIfId and localMac are left as the caller passed them, so they mean
   // something only with a non-null result.
   if (local == nullptr)
      return nullptr;
   SetLocalEnd(*local, localIfId, localMac);
   return peer;
}
