// The registry of predefined object queries: loaded at activation, changed
// on clients' requests, listed and run.
#include "ovcore-script-objects-query-store.h"

#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-index.h"

#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

// Keeps the predefined queries in memory by identifier, in step with the database. Loading fills
// the index; a change or deletion writes to the database first, touches the index only if that
// succeeded, and then notifies the client sessions. A failed write therefore leaves the listed
// queries as they were.
static SharedPointerIndex<ObjectQuery> s_objectQueries;

bool LoadObjectQueries()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT id,guid,name,description,script FROM object_queries");
   // Only a failed SELECT counts as failure; an empty table loads successfully with no queries.
   bool loaded = (result != nullptr);
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
      {
         // The constructor reads the input fields over the same connection while this result is
         // still open, so the result is freed only after the loop.
         auto query = std::make_shared<ObjectQuery>(hdb, result, row);
         s_objectQueries.put(query->getId(), query);
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return loaded;
}

uint32_t GetObjectQueries(OVCPMessage *msg)
{
   uint32_t fieldId = VID_LIST_BASE;
   uint32_t count = 0;
   s_objectQueries.forEach(
       [msg, &fieldId, &count](ObjectQuery *query)
       {
          // Queries take different numbers of identifiers, so each starts where the one before
          // ended. If the first has two input fields, it fills 30 and the second begins at
          // VID_LIST_BASE + 30.
          fieldId = query->fillMessage(msg, fieldId);
          count++;
          return EnumerationCallbackResult::CONTINUE;
       });
   msg->setField(VID_NUM_ELEMENTS, count);
   return RCC_SUCCESS;
}

json_t *GetObjectQueriesList()
{
   json_t *list = json_array();
   s_objectQueries.forEach(
       [list](ObjectQuery *query)
       {
          json_t *entry = json_object();
          // The "_new" calls take over the references passed to them, so nothing is released here;
          // the finished list belongs to the caller.
          json_object_set_new(entry, "id", json_integer(query->getId()));
          json_object_set_new(entry, "name", json_string_w(query->getName()));
          json_array_append_new(list, entry);
          return EnumerationCallbackResult::CONTINUE;
       });
   return list;
}

uint32_t ModifyObjectQuery(const OVCPMessage &msg, uint32_t *queryId)
{
   // The query is rebuilt whole from the message, not merged with the one in the index, so texts
   // and input fields the client leaves out are not carried over.
   auto query = std::make_shared<ObjectQuery>(msg);
   // A new query whose identifier the database refused.
   if (query->getId() == 0)
      return RCC_DB_FAILURE;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = query->saveToDatabase(hdb);
   // Released before the result is tested, so a failed save returns the connection to the pool
   // too.
   DBConnectionPoolReleaseConnection(hdb);
   if (!saved)
      return RCC_DB_FAILURE;

   s_objectQueries.put(query->getId(), query);
   *queryId = query->getId();
   NotifyClientSessions(NOTIFY_OBJECT_QUERY_UPDATED, query->getId());
   return RCC_SUCCESS;
}

uint32_t DeleteObjectQuery(uint32_t queryId)
{
   // The shared pointer keeps the query valid through the database work, even if it leaves the
   // index meanwhile.
   std::shared_ptr<ObjectQuery> query = s_objectQueries.get(queryId);
   if (query == nullptr)
      return RCC_INVALID_OBJECT_QUERY_ID;

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool deleted = query->deleteFromDatabase(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   if (!deleted)
      return RCC_DB_FAILURE;

   s_objectQueries.remove(queryId);
   NotifyClientSessions(NOTIFY_OBJECT_QUERY_DELETED, queryId);
   return RCC_SUCCESS;
}

ObjectArray<ObjectQueryResult> *FindAndExecuteObjectQueries(uint32_t queryId, uint32_t rootObjectId, uint32_t userId, wchar_t *errorMessage,
                                                            size_t errorMessageSize, const std::function<void(int)> &progressCallback,
                                                            bool readAllComputedFields, const StringList *fields, const StringList *orderBy,
                                                            const StringMap *inputFields, uint32_t contextObjectId, uint32_t limit)
{
   std::shared_ptr<ObjectQuery> query = s_objectQueries.get(queryId);
   if (query == nullptr)
   {
      wcslcpy(errorMessage, L"Invalid object query ID", errorMessageSize);
      return nullptr;
   }
   // The engine compiles the stored source anew for this run, so a script that failed to compile
   // at loading reports its error through errorMessage here. The two closing nulls mean that the
   // caller gets neither the script's metadata nor its printed output.
   return QueryObjects(query->getSource(), rootObjectId, userId, errorMessage, errorMessageSize, progressCallback, readAllComputedFields,
                       fields, orderBy, inputFields, contextObjectId, limit, nullptr, nullptr);
}
