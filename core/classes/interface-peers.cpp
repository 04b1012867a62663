// The interface's link-layer neighbour. Events are posted after the mutex is
// released, and the other side is read under its own mutex only.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface-links.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-node-access.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>

// Keeps track of what is connected to the other end of the interface: sets the peer, refreshes its
// time, expires it and clears it. A new peer is stored under the mutex and announced to every
// parent object afterwards, while a repeated report only renews the time. Peer fields are held
// separately on each side, so linking or unlinking two interfaces takes one call per side.
// Clearing one side also makes the node of the other side drop the link-layer neighbour it holds
// for that port.
void Interface::prepareForDeletion()
{
   RemovePhysicalLinksOfInterface(id);
}

void Interface::onObjectDelete(const NetObj &object)
{
   {
      LockGuard guard(m_mutex);
      uint32_t deletedId = object.getId();
      // Either id can match, since the deleted object may be the peer's node or the peer interface
      // itself. With no peer stored the test fails at once, and an unrelated deletion marks
      // nothing as modified.
      if (m_peerNodeId != 0 && (deletedId == m_peerNodeId || deletedId == m_peerInterfaceId))
      {
         m_peerNodeId = 0;
         m_peerInterfaceId = 0;
         setModified(CHANGE_INTERFACE_DATA);
      }
   }
   NetObj::onObjectDelete(object);
}

namespace
{
// What a peer change event says of the other side.
struct RemoteSide
{
   uint32_t nodeId;
   String nodeName;
   uint32_t ifId;
   uint32_t ifIndex;
   String ifName;
   InetAddress ip;
   MacAddress mac;
};
} // namespace

// Reads the local side through its public getters, several of which take the interface's mutex, so
// callers release theirs first. The array from getParents is owned here and deleted after the
// loop.
static void PostPeerChanged(const Interface &local, const RemoteSide &remote, LinkLayerProtocol protocol)
{
   SharedObjectArray<NetObj> *parents = local.getParents(-1);
   for (int i = 0; i < parents->size(); i++)
      EventBuilder(SYS_IF_PEER_CHANGED, parents->get(i)->getId())
          .param(L"localIfId", local.getId())
          .param(L"localIfIndex", local.getIfIndex())
          .param(L"localIfName", local.getName())
          .param(L"localIfIP", local.getPrimaryIpAddress())
          .param(L"localIfMAC", local.getMacAddress())
          .param(L"remoteNodeId", remote.nodeId)
          .param(L"remoteNodeName", remote.nodeName.cstr())
          .param(L"remoteIfId", remote.ifId)
          .param(L"remoteIfIndex", remote.ifIndex)
          .param(L"remoteIfName", remote.ifName.cstr())
          .param(L"remoteIfIP", remote.ip)
          .param(L"remoteIfMAC", remote.mac)
          .param(L"protocol", static_cast<uint32_t>(protocol))
          .post();
   delete parents;
}

void Interface::setPeer(NetObj *node, Interface *iface, LinkLayerProtocol protocol, bool reflection)
{
   if (iface == this)
   {
      ovlog_debug_tag(L"poll.topology", 2, L"Attempt to link interface %ls [%u] on node %ls [%u] to itself", name, id, node->getName(),
                      node->getId());
      return;
   }
   {
      LockGuard guard(m_mutex);
      if (m_peerNodeId == node->getId() && m_peerInterfaceId == iface->getId() && m_peerDiscoveryProtocol == protocol)
      {
         // A direct report outranks a reflected one: it removes the reflection mark from a known
         // peer. A reflected report of a peer already known directly leaves the mark off and only
         // renews the time.
         if ((m_flags & IF_PEER_REFLECTION) && !reflection)
         {
            m_flags &= ~IF_PEER_REFLECTION;
            setModified(CHANGE_PROPERTIES);
         }
         m_peerLastUpdated = time(nullptr);
         // No change group is passed, so a mere refresh does not cause the full row to be written;
         // saveRuntimeData stores the new time by itself.
         setModified(0);
         return;
      }
      m_peerNodeId = node->getId();
      m_peerInterfaceId = iface->getId();
      m_peerDiscoveryProtocol = protocol;
      if (reflection)
         m_flags |= IF_PEER_REFLECTION;
      else
         m_flags &= ~IF_PEER_REFLECTION;
      m_peerLastUpdated = time(nullptr);
      setModified(CHANGE_INTERFACE_DATA | CHANGE_PROPERTIES);
   }
   PostPeerChanged(*this,
                   {node->getId(), node->getName(), iface->getId(), iface->getIfIndex(), iface->getName(), iface->getPrimaryIpAddress(),
                    iface->getMacAddress()},
                   protocol);
}

void Interface::setPeer(AccessPoint *ap, LinkLayerProtocol protocol)
{
   {
      LockGuard guard(m_mutex);
      bool reflected = (m_flags & IF_PEER_REFLECTION) != 0;
      m_flags &= ~IF_PEER_REFLECTION;
      m_peerLastUpdated = time(nullptr);
      if (m_peerNodeId == ap->getId() && m_peerDiscoveryProtocol == protocol)
      {
         // Only the loss of the reflection mark counts as a change of properties; otherwise just
         // the time has moved.
         setModified(reflected ? CHANGE_PROPERTIES : 0);
         return;
      }
      m_peerNodeId = ap->getId();
      // An access point has no separate interface object here, so its id fills both peer fields.
      // Code that looks up the peer interface must therefore expect an id of another class.
      m_peerInterfaceId = ap->getId();
      m_peerDiscoveryProtocol = protocol;
      setModified(CHANGE_INTERFACE_DATA | CHANGE_PROPERTIES);
   }
   // The access point's side is described with fixed values, index 1 and name eth0.
   PostPeerChanged(*this, {ap->getId(), ap->getName(), ap->getId(), 1, L"eth0", ap->getPrimaryIpAddress(), ap->getMacAddress()}, protocol);
}

bool Interface::setPeerInterface(const std::shared_ptr<Interface> &iface, const std::shared_ptr<Interface> &other)
{
   if (iface == other)
      return false;
   std::shared_ptr<NetObj> node = iface->getParentNodeObject();
   std::shared_ptr<NetObj> otherNode = other->getParentNodeObject();
   if (node == nullptr || otherNode == nullptr)
      return false;
   // Both sides are freed from earlier partners before the new link is set. If A was linked to C
   // and is now to be linked to B, C is cleared first; otherwise C would go on naming A as its
   // peer. A partner that is already the right one is left alone.
   for (const auto &[side, sideOther] : {std::pair(iface, other), std::pair(other, iface)})
   {
      uint32_t previousPeer = side->getPeerInterfaceId();
      if (previousPeer != 0 && previousPeer != sideOther->getId())
      {
         auto previous = std::static_pointer_cast<Interface>(FindObjectById(previousPeer, OBJECT_INTERFACE));
         if (previous != nullptr)
            previous->clearPeer();
      }
   }
   iface->setPeer(otherNode.get(), other.get(), LL_PROTO_MANUAL, false);
   other->setPeer(node.get(), iface.get(), LL_PROTO_MANUAL, false);
   return true;
}

// Takes no lock itself; both callers hold m_mutex around it.
void Interface::clearPeerData()
{
   m_peerNodeId = 0;
   m_peerInterfaceId = 0;
   m_peerDiscoveryProtocol = LL_PROTO_UNKNOWN;
   m_peerLastUpdated = 0;
   m_flags &= ~IF_PEER_REFLECTION;
   setModified(CHANGE_INTERFACE_DATA | CHANGE_PROPERTIES);
}

// The node of the interface forgets the neighbour it learned on it; nothing
// when the interface is gone.
static void ForgetLinkLayerNeighbor(uint32_t interfaceId)
{
   auto iface = std::static_pointer_cast<Interface>(FindObjectById(interfaceId, OBJECT_INTERFACE));
   if (iface == nullptr)
      return;
   std::shared_ptr<NetObj> node = iface->getParentNodeObject();
   if (node != nullptr)
      InvalidateNodeLinkLayerNeighbor(*node, iface->getIfIndex());
}

void Interface::clearPeer()
{
   uint32_t peerInterfaceId;
   {
      LockGuard guard(m_mutex);
      // The id has to be copied before clearPeerData sets it to 0, and the neighbour is handled
      // after the lock is released because that reaches into other objects.
      peerInterfaceId = m_peerInterfaceId;
      clearPeerData();
   }
   if (peerInterfaceId != 0)
      ForgetLinkLayerNeighbor(peerInterfaceId);
}

// Clears one side only, whichever class the id belongs to. Unknown ids and objects of other
// classes are ignored.
void ClearPeerOfObject(uint32_t objectId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return;
   if (object->getObjectClass() == OBJECT_INTERFACE)
      static_cast<Interface &>(*object).clearPeer();
   else if (object->getObjectClass() == OBJECT_ACCESSPOINT)
      static_cast<AccessPoint &>(*object).clearPeer();
}

bool Interface::clearExpiredPeerData(uint32_t maxAge)
{
   uint32_t peerInterfaceId;
   {
      LockGuard guard(m_mutex);
      // A time of 0 means there is nothing to expire. The limit itself still counts as fresh: at
      // time 10000 with maxAge 3600, a peer last seen at 6400 stays and one seen at 6399 is
      // cleared.
      if (m_peerLastUpdated <= 0 || m_peerLastUpdated >= time(nullptr) - static_cast<time_t>(maxAge))
         return false;
      peerInterfaceId = m_peerInterfaceId;
      clearPeerData();
   }
   std::shared_ptr<NetObj> node = getParentNodeObject();
   // Unlike clearPeer, expiry also drops the neighbour held by this interface's own node, so that
   // the stale entry is gone from both nodes.
   if (node != nullptr)
      InvalidateNodeLinkLayerNeighbor(*node, getIfIndex());
   if (peerInterfaceId != 0)
      ForgetLinkLayerNeighbor(peerInterfaceId);
   return true;
}
