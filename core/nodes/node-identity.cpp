// What a node is called and what it is: its host name, its node type and
// its membership in clusters by their automatic binding rules.
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-objects-usable-address.h"
#include "node-identity-internal.h"
#include "node-interface-sync-internal.h"

#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>
#include <ovtext.h>

#include <memory>
#include <vector>

// Name resolution tries sources in turn, reverse lookup of addresses, then the agent, then SNMP,
// and passes each candidate through one common filter before accepting it. It fills the caller's
// buffers and leaves the node's current name alone. Type detection takes an SNMP-based guess first
// and lets a usable agent answer override it. Cluster membership is brought in line with the
// binding rules by linking or unlinking the node, and each change posts an event and recalculates
// the cluster's status.
#define DEBUG_TAG_IDENTITY L"poll.conf"

// The caller's buffer of resolveName.
#define RESOLVED_NAME_SIZE 64

const wchar_t *Node::typeName(NodeType type)
{
   // Indexed by the NodeType value, so the order must follow the enum. The range check uses
   // NODE_TYPE_COUNT, not the array's size, so a new type needs a name here too.
   static const wchar_t *const names[] = {L"Unknown", L"Physical", L"Virtual", L"Controller", L"Container"};
   return ((type >= 0) && (type < NODE_TYPE_COUNT)) ? names[type] : names[0];
}

// Only an interface that has index 1, type IFTYPE_OTHER and the name "unknown" all at once gets
// the address, so a real interface with index 1 keeps its own.
void NodeInterfaceSync::moveFakeInterfaces(Node &node, const InetAddress &address)
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      if ((iface->getIfIndex() == 1) && (iface->getIfType() == IFTYPE_OTHER) && !wcscmp(iface->getName(), L"unknown"))
         iface->setIpAddress(address);
   }
}

// True when the name may become the node's name; it is cut to the host
// part first when full names are not wanted.
bool NodeIdentitySteps::acceptResolvedName(Node &node, wchar_t *candidate, const wchar_t *method)
{
   // A rejected candidate stays in the caller's buffer, so the buffer means something only when
   // the result is true.
   if (candidate[0] == L'_')
   {
      ovlog_debug_tag(DEBUG_TAG_IDENTITY, 5,
                      L"Name \"%ls\" for node %ls [%u] provided by %ls looks like systemd synthetic record and therefore ignored",
                      candidate, node.name, node.id, method);
      return false;
   }
   // Cuts at the first dot, in place: "web01.example.org" becomes "web01". With
   // AF_USE_FQDN_FOR_NODE_NAMES set, dot stays null and the full name is kept.
   wchar_t *dot = IsServerFlagSet(AF_USE_FQDN_FOR_NODE_NAMES) ? nullptr : wcschr(candidate, L'.');
   if (dot != nullptr)
   {
      *dot = 0;
      ovlog_debug_tag(DEBUG_TAG_IDENTITY, 6, L"Name for node %ls [%u] provided by %ls truncated to host part \"%ls\"", node.name, node.id,
                      method, candidate);
   }
   // Tested after the cut, so the check covers exactly the text that would become the name.
   if (!IsValidObjectName(candidate, true))
   {
      ovlog_debug_tag(DEBUG_TAG_IDENTITY, 5,
                      L"Name \"%ls\" for node %ls [%u] provided by %ls cannot be used as object name and therefore ignored", candidate,
                      node.name, node.id, method);
      return false;
   }
   return true;
}

// Reverse lookup of one address through the zone's proxy, or the system
// resolver in zone 0; true when the answer is accepted.
bool NodeIdentitySteps::resolveAddress(Node &node, const InetAddress &address, AgentConnection *proxy, wchar_t *result,
                                       const wchar_t **method)
{
   wchar_t buffer[256];
   const wchar_t *answer;
   // In zone 0 the proxy is not touched and may be null; in any other zone it must be valid, which
   // resolveByAddresses ensures. The method is set before the answer is known, so it is filled in
   // on failure too.
   if (node.m_zoneUIN == 0)
   {
      answer = address.getHostByAddr(buffer, 256);
      *method = L"system resolver";
   }
   else
   {
      answer = proxy->getHostByAddr(address, buffer, 256);
      *method = L"proxy agent";
   }
   if (answer == nullptr)
      return false;
   // Keeps at most 63 characters of the answer. The cut comes before the host part is split off,
   // so a long domain does no harm as long as the host part itself fits.
   wcslcpy(result, buffer, RESOLVED_NAME_SIZE);
   return acceptResolvedName(node, result, *method);
}

// Tries the primary address first, then the usable addresses of the interfaces, and stops at the
// first accepted name.
bool NodeIdentitySteps::resolveByAddresses(Node &node, wchar_t *result, const wchar_t **method)
{
   std::shared_ptr<AgentConnection> proxy;
   // One connection serves all the lookups below. Without it no address is tried, and resolveName
   // goes on to the agent and SNMP if it may.
   if (node.m_zoneUIN != 0)
   {
      std::shared_ptr<Zone> zone = FindZoneByUIN(node.m_zoneUIN);
      proxy = (zone != nullptr) ? zone->acquireConnectionToProxy(false) : nullptr;
      if (proxy == nullptr)
      {
         ovlog_debug_tag(DEBUG_TAG_IDENTITY, 5,
                         L"Connection to proxy for zone %u is not available, address resolution for node %ls [%u] skipped", node.m_zoneUIN,
                         node.name, node.id);
         return false;
      }
   }
   InetAddress primary = node.getPrimaryIpAddress();
   // A primary address found on no interface is skipped, but the interface addresses are still
   // tried.
   if (!node.isMyIP(primary))
      ovlog_debug_tag(DEBUG_TAG_IDENTITY, 5,
                      L"Primary IP address %ls of node %ls [%u] cannot be found on any of node's interfaces and therefore ignored",
                      primary.toString().cstr(), node.name, node.id);
   else if (resolveAddress(node, primary, proxy.get(), result, method))
      return true;

   std::vector<InetAddress> addresses;
   std::unique_ptr<SharedObjectArray<NetObj>> children(node.getChildren(OBJECT_INTERFACE));
   for (int i = 0; i < children->size(); i++)
   {
      auto iface = static_cast<Interface *>(children->get(i));
      // A loopback address resolves to a name such as localhost, which says nothing about this
      // particular node.
      if ((iface->getFlags() & IF_LOOPBACK) != 0)
         continue;
      InetAddressList list = iface->getIpAddressList();
      for (int j = 0; j < list.size(); j++)
         if (IsUsableUnicastAddress(list.get(j)))
            addresses.push_back(list.get(j));
   }
   for (const InetAddress &address : addresses)
      if (resolveAddress(node, address, proxy.get(), result, method))
         return true;
   return false;
}

// A name the device reports of itself, trimmed and cut to an object name.
bool NodeIdentitySteps::acceptReportedName(Node &node, const wchar_t *reported, wchar_t *result, const wchar_t *method)
{
   // Trimmed before the copy, so leading blanks neither use up the 63 characters nor hide a
   // leading underscore from the filter.
   String trimmed = String(reported).trimmed();
   wcslcpy(result, trimmed.cstr(), RESOLVED_NAME_SIZE);
   return acceptResolvedName(node, result, method);
}

// A host name for the node (name holds 64 characters) by reverse lookup
// of its addresses, then (unless useOnlyDNS) from its agent and over
// SNMP; method names the source that gave it.
bool Node::resolveName(bool useOnlyDNS, wchar_t *result, const wchar_t **method)
{
   // When nothing resolves, result may hold a rejected candidate and method the last source tried;
   // neither is valid unless the return value is true.
   ovlog_debug_tag(DEBUG_TAG_IDENTITY, 4, L"Resolving name for node %ls [%u]", name, id);
   bool resolved = NodeIdentitySteps::resolveByAddresses(*this, result, method);
   wchar_t reported[256];
   if (!resolved && !useOnlyDNS)
   {
      ovlog_debug_tag(DEBUG_TAG_IDENTITY, 4, L"Resolving name for node %ls [%u] via agent", name, id);
      *method = L"agent";
      // The buffer is read only after the agent's success, since it is uninitialised until then.
      resolved = (getMetricFromAgent(L"System.Hostname", reported, 256) == DCE_SUCCESS) &&
                 NodeIdentitySteps::acceptReportedName(*this, reported, result, *method);
   }
   if (!resolved && !useOnlyDNS)
   {
      ovlog_debug_tag(DEBUG_TAG_IDENTITY, 4, L"Resolving name for node %ls [%u] via SNMP", name, id);
      *method = L"SNMP";
      resolved = (getMetricFromSNMP(0, SNMP_VERSION_DEFAULT, L".1.3.6.1.2.1.1.5.0", reported, 256, 0, nullptr, nullptr) == DCE_SUCCESS) &&
                 NodeIdentitySteps::acceptReportedName(*this, reported, result, *method);
   }
   if (resolved)
      ovlog_debug_tag(DEBUG_TAG_IDENTITY, 4, L"Name for node [%u] was resolved to %ls using %ls", id, result, *method);
   else
      ovlog_debug_tag(DEBUG_TAG_IDENTITY, 4, L"Name for node [%u] was not resolved", id);
   return resolved;
}

// The driver's own verdict comes first. Without one the driver's name decides: the two
// general-purpose drivers tell nothing, so the type stays unknown unless the node is a printer,
// and other names count as physical.
NodeType NodeIdentitySteps::detectTypeOverSnmp(Node &node)
{
   NetworkDeviceDriver *driver = node.getDriver();
   const wchar_t *driverName = (driver != nullptr) ? driver->getName() : L"";
   ovlog_debug_tag(DEBUG_TAG_IDENTITY, 6, L"Node::detectNodeType(%ls [%d]): SNMP node, driver name is %ls", node.name, node.id, driverName);
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport(0, SNMP_VERSION_DEFAULT);
   VirtualizationType vtype;
   if ((transport != nullptr) && (driver != nullptr))
   {
      // The context gets a bare pointer to the transport, so the transport is declared outside
      // this block and outlives it.
      NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport.get());
      // vtype is read only when the driver reports success. Any value other than none or virtual
      // machine becomes a container.
      if (driver->getVirtualizationType(&context, &node, nullptr, &vtype))
         return (vtype == VTYPE_NONE) ? NODE_TYPE_PHYSICAL : ((vtype == VTYPE_VIRTUAL_MACHINE) ? NODE_TYPE_VIRTUAL : NODE_TYPE_CONTAINER);
   }
   if (!wcscmp(driverName, L"GENERIC") || !wcscmp(driverName, L"NET-SNMP"))
      return ((node.getCapabilities() & NC_IS_PRINTER) != 0) ? NODE_TYPE_PHYSICAL : NODE_TYPE_UNKNOWN;
   return NODE_TYPE_PHYSICAL;
}

// The caller's buffers must hold at least 32 characters for hypervisorType and 256 for
// hypervisorInfo. Both start out empty and stay so unless the agent names a hypervisor.
NodeType Node::detectNodeType(wchar_t *hypervisorType, wchar_t *hypervisorInfo)
{
   hypervisorType[0] = 0;
   hypervisorInfo[0] = 0;
   NodeType type = NODE_TYPE_UNKNOWN;
   uint64_t capabilities = getCapabilities();
   if ((capabilities & NC_IS_SNMP) != 0)
      type = NodeIdentitySteps::detectTypeOverSnmp(*this);
   if ((capabilities & NC_IS_NATIVE_AGENT) == 0)
      return type;
   ovlog_debug_tag(DEBUG_TAG_IDENTITY, 6, L"Node::detectNodeType(%ls [%d]): Orvane agent node", name, id);
   std::shared_ptr<AgentConnectionEx> connection = getAgentConnection();
   wchar_t value[256];
   // Without a connection or an answer, the type found over SNMP stands, or unknown when SNMP was
   // not used.
   if ((connection == nullptr) || (connection->getParameter(L"System.IsVirtual", value, 256) != ERR_SUCCESS))
      return type;
   // 0 means physical, 1 virtual and any other number a container. It is parsed at once because
   // value is reused for the hypervisor queries below.
   long isVirtual = wcstol(value, nullptr, 10);
   if (isVirtual == 0)
      return NODE_TYPE_PHYSICAL;
   if ((connection->getParameter(L"Hypervisor.Type", value, 256) == ERR_SUCCESS))
   {
      wcslcpy(hypervisorType, value, 32);
      if (connection->getParameter(L"Hypervisor.Version", value, 256) == ERR_SUCCESS)
         wcslcpy(hypervisorInfo, value, 256);
   }
   return (isVirtual == 1) ? NODE_TYPE_VIRTUAL : NODE_TYPE_CONTAINER;
}

// The event's source is the server's own cluster object when one is set, else the management node;
// the affected node appears only in the parameters. IDs are written as hex, so 500 becomes
// 0x000001F4.
static void PostClusterEvent(uint32_t code, const Node &node, const Cluster &cluster)
{
   EventBuilder(code, (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode)
       .param(L"nodeId", node.getId(), L"0x%08X")
       .param(L"nodeName", node.getName())
       .param(L"clusterId", cluster.getId(), L"0x%08X")
       .param(L"clusterName", cluster.getName())
       .post();
}

void Node::updateClusterMembership()
{
   if (IsServerFlagSet(AF_SHUTDOWN) || !IsServerFlagSet(AF_AUTOBIND_ON_CONF_POLL))
      return;
   sendPollerMsg(L"Processing cluster autobind rules\r\n");
   std::unique_ptr<SharedObjectArray<NetObj>> clusters = g_idxObjectById.getObjects(
       [](NetObj *object) {
          // Automatic binding must be enabled for a cluster to be considered at all, so its
          // auto-unbind setting alone never removes a node.
          return (object->getObjectClass() == OBJECT_CLUSTER) && !object->isDeleted() &&
                 static_cast<Cluster *>(object)->isAutoBindEnabled(0);
       });
   auto node = std::static_pointer_cast<Node>(self());
   for (int i = 0; i < clusters->size(); i++)
   {
      auto cluster = std::static_pointer_cast<Cluster>(clusters->getShared(i));
      OVSL_VM *vm = nullptr;
      int decision = cluster->isApplicable(&vm, node, nullptr, 0, nullptr);
      // isApplicable may hand back a VM through this pointer and the caller has to free it;
      // deleting null does nothing.
      delete vm;
      // Acts only when decision and membership disagree, so a node that is already bound is not
      // linked again and posts no second event on later polls.
      bool member = cluster->isDirectChild(id);
      if ((decision == AUTOBIND_BIND) && !member)
      {
         sendPollerMsg(L"   Binding to cluster %ls\r\n", cluster->getName());
         ovlog_debug_tag(L"obj.bind", 4, L"Node::updateClusterMembership(): binding node %ls [%u] to cluster %ls [%u]", name, id,
                         cluster->getName(), cluster->getId());
         // Linked before the status is recalculated, so the cluster's new status can take this
         // node into account.
         NetObj::linkObjects(cluster, node);
         PostClusterEvent(SYS_CLUSTER_AUTOADD, *this, *cluster);
         cluster->calculateCompoundStatus(false);
      }
      else if ((decision == AUTOBIND_UNBIND) && cluster->isAutoUnbindEnabled(0) && member)
      {
         sendPollerMsg(L"   Removing from cluster %ls\r\n", cluster->getName());
         ovlog_debug_tag(L"obj.bind", 4, L"Node::updateClusterMembership(): removing node %ls [%u] from cluster %ls [%u]", name, id,
                         cluster->getName(), cluster->getId());
         // Unlinked first for the same reason: the recalculation below must no longer find the
         // node among the children.
         NetObj::unlinkObjects(cluster, node);
         PostClusterEvent(SYS_CLUSTER_AUTOREMOVE, *this, *cluster);
         cluster->calculateCompoundStatus(false);
      }
   }
}
