// Deployments of agent packages that clients start on chosen nodes, or on
// every node below chosen containers, and the deployment jobs they list or
// cancel. The whole object list is checked before the first job is made,
// so a bad entry never leaves a partial deployment.
#include "ovcore-comm-package-jobs.h"
#include "ovcore-comm-packages.h"
#include "ovcore-nodes-child-nodes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovarray.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>


namespace
{
constexpr uint64_t NODE_DEPLOYMENT_RIGHTS = OBJECT_ACCESS_UPLOAD | OBJECT_ACCESS_CONTROL | OBJECT_ACCESS_MODIFY;

void AddOnce(SharedObjectArray<Node> *nodes, const std::shared_ptr<Node> &node)
{
   for (int i = 0; i < nodes->size(); i++)
      if (nodes->get(i)->getId() == node->getId())
         return;
   nodes->add(node);
}

// The nodes the list names, in order; the first entry that fails ends the
// walk with its code.
uint32_t CollectDeploymentNodes(const OVCPMessage &request, uint32_t userId, SharedObjectArray<Node> *nodes)
{
   IntegerArray<uint32_t> ids = ReadInt32Array(request, VID_OBJECT_LIST);
   for (int i = 0; i < ids.size(); i++)
   {
      std::shared_ptr<NetObj> object = FindObjectById(ids.get(i));
      if (object == nullptr)
         return RCC_INVALID_OBJECT_ID;
      if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         return RCC_ACCESS_DENIED;
      if (object->getObjectClass() != OBJECT_NODE)
      {
         SharedObjectArray<Node> children;
         AddChildNodesToList(*object, &children, userId);
         for (int i = 0; i < children.size(); i++)
            AddOnce(nodes, children.getShared(i));
         continue;
      }
      if (!object->checkAccessRights(userId, NODE_DEPLOYMENT_RIGHTS))
         return RCC_ACCESS_DENIED;
      AddOnce(nodes, std::static_pointer_cast<Node>(object));
   }
   return RCC_SUCCESS;
}
} // namespace

void ClientSession::deployPackage(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_PACKAGES))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on starting package deployment");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   PackageDetails package;
   uint32_t rcc = GetPackageDetails(request.getFieldAsUInt32(VID_PACKAGE_ID), &package);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   SharedObjectArray<Node> nodes;
   rcc = CollectDeploymentNodes(request, getUserId(), &nodes);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }

   for (int i = 0; i < nodes.size(); i++)
   {
      Node *node = nodes.get(i);
      auto job = std::make_shared<PackageDeploymentJob>(node->getId(), getUserId(), time(nullptr), package);
      if (job->createDatabaseRecord())
      {
         debugPrintf(5, L"Scheduled deployment of package [%u] on node \"%ls\" [%u]", package.id, node->getName(), node->getId());
         writeAuditLog(L"OBJECTS", true, node->getId(), L"Started deployment of package \"%ls\" [%u]", package.name, package.id);
         RegisterPackageDeploymentJob(job);
      }
      else
      {
         debugPrintf(5, L"Cannot create database record for deployment job [%u] on node \"%ls\" [%u]", job->getId(), node->getName(),
                     node->getId());
         rcc = RCC_DB_FAILURE;
      }
   }
   sendResult(request.getId(), rcc);
}

void ClientSession::getPackageDeploymentJobs(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   GetPackageDeploymentJobs(&reply, getUserId());
   sendMessage(reply);
}

void ClientSession::cancelPackageDeploymentJob(const OVCPMessage &request)
{
   uint32_t jobId = request.getFieldAsUInt32(VID_DEPLOYMENT_JOB_ID);
   uint32_t nodeId = 0;
   uint32_t rcc = CancelPackageDeploymentJob(jobId, getUserId(), &nodeId);
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"OBJECTS", true, nodeId, L"Scheduled package deployment job [%u] cancelled", jobId);
   else if (rcc == RCC_ACCESS_DENIED)
      writeAuditLog(L"OBJECTS", false, nodeId, L"Access denied on cancelling scheduled package deployment job [%u]", jobId);
   sendResult(request.getId(), rcc);
}
