// A template's rows: its exclusion group in `templates`, its targets in `dct_node_map`, and
// its agent policies, dropped ones deleted before the list is written.
#include "ovcore-classes-template.h"
#include "ovcore-comm-agent-policy.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

// Loads, saves and deletes a template with its exclusion group, its links to targets and its agent
// policies. Each of the three begins with the DataCollectionOwner part, and a save writes only
// what the change flags mark. Policies live in two lists: m_policyList holds the current ones, and
// m_deletedPolicyList those whose rows a later save still has to remove. Both are guarded by
// m_mutex while they are saved or deleted.
static const wchar_t *const s_templateColumns[] = {L"exclusion_group", nullptr};

bool Template::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!DataCollectionOwner::loadFromDatabase(hdb, objectId, preparedStatements) || !AutoBindTarget::loadFromDatabase(hdb, objectId) ||
       !VersionableObject::loadFromDatabase(hdb, objectId) ||
       !loadCachedRows(hdb, preparedStatements, LOAD_SLOT_TEMPLATE, L"SELECT exclusion_group FROM templates WHERE id=?",
                       [this](db_result_t *result, int row) { m_exclusionGroup = DBGetFieldAsString(result, row, 0); }))
      return false;
   if (!loadPolicies(hdb))
      return false;
   // A deleted template is loaded without its links, so it does not become a parent of its former
   // targets again.
   if (!isDeleted())
      loadTargets(hdb, preparedStatements);
   return true;
}

bool Template::loadPolicies(db_handle_t *hdb)
{
   db_result_t *result = SelectOnObject(hdb, id, L"SELECT guid,policy_type FROM ap_common WHERE owner_id=?");
   // Only a failed query makes the load fail. A policy that cannot be read is logged below and
   // left out, and the template loads with the others.
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      wchar_t guidText[64], type[MAX_POLICY_TYPE];
      DBGetField(result, i, 0, guidText, 64);
      DBGetField(result, i, 1, type, MAX_POLICY_TYPE);
      std::shared_ptr<GenericAgentPolicy> policy = CreateAgentPolicy(uuid::parse(guidText), type, id);
      if (policy->loadFromDatabase(hdb))
         m_policyList.add(policy);
      else
         ovlog_write_tag(OVLOG_ERROR, L"obj.init", L"Template %ls [%u]: cannot load agent policy %ls", name, id, guidText);
   }
   DBFreeResult(result);
   return true;
}

// Rows of dropped policies go first, so that a policy moved back under the
// same GUID is written again afterwards. The dropped ones leave the list
// only once the deletion committed: after a rollback the next save tries
// again.
bool Template::savePolicies(db_handle_t *hdb)
{
   // Held through all the writes, so neither list can change under the same mutex between the
   // deletions and the saves.
   LockGuard guard(m_mutex);
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_deletedPolicyList)
      if (!policy->deleteFromDatabase(hdb))
         return false;
   // The callback works from its own copy, because more policies may be dropped before the commit.
   // If A is deleted by this save and B is dropped afterwards, only A leaves the list and B waits
   // for the next save.
   SharedObjectArray<GenericAgentPolicy> deleted = m_deletedPolicyList;
   DBAfterCommit(hdb,
                 [this, deleted]
                 {
                    // The guard above covers only savePolicies itself, so the callback locks anew.
                    // It also uses the captured this, so the template has to exist until the
                    // commit.
                    LockGuard guard(m_mutex);
                    for (const std::shared_ptr<GenericAgentPolicy> &policy : deleted)
                       m_deletedPolicyList.remove(policy.get());
                 });
   for (const std::shared_ptr<GenericAgentPolicy> &policy : m_policyList)
      if (!policy->saveToDatabase(hdb))
         return false;
   return true;
}

void Template::loadTargets(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   IntegerArray<uint32_t> targetIds;
   loadChildIds(hdb, preparedStatements, LOAD_SLOT_TEMPLATE_TARGETS, L"SELECT node_id FROM dct_node_map WHERE template_id=?", &targetIds);
   std::shared_ptr<NetObj> parent = self();
   for (int i = 0; i < targetIds.size(); i++)
   {
      uint32_t targetId = targetIds.get(i);
      // Finds only objects that are already registered, so the targets have to be loaded before
      // their templates. A row that names a missing object or one that collects no data is logged
      // and skipped, and the remaining targets are still linked.
      std::shared_ptr<NetObj> target = FindObjectById(targetId);
      if (target == nullptr)
         ovlog_write_tag(OVLOG_ERROR, L"obj.init",
                         L"Inconsistent database: template object %ls [%u] has reference to non-existent object [%u]", name, id, targetId);
      else if (!target->isDataCollectionTarget())
         ovlog_write_tag(
             OVLOG_ERROR, L"obj.init",
             L"Inconsistent database: template object %ls [%u] has reference to object %ls [%u] which is not data collection target", name,
             id, target->getName(), targetId);
      else
         linkObjects(parent, target);
   }
}

bool Template::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionOwner::saveToDatabase(hdb))
      return false;
   if (isModified(CHANGE_CLASS_DATA) && !mergeClassRow(hdb, L"templates", s_templateColumns,
                                                       [this](db_statement_t *statement) {
                                                          DBBind(statement, 1, DB_SQLTYPE_TEXT, m_exclusionGroup.cstr(), DB_BIND_TRANSIENT);
                                                       }))
      return false;
   if (isModified(CHANGE_RELATIONS) &&
       !saveChildIds(hdb, L"dct_node_map", L"template_id", L"node_id"))
      return false;
   // Automatic binding and version data are saved on the same flag as the exclusion group, so a
   // change to either has to set CHANGE_CLASS_DATA to reach the database.
   if (isModified(CHANGE_CLASS_DATA) && (!AutoBindTarget::saveToDatabase(hdb) || !VersionableObject::saveToDatabase(hdb)))
      return false;
   // With the policy flag unset this is true at once and both policy lists stay as they are.
   return !isModified(CHANGE_AGENT_POLICIES) || savePolicies(hdb);
}

bool Template::deleteFromDatabase(db_handle_t *hdb)
{
   if (!DataCollectionOwner::deleteFromDatabase(hdb) || !ExecuteQueryOnObject(hdb, id, L"DELETE FROM templates WHERE id=?") ||
       !ExecuteQueryOnObject(hdb, id, L"DELETE FROM dct_node_map WHERE template_id=?") || !AutoBindTarget::deleteFromDatabase(hdb) ||
       !VersionableObject::deleteFromDatabase(hdb))
      return false;
   LockGuard guard(m_mutex);
   // Dropped policies that no save has removed yet may still have rows, so both lists are gone
   // through.
   for (const SharedObjectArray<GenericAgentPolicy> *list : {&m_policyList, &m_deletedPolicyList})
      for (const std::shared_ptr<GenericAgentPolicy> &policy : *list)
         if (!policy->deleteFromDatabase(hdb))
            return false;
   return true;
}
