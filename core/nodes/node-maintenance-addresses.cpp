// A node moved by what discovery found (another address) or by an operator
// (another zone). Both run under the poller lock, so no poll sees the node
// half moved, and leave it to the next configuration poll to read the node
// anew and bind it to its new subnets.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-config-tools-resolver.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "node-identity-internal.h"

#include <ovtext.h>

#include <vector>

static bool IsPlaceholderInterface(const Interface &iface)
{
   return (iface.getIfIndex() == 1) && (iface.getIfType() == 1) && (wcscmp(iface.getName(), L"unknown") == 0);
}

// Children keep no state of their own across the move: clients see them
// unknown until the next polls.
static void ResetChildrenAfterMove(const std::vector<std::shared_ptr<NObject>> &children, const InetAddress &address)
{
   for (const std::shared_ptr<NObject> &element : children)
   {
      auto &child = static_cast<NetObj &>(*element);
      if (child.getStatus() != STATUS_UNMANAGED)
         child.setStatusUnknown();
      if ((child.getObjectClass() == OBJECT_INTERFACE) && IsPlaceholderInterface(static_cast<Interface &>(child)))
         static_cast<Interface &>(child).setIpAddress(address);
   }
}

// A known node found at another address: follows it when the primary
// name does not say otherwise, and asks for a full configuration poll.
// Both hold the poller lock throughout.
void Node::changeIPAddress(const InetAddress &address)
{
   pollerLock();
   String hostName = getPrimaryHostName();
   InetAddress current = getPrimaryIpAddress();
   // The name resolves outside the properties lock: the resolver may take
   // long, and the poller lock keeps the polls away meanwhile.
   InetAddress resolved = ResolveHostName(getZoneUIN(), hostName.cstr(), 0);
   bool follow = resolved.isValid() && resolved.equals(current);
   if (follow)
   {
      bool renamed = false;
      {
         LockGuard guard(m_mutex);
         String currentText = current.toString();
         String newText = address.toString();
         if (m_primaryHostName.equals(currentText))
            m_primaryHostName = newText;
         if (wcscmp(name, currentText.cstr()) == 0)
         {
            wcslcpy(name, newText.cstr(), NAME_SIZE);
            renamed = true;
         }
      }
      requestFullConfigurationPoll();
      // Changes are announced outside the mutex: the sessions' access
      // checks climb the parent lists.
      if (renamed)
         setModified(CHANGE_PROPERTIES);
      setPrimaryIPAddress(address);
      if (getStatus() != STATUS_UNMANAGED)
         setStatusUnknown();
      ResetChildrenAfterMove(childListSnapshot(), address);
      setModified(CHANGE_NODE_PROPERTIES);
   }
   NodeIdentitySteps::dropPrimaryAgentConnection(*this);
   pollerUnlock();
}

void Node::changeZone(int32_t zoneUIN)
{
   pollerLock();
   std::shared_ptr<Zone> oldZone = FindZoneByUIN(getZoneUIN());
   if (oldZone != nullptr)
      oldZone->removeFromIndex(*this);
   {
      LockGuard guard(m_mutex);
      m_zoneUIN = zoneUIN;
   }
   requestFullConfigurationPoll();
   std::vector<std::shared_ptr<NetObj>> subnets;
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
   {
      if (static_cast<NetObj &>(*parent).getObjectClass() == OBJECT_SUBNET)
         subnets.push_back(std::static_pointer_cast<NetObj>(parent));
   }
   std::shared_ptr<NetObj> node = self();
   for (const std::shared_ptr<NetObj> &subnet : subnets)
      NetObj::unlinkObjects(subnet, node);
   std::shared_ptr<Zone> newZone = FindZoneByUIN(zoneUIN);
   if (newZone != nullptr)
      newZone->addToIndex(std::static_pointer_cast<Node>(node));
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      if (static_cast<NetObj &>(*child).getObjectClass() == OBJECT_INTERFACE)
         static_cast<Interface &>(static_cast<NetObj &>(*child)).updateZoneUIN();
   }
   setModified(CHANGE_NODE_PROPERTIES | CHANGE_RELATIONS);
   NodeIdentitySteps::dropPrimaryAgentConnection(*this);
   pollerUnlock();
}
