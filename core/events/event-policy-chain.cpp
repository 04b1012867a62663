// A named chain of rules and who may read or edit it.
#include "ovcore-events-policy.h"
#include "ovcore-security-users.h"

#include <ovdb.h>

EventPolicyChain::EventPolicyChain(db_result_t *result, int row)
    : m_id(DBGetFieldUInt32(result, row, 0)), m_guid(DBGetFieldGUID(result, row, 1)), m_name(DBGetFieldAsSharedString(result, row, 2)),
      m_description(DBGetFieldAsSharedString(result, row, 3)), m_version(1)
{
}

EventPolicyChain::EventPolicyChain(uint32_t id, const wchar_t *name, const wchar_t *description)
    : EventPolicyChain(id, uuid::generate(), name, description)
{
}

EventPolicyChain::EventPolicyChain(uint32_t id, const uuid &guid, const wchar_t *name, const wchar_t *description)
    : m_id(id), m_guid(guid), m_name(name), m_description(description), m_version(1)
{
}

void EventPolicyChain::appendRule(const std::shared_ptr<EPRule> &rule)
{
   rule->setId(static_cast<uint32_t>(m_rules.size()));
   rule->setChain(m_id, getName());
   m_rules.add(rule);
}

void EventPolicyChain::addAccessElement(uint32_t userId, uint64_t rights)
{
   m_accessList.add(AccessListElement{userId, rights});
}

bool EventPolicyChain::removeAccessElement(uint32_t userId)
{
   for (int i = 0; i < m_accessList.size(); i++)
   {
      if (m_accessList.get(i)->userId == userId)
      {
         m_accessList.remove(i);
         return true;
      }
   }
   return false;
}

void EventPolicyChain::replaceACL(const StructArray<AccessListElement> &acl)
{
   m_accessList.clear();
   for (int i = 0; i < acl.size(); i++)
      m_accessList.add(*acl.get(i));
}

uint32_t EventPolicyChain::getUserRights(uint32_t userId) const
{
   for (int i = 0; i < m_accessList.size(); i++)
      if (m_accessList.get(i)->userId == userId)
         return static_cast<uint32_t>(m_accessList.get(i)->rights);
   uint32_t rights = 0;
   for (int i = 0; i < m_accessList.size(); i++)
   {
      const AccessListElement *element = m_accessList.get(i);
      if (((element->userId & GROUP_FLAG) != 0) && CheckUserMembership(userId, element->userId))
         rights |= static_cast<uint32_t>(element->rights);
   }
   return rights;
}

bool EventPolicyChain::isRuleCallingChain(uint32_t chainId) const
{
   for (const std::shared_ptr<EPRule> &rule : m_rules)
      if (rule->isChainCalled(chainId))
         return true;
   return false;
}
