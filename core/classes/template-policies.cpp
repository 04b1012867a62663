// A template's agent policies: the client's view and changes; the
// deployments and removals queued for the template's nodes are in
// nodes/template-policy-deployment.cpp.
#include "ovcore-classes-template.h"
#include "ovcore-comm-file-delivery-policy.h"
#include "ovcore-comm-log-parser-policy.h"
#include "ovcore-events-reference.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-thread-pools.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <cstring>

std::shared_ptr<GenericAgentPolicy> CreateAgentPolicy(const uuid &guid, const wchar_t *type, uint32_t ownerId)
{
   if (!wcscasecmp(type, L"FileDelivery"))
      return std::make_shared<FileDeliveryPolicy>(guid, L"FileDelivery", ownerId);
   if (!wcscasecmp(type, L"LogParserConfig"))
      return std::make_shared<LogParserPolicy>(guid, L"LogParserConfig", ownerId);
   return std::make_shared<GenericAgentPolicy>(guid, type, ownerId);
}

std::shared_ptr<GenericAgentPolicy> CreateAgentPolicy(const wchar_t *name, const wchar_t *type, uint32_t ownerId)
{
   if (!wcscasecmp(type, L"FileDelivery"))
      return std::make_shared<FileDeliveryPolicy>(name, L"FileDelivery", ownerId);
   if (!wcscasecmp(type, L"LogParserConfig"))
      return std::make_shared<LogParserPolicy>(name, L"LogParserConfig", ownerId);
   return std::make_shared<GenericAgentPolicy>(name, type, ownerId);
}

std::shared_ptr<GenericAgentPolicy> Template::findPolicy(const uuid &guid) const
{
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
      if (policy->getGuid().equals(guid))
         return policy;
   return nullptr;
}

bool Template::hasPolicy(const uuid &guid) const
{
   LockGuard guard(m_mutex);
   return findPolicy(guid) != nullptr;
}

int Template::getPolicyCount() const
{
   LockGuard guard(m_mutex);
   return m_policyList.size();
}

void Template::fillPolicyListMessage(OVCPMessage *msg) const
{
   LockGuard guard(m_mutex);
   uint32_t fieldId = VID_LIST_BASE;
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
   {
      policy->fillMessage(msg, fieldId);
      fieldId += 100;
   }
   msg->setField(VID_POLICY_COUNT, static_cast<uint32_t>(m_policyList.size()));
}

bool Template::fillPolicyDetailsMessage(OVCPMessage *msg, const uuid &guid) const
{
   LockGuard guard(m_mutex);
   std::shared_ptr<GenericAgentPolicy> policy = findPolicy(guid);
   if (policy == nullptr)
      return false;
   policy->fillMessage(msg, VID_LIST_BASE);
   return true;
}

uuid Template::updatePolicyFromMessage(const OVCPMessage &msg)
{
   OVCPMessage notification(CMD_UPDATE_POLICY, 0, 5);
   m_mutex.lock();
   std::shared_ptr<GenericAgentPolicy> policy;
   if (msg.isFieldExist(VID_GUID))
   {
      policy = findPolicy(msg.getFieldAsGUID(VID_GUID));
      if (policy == nullptr)
      {
         m_mutex.unlock();
         return uuid();
      }
   }
   else
   {
      wchar_t name[256], type[MAX_POLICY_TYPE];
      msg.getFieldAsString(VID_NAME, name, 256);
      msg.getFieldAsString(VID_POLICY_TYPE, type, MAX_POLICY_TYPE);
      policy = CreateAgentPolicy(name, type, id);
      m_policyList.add(policy);
   }
   policy->modifyFromMessage(msg);
   policy->fillUpdateMessage(&notification);
   incrementVersion();
   setModified(CHANGE_AGENT_POLICIES, false);
   m_mutex.unlock();
   notification.setField(VID_TEMPLATE_ID, id);
   NotifyClientsOnPolicyUpdate(notification, *this);
   return policy->getGuid();
}

bool Template::removePolicy(const uuid &guid)
{
   m_mutex.lock();
   std::shared_ptr<GenericAgentPolicy> policy = findPolicy(guid);
   if (policy != nullptr)
   {
      m_policyList.remove(policy.get());
      m_deletedPolicyList.add(policy);
   }
   m_mutex.unlock();
   if (policy == nullptr)
      return false;

   std::unique_ptr<SharedObjectArray<NetObj>> nodes(getChildren(OBJECT_NODE));
   for (const std::shared_ptr<NetObj> &node : *nodes)
      queueRemoval(*policy, node);
   incrementVersion();
   NotifyClientsOnPolicyDelete(guid, *this);
   setModified(CHANGE_AGENT_POLICIES, false);
   return true;
}

uint32_t Template::resolvePolicyFile(const uuid &policyGuid, const uuid &fileGuid, wchar_t *buffer, size_t size) const
{
   m_mutex.lock();
   std::shared_ptr<GenericAgentPolicy> policy = findPolicy(policyGuid);
   m_mutex.unlock();
   if ((policy == nullptr) || wcscmp(policy->getType(), L"FileDelivery"))
      return RCC_INVALID_POLICY_ID;
   if (!static_cast<FileDeliveryPolicy &>(*policy).hasFile(fileGuid))
      return RCC_INVALID_REQUEST;
   wchar_t guidText[64];
   swprintf(buffer, size, L"FileDelivery-%ls", fileGuid.toString(guidText));
   return RCC_SUCCESS;
}

SharedObjectArray<NetObj> Template::getNodesForPolicies() const
{
   SharedObjectArray<NetObj> nodes;
   std::unique_ptr<SharedObjectArray<NetObj>> children(getChildren(-1));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      if (child->getObjectClass() == OBJECT_NODE)
      {
         nodes.add(child);
      }
      else if (child->getObjectClass() == OBJECT_CLUSTER)
      {
         std::unique_ptr<SharedObjectArray<NetObj>> members(child->getChildren(OBJECT_NODE));
         for (const std::shared_ptr<NetObj> &member : *members)
            nodes.add(member);
      }
   }
   return nodes;
}

void Template::initiatePolicyValidation()
{
   LockGuard guard(m_mutex);
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
      ThreadPoolExecute(g_mainThreadPool, [policy] { policy->validate(); });
}

HashSet<uint32_t> *Template::getRelatedEventsList() const
{
   HashSet<uint32_t> *events = DataCollectionOwner::getRelatedEventsList();
   LockGuard guard(m_mutex);
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
      policy->getEventList(events);
   return events;
}

void Template::getEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references) const
{
   DataCollectionOwner::getEventReferences(eventCode, references);
   LockGuard guard(m_mutex);
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
      if (policy->isUsingEvent(eventCode))
         references->add(new EventReference(EVENT_REFERENCE_AGENT_POLICY, 0, policy->getGuid(), policy->getName(), nullptr, id, guid, name));
}
