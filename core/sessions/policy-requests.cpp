// The client's requests on the agent policies of templates: list, read,
// create or change and delete them, download a file of a file delivery
// policy, have changes deployed when an editor closes or on demand, and the
// nodes that depend on a node as proxies or data sources.
#include "ovcore-classes-template.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-relations.h"
#include "ovcore-sessions.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdirs.h>
#include <ovrcc.h>
#include <ovthreadpool.h>
#include <ovuuid.h>

#include <filesystem>

namespace
{
// Answers client requests on templates and their agent policies. Each policy handler gets its
// template and a result code from FindTemplate and works on the template's policies only when that
// code is RCC_SUCCESS. Update and delete then pass the changed template to StoredChangeResult,
// whose code becomes the answer. Deployment is handed to g_clientThreadPool, so the reply does not
// wait for it. getDependentNodes stands apart: it checks a node by itself and lists what
// GetNodeDependencies returns.
constexpr size_t POLICY_FILE_NAME_SIZE = 64;

// The template of VID_TEMPLATE_ID on which the user holds the rights.
uint32_t FindTemplate(const OVCPMessage &request, uint32_t userId, uint64_t rights, std::shared_ptr<Template> *object)
{
   *object = std::static_pointer_cast<Template>(FindObjectById(request.getFieldAsUInt32(VID_TEMPLATE_ID), OBJECT_TEMPLATE));
   // The lookup is limited to OBJECT_TEMPLATE, so the id of an object of another class ends here
   // like an unknown one. The static cast above relies on that limit and keeps a null pointer
   // null.
   if (*object == nullptr)
      return RCC_INVALID_OBJECT_ID;
   // *object stays set on a denial too; getPolicyFile needs it to name the template in its audit
   // record.
   return (*object)->checkAccessRights(userId, rights) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}
} // namespace

void ClientSession::getPolicyList(const OVCPMessage &request)
{
   std::shared_ptr<Template> object;
   uint32_t rcc = FindTemplate(request, getUserId(), OBJECT_ACCESS_MANAGE_POLICIES, &object);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (rcc == RCC_SUCCESS)
      object->fillPolicyListMessage(&reply);
   reply.setField(VID_RCC, rcc);
   sendMessage(reply);
}

void ClientSession::getPolicy(const OVCPMessage &request)
{
   std::shared_ptr<Template> object;
   uint32_t rcc = FindTemplate(request, getUserId(), OBJECT_ACCESS_MANAGE_POLICIES, &object);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   // The && keeps the template untouched unless the lookup succeeded, as the pointer is null after
   // RCC_INVALID_OBJECT_ID. A policy that cannot be filled in answers RCC_INVALID_POLICY_ID here,
   // while update and delete answer RCC_NO_SUCH_POLICY.
   if ((rcc == RCC_SUCCESS) && !object->fillPolicyDetailsMessage(&reply, request.getFieldAsGUID(VID_GUID)))
      rcc = RCC_INVALID_POLICY_ID;
   reply.setField(VID_RCC, rcc);
   sendMessage(reply);
}

void ClientSession::updatePolicy(const OVCPMessage &request)
{
   std::shared_ptr<Template> object;
   uint32_t rcc = FindTemplate(request, getUserId(), OBJECT_ACCESS_MANAGE_POLICIES, &object);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (rcc == RCC_SUCCESS)
   {
      // A null GUID means there was no such policy to change. Any other goes back to the client,
      // which learns from it the identity of a policy just created; it is in the reply whatever
      // code StoredChangeResult gives.
      uuid guid = object->updatePolicyFromMessage(request);
      if (guid.isNull())
      {
         rcc = RCC_NO_SUCH_POLICY;
      }
      else
      {
         reply.setField(VID_GUID, guid);
         rcc = StoredChangeResult(object);
      }
   }
   reply.setField(VID_RCC, rcc);
   sendMessage(reply);
}

void ClientSession::deletePolicy(const OVCPMessage &request)
{
   std::shared_ptr<Template> object;
   uint32_t rcc = FindTemplate(request, getUserId(), OBJECT_ACCESS_MANAGE_POLICIES, &object);
   // The removal runs only once the rights are confirmed, and StoredChangeResult only after a
   // removal, so an unknown GUID ends without a store.
   if ((rcc == RCC_SUCCESS) && !object->removePolicy(request.getFieldAsGUID(VID_GUID)))
      rcc = RCC_NO_SUCH_POLICY;
   if (rcc == RCC_SUCCESS)
      rcc = StoredChangeResult(object);
   sendResult(request.getId(), rcc);
}

void ClientSession::getPolicyFile(const OVCPMessage &request)
{
   std::shared_ptr<Template> object;
   uint32_t rcc = FindTemplate(request, getUserId(), OBJECT_ACCESS_MANAGE_POLICIES, &object);
   uuid policyGuid = request.getFieldAsGUID(VID_GUID);
   uuid fileGuid = request.getFieldAsGUID(VID_FILE_GUID);
   // Only a denial is audited: an unknown template leaves object null, with no id to record. The
   // two GUID texts need a buffer each because both are read in the same call.
   if (rcc == RCC_ACCESS_DENIED)
   {
      wchar_t fileText[64], policyText[64];
      writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on download of file %ls from policy %ls", fileGuid.toString(fileText),
                    policyGuid.toString(policyText));
   }
   wchar_t name[POLICY_FILE_NAME_SIZE];
   if (rcc == RCC_SUCCESS)
      rcc = object->resolvePolicyFile(policyGuid, fileGuid, name, POLICY_FILE_NAME_SIZE);
   // The name buffer has no content until resolvePolicyFile succeeds, so this exit must stay ahead
   // of its first use.
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }

   wchar_t dataFolder[MAX_PATH];
   GetOrvaneDirectory(ovDirData, dataFolder);
   // The name on disk comes from the template; the request supplies just the two GUIDs.
   std::wstring path = (std::filesystem::path(dataFolder) / L"files" / name).wstring();
   debugPrintf(4, L"getPolicyFile: requested file %ls", path.c_str());
   std::error_code error;
   // With an error_code argument exists() reports failure instead of throwing, so a path that
   // cannot be examined is answered like a missing file.
   if (!std::filesystem::exists(path, error))
   {
      debugPrintf(5, L"getPolicyFile: file %ls not found on disk", path.c_str());
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   if (sendFile(path.c_str(), request.getId(), 0, false))
   {
      debugPrintf(5, L"getPolicyFile: file %ls sent successfully", path.c_str());
      sendResult(request.getId(), RCC_SUCCESS);
   }
   else
   {
      debugPrintf(5, L"getPolicyFile: SendFileOverOVCP() failed for %ls", path.c_str());
      sendResult(request.getId(), RCC_IO_ERROR);
   }
}

// Whoever closes an editor has the template's changes deployed, whatever
// its rights: the changes were checked when they were made.
void ClientSession::onPolicyEditorClose(const OVCPMessage &request)
{
   std::shared_ptr<Template> object;
   uint32_t rcc = FindTemplate(request, getUserId(), 0, &object);
   // The lambda holds its own shared_ptr, which keeps the template alive until the pool has run
   // it. RCC_SUCCESS therefore tells the client that the deployment was handed over, not how it
   // went.
   if (rcc == RCC_SUCCESS)
      ThreadPoolExecute(g_clientThreadPool, [object]() { object->applyPolicyChanges(); });
   sendResult(request.getId(), rcc);
}

void ClientSession::forceApplyPolicy(const OVCPMessage &request)
{
   std::shared_ptr<Template> object;
   uint32_t rcc = FindTemplate(request, getUserId(), OBJECT_ACCESS_READ, &object);
   if (rcc == RCC_SUCCESS)
      ThreadPoolExecute(g_clientThreadPool, [object]() { object->forceApplyPolicyChanges(); });
   sendResult(request.getId(), rcc);
}

void ClientSession::getDependentNodes(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_NODE_ID));
   // The order matters: null is ruled out before the first call on the object, and a wrong class
   // is reported only to a user who may read it.
   uint32_t rcc = (object == nullptr) ? RCC_INVALID_OBJECT_ID
                  : !object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ) ? RCC_ACCESS_DENIED
                  : (object->getObjectClass() != OBJECT_NODE)                   ? RCC_INCOMPATIBLE_OPERATION
                                                                                : RCC_SUCCESS;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (rcc == RCC_SUCCESS)
   {
      std::unique_ptr<StructArray<DependentNode>> dependencies(GetNodeDependencies(object->getId()));
      uint32_t fieldId = VID_LIST_BASE;
      // Each dependency has a block of ten field ids and uses two: the third (i = 2) puts its node
      // id at VID_LIST_BASE + 20 and its type at VID_LIST_BASE + 21. An empty list sends a count
      // of 0.
      for (int i = 0; i < dependencies->size(); i++, fieldId += 10)
      {
         reply.setField(fieldId, dependencies->get(i)->nodeId);
         reply.setField(fieldId + 1, dependencies->get(i)->dependencyType);
      }
      reply.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(dependencies->size()));
   }
   reply.setField(VID_RCC, rcc);
   sendMessage(reply);
}
