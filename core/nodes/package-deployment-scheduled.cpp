// The scheduled task "Agent.DeployPackage": the package named by the
// option "package=<id>" of the task's data deployed to the task's node, or
// to every node below its object that the task's owner may read.
#include "ovcore-comm-package-jobs.h"

#include "ovcore-nodes-child-nodes.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-nodes-agent-tasks.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovrcc.h>

#include <cwchar>

#define DEBUG_TAG L"packages"

// The value of "name=value" among options separated by ";", or 0.
static uint32_t NumericOption(const wchar_t *options, const wchar_t *name)
{
   size_t nameLength = wcslen(name);
   for (const wchar_t *option = options; (option != nullptr) && (*option != 0);)
   {
      if (!wcsncmp(option, name, nameLength) && (option[nameLength] == L'='))
         return static_cast<uint32_t>(wcstoul(option + nameLength + 1, nullptr, 0));
      option = wcschr(option, L';');
      if (option != nullptr)
         option++;
   }
   return 0;
}

static SharedObjectArray<Node> DeploymentTargets(const std::shared_ptr<NetObj> &object, uint32_t userId)
{
   SharedObjectArray<Node> nodes;
   if (object->getObjectClass() != OBJECT_NODE)
   {
      AddChildNodesToList(*object, &nodes, userId);
      return nodes;
   }
   if (object->checkAccessRights(userId, ACCESS_MODIFY | ACCESS_CONTROL | ACCESS_UPLOAD))
      nodes.add(std::static_pointer_cast<Node>(object));
   else
      ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledPackageDeployment: user [%u] has no rights to object %ls [%u]", userId,
                      object->getName(), object->getId());
   return nodes;
}

static void ScheduleOnNode(const std::shared_ptr<Node> &node, uint32_t userId, const PackageDetails &package)
{
   auto job = std::make_shared<PackageDeploymentJob>(node->getId(), userId, PackageDeploymentNow(), package);
   if (!job->createDatabaseRecord())
   {
      ovlog_debug_tag(DEBUG_TAG, 5,
                      L"ExecuteScheduledPackageDeployment: cannot create database record for deployment job [%u] on node \"%ls\" [%u]",
                      job->getId(), node->getName(), node->getId());
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledPackageDeployment: scheduled deployment of package [%u] on node \"%ls\" [%u]",
                   package.id, node->getName(), node->getId());
   RegisterPackageDeploymentJob(job);
}

void DeployAgentPackageTask(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   std::shared_ptr<NetObj> object = FindObjectById(parameters->m_objectId);
   if (object == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledPackageDeployment: invalid object ID [%u]", parameters->m_objectId);
      return;
   }
   uint32_t userId = parameters->m_userId;
   if (!object->checkAccessRights(userId, ACCESS_READ))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledPackageDeployment: user [%u] has no rights to object %ls [%u]", userId,
                      object->getName(), object->getId());
      return;
   }
   SharedObjectArray<Node> nodes = DeploymentTargets(object, userId);
   if (nodes.size() == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledPackageDeployment: no accessible nodes under object %ls [%u]", object->getName(),
                      object->getId());
      return;
   }
   PackageDetails package;
   uint32_t rcc = GetPackageDetails(NumericOption(parameters->m_persistentData, L"package"), &package);
   if (rcc != RCC_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ExecuteScheduledPackageDeployment: cannot read package details (RCC = %u)", rcc);
      return;
   }
   for (int i = 0; i < nodes.size(); i++)
      ScheduleOnNode(nodes.getShared(i), userId, package);
}
