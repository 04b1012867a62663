// The node that stands for the server's own host: found by its management flag or its interfaces'
// addresses, or made at start-up, in cluster, roaming or normal mode, and the only one with the flag.
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-roots.h"
#include "ovcore-kernel-localhost.h"
#include "ovcore-config-tools-resolver.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-nodes-newnode.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-changes.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-objects-memory.h"

#include <ovlog.h>
#include <ovsrvndd.h>

#include <functional>
#include <memory>

#define MGMT_NODE_DEBUG_TAG L"poll.manager"

static const wchar_t MGMT_NODE_COMMENTS[] = L"Orvane server node (created automatically by server process)";

// The host's interfaces other than loopback (which never stands for the
// server host), in list order, until the visitor answers true.
static void ForEachHostInterface(const std::function<bool(const InterfaceInfo &)> &visitor)
{
   std::unique_ptr<InterfaceList> interfaces(ReadLocalInterfaceList());
   if (interfaces == nullptr)
      return;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *iface = interfaces->get(i);
      if ((iface->type != IFTYPE_SOFTWARE_LOOPBACK) && visitor(*iface))
         return;
   }
}

static bool HasManagementFlag(const Node &node)
{
   return (node.getCapabilities() & NC_IS_LOCAL_MGMT) != 0;
}

// The first node, in interface order, that has one of an interface's
// addresses in the default zone; with flaggedOnly, the first such node that
// already is the management node.
static std::shared_ptr<Node> FindNodeOfHostInterfaces(bool flaggedOnly)
{
   std::shared_ptr<Node> found;
   ForEachHostInterface(
       [&](const InterfaceInfo &iface)
       {
          std::shared_ptr<Node> node = FindNodeByIP(0, &iface.ipAddrList);
          if ((node == nullptr) || (flaggedOnly && !HasManagementFlag(*node)))
             return false;
          found = node;
          return true;
       });
   return found;
}

static std::shared_ptr<Node> FindFlaggedNode()
{
   return std::static_pointer_cast<Node>(
       FindObject([](NetObj *object) { return HasManagementFlag(static_cast<Node &>(*object)); }, OBJECT_NODE));
}

static InetAddress FirstUsableHostAddress()
{
   std::unique_ptr<InterfaceList> interfaces(ReadLocalInterfaceList());
   return (interfaces != nullptr) ? FirstUsableLocalAddress(*interfaces) : InetAddress();
}

// True when the node had to be given the flag.
static bool MarkAsManagementNode(Node *node)
{
   if (!node->updateCapabilities(NC_IS_LOCAL_MGMT, true))
      return false;
   node->setModified(CHANGE_NODE_PROPERTIES);
   return true;
}

void CreateManagementNode(const InetAddress &address, const wchar_t *name, const wchar_t *hostName)
{
   NewNodeData data(address);
   auto node = MakeObject<Node>(&data, 0);
   MarkAsManagementNode(node.get());
   // Looked for and made again at the next start.
   if (!NetObjInsert(node, true, false))
      return;
   wchar_t localHostName[256];
   node->setName((name != nullptr) ? name : GetLocalHostName(localHostName, 256, false));
   node->setModified(CHANGE_PROPERTIES);
   if (hostName != nullptr)
      node->setPrimaryHostName(hostName);
   node->setComments(MGMT_NODE_COMMENTS);
   node->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, node), nullptr, 0);
   node->publish();
   g_dwMgmtNode = node->getId();
   PostSystemEvent(SYS_NODE_ADDED, node->getId());
   NetObj::linkObjects(g_infrastructureServiceRoot, node);
}

static std::shared_ptr<Node> FindClusterNodeByName(const wchar_t *nodeName, const wchar_t *addressText)
{
   return std::static_pointer_cast<Node>(FindObject(
       [&](NetObj *object) {
          return !wcscasecmp(object->getName(), nodeName) ||
                 !wcscasecmp(static_cast<Node *>(object)->getPrimaryHostName().cstr(), addressText);
       },
       OBJECT_NODE));
}

// A node first made with its loopback address takes the address other
// cluster members know it by.
static void UseClusterAddressText(Node *node, const wchar_t *addressText)
{
   if (!node->getPrimaryIpAddress().isLoopback() || !wcscasecmp(node->getPrimaryHostName().cstr(), addressText))
      return;
   ovlog_write_tag(OVLOG_INFO, MGMT_NODE_DEBUG_TAG,
                   L"Primary address of local management node %ls [%u] changed from loopback to cluster node address %ls", node->getName(),
                   node->getId(), addressText);
   node->setPrimaryHostName(addressText);
   node->setModified(CHANGE_NODE_PROPERTIES);
}

static void EnsureClusterManagementNode()
{
   const wchar_t *nodeName = HAGetNodeName();
   const wchar_t *addressText = HAGetNodeAddress();
   InetAddress address = ResolveHostName(0, addressText, 0);
   bool addressFits = IsUsableUnicastAddress(address) || address.isLoopback();
   std::shared_ptr<Node> node = FindClusterNodeByName(nodeName, addressText);
   if ((node == nullptr) && addressFits)
      node = FindNodeByIP(0, address);
   if (node == nullptr)
      node = FindNodeOfHostInterfaces(true);
   if (node == nullptr)
   {
      CreateManagementNode(addressFits ? address : InetAddress(), nodeName, addressText);
      return;
   }
   MarkAsManagementNode(node.get());
   g_dwMgmtNode = node->getId();
   UseClusterAddressText(node.get(), addressText);
}

// A roaming server's addresses change; it reaches itself on loopback.
static void EnsureRoamingManagementNode()
{
   std::shared_ptr<Node> node = FindFlaggedNode();
   if (node == nullptr)
   {
      InetAddress loopback = InetAddress::parse(L"127.0.0.1");
      loopback.setMaskBits(32);
      CreateManagementNode(loopback, nullptr, nullptr);
      return;
   }
   g_dwMgmtNode = node->getId();
   if (!node->getPrimaryIpAddress().isLoopback())
      node->setPrimaryHostName(L"127.0.0.1");
}

// A node of the host's addresses becomes the management node when no node
// is one yet.
static std::shared_ptr<Node> AdoptNodeOfHostInterfaces()
{
   std::shared_ptr<Node> node = FindNodeOfHostInterfaces(false);
   if ((node != nullptr) && MarkAsManagementNode(node.get()))
      ovlog_write_tag(OVLOG_INFO, MGMT_NODE_DEBUG_TAG, L"Local management node %ls [%u] was not have NC_IS_LOCAL_MGMT flag set",
                      node->getName(), node->getId());
   return node;
}

// The node an earlier start made keeps standing for the host whatever
// addresses the host has now: addresses come and go (a host started
// without one, renumbered, given another interface), the flag stays.
static void EnsureNormalManagementNode()
{
   std::shared_ptr<Node> node = FindNodeOfHostInterfaces(true);
   if (node == nullptr)
      node = FindFlaggedNode();
   if (node == nullptr)
      node = AdoptNodeOfHostInterfaces();
   if (node != nullptr)
   {
      g_dwMgmtNode = node->getId();
      return;
   }
   InetAddress address = FirstUsableHostAddress();
   if (address.isValid())
      CreateManagementNode(address, nullptr, nullptr);
}

// Only the node in g_dwMgmtNode may carry the flag.
static void ClearOtherManagementFlags()
{
   std::unique_ptr<SharedObjectArray<NetObj>> nodes = g_idxNodeById.getObjects(
       [](NetObj *object) { return (object->getId() != g_dwMgmtNode) && HasManagementFlag(static_cast<Node &>(*object)); });
   for (int i = 0; i < nodes->size(); i++)
   {
      auto *node = static_cast<Node *>(nodes->get(i));
      if (!node->updateCapabilities(NC_IS_LOCAL_MGMT, false))
         continue;
      node->setModified(CHANGE_NODE_PROPERTIES);
      ovlog_write_tag(OVLOG_INFO, MGMT_NODE_DEBUG_TAG, L"Incorrectly set flag NC_IS_LOCAL_MGMT cleared from node %ls [%d]", node->getName(),
                      static_cast<int>(node->getId()));
   }
}

bool EnsureLocalManagementNode()
{
   if (HAIsClusterMode())
      EnsureClusterManagementNode();
   else if (ConfigReadBoolean(L"Server.RoamingMode", false))
      EnsureRoamingManagementNode();
   else
      EnsureNormalManagementNode();

   // A management node deleted since the last run is no longer one.
   if ((g_dwMgmtNode != 0) && (FindObjectById(g_dwMgmtNode, OBJECT_NODE) != nullptr))
   {
      ClearOtherManagementFlags();
      return true;
   }
   std::shared_ptr<Node> flagged = FindFlaggedNode();
   if (flagged != nullptr)
      g_dwMgmtNode = flagged->getId();
   else
      CreateManagementNode(InetAddress(), nullptr, nullptr);
   return g_dwMgmtNode != 0;
}
