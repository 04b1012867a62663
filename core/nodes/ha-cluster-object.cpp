// The server cluster object: found by the id kept in the metadata, created
// on the first activation of a cluster, with this server's management node
// and the peer's node as its members. A peer node first made from a
// loopback address takes the peer's real address once the peer is known.
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-roots.h"
#include "ovcore-kernel-ha-controller.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-metadata.h"
#include "ovcore-nodes-ha-cluster.h"
#include "ovcore-nodes-newnode.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects.h"

#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovtext.h>

#include <cwchar>

// Keeps the object that represents the server cluster, and its member nodes, in step with the
// running cluster. HAUpdateClusterObject() drives it: under a lock it finds or creates the cluster
// object, publishes its id in g_serverClusterObjectId, registers the management node and then, if
// the peer's identity is known, hands over to HAUpdatePeerMember(). That either corrects the
// address of an existing member or adds a node for the peer. Repeated calls are expected, and
// steps already done are passed over, while failed ones get another chance.
#define DEBUG_TAG L"ha"

// The metadata key that ties the cluster object to later server runs. Under a different key the
// existing object would not be found and a second one would be created.
static const wchar_t *const CLUSTER_OBJECT_VARIABLE = L"HAClusterObjectId";

// Held for a whole update, so two concurrent updates cannot both find no cluster object and each
// create one. HARegisterClusterMember() and HAUpdatePeerMember() do not take it themselves.
static Mutex s_updateLock;

// The id is written to the metadata only after the insertion has succeeded, so a failure leaves no
// reference to an object that does not exist. The caller gets null in that case.
static std::shared_ptr<Cluster> CreateClusterObject()
{
   auto cluster = std::make_shared<Cluster>(L"Orvane Server Cluster", 0);
   if (!NetObjInsert(cluster, true, false))
      return nullptr;
   cluster->setComments(L"Orvane server high availability cluster (created automatically by server process)");
   NetObj::linkObjects(g_infrastructureServiceRoot, cluster);
   cluster->publish();
   MetaDataWriteInt32(CLUSTER_OBJECT_VARIABLE, static_cast<int32_t>(cluster->getId()));
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Created server cluster object %ls [%u]", cluster->getName(), cluster->getId());
   return cluster;
}

// Falls through to creation both when no id was ever stored and when the stored one no longer
// leads to a cluster, for example after the object was deleted. The new id then replaces the old
// one.
static std::shared_ptr<Cluster> FindOrCreateClusterObject()
{
   uint32_t id = static_cast<uint32_t>(MetaDataReadInt32(CLUSTER_OBJECT_VARIABLE, 0));
   auto cluster = std::static_pointer_cast<Cluster>(FindObjectById(id, OBJECT_CLUSTER));
   return (cluster != nullptr) ? cluster : CreateClusterObject();
}

// A node already in a cluster is never moved. If it is this cluster there is nothing to do, which
// makes repeated calls harmless; if it is another, that membership wins and only a debug message
// is written.
void HARegisterClusterMember(const std::shared_ptr<Cluster> &cluster, const std::shared_ptr<Node> &node)
{
   std::shared_ptr<Cluster> current = node->getCluster();
   if (current != nullptr)
   {
      if (current->getId() != cluster->getId())
         ovlog_debug_tag(DEBUG_TAG, 4, L"Node %ls [%u] is a member of another cluster %ls [%u], not registering in server cluster object",
                         node->getName(), node->getId(), current->getName(), current->getId());
      return;
   }
   if (cluster->addNode(node))
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Node %ls [%u] registered as member of server cluster object %ls [%u]", node->getName(),
                      node->getId(), cluster->getName(), cluster->getId());
   else
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Cannot register node %ls [%u] as member of server cluster object %ls [%u] (zone mismatch)",
                      node->getName(), node->getId(), cluster->getName(), cluster->getId());
}

static std::shared_ptr<Node> FindPeerMember(const Cluster &cluster, const wchar_t *peerName, const wchar_t *peerAddress)
{
   // The array returned by getChildren() is owned here and freed by the unique_ptr.
   std::unique_ptr<SharedObjectArray<NetObj>> members(cluster.getChildren(OBJECT_NODE));
   for (int i = 0; i < members->size(); i++)
   {
      auto node = std::static_pointer_cast<Node>(members->getShared(i));
      // Either match is enough. The name still finds a member whose host name is a loopback
      // address, which is what lets MoveMemberOffLoopback() correct it; the address finds one that
      // has been renamed.
      if (!wcscasecmp(node->getName(), peerName) || !wcscasecmp(node->getPrimaryHostName(), peerAddress))
         return node;
   }
   return nullptr;
}

// A member node made while the peer was only known from this machine (both
// servers on one host, or a test) would otherwise be polled at loopback.
static void MoveMemberOffLoopback(Node *node, const wchar_t *peerAddress)
{
   if (!node->getPrimaryIpAddress().isLoopback() || !wcscasecmp(node->getPrimaryHostName(), peerAddress))
      return;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Primary address of cluster member node %ls [%u] changed from loopback to cluster node address %ls",
                   node->getName(), node->getId(), peerAddress);
   node->setPrimaryHostName(peerAddress);
   node->setModified(CHANGE_NODE_PROPERTIES);
}

static bool IsUsablePeerAddress(const InetAddress &address)
{
   return address.isValid() && !address.isAnyLocal() && !address.isLinkLocal() && !address.isMulticast();
}

static void AddPeerMember(const std::shared_ptr<Cluster> &cluster, const wchar_t *peerName, const wchar_t *peerAddress)
{
   InetAddress address = InetAddress::resolveHostName(peerAddress);
   if (!IsUsablePeerAddress(address))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Cannot resolve cluster peer address %ls, peer member node not registered", peerAddress);
      return;
   }
   // A node that already has this address is registered instead of creating a second object for
   // the same machine.
   std::shared_ptr<Node> existing = FindNodeByIP(0, address);
   if (existing != nullptr)
   {
      HARegisterClusterMember(cluster, existing);
      return;
   }
   NewNodeData data(address);
   wcslcpy(data.name, peerName, countof(data.name));
   // The new node's cluster is handed over with the creation data, so HARegisterClusterMember() is
   // not called on this path.
   data.cluster = cluster;
   std::shared_ptr<Node> node = PollNewNode(&data, nullptr);
   // Nothing is recorded about the failure. The next update finds no matching member and comes
   // through here again.
   if (node == nullptr)
      return;
   node->setComments(L"Orvane server cluster node (created automatically by server process)");
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Created node object %ls [%u] for cluster peer at %ls", node->getName(), node->getId(), peerAddress);
}

void HAUpdatePeerMember(const std::shared_ptr<Cluster> &cluster, const wchar_t *peerName, const wchar_t *peerAddress)
{
   std::shared_ptr<Node> peer = FindPeerMember(*cluster, peerName, peerAddress);
   if (peer != nullptr)
      MoveMemberOffLoopback(peer.get(), peerAddress);
   else
      AddPeerMember(cluster, peerName, peerAddress);
}

// Outside cluster mode it returns before taking the lock and leaves g_serverClusterObjectId
// untouched. The cluster object has to come first, because both member steps need it.
void HAUpdateClusterObject()
{
   if (!HAIsClusterMode())
      return;
   LockGuard guard(s_updateLock);
   std::shared_ptr<Cluster> cluster = FindOrCreateClusterObject();
   // Made again at the next update, once the database takes its identifier.
   if (cluster == nullptr)
      return;
   g_serverClusterObjectId = cluster->getId();

   auto managementNode = std::static_pointer_cast<Node>(FindObjectById(g_dwMgmtNode, OBJECT_NODE));
   if (managementNode != nullptr)
      HARegisterClusterMember(cluster, managementNode);

   wchar_t peerName[64], peerAddress[256];
   // Until the peer's identity is available the cluster has just the management node registered
   // here, and a later update adds the peer.
   if (HAChannelGetPeerIdentity(peerName, countof(peerName), peerAddress, countof(peerAddress)))
      HAUpdatePeerMember(cluster, peerName, peerAddress);
}
