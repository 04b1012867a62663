// A named chain of rules and who may read or edit it.
#include "ovcore-events-policy.h"
#include "ovcore-security-users.h"

#include <ovdb.h>
#include <ovjson.h>

// The query must select ID, GUID, name and description in this order. The version is not read from
// the row: it starts at 1 each time the chain is loaded. Rules and access list are added
// afterwards.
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

// m_rules and m_screens run in parallel: the screen at an index belongs to the rule at that index.
// Every change to the rules has to keep them in step. The rule keeps the ID and chain it came
// with.
void EventPolicyChain::addStoredRule(const std::shared_ptr<EPRule> &rule)
{
   m_rules.add(rule);
   m_screens.push_back(rule->screen());
}

void EventPolicyChain::appendRule(const std::shared_ptr<EPRule> &rule)
{
   // The ID is the zero-based position, so it must be taken before the rule is added.
   rule->setId(static_cast<uint32_t>(m_rules.size()));
   rule->setChain(m_id, getName());
   addStoredRule(rule);
}

// The argument must not be the chain's own rule array, which is emptied before the copy. Rules are
// renumbered from 0 in the order given, and the new version is returned.
uint32_t EventPolicyChain::replaceRules(const SharedObjectArray<EPRule> &rules)
{
   m_rules.clear();
   m_screens.clear();
   for (const std::shared_ptr<EPRule> &rule : rules)
      appendRule(rule);
   return ++m_version;
}

void EventPolicyChain::insertRule(int position, const std::shared_ptr<EPRule> &rule)
{
   rule->setChain(m_id, getName());
   m_rules.insert(position, rule);
   // Rules behind the new one move up, so their IDs must follow. Inserting at 1 into three rules
   // gives the new rule ID 1 and turns the old 1 and 2 into 2 and 3.
   for (int i = position; i < m_rules.size(); i++)
      m_rules.get(i)->setId(static_cast<uint32_t>(i));
   rescreen();
}

void EventPolicyChain::setRule(int position, const std::shared_ptr<EPRule> &rule)
{
   rule->setId(static_cast<uint32_t>(position));
   rule->setChain(m_id, getName());
   m_rules.set(position, rule);
   rescreen();
}

// Rebuilds the screens from the rules after a change in the middle, where appending one screen
// would not restore the order.
void EventPolicyChain::rescreen()
{
   m_screens.clear();
   for (const std::shared_ptr<EPRule> &rule : m_rules)
      m_screens.push_back(rule->screen());
}

void EventPolicyChain::setHeader(const wchar_t *name, const wchar_t *description)
{
   m_name = SharedString(name);
   m_description = SharedString(description);
   // The rules were given the chain's name through setChain, so a new name has to be passed on to
   // each.
   for (const std::shared_ptr<EPRule> &rule : m_rules)
      rule->setChain(m_id, getName());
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

// An element for the user itself decides alone, even if it grants less than the user's groups do.
// Only without one are the group elements combined: groups granting 1 and 2 give 3. No match at
// all gives 0.
uint32_t EventPolicyChain::getUserRights(uint32_t userId) const
{
   for (int i = 0; i < m_accessList.size(); i++)
      if (m_accessList.get(i)->userId == userId)
         return static_cast<uint32_t>(m_accessList.get(i)->rights);
   uint32_t rights = 0;
   for (int i = 0; i < m_accessList.size(); i++)
   {
      const AccessListElement *element = m_accessList.get(i);
      // The flag test comes first, so membership is looked up only for elements that name a group.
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

// Returns a new object that the caller must release. The caller count is passed in because a chain
// knows its own rules but not those of other chains that call it.
json_t *EventPolicyChain::toJson(bool withRules, uint32_t callerCount) const
{
   json_t *acl = json_array();
   for (const AccessListElement &element : m_accessList)
      json_array_append_new(acl, json_pack("{s:I,s:I}", "userId", static_cast<json_int_t>(element.userId), "accessRights",
                                           static_cast<json_int_t>(element.rights)));
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(m_id));
   json_object_set_new(json, "guid", json_string_w(m_guid.toString().cstr()));
   // A missing name becomes a JSON null, while a missing description becomes an empty string.
   json_object_set_new(json, "name", m_name.isNull() ? json_null() : json_string_w(m_name.cstr()));
   json_object_set_new(json, "description", json_string_w(m_description.isNull() ? L"" : m_description.cstr()));
   json_object_set_new(json, "version", json_integer(m_version));
   json_object_set_new(json, "accessList", acl);
   json_object_set_new(json, "ruleCount", json_integer(m_rules.size()));
   json_object_set_new(json, "callerCount", json_integer(callerCount));
   if (withRules)
   {
      json_t *rules = json_array();
      // Numbers shown to users start at 1, whereas rule IDs start at 0.
      int number = 1;
      for (const std::shared_ptr<EPRule> &rule : m_rules)
      {
         json_t *ruleJson = rule->toJson(false);
         json_object_set_new(ruleJson, "ruleNumber", json_integer(number++));
         json_array_append_new(rules, ruleJson);
      }
      json_object_set_new(json, "rules", rules);
   }
   return json;
}
