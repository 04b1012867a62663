// Two node objects for one device: the test that tells them apart, the
// choice of the node that stays, the items and template bindings it takes
// over, and the background task that deletes the other one.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-template.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-nodes-duplicates.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-datacoll-template-updates.h"
#include "ovcore-objects.h"
#include "ovcore-objects-usable-address.h"
#include "node-identity-internal.h"

#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#define DEBUG_TAG_DUPLICATES L"poll.conf"

static bool IsUsableNodeAddress(const Node &node, const InetAddress &address)
{
   return !node.isExternalGateway() && IsUsableUnicastAddress(address);
}

// What the candidate's agent answers about itself against what this node
// stored; a read that fails proves nothing. False when they disagree.
bool NodeIdentitySteps::snmpIdentityMatches(Node &node, Node *candidate, SNMP_Transport *transport)
{
   String sysName;
   SNMP_ObjectId objectId;
   uint8_t bridgeId[6];
   size_t bridgeIdLength;
   {
      LockGuard guard(node.m_mutex);
      sysName = node.m_sysName.left(255);
      objectId = node.m_snmp.objectId;
      memcpy(bridgeId, node.m_bridgeBaseAddress, sizeof(bridgeId));
      bridgeIdLength = node.m_bridgeBaseAddressLength;
   }

   wchar_t candidateName[256];
   if ((SnmpGet(candidate->getSnmpVersion(), transport, L".1.3.6.1.2.1.1.5.0", nullptr, 0, candidateName, sizeof(candidateName),
                SG_STRING_RESULT) == SNMP_ERR_SUCCESS) &&
       !sysName.isEmpty() && (candidateName[0] != 0) && wcscmp(sysName.cstr(), candidateName))
   {
      ovlog_debug_tag(DEBUG_TAG_DUPLICATES, 4,
                      L"DuplicateCheck(%ls [%u] vs %ls [%u]): sysName mismatch (this=\"%ls\", candidate=\"%ls\"), not a duplicate",
                      node.name, node.id, candidate->getName(), candidate->getId(), sysName.cstr(), candidateName);
      return false;
   }

   SNMP_ObjectId candidateOid;
   if ((SnmpGetEx(transport, L".1.3.6.1.2.1.1.2.0", nullptr, 0, &candidateOid, sizeof(candidateOid), SG_OBJECT_ID_RESULT) ==
        SNMP_ERR_SUCCESS) &&
       objectId.isValid() && !objectId.isZeroDotZero() && candidateOid.isValid() && !candidateOid.isZeroDotZero() &&
       (objectId.compare(candidateOid) != SNMP_OID_EQUAL))
   {
      ovlog_debug_tag(DEBUG_TAG_DUPLICATES, 4,
                      L"DuplicateCheck(%ls [%u] vs %ls [%u]): sysObjectID mismatch (this=\"%ls\", candidate=\"%ls\"), not a duplicate",
                      node.name, node.id, candidate->getName(), candidate->getId(), objectId.toString().cstr(),
                      candidateOid.toString().cstr());
      return false;
   }

   uint8_t candidateBridge[64];
   uint32_t length = 0;
   bool ownKnown = std::any_of(bridgeId, bridgeId + bridgeIdLength, [](uint8_t b) { return b != 0; });
   if ((SnmpGetEx(transport, L".1.3.6.1.2.1.17.1.1.0", nullptr, 0, candidateBridge, sizeof(candidateBridge), SG_RAW_RESULT, &length) ==
        SNMP_ERR_SUCCESS) &&
       ownKnown && (length >= 6) && std::any_of(candidateBridge, candidateBridge + 6, [](uint8_t b) { return b != 0; }) &&
       ((bridgeIdLength != 6) || memcmp(bridgeId, candidateBridge, 6)))
   {
      ovlog_debug_tag(DEBUG_TAG_DUPLICATES, 4, L"DuplicateCheck(%ls [%u] vs %ls [%u]): bridge base MAC mismatch, not a duplicate",
                      node.name, node.id, candidate->getName(), candidate->getId());
      return false;
   }
   ovlog_debug_tag(DEBUG_TAG_DUPLICATES, 4, L"DuplicateCheck(%ls [%u] vs %ls [%u]): SNMP identity checks confirmed duplicate match",
                   node.name, node.id, candidate->getName(), candidate->getId());
   return true;
}

// Whether this node's primary address is on one of the candidate's
// interfaces and the candidate's SNMP identity does not contradict it;
// then reason explains the match.
bool Node::isDuplicateOf(Node *candidate, wchar_t *reason, size_t reasonSize)
{
   InetAddress primary = getPrimaryIpAddress();
   if (!IsUsableNodeAddress(*this, primary) || !IsUsableNodeAddress(*candidate, candidate->getPrimaryIpAddress()))
      return false;
   std::shared_ptr<Interface> iface = candidate->findInterfaceByIP(primary);
   if (iface == nullptr)
      return false;

   if (((getCapabilities() & NC_IS_SNMP) == 0) || ((candidate->getCapabilities() & NC_IS_SNMP) == 0))
   {
      ovlog_debug_tag(DEBUG_TAG_DUPLICATES, 5,
                      L"DuplicateCheck(%ls [%u] vs %ls [%u]): SNMP not supported on one or both nodes, using IP-only match", name, id,
                      candidate->getName(), candidate->getId());
   }
   else
   {
      std::unique_ptr<SNMP_Transport> transport = candidate->createSnmpTransport(0, SNMP_VERSION_DEFAULT);
      if (transport == nullptr)
         ovlog_debug_tag(DEBUG_TAG_DUPLICATES, 5,
                         L"DuplicateCheck(%ls [%u] vs %ls [%u]): cannot create SNMP transport to candidate, using IP-only match", name, id,
                         candidate->getName(), candidate->getId());
      else if (!NodeIdentitySteps::snmpIdentityMatches(*this, candidate, transport.get()))
         return false;
   }

   swprintf(reason, reasonSize, L"Primary IP address %ls of node %ls [%u] found on interface %ls of node %ls [%u]",
            primary.toString().cstr(), name, id, iface->getName(), candidate->getName(), candidate->getId());
   ovlog_debug_tag(DEBUG_TAG_DUPLICATES, 3, L"%ls", reason);
   return true;
}

// Which of two nodes of one device goes: 1 this node, 2 the other.
static int ChooseNodeToRemove(const Node &self, const Node &other)
{
   if ((other.getStatus() == STATUS_UNMANAGED) || ((other.getState() & DCSF_UNREACHABLE) != 0))
      return 2;
   for (uint64_t capability : {NC_IS_NATIVE_AGENT, NC_IS_SNMP})
   {
      bool own = (self.getCapabilities() & capability) != 0;
      bool others = (other.getCapabilities() & capability) != 0;
      if (own != others)
         return own ? 2 : 1;
   }
   return (self.getId() < other.getId()) ? 2 : 1;
}

// The nodes of the zone other than this one that have an interface holding
// the address, in ascending order of identifier: the only ones the duplicate
// test can match, in the order a walk of the node index meets them.
static std::vector<std::shared_ptr<Node>> NodesHoldingAddress(const Node &self, const InetAddress &address)
{
   std::vector<std::shared_ptr<Node>> holders;
   for (uint32_t interfaceId : g_idxInterfacesByAddr.get(address))
   {
      std::shared_ptr<NetObj> iface = FindObjectById(interfaceId, OBJECT_INTERFACE);
      if (iface == nullptr)
         continue;
      std::unique_ptr<SharedObjectArray<NetObj>> parents(iface->getParents(OBJECT_NODE));
      for (int i = 0; i < parents->size(); i++)
      {
         auto node = std::static_pointer_cast<Node>(parents->getShared(i));
         if ((node.get() != &self) && (node->getZoneUIN() == self.getZoneUIN()) && (g_idxNodeById.get(node->getId()) != nullptr))
            holders.push_back(node);
      }
   }
   std::sort(holders.begin(), holders.end(), [](const auto &a, const auto &b) { return a->getId() < b->getId(); });
   holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
   return holders;
}

int Node::checkForDuplicates(std::shared_ptr<Node> *duplicate, wchar_t *reason, size_t reasonSize)
{
   for (const std::shared_ptr<Node> &other : NodesHoldingAddress(*this, getPrimaryIpAddress()))
   {
      if (!isDuplicateOf(other.get(), reason, reasonSize))
         continue;
      ovlog_debug_tag(DEBUG_TAG_DUPLICATES, 3, L"Node %ls [%u] is a duplicate of node %ls [%u]", name, id, other->getName(),
                      other->getId());
      *duplicate = other;
      return ChooseNodeToRemove(*this, *other);
   }
   return 0;
}

// Whether the list has an item of the same origin, source node and name
// (in any letter case); the caller holds the list's lock.
static bool HasMatchingItem(const SharedObjectArray<DCObject> &items, const DCObject &item)
{
   SharedString itemName = item.getName();
   for (int i = 0; i < items.size(); i++)
   {
      const DCObject *candidate = items.get(i);
      if ((candidate->getOrigin() == item.getOrigin()) && (candidate->getSourceNode() == item.getSourceNode()) &&
          !wcscasecmp(candidate->getName().cstr(), itemName.cstr()))
         return true;
   }
   return false;
}

// Each copy and its ids are made while neither item list is held: an id may
// wait for the database's write turn, whose holder, saving either node,
// waits for its list. The list is looked at again before each copy goes in.
void Node::reconcileWithDuplicateNode(Node *duplicate)
{
   auto kept = std::static_pointer_cast<DataCollectionOwner>(self());
   SharedObjectArray<DCObject> missing;
   duplicate->m_itemsLock.readLock();
   m_itemsLock.readLock();
   for (int i = 0; i < duplicate->m_items.size(); i++)
   {
      const DCObject *item = duplicate->m_items.get(i);
      if ((item->getTemplateId() == 0) && !HasMatchingItem(m_items, *item))
         missing.add(duplicate->m_items.getShared(i));
   }
   m_itemsLock.unlock();
   duplicate->m_itemsLock.unlock();

   for (int i = 0; i < missing.size(); i++)
   {
      const DCObject *item = missing.get(i);
      ovlog_debug_tag(DEBUG_TAG_DUPLICATES, 5, L"Creating copy of DCI \"%ls\" [%u] from node %ls [%u] on node %ls [%u]",
                      item->getName().cstr(), item->getId(), duplicate->getName(), duplicate->getId(), name, id);
      uint32_t itemId = CreateUniqueId(IDG_ITEM);
      if (itemId == 0)
         continue;
      std::unique_ptr<DCObject> copy(item->clone());
      copy->changeBinding(itemId, kept, false);
      m_itemsLock.writeLock();
      bool added = !HasMatchingItem(m_items, *item) && addDCObject(copy.get(), true, true);
      m_itemsLock.unlock();
      if (added)
         copy.release();
   }

   std::unique_ptr<SharedObjectArray<NetObj>> templates(duplicate->getParents(OBJECT_TEMPLATE));
   for (int i = 0; i < templates->size(); i++)
   {
      auto source = std::static_pointer_cast<Template>(templates->getShared(i));
      if (source->isAutoBindEnabled(0) || source->isDirectChild(id))
         continue;
      g_templateUpdateQueue.put(new TemplateUpdateTask{source, id, TEMPLATE_UPDATE_APPLY, false});
   }
}

void DeleteDuplicateNode(DuplicateNodeDeletionTask *task)
{
   const std::shared_ptr<Node> &kept = task->originalNode;
   const std::shared_ptr<Node> &duplicate = task->duplicateNode;
   EventBuilder(SYS_DUPLICATE_NODE_DELETED, (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode)
       .param(L"originalNodeObjectId", kept->getId())
       .param(L"originalNodeName", kept->getName())
       .param(L"originalNodePrimaryHostName", kept->getPrimaryHostName().cstr())
       .param(L"duplicateNodeObjectId", duplicate->getId())
       .param(L"duplicateNodeName", duplicate->getName())
       .param(L"duplicateNodePrimaryHostName", duplicate->getPrimaryHostName().cstr())
       .param(L"reason", task->reason.cstr())
       .post();
   duplicate->deleteObject();
   kept->updateObjectIndexes();
   delete task;
}
