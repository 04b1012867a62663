// A template in JSON, imports and exports: its items, agent policies (ones an import drops
// are deleted at the next save), automatic binding and the template groups above it.
#include "ovcore-classes-template.h"
#include "ovcore-comm-agent-policy.h"
#include "ovcore-datacoll-item.h"

#include <ovconfig.h>
#include <ovjson.h>

// Turns a template into JSON or an export record and updates it from an import, given as a
// configuration tree or as JSON. Both updateFromImport variants let the base classes read their
// parts, then replace the exclusion group and the policies under m_mutex, and finally mark
// everything modified. The policy list is replaced as a whole: the old one is set aside, the new
// one built, and policies found only in the old one go to m_deletedPolicyList. The import helpers
// take no lock themselves and count on the caller holding m_mutex.
json_t *Template::toJson(uint32_t flags)
{
   json_t *json = DataCollectionOwner::toJson(flags);
   AutoBindTarget::toJson(json);
   LockGuard guard(m_mutex);
   VersionableObject::toJson(json);
   json_object_set_new(json, "exclusionGroup", json_string_w(m_exclusionGroup.cstr()));
   json_t *policies = json_array();
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
      json_array_append_new(policies, policy->toJson());
   json_object_set_new(json, "agentPolicy", policies);
   return json;
}

// Keeps one policy per GUID: a later entry takes the place of an earlier one with the same GUID.
// Entries A, B and a second A leave the second A followed by B.
void Template::addImportedPolicy(const std::shared_ptr<GenericAgentPolicy> &policy)
{
   for (int i = 0; i < m_policyList.size(); i++)
   {
      if (m_policyList.get(i)->getGuid().equals(policy->getGuid()))
      {
         m_policyList.set(i, policy);
         return;
      }
   }
   m_policyList.add(policy);
}

// Policies the import no longer lists lose their rows at the next save;
// one it lists again keeps its row, which the save rewrites.
static void MoveDroppedPolicies(SharedObjectArray<GenericAgentPolicy> *before, const SharedObjectArray<GenericAgentPolicy> &after,
                                SharedObjectArray<GenericAgentPolicy> *deleted)
{
   for (const std::shared_ptr<GenericAgentPolicy> &old : *before)
   {
      bool kept = false;
      // Policies are matched by GUID and not by pointer, because an import creates new objects
      // even for policies the template already had. With A and B before and B and C after, only A
      // is moved to the deleted list.
      for (const std::shared_ptr<GenericAgentPolicy> &policy : after)
         kept = kept || policy->getGuid().equals(old->getGuid());
      if (!kept)
         deleted->add(old);
   }
   before->clear();
}

void Template::importPolicies(ConfigEntry *config, ImportContext *context)
{
   // The copy shares the policy objects, so they outlive the clearing of m_policyList and can be
   // compared afterwards.
   SharedObjectArray<GenericAgentPolicy> previous = m_policyList;
   m_policyList.clear();
   ConfigEntry *policies = config->findEntry(L"agentPolicies");
   // A missing agentPolicies entry gives an empty list and no early return, so the comparison at
   // the end still runs and drops all former policies.
   std::unique_ptr<ObjectArray<ConfigEntry>> entries =
       (policies != nullptr) ? policies->getSubEntries(L"agentPolicy#*") : std::make_unique<ObjectArray<ConfigEntry>>();
   for (ConfigEntry *entry : *entries)
   {
      // The new policy gets this template's id as its owner, and an entry without a type is
      // created as "Unknown".
      std::shared_ptr<GenericAgentPolicy> policy =
          CreateAgentPolicy(uuid::parse(entry->getSubEntryValue(L"guid", 0, L"")), entry->getSubEntryValue(L"type", 0, L"Unknown"), id);
      policy->updateFromImport(entry, context);
      addImportedPolicy(policy);
   }
   MoveDroppedPolicies(&previous, m_policyList, &m_deletedPolicyList);
}

void Template::importPolicies(json_t *data, ImportContext *context)
{
   SharedObjectArray<GenericAgentPolicy> previous = m_policyList;
   m_policyList.clear();
   json_t *policies = json_object_get(data, "agentPolicies");
   size_t index;
   json_t *element;
   // Jansson counts a null or non-array value as having no elements, so data without agentPolicies
   // drops all former policies, as in the other variant.
   json_array_foreach(policies, index, element)
   {
      if (!json_is_object(element))
         continue;
      json_t *type = json_object_get(element, "type");
      std::shared_ptr<GenericAgentPolicy> policy = CreateAgentPolicy(
          uuid::parse(json_object_get_text(element, "guid").cstr()), json_is_string(type) ? json_text_or_empty(type).cstr() : L"Unknown", id);
      policy->updateFromImport(element, context);
      addImportedPolicy(policy);
   }
   MoveDroppedPolicies(&previous, m_policyList, &m_deletedPolicyList);
}

void Template::updateFromImport(ConfigEntry *config, ImportContext *context, bool scriptsInV5Syntax)
{
   DataCollectionOwner::updateFromImport(config, context, scriptsInV5Syntax);
   // Only the lowest bit of the imported flags is passed on: 5 gives true, 4 gives false.
   AutoBindTarget::updateFromImport(*config, (config->getSubEntryValueAsUInt(L"flags") & 1) != 0, scriptsInV5Syntax);
   VersionableObject::updateFromImport(config);
   // The group and the policies change under one lock, so toJson, which takes the same mutex, sees
   // both old or both new.
   m_mutex.lock();
   m_exclusionGroup = config->getSubEntryValue(L"exclusionGroup", 0, L"");
   importPolicies(config, context);
   m_mutex.unlock();
   // The mark has to cover the agent policies too, since saveToDatabase writes and deletes their
   // rows only when their change flag is set.
   setModified(CHANGE_ALL);
}

void Template::updateFromImport(json_t *data, ImportContext *context)
{
   DataCollectionOwner::updateFromImport(data, context);
   AutoBindTarget::updateFromImport(data);
   VersionableObject::updateFromImport(data);
   m_mutex.lock();
   // A value that is absent or not a string clears the group; the old one is not kept.
   m_exclusionGroup = json_is_string(json_object_get(data, "exclusionGroup")) ? json_object_get_text(data, "exclusionGroup") : String();
   importPolicies(data, context);
   m_mutex.unlock();
   setModified(CHANGE_ALL);
}

// The template groups above the template, from the top down, following the
// first group among the parents at each level.
static json_t *TemplateGroupPath(const NetObj &object)
{
   json_t *path = json_array();
   std::unique_ptr<SharedObjectArray<NetObj>> parents(object.getParents(OBJECT_TEMPLATEGROUP));
   while (!parents->isEmpty())
   {
      std::shared_ptr<NetObj> group = parents->getShared(0);
      // Inserting at the front turns the upward walk into a top-down path: a template in "Disks",
      // itself in "Servers", gives "Servers", "Disks". A template outside any group gets an empty
      // array.
      json_array_insert_new(path, 0, json_string_w(group->getName()));
      parents.reset(group->getParents(OBJECT_TEMPLATEGROUP));
   }
   return path;
}

void Template::createExportRecord(json_t *array, StringList *problems) const
{
   json_t *record = json_object();
   json_object_set_new(record, "id", json_integer(id));
   wchar_t guidText[64];
   json_object_set_new(record, "guid", json_string_w(guid.toString(guidText)));
   json_object_set_new(record, "name", json_string_w(name));
   json_object_set_new(record, "comments", json_string_w(getComments().cstr()));
   json_object_set_new(record, "exclusionGroup", json_string_w(getExclusionGroup().cstr()));
   json_object_set_new(record, "path", TemplateGroupPath(*this));

   json_t *items = json_array();
   json_t *tables = json_array();
   // Items and tables are separated in a single pass under the read lock, so both arrays show the
   // same state of the list.
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
      json_array_append_new((item->getType() == DCO_TYPE_TABLE) ? tables : items, item->createExportRecord());
   m_itemsLock.unlock();
   json_t *dataCollection = json_object();
   json_object_set_new(dataCollection, "dcis", items);
   json_object_set_new(dataCollection, "dcTables", tables);
   json_object_set_new(record, "dataCollection", dataCollection);
   json_t *policies = json_array();
   m_mutex.lock();
   for (int i = 0; i < m_policyList.size(); i++)
   {
      json_t *policyRecord = m_policyList.get(i)->createExportRecord(problems);
      if (policyRecord == nullptr)
         continue;
      // The id is the position in the list counted from 1, and a policy that gave no record leaves
      // a gap: if the second of three is skipped, the ids are 1 and 3.
      json_object_set_new(policyRecord, "id", json_integer(i + 1));
      json_array_append_new(policies, policyRecord);
   }
   m_mutex.unlock();
   json_object_set_new(record, "agentPolicies", policies);
   json_t *autoBind = AutoBindTarget::createExportRecord();
   // Storing the object hands its reference to the record; an empty one is not stored and so has
   // to be released here.
   if (json_object_size(autoBind) > 0)
      json_object_set_new(record, "autoBind", autoBind);
   else
      json_decref(autoBind);
   json_array_append_new(array, record);
}
