// The registry of NETCONF query definitions and their stored form.
#include "ovcore-config-tools-netconf-queries.h"
#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-ids.h"
#include "message-text.h"
#include "../kernel/pooled-connection.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <mutex>
#include <vector>

#define NETCONF_QUERIES_DEBUG_TAG L"netconf"

// Guards the list, not the definitions in it. An update puts a new object in the list instead of
// editing the old one, so a definition handed out earlier stays as it was for whoever holds it.
static std::mutex s_netconfQueriesLock;
static std::vector<std::shared_ptr<NetconfQueryDefinition>> s_netconfQueries;

// Columns are read by position, so the order has to match the SELECT in
// LoadNetconfQueryDefinitions, from id at 0 to flags at 9.
NetconfQueryDefinition::NetconfQueryDefinition(db_result_t *result, int row)
    : m_id(DBGetFieldUInt32(result, row, 0)), m_guid(DBGetFieldGUID(result, row, 1)), m_name(DBGetFieldAsString(result, row, 2)),
      m_description(DBGetFieldAsString(result, row, 3)), m_datastore(static_cast<int16_t>(DBGetFieldInt32(result, row, 4))),
      m_filterType(static_cast<int16_t>(DBGetFieldInt32(result, row, 5))), m_filter(DBGetFieldAsString(result, row, 6)),
      m_cacheRetentionTime(DBGetFieldUInt32(result, row, 7)), m_requestTimeout(DBGetFieldUInt32(result, row, 8)),
      m_flags(DBGetFieldUInt32(result, row, 9))
{
}

NetconfQueryDefinition::NetconfQueryDefinition(const OVCPMessage &msg)
    : m_id(msg.getFieldAsUInt32(VID_QUERY_ID)), m_guid(msg.getFieldAsGUID(VID_GUID)), m_name(MessageText(msg, VID_NAME).c_str()),
      m_description(MessageText(msg, VID_DESCRIPTION).c_str()), m_datastore(msg.getFieldAsInt16(VID_NETCONF_DATASTORE)),
      m_filterType(msg.getFieldAsInt16(VID_NETCONF_FILTER_TYPE)), m_filter(MessageText(msg, VID_FILTER).c_str()),
      m_cacheRetentionTime(msg.getFieldAsUInt32(VID_RETENTION_TIME)), m_requestTimeout(msg.getFieldAsUInt32(VID_TIMEOUT)),
      m_flags(msg.getFieldAsUInt32(VID_FLAGS))
{
   // An id of 0 in the message asks for a new definition. CreateUniqueId may itself give 0, which
   // cannot be reported from here; ModifyNetconfQueryDefinition tests for it before saving.
   if (m_id == 0)
      m_id = CreateUniqueId(IDG_NETCONF_QUERY);
   // A definition sent without a GUID gets its own, so that it can be found by GUID later.
   if (m_guid.isNull())
      m_guid = uuid::generate();
}

// Writes the same fields that the message constructor reads, so a definition sent to a client and
// returned unchanged keeps its id and GUID. A field added to one belongs in the other.
void NetconfQueryDefinition::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_QUERY_ID, m_id);
   msg->setField(VID_GUID, m_guid);
   msg->setField(VID_NAME, m_name.cstr());
   msg->setField(VID_DESCRIPTION, m_description.cstr());
   msg->setField(VID_NETCONF_DATASTORE, m_datastore);
   msg->setField(VID_NETCONF_FILTER_TYPE, m_filterType);
   msg->setField(VID_FILTER, m_filter.cstr());
   msg->setField(VID_RETENTION_TIME, m_cacheRetentionTime);
   msg->setField(VID_TIMEOUT, m_requestTimeout);
   msg->setField(VID_FLAGS, m_flags);
}

bool LoadNetconfQueryDefinitions()
{
   // Filled without the lock, so lookups are not held up by the database; the lock covers only the
   // swap at the end.
   std::vector<std::shared_ptr<NetconfQueryDefinition>> loaded;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool selected =
       DBReadRows(DBSelect(hdb, L"SELECT id,guid,name,description,datastore,filter_type,filter,cache_retention_time,"
                                L"request_timeout,flags FROM netconf_queries"),
                  [&loaded](db_result_t *result, int row) { loaded.push_back(std::make_shared<NetconfQueryDefinition>(result, row)); });
   DBConnectionPoolReleaseConnection(hdb);
   // Logged before the move below, after which the size of the loaded list no longer tells the
   // count.
   if (selected)
      ovlog_debug_tag(NETCONF_QUERIES_DEBUG_TAG, 2, L"%d NETCONF query definitions loaded", static_cast<int>(loaded.size()));
   else
      ovlog_write_tag(OVLOG_ERROR, NETCONF_QUERIES_DEBUG_TAG, L"NETCONF query definitions cannot be loaded due to database failure");
   std::lock_guard<std::mutex> guard(s_netconfQueriesLock);
   s_netconfQueries = std::move(loaded);
   return selected;
}

// Runs the predicate with the mutex held, and std::mutex is not recursive, so a predicate must not
// call back into the registry. The shared pointer returned stays valid after the lock is released,
// even if the definition is then deleted or replaced.
template <typename Predicate> static std::shared_ptr<NetconfQueryDefinition> FindFirst(Predicate matches)
{
   std::lock_guard<std::mutex> guard(s_netconfQueriesLock);
   for (const auto &query : s_netconfQueries)
   {
      if (matches(*query))
         return query;
   }
   return nullptr;
}

std::shared_ptr<NetconfQueryDefinition> FindNetconfQueryDefinition(const wchar_t *name)
{
   return FindFirst([name](const NetconfQueryDefinition &query) { return query.getName().equalsIgnoreCase(name); });
}

std::shared_ptr<NetconfQueryDefinition> FindNetconfQueryDefinition(uint32_t id)
{
   return FindFirst([id](const NetconfQueryDefinition &query) { return query.getId() == id; });
}

std::shared_ptr<NetconfQueryDefinition> FindNetconfQueryDefinition(const uuid &guid)
{
   // A null GUID identifies nothing, so it finds no definition, not even a stored one whose GUID
   // is null.
   if (guid.isNull())
      return nullptr;
   return FindFirst([&guid](const NetconfQueryDefinition &query) { return query.getGuid().equals(guid); });
}

// A snapshot: the vector is copied under the lock, so the caller can walk it freely while the
// registry changes. The definitions themselves are shared, not copied.
std::vector<std::shared_ptr<NetconfQueryDefinition>> GetNetconfQueryDefinitions()
{
   std::lock_guard<std::mutex> guard(s_netconfQueriesLock);
   return s_netconfQueries;
}

static bool SaveNetconfQueryDefinition(const NetconfQueryDefinition &definition)
{
   // The order fixes the parameter numbers below: the nine columns are 1 to 9 and the id follows
   // as 10. A new column goes before the closing null and moves the id's number up by one.
   static const wchar_t *const columns[] = {L"guid",        L"name",   L"description",          L"datastore",
                                            L"filter_type", L"filter", L"cache_retention_time", L"request_timeout",
                                            L"flags",       nullptr};
   // Declared before the statement and therefore destroyed after it, so the statement does not
   // outlive its connection.
   PooledConnection hdb;
   DBStatementOwner statement = DBPrepareMerge(hdb, L"netconf_queries", L"id", definition.getId(), columns);
   bool saved = false;
   if (statement != nullptr)
   {
      // The GUID's text is a temporary that is gone at the end of this line, before the statement
      // runs, hence DB_BIND_TRANSIENT.
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, definition.getGuid().toString().cstr(), DB_BIND_TRANSIENT);
      DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, definition.getName().cstr(), DB_BIND_STATIC);
      DBBind(statement.get(), 3, DB_SQLTYPE_VARCHAR, definition.getDescription().cstr(), DB_BIND_STATIC);
      DBBind(statement.get(), 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(definition.getDatastore()));
      DBBind(statement.get(), 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(definition.getFilterType()));
      DBBind(statement.get(), 6, DB_SQLTYPE_TEXT, definition.getFilter().cstr(), DB_BIND_STATIC);
      DBBind(statement.get(), 7, DB_SQLTYPE_INTEGER, definition.getCacheRetentionTime());
      DBBind(statement.get(), 8, DB_SQLTYPE_INTEGER, definition.getRequestTimeout());
      DBBind(statement.get(), 9, DB_SQLTYPE_INTEGER, definition.getFlags());
      DBBind(statement.get(), 10, DB_SQLTYPE_INTEGER, definition.getId());
      saved = DBExecute(statement.get());
   }
   return saved;
}

uint32_t ModifyNetconfQueryDefinition(const std::shared_ptr<NetconfQueryDefinition> &definition)
{
   // A new definition whose identifier the database refused.
   if ((definition->getId() == 0) || !SaveNetconfQueryDefinition(*definition))
      return RCC_DB_FAILURE;
   // Reached only after the row is stored, so a failed save leaves the registry as it was. The
   // mutex is not held during the write, which keeps lookups from waiting for the database.
   std::lock_guard<std::mutex> guard(s_netconfQueriesLock);
   for (auto &query : s_netconfQueries)
   {
      if (query->getId() == definition->getId())
      {
         // Keeps the definition's place in the list; a new id falls through the loop and is
         // appended.
         query = definition;
         return RCC_SUCCESS;
      }
   }
   s_netconfQueries.push_back(definition);
   return RCC_SUCCESS;
}

// Finds and removes under one hold of the lock, so that of two deletions of the same id only one
// gets the definition and the other gets null.
static std::shared_ptr<NetconfQueryDefinition> TakeFromRegistry(uint32_t id)
{
   std::lock_guard<std::mutex> guard(s_netconfQueriesLock);
   for (auto it = s_netconfQueries.begin(); it != s_netconfQueries.end(); ++it)
   {
      if ((*it)->getId() == id)
      {
         // Copied before the erase, which destroys the list's own pointer and could otherwise free
         // the definition.
         std::shared_ptr<NetconfQueryDefinition> taken = *it;
         s_netconfQueries.erase(it);
         return taken;
      }
   }
   return nullptr;
}

uint32_t DeleteNetconfQueryDefinition(uint32_t id)
{
   // Taken out of memory before the row is deleted, so lookups stop finding it at once and the
   // database work runs without the mutex.
   std::shared_ptr<NetconfQueryDefinition> taken = TakeFromRegistry(id);
   if (taken == nullptr)
      return RCC_INVALID_OBJECT_ID;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool deleted = ExecuteQueryOnObject(hdb, id, L"DELETE FROM netconf_queries WHERE id=?");
   DBConnectionPoolReleaseConnection(hdb);
   if (deleted)
      return RCC_SUCCESS;
   // The row is still stored, so the definition goes back into the registry, now at the end of the
   // list rather than in its former place.
   std::lock_guard<std::mutex> guard(s_netconfQueriesLock);
   s_netconfQueries.push_back(taken);
   return RCC_DB_FAILURE;
}
