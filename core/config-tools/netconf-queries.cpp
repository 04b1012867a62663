// The registry of NETCONF query definitions and their stored form.
#include "ovcore-config-tools-netconf-queries.h"

#include <ovdb.h>
#include <ovlog.h>

#include <mutex>
#include <vector>

#define NETCONF_QUERIES_DEBUG_TAG L"netconf"

static std::mutex s_netconfQueriesLock;
static std::vector<std::shared_ptr<NetconfQueryDefinition>> s_netconfQueries;

NetconfQueryDefinition::NetconfQueryDefinition(db_result_t *result, int row)
    : m_id(DBGetFieldUInt32(result, row, 0)), m_name(DBGetFieldAsString(result, row, 2)),
      m_datastore(static_cast<int16_t>(DBGetFieldInt32(result, row, 4))),
      m_filterType(static_cast<int16_t>(DBGetFieldInt32(result, row, 5))), m_filter(DBGetFieldAsString(result, row, 6)),
      m_cacheRetentionTime(DBGetFieldUInt32(result, row, 7)), m_requestTimeout(DBGetFieldUInt32(result, row, 8))
{
}

void LoadNetconfQueryDefinitions()
{
   std::vector<std::shared_ptr<NetconfQueryDefinition>> loaded;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool selected =
       DBReadRows(DBSelect(hdb, L"SELECT id,guid,name,description,datastore,filter_type,filter,cache_retention_time,"
                                L"request_timeout,flags FROM netconf_queries"),
                  [&loaded](db_result_t *result, int row) { loaded.push_back(std::make_shared<NetconfQueryDefinition>(result, row)); });
   DBConnectionPoolReleaseConnection(hdb);
   if (selected)
      ovlog_debug_tag(NETCONF_QUERIES_DEBUG_TAG, 2, L"%d NETCONF query definitions loaded", static_cast<int>(loaded.size()));
   else
      ovlog_write_tag(OVLOG_ERROR, NETCONF_QUERIES_DEBUG_TAG, L"NETCONF query definitions cannot be loaded due to database failure");
   std::lock_guard<std::mutex> guard(s_netconfQueriesLock);
   s_netconfQueries = std::move(loaded);
}

std::shared_ptr<NetconfQueryDefinition> FindNetconfQueryDefinition(const wchar_t *name)
{
   std::lock_guard<std::mutex> guard(s_netconfQueriesLock);
   for (const auto &query : s_netconfQueries)
   {
      if (query->getName().equalsIgnoreCase(name))
         return query;
   }
   return nullptr;
}
