// A cloud resource's rows in `resources` and `resource_tags`, beside the
// data collection target's, and its links restored after the tree load.
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-resource.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovunicode-string.h>

#include <utility>
#include <vector>

static const wchar_t *const s_resourceColumns[] = {
    L"parent_id",      L"cloud_resource_id", L"resource_type",       L"region",         L"state", L"provider_state",
    L"linked_node_id", L"account_id",        L"last_discovery_time", L"connector_data", nullptr};

bool Resource::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionTarget::saveToDatabase(hdb))
      return false;
   if (!isModified(CHANGE_CLOUD_DATA))
      return true;
   bool saved = mergeClassRow(hdb, L"resources", s_resourceColumns,
                              [this](db_statement_t *statement)
                              {
                                 DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_parentId);
                                 DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_cloudResourceId.cstr(), DB_BIND_TRANSIENT);
                                 DBBind(statement, 3, DB_SQLTYPE_VARCHAR, String(m_resourceType.c_str()).cstr(), DB_BIND_TRANSIENT);
                                 DBBind(statement, 4, DB_SQLTYPE_VARCHAR, String(m_region.c_str()).cstr(), DB_BIND_TRANSIENT);
                                 DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_state));
                                 DBBind(statement, 6, DB_SQLTYPE_VARCHAR, String(m_providerState.c_str()).cstr(), DB_BIND_TRANSIENT);
                                 DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_linkedNodeId);
                                 DBBind(statement, 8, DB_SQLTYPE_VARCHAR, String(m_accountId.c_str()).cstr(), DB_BIND_TRANSIENT);
                                 DBBind(statement, 9, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_lastDiscoveryTime));
                                 DBBind(statement, 10, DB_SQLTYPE_TEXT, String(m_connectorData.c_str()).cstr(), DB_BIND_TRANSIENT);
                              });
   if (!saved || !ExecuteQueryOnObject(hdb, id, L"DELETE FROM resource_tags WHERE resource_id=?"))
      return false;
   std::vector<std::pair<String, String>> tags;
   m_mutex.lock();
   if (m_tags != nullptr)
   {
      for (auto tag : *m_tags)
         tags.emplace_back(String(tag.key), String(tag.value));
   }
   m_mutex.unlock();
   return insertRows(hdb, L"INSERT INTO resource_tags (resource_id,tag_key,tag_value) VALUES (?,?,?)", static_cast<int>(tags.size()),
                     [&tags](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_VARCHAR, tags[i].first.cstr(), DB_BIND_STATIC);
                        DBBind(statement, 3, DB_SQLTYPE_VARCHAR, tags[i].second.cstr(), DB_BIND_STATIC);
                     });
}

bool Resource::deleteFromDatabase(db_handle_t *hdb)
{
   return DataCollectionTarget::deleteFromDatabase(hdb) &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM resource_tags WHERE resource_id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM resources WHERE id=?");
}

void Resource::readRow(db_result_t *result)
{
   m_parentId = DBGetFieldUInt32(result, 0, 0);
   m_cloudResourceId = DBGetFieldAsString(result, 0, 1);
   m_resourceType = WideToUTF8(DBGetFieldAsString(result, 0, 2));
   m_region = WideToUTF8(DBGetFieldAsString(result, 0, 3));
   m_state = static_cast<int16_t>(DBGetFieldInt32(result, 0, 4));
   m_providerState = WideToUTF8(DBGetFieldAsString(result, 0, 5));
   m_linkedNodeId = DBGetFieldUInt32(result, 0, 6);
   m_accountId = WideToUTF8(DBGetFieldAsString(result, 0, 7));
   m_lastDiscoveryTime = static_cast<time_t>(DBGetFieldInt64(result, 0, 8));
   m_connectorData = WideToUTF8(DBGetFieldAsString(result, 0, 9));
}

bool Resource::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!loadCommonPart(hdb, objectId, preparedStatements) || !DataCollectionTarget::loadFromDatabase(hdb, objectId, preparedStatements) ||
       !loadCachedRow(hdb, preparedStatements, LOAD_SLOT_RESOURCE,
                      L"SELECT parent_id,cloud_resource_id,resource_type,region,state,provider_state,linked_node_id,account_id,"
                      L"last_discovery_time,connector_data FROM resources WHERE id=?",
                      [this](db_result_t *result) { readRow(result); }))
      return false;
   // A failed select of the tags leaves the resource without them.
   loadCachedRows(hdb, preparedStatements, LOAD_SLOT_RESOURCE_TAGS, L"SELECT tag_key,tag_value FROM resource_tags WHERE resource_id=?",
                  [this](db_result_t *result, int row)
                  {
                     if (m_tags == nullptr)
                        m_tags = new StringMap();
                     m_tags->set(DBGetFieldAsString(result, row, 0), DBGetFieldAsString(result, row, 1));
                  });
   return true;
}

// The stored parent IDs lead up to the domain, whatever order the links
// come back in after the load.
static std::shared_ptr<CloudDomain> FindOwnerDomain(std::shared_ptr<NetObj> object)
{
   for (int depth = 0; (object != nullptr) && (depth < 256); depth++)
   {
      if (object->getObjectClass() == OBJECT_CLOUDDOMAIN)
         return std::static_pointer_cast<CloudDomain>(object);
      if (object->getObjectClass() != OBJECT_RESOURCE)
         return nullptr;
      object = FindObjectById(static_cast<Resource &>(*object).getParentId());
   }
   return nullptr;
}

void Resource::postLoad()
{
   DataCollectionTarget::postLoad();
   uint32_t parentId = getParentId();
   if (parentId == 0)
      return;
   std::shared_ptr<NetObj> parent = FindObjectById(parentId);
   if (parent == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, L"obj.init",
                      L"Inconsistent database: resource \"%ls\" [%u] has reference to non-existing parent object [%u]", name, id, parentId);
      return;
   }
   linkObjects(parent, self());
   setOwnerDomain(FindOwnerDomain(parent));
}
