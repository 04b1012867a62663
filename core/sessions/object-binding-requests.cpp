// The client's changes of the object tree: binding an object below another
// or removing the binding, a node added to a cluster, and a node added as a
// controller of a wireless domain.
#include "object-binding-requests.h"

#include "ovcore-classes-cluster.h"
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsharedstring.h>

namespace
{
// Applying a template changes only its target, so reading the template is
// enough; any other parent changes with its children.
uint32_t RightsOnParent(const NetObj &parent)
{
   // The same right is asked for binding and for unbinding. With read access to a template and
   // modify access to a node, a user may do both; for a container as the parent, modify access to
   // both objects is needed.
   return (parent.getObjectClass() == OBJECT_TEMPLATE) ? OBJECT_ACCESS_READ : OBJECT_ACCESS_MODIFY;
}

// Membership changes the group as well as the node, so the modify right on just one of them is not
// enough.
bool MayModifyBoth(const NetObj &group, const NetObj &node, uint32_t userId)
{
   return group.checkAccessRights(userId, OBJECT_ACCESS_MODIFY) && node.checkAccessRights(userId, OBJECT_ACCESS_MODIFY);
}

// A node belongs to one group of the kind: its own answers success, another
// refuses, and nothing changes either way.
uint32_t MembershipAnswer(const std::shared_ptr<NetObj> &current, const NetObj &group, uint32_t alreadyElsewhere)
{
   // The current group must not be null; callers get here only after testing it. For a node in
   // group 10, a request naming group 10 gives RCC_SUCCESS, and one naming group 12 gives the code
   // passed as the last argument.
   return (current->getId() == group.getId()) ? RCC_SUCCESS : alreadyElsewhere;
}
} // namespace

// Serves both directions; the flag bind goes straight to ChangeObjectBinding, and the checks
// before it are the same either way.
void HandleChangeObjectBinding(ClientSession &session, const OVCPMessage &request, bool bind)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> parent = FindObjectById(request.getFieldAsUInt32(VID_PARENT_ID));
   std::shared_ptr<NetObj> child = FindObjectById(request.getFieldAsUInt32(VID_CHILD_ID));
   // Has to come first, because the rights checks dereference both pointers.
   if ((parent == nullptr) || (child == nullptr))
      response.setField(VID_RCC, RCC_INVALID_OBJECT_ID);
   else if (!parent->checkAccessRights(session.getUserId(), RightsOnParent(*parent)) ||
            !child->checkAccessRights(session.getUserId(), OBJECT_ACCESS_MODIFY))
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   else
   {
      // Handed to ChangeObjectBinding as an output. Its text goes to the client only with
      // RCC_EXCLUSION_GROUP_CONFLICT, so that the user can be told what stands in the way.
      SharedString conflictingTemplate;
      uint32_t rcc = ChangeObjectBinding(parent, child, bind, request.getFieldAsBoolean(VID_FORCE_BINDING),
                                         request.getFieldAsBoolean(VID_REMOVE_DCI), &session, &conflictingTemplate);
      // Storing is tried only after the change itself succeeded, and its result then replaces the
      // code. The client therefore reads success only when both steps reported it.
      if (rcc == RCC_SUCCESS)
         rcc = StoredChangeResult(parent, {child});
      response.setField(VID_RCC, rcc);
      if (rcc == RCC_EXCLUSION_GROUP_CONFLICT)
         response.setField(VID_ERROR_TEXT, conflictingTemplate.cstr());
   }
   session.sendMessage(response);
}

// The checks form one chain in which each branch relies on those before it: the pointers are
// tested before use, and the classes before the casts to Node and Cluster. Membership is looked at
// before the rights, so adding a node again to its own cluster is answered with success, without
// an audit record and without storing.
void HandleAddClusterNode(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> cluster = FindObjectById(request.getFieldAsUInt32(VID_PARENT_ID));
   std::shared_ptr<NetObj> node = FindObjectById(request.getFieldAsUInt32(VID_CHILD_ID));
   if ((cluster == nullptr) || (node == nullptr))
      response.setField(VID_RCC, RCC_INVALID_OBJECT_ID);
   else if ((cluster->getObjectClass() != OBJECT_CLUSTER) || (node->getObjectClass() != OBJECT_NODE))
      response.setField(VID_RCC, RCC_INCOMPATIBLE_OPERATION);
   else if (std::shared_ptr<Cluster> current = static_cast<Node &>(*node).getCluster())
      response.setField(VID_RCC, MembershipAnswer(current, *cluster, RCC_CLUSTER_MEMBER_ALREADY));
   else if (!MayModifyBoth(*cluster, *node, session.getUserId()))
   {
      // The refusal is recorded against the cluster; the node appears only in the text.
      session.writeAuditLog(L"OBJECTS", false, cluster->getId(), L"Access denied on adding node %ls [%u] to cluster %ls [%u]",
                            node->getName(), node->getId(), cluster->getName(), cluster->getId());
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   else if (!static_cast<Cluster &>(*cluster).addNode(std::static_pointer_cast<Node>(node)))
      response.setField(VID_RCC, RCC_CLUSTER_NODE_NOT_ADDED);
   else
   {
      // Written once addNode has succeeded. The storing comes afterwards, and its result is what
      // the client receives.
      session.writeAuditLog(L"OBJECTS", true, cluster->getId(), L"Node %ls [%u] added to cluster %ls [%u]", node->getName(), node->getId(),
                            cluster->getName(), cluster->getId());
      response.setField(VID_RCC, StoredChangeResult(cluster, {node}));
   }
   session.sendMessage(response);
}

// Follows the same chain of checks as HandleAddClusterNode, with the current wireless domain in
// place of the cluster. The difference is in the change itself: the domain and the node are linked
// directly through NetObj::linkObjects.
void HandleAddWirelessDomainController(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> domain = FindObjectById(request.getFieldAsUInt32(VID_WIRELESS_DOMAIN_ID));
   std::shared_ptr<NetObj> node = FindObjectById(request.getFieldAsUInt32(VID_NODE_ID));
   if ((domain == nullptr) || (node == nullptr))
      response.setField(VID_RCC, RCC_INVALID_OBJECT_ID);
   else if ((domain->getObjectClass() != OBJECT_WIRELESSDOMAIN) || (node->getObjectClass() != OBJECT_NODE))
      response.setField(VID_RCC, RCC_INCOMPATIBLE_OPERATION);
   else if (std::shared_ptr<WirelessDomain> current = static_cast<Node &>(*node).getWirelessDomain())
      response.setField(VID_RCC, MembershipAnswer(current, *domain, RCC_WIRELESS_DOMAIN_MEMBER_ALREADY));
   else if (!MayModifyBoth(*domain, *node, session.getUserId()))
   {
      session.writeAuditLog(L"OBJECTS", false, domain->getId(), L"Access denied on adding node %ls [%u] to wireless domain %ls [%u]",
                            node->getName(), node->getId(), domain->getName(), domain->getId());
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   else if (!NetObj::linkObjects(domain, node)) // one of them is being deleted
      response.setField(VID_RCC, RCC_INVALID_OBJECT_ID);
   else
   {
      // The domain has just gained a child, so its status is worked out again before the change is
      // stored and answered.
      domain->calculateCompoundStatus(true);
      session.writeAuditLog(L"OBJECTS", true, domain->getId(), L"Node %ls [%u] added to wireless domain %ls [%u]", node->getName(),
                            node->getId(), domain->getName(), domain->getId());
      // The node is passed along with the domain, as the new link concerns both.
      response.setField(VID_RCC, StoredChangeResult(domain, {node}));
   }
   session.sendMessage(response);
}
