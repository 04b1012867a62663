// NETCONF query definitions: named retrievals (which datastore, which
// filter, how long the agent may reuse the document) that NETCONF metrics
// name as "query:xpath". Loaded from table netconf_queries at activation;
// a definition never changes once published (a change replaces it), so
// holders read it unlocked.
//
// Thread-safety: any thread.
#pragma once

#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>
#include <memory>
#include <vector>

class ImportContext;
class OVCPMessage;
struct db_result_t;
typedef struct json_t json_t;

// Values travel unchanged to the agent, which refuses what it does not know.
enum NetconfDatastore : int16_t
{
   NETCONF_DATASTORE_OPERATIONAL_STATE = 0,
   NETCONF_DATASTORE_RUNNING_CONFIG = 1,
   NETCONF_DATASTORE_CANDIDATE_CONFIG = 2,
   NETCONF_DATASTORE_STARTUP_CONFIG = 3
};

enum NetconfFilterType : int16_t
{
   NETCONF_FILTER_TYPE_NONE = 0,
   NETCONF_FILTER_TYPE_SUBTREE = 1,
   NETCONF_FILTER_TYPE_XPATH = 2
};

class NetconfQueryDefinition
{
 public:
   // From a row of the columns id, guid, name, description, datastore,
   // filter_type, filter, cache_retention_time, request_timeout, flags.
   NetconfQueryDefinition(db_result_t *result, int row);
   // From a client's request: VID_QUERY_ID 0 takes a new id, a missing or
   // null VID_GUID a new GUID.
   explicit NetconfQueryDefinition(const OVCPMessage &msg);
   // From a JSON record, keeping id (0: a new one); a missing or null
   // "guid" a new GUID; numbers may come as texts in any base.
   NetconfQueryDefinition(json_t *json, uint32_t id);

   void fillMessage(OVCPMessage *msg) const;
   json_t *toJson() const;

   uint32_t getId() const { return m_id; }
   const uuid &getGuid() const { return m_guid; }
   const String &getName() const { return m_name; }
   const String &getDescription() const { return m_description; }
   int16_t getDatastore() const { return m_datastore; }
   int16_t getFilterType() const { return m_filterType; }
   // Subtree XML or an XPath expression; empty when the query has none.
   const String &getFilter() const { return m_filter; }
   // Seconds the agent may answer from the document it retrieved last.
   uint32_t getCacheRetentionTime() const { return m_cacheRetentionTime; }
   // Milliseconds; 0 leaves it to the agent.
   uint32_t getRequestTimeout() const { return m_requestTimeout; }
   // Kept for the clients; no bit means anything to the server or the agent.
   uint32_t getFlags() const { return m_flags; }

 private:
   uint32_t m_id;
   uuid m_guid;
   String m_name;
   String m_description;
   int16_t m_datastore;
   int16_t m_filterType;
   String m_filter;
   uint32_t m_cacheRetentionTime;
   uint32_t m_requestTimeout;
   uint32_t m_flags;
};

// Replaces the registry with the rows of the table; a failed select leaves
// it empty.
bool LoadNetconfQueryDefinitions();

// The definition of that name (ignoring case), id or GUID (the null GUID
// finds none), or empty.
std::shared_ptr<NetconfQueryDefinition> FindNetconfQueryDefinition(const wchar_t *name);
std::shared_ptr<NetconfQueryDefinition> FindNetconfQueryDefinition(uint32_t id);
std::shared_ptr<NetconfQueryDefinition> FindNetconfQueryDefinition(const uuid &guid);

// A copy of the registry taken under its lock.
std::vector<std::shared_ptr<NetconfQueryDefinition>> GetNetconfQueryDefinitions();
// Stores the definition and then replaces the one of its id in the
// registry, or adds it: RCC_SUCCESS or RCC_DB_FAILURE.
uint32_t ModifyNetconfQueryDefinition(const std::shared_ptr<NetconfQueryDefinition> &definition);
// RCC_SUCCESS, RCC_INVALID_OBJECT_ID (no definition of that id) or
// RCC_DB_FAILURE (the definition stays registered).
uint32_t DeleteNetconfQueryDefinition(uint32_t id);
// Appends toJson() of each listed definition that exists, in list order.
void ExportNetconfQueryDefinitions(json_t *array, size_t count, const uint32_t *ids);
// A definition of a configuration document: one of the same GUID is kept
// (or, with overwrite, replaced under its id unless another has the new
// name), a new one may not take a name in use. The log lines go to the
// import's context; false on failure.
bool ImportNetconfQueryDefinition(json_t *json, bool overwrite, ImportContext *context);
