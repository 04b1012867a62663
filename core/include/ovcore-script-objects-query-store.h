// Predefined object queries: named query scripts kept in tables
// object_queries and input_fields, each with the input fields whose values
// its caller supplies, held in a registry by ID and run through the object
// query engine (ovcore-script-objects-query.h). The registry is filled at
// activation by LoadObjectQueries (ovcore-objects.h).
//
// Thread-safety: any thread. A query is never changed once built: a change
// replaces it in the registry, so whoever holds a query keeps a consistent
// copy after it was replaced or deleted.
#pragma once

#include <ovcore-objects-input-fields.h>
#include <ovcore-script-objects-query.h>

#include <ovstring.h>
#include <ovuuid.h>

#include <jansson.h>

#include <cstdint>
#include <memory>
#include <vector>

class OVCPMessage;
class OVSL_Program;
struct db_handle_t;
struct db_result_t;

#define MAX_OBJECT_QUERY_NAME 64
// The system right that lets a client store and delete the queries.
#define SYSTEM_ACCESS_MANAGE_OBJECT_QUERIES UINT64_C(0x800000000000)

class ObjectQuery
{
 public:
   // A new ID and GUID are given when the message has none.
   explicit ObjectQuery(const OVCPMessage &msg);
   // Row of "SELECT id,guid,name,description,script FROM object_queries";
   // the input fields are read through hdb.
   ObjectQuery(db_handle_t *hdb, db_result_t *result, int row);
   ~ObjectQuery();
   ObjectQuery(const ObjectQuery &) = delete;
   ObjectQuery &operator=(const ObjectQuery &) = delete;

   uint32_t getId() const { return m_id; }
   const uuid &getGuid() const { return m_guid; }
   const wchar_t *getName() const { return m_name; }
   const String &getDescription() const { return m_description; }
   const String &getSource() const { return m_source; }
   bool isCompiled() const { return m_compiledScript != nullptr; }
   const std::vector<InputField> &getInputFields() const { return m_inputFields; }

   // Returns the first field ID after the query's.
   uint32_t fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   // Each writes all its rows or none.
   bool saveToDatabase(db_handle_t *hdb) const;
   bool deleteFromDatabase(db_handle_t *hdb) const;

 private:
   void compile();
   void loadInputFields(db_handle_t *hdb);

   uint32_t m_id;
   uuid m_guid;
   wchar_t m_name[MAX_OBJECT_QUERY_NAME];
   String m_description;
   String m_source;
   std::unique_ptr<OVSL_Program> m_compiledScript; // null when the source does not compile
   std::vector<InputField> m_inputFields;
};

// Fills the registry from the tables; once, at activation.
bool LoadObjectQueries();
// Every query from field 0x10000000 up and their number in VID_NUM_ELEMENTS.
// Client result code.
uint32_t GetObjectQueries(OVCPMessage *msg);
// A new array of {"id", "name"}, the caller's.
json_t *GetObjectQueriesList();
// Creates or replaces the query the message describes; the ID used goes to
// queryId. Client result code.
uint32_t ModifyObjectQuery(const OVCPMessage &msg, uint32_t *queryId);
// Client result code; a query that cannot be deleted stays as it was.
uint32_t DeleteObjectQuery(uint32_t queryId);

// QueryObjects with the stored query's source: null with "Invalid object
// query ID" when there is no such query.
ObjectArray<ObjectQueryResult> *FindAndExecuteObjectQueries(uint32_t queryId, uint32_t rootObjectId, uint32_t userId, wchar_t *errorMessage,
                                                            size_t errorMessageSize, const std::function<void(int)> &progressCallback,
                                                            bool readAllComputedFields, const StringList *fields, const StringList *orderBy,
                                                            const StringMap *inputFields, uint32_t contextObjectId, uint32_t limit);
