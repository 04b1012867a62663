// The registry of web service definitions and its stored form in tables
// websvc_definitions and websvc_headers. Names are compared ignoring case.
#include "ovcore-dc-services-websvc.h"
#include "ovcore-dc-services.h"
#include "ovcore-kernel-stored-secrets.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>

#include <map>
#include <vector>

#define WEBSVC_DEBUG_TAG L"websvc"

static Mutex s_definitionsLock;
static std::vector<std::shared_ptr<WebServiceDefinition>> s_definitions;

// The password is encrypted under the GUID, which every reader of the row
// has beside it; false when it cannot be, so that a save never stores a
// definition whose password it lost.
static bool StoredPassword(const WebServiceDefinition &definition, String *stored)
{
   return definition.password.isEmpty() || EncryptStoredSecret(definition.guid.toString().cstr(), definition.password.cstr(), stored);
}

static std::shared_ptr<WebServiceDefinition> DefinitionFromRow(db_result_t *result, int row)
{
   auto definition = std::make_shared<WebServiceDefinition>();
   definition->id = DBGetFieldUInt32(result, row, 0);
   definition->guid = DBGetFieldGUID(result, row, 1);
   definition->name = DBGetFieldAsString(result, row, 2);
   definition->url = DBGetFieldAsString(result, row, 3);
   definition->httpRequestMethod = static_cast<HttpRequestMethod>(DBGetFieldInt32(result, row, 4));
   definition->requestData = DBGetFieldAsString(result, row, 5);
   definition->authType = static_cast<WebServiceAuthType>(DBGetFieldInt32(result, row, 6));
   definition->login = DBGetFieldAsString(result, row, 7);
   definition->password = DecryptStoredSecret(definition->guid.toString().cstr(), DBGetFieldAsString(result, row, 8).cstr());
   definition->cacheRetentionTime = DBGetFieldUInt32(result, row, 9);
   definition->requestTimeout = DBGetFieldUInt32(result, row, 10);
   definition->description = DBGetFieldAsString(result, row, 11);
   definition->flags = DBGetFieldUInt32(result, row, 12);
   return definition;
}

static bool LoadHeaders(db_handle_t *hdb, std::map<uint32_t, StringMap> *headers)
{
   return DBReadRows(DBSelect(hdb, L"SELECT websvc_id,name,value FROM websvc_headers"),
                     [headers](db_result_t *result, int row)
                     {
                        String name = DBGetFieldAsString(result, row, 1);
                        if (!name.isEmpty() && !DBIsNull(result, row, 2))
                           (*headers)[DBGetFieldUInt32(result, row, 0)].set(name.cstr(), DBGetFieldAsString(result, row, 2).cstr());
                     });
}

bool LoadWebServiceDefinitions()
{
   std::vector<std::shared_ptr<WebServiceDefinition>> loaded;
   std::map<uint32_t, StringMap> headers;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool selected = DBReadRows(DBSelect(hdb, L"SELECT id,guid,name,url,http_request_method,request_data,auth_type,login,password,"
                                            L"cache_retention_time,request_timeout,description,flags FROM websvc_definitions"),
                              [&loaded](db_result_t *result, int row) { loaded.push_back(DefinitionFromRow(result, row)); }) &&
                   LoadHeaders(hdb, &headers);
   DBConnectionPoolReleaseConnection(hdb);
   if (!selected)
   {
      ovlog_write_tag(OVLOG_ERROR, WEBSVC_DEBUG_TAG, L"Web service definitions cannot be loaded due to database failure");
      return false;
   }
   for (auto &definition : loaded)
      definition->headers = headers[definition->id];
   ovlog_debug_tag(WEBSVC_DEBUG_TAG, 2, L"%d web service definitions loaded", static_cast<int>(loaded.size()));
   LockGuard guard(s_definitionsLock);
   s_definitions = std::move(loaded);
   return true;
}

static std::vector<std::shared_ptr<WebServiceDefinition>>::iterator FindByName(const wchar_t *name)
{
   for (auto it = s_definitions.begin(); it != s_definitions.end(); ++it)
   {
      if (!wcscasecmp((*it)->name.cstr(), name))
         return it;
   }
   return s_definitions.end();
}

void RegisterWebServiceDefinition(const std::shared_ptr<WebServiceDefinition> &definition)
{
   LockGuard guard(s_definitionsLock);
   auto existing = FindByName(definition->name.cstr());
   if (existing != s_definitions.end())
      *existing = definition;
   else
      s_definitions.push_back(definition);
}

std::shared_ptr<WebServiceDefinition> FindWebServiceDefinition(const wchar_t *name)
{
   LockGuard guard(s_definitionsLock);
   auto found = FindByName(name);
   return (found != s_definitions.end()) ? *found : nullptr;
}

template <typename Predicate> static std::shared_ptr<WebServiceDefinition> FindFirst(Predicate matches)
{
   LockGuard guard(s_definitionsLock);
   for (const auto &definition : s_definitions)
   {
      if (matches(*definition))
         return definition;
   }
   return nullptr;
}

std::shared_ptr<WebServiceDefinition> FindWebServiceDefinition(uint32_t id)
{
   return FindFirst([id](const WebServiceDefinition &definition) { return definition.id == id; });
}

std::shared_ptr<WebServiceDefinition> FindWebServiceDefinition(const uuid &guid)
{
   return FindFirst([&guid](const WebServiceDefinition &definition) { return definition.guid.equals(guid); });
}

std::vector<std::shared_ptr<WebServiceDefinition>> GetWebServiceDefinitions()
{
   LockGuard guard(s_definitionsLock);
   return s_definitions;
}

// The JSON forms are built from a snapshot, outside the lock.
json_t *GetWebServiceDefinitionsAsJson()
{
   json_t *array = json_array();
   for (const auto &definition : GetWebServiceDefinitions())
      json_array_append_new(array, definition->toJson());
   return array;
}

json_t *GetWebServiceDefinitionAsJson(uint32_t id)
{
   std::shared_ptr<WebServiceDefinition> definition = FindWebServiceDefinition(id);
   return (definition != nullptr) ? definition->toJson() : nullptr;
}

static bool InsertDefinitionRow(db_handle_t *hdb, const WebServiceDefinition &definition)
{
   String password;
   if (!StoredPassword(definition, &password))
      return false;
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO websvc_definitions (guid,name,description,url,http_request_method,request_data,auth_type,login,"
                      L"password,cache_retention_time,request_timeout,flags,id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, definition.guid);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, definition.name.cstr(), DB_BIND_STATIC);
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, definition.description.cstr(), DB_BIND_STATIC);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, definition.url.cstr(), DB_BIND_STATIC);
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(definition.httpRequestMethod));
   DBBind(statement, 6, DB_SQLTYPE_VARCHAR, definition.requestData.cstr(), DB_BIND_STATIC);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(definition.authType));
   DBBind(statement, 8, DB_SQLTYPE_VARCHAR, definition.login.cstr(), DB_BIND_STATIC);
   DBBind(statement, 9, DB_SQLTYPE_VARCHAR, password.cstr(), DB_BIND_STATIC);
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, definition.cacheRetentionTime);
   DBBind(statement, 11, DB_SQLTYPE_INTEGER, definition.requestTimeout);
   DBBind(statement, 12, DB_SQLTYPE_INTEGER, definition.flags);
   DBBind(statement, 13, DB_SQLTYPE_INTEGER, definition.id);
   bool executed = DBExecute(statement);
   DBFreeStatement(statement);
   return executed;
}

static bool InsertHeaders(db_handle_t *hdb, const WebServiceDefinition &definition)
{
   if (definition.headers.size() == 0)
      return true;
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO websvc_headers (websvc_id,name,value) VALUES (?,?,?)", definition.headers.size() > 1);
   if (statement == nullptr)
      return false;
   bool executed = true;
   for (KeyValuePair<const wchar_t> header : definition.headers)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, definition.id);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, header.key, DB_BIND_STATIC);
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, header.value, DB_BIND_STATIC);
      if (!DBExecute(statement))
      {
         executed = false;
         break;
      }
   }
   DBFreeStatement(statement);
   return executed;
}

// The row is replaced whole, which every dialect does alike.
static bool SaveDefinition(const WebServiceDefinition &definition)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = DBBegin(hdb);
   if (saved)
   {
      saved = ExecuteQueryOnObject(hdb, definition.id, L"DELETE FROM websvc_definitions WHERE id=?") &&
              InsertDefinitionRow(hdb, definition) &&
              ExecuteQueryOnObject(hdb, definition.id, L"DELETE FROM websvc_headers WHERE websvc_id=?") && InsertHeaders(hdb, definition);
      saved = saved ? DBCommit(hdb) : (DBRollback(hdb), false);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return saved;
}

uint32_t ModifyWebServiceDefinition(const std::shared_ptr<WebServiceDefinition> &definition)
{
   // A new definition whose identifier the database refused.
   if (definition->id == 0)
      return RCC_DB_FAILURE;
   if (!definition->passwordGiven)
   {
      std::shared_ptr<WebServiceDefinition> stored = FindWebServiceDefinition(definition->id);
      definition->password = (stored != nullptr) ? stored->password : String();
      definition->passwordGiven = true;
   }
   if (!SaveDefinition(*definition))
      return RCC_DB_FAILURE;
   LockGuard guard(s_definitionsLock);
   for (auto &existing : s_definitions)
   {
      if (existing->id == definition->id)
      {
         existing = definition;
         return RCC_SUCCESS;
      }
   }
   s_definitions.push_back(definition);
   return RCC_SUCCESS;
}

static std::shared_ptr<WebServiceDefinition> TakeFromRegistry(uint32_t id)
{
   LockGuard guard(s_definitionsLock);
   for (auto it = s_definitions.begin(); it != s_definitions.end(); ++it)
   {
      if ((*it)->id == id)
      {
         std::shared_ptr<WebServiceDefinition> taken = *it;
         s_definitions.erase(it);
         return taken;
      }
   }
   return nullptr;
}

static bool DeleteStoredDefinition(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool deleted = DBBegin(hdb);
   if (deleted)
   {
      deleted = ExecuteQueryOnObject(hdb, id, L"DELETE FROM websvc_definitions WHERE id=?") &&
                ExecuteQueryOnObject(hdb, id, L"DELETE FROM websvc_headers WHERE websvc_id=?");
      deleted = deleted ? DBCommit(hdb) : (DBRollback(hdb), false);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return deleted;
}

uint32_t DeleteWebServiceDefinition(uint32_t id)
{
   std::shared_ptr<WebServiceDefinition> taken = TakeFromRegistry(id);
   if (taken == nullptr)
      return RCC_INVALID_WEB_SERVICE_ID;
   if (DeleteStoredDefinition(id))
      return RCC_SUCCESS;
   LockGuard guard(s_definitionsLock);
   s_definitions.push_back(taken);
   return RCC_DB_FAILURE;
}
