// Clients that list, add, change and delete the configuration repositories. Tokens are stored
// encrypted under their repository's URL and decrypted for the list; adds are serialised so
// that two never take the same id.
#include "repository-requests.h"

#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include "../kernel/pooled-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovsecret.h>

#include <memory>
#include <mutex>
#include <string>

namespace
{
// Serves four client requests on the config_repositories table, each starting with a rights check
// that answers and records a refusal. Tokens are encrypted with the repository's URL as key, so a
// URL and its token have to be written together and the URL is read before its token is decrypted.
// Adding picks the next id under s_addLock; changing and deleting share one check that the
// repository exists. Every handler borrows a pooled connection for as long as it runs.
constexpr size_t LISTED_TEXT_LENGTH = 1024;

// Held from reading the highest id until the INSERT is done; released in between, two adds could
// pick the same number.
std::mutex s_addLock;

// Null for an absent field.
std::unique_ptr<wchar_t, decltype(&MemFree)> RequestText(const OVCPMessage &request, uint32_t field)
{
   return std::unique_ptr<wchar_t, decltype(&MemFree)>(request.getFieldAsString(field), MemFree);
}

// The token in its "ovenc1:" form, keyed to the URL; null stays null.
std::unique_ptr<wchar_t, decltype(&MemFree)> EncryptedToken(const wchar_t *url, const wchar_t *token)
{
   if (token == nullptr)
      return std::unique_ptr<wchar_t, decltype(&MemFree)>(nullptr, MemFree);
   // Room for the encrypted text, counted in characters and growing with the token: for 10
   // characters it is 16 + (40 + 48) * 4 / 3 = 133. The allocation multiplies this by the size of
   // wchar_t.
   size_t size = 16 + (wcslen(token) * 4 + 48) * 4 / 3;
   auto encrypted = static_cast<wchar_t *>(MemAlloc(size * sizeof(wchar_t)));
   if (!EncryptPasswordW((url != nullptr) ? url : L"", token, encrypted, size))
   {
      // A failed encryption ends as null, which ExecuteWithTexts tells apart from an absent token
      // by looking at the token itself.
      MemFree(encrypted);
      encrypted = nullptr;
   }
   return std::unique_ptr<wchar_t, decltype(&MemFree)>(encrypted, MemFree);
}

// -1 when the count cannot be read.
int64_t CountRepositories(db_handle_t *hdb, uint32_t id)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT count(*) FROM config_repositories WHERE id=?");
   if (stmt == nullptr)
      return -1;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, id);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return -1;
   // A result without rows counts as 0, so -1 stays reserved for a failed query.
   int64_t count = (DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : 0;
   DBFreeResult(result);
   return count;
}

// Binds url, token and description from position 1 and the id after them;
// false when the token cannot be encrypted.
bool ExecuteWithTexts(db_handle_t *hdb, const wchar_t *query, const OVCPMessage &request, uint32_t id, bool idFirst)
{
   auto url = RequestText(request, VID_URL);
   auto token = RequestText(request, VID_AUTH_TOKEN);
   auto description = RequestText(request, VID_DESCRIPTION);
   auto encrypted = EncryptedToken(url.get(), token.get());
   // A token that was given but could not be encrypted stops the statement before it is prepared.
   // An absent token is allowed and is bound as a null pointer.
   if ((token != nullptr) && (encrypted == nullptr))
      return false;
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return false;
   // The INSERT names the id first, the UPDATE last in its WHERE clause: with idFirst the id takes
   // position 1 and the texts 2 to 4, otherwise the texts take 1 to 3 and the id 4.
   int first = idFirst ? 2 : 1;
   DBBind(stmt, idFirst ? 1 : 4, DB_SQLTYPE_INTEGER, id);
   // DB_BIND_STATIC leaves the buffers with this function, so url, encrypted and description have
   // to live until DBExecute has run.
   DBBind(stmt, first, DB_SQLTYPE_VARCHAR, url.get(), DB_BIND_STATIC);
   DBBind(stmt, first + 1, DB_SQLTYPE_TEXT, encrypted.get(), DB_BIND_STATIC);
   DBBind(stmt, first + 2, DB_SQLTYPE_VARCHAR, description.get(), DB_BIND_STATIC);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// User id 0 passes without any right. Others need the managing or the reading right, while
// MayChange accepts only the managing one.
bool MayList(ClientSession &session)
{
   return (session.getUserId() == 0) ||
          session.hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_REPOSITORIES) || session.hasSystemAccessRights(SYSTEM_ACCESS_READ_REPOSITORIES);
}

bool MayChange(ClientSession &session)
{
   return (session.getUserId() == 0) || session.hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_REPOSITORIES);
}
} // namespace

void HandleGetRepositories(ClientSession &session, const OVCPMessage &request)
{
   if (!MayList(session))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied accessing list of configured repositories");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   ::PooledConnection db;
   db_result_t *result = DBSelect(db.get(), L"SELECT id,url,auth_token,description FROM config_repositories");
   if (result == nullptr)
   {
      session.sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      // Each repository gets a block of ten field ids and uses the first four: the third row (row
      // 2) starts at VID_LIST_BASE + 20 and fills +20 to +23.
      uint32_t base = VID_LIST_BASE + 10 * static_cast<uint32_t>(row);
      wchar_t url[LISTED_TEXT_LENGTH], token[LISTED_TEXT_LENGTH], description[LISTED_TEXT_LENGTH];
      DBGetField(result, row, 1, url, LISTED_TEXT_LENGTH);
      // Read into allocated memory, not a fixed buffer, as the encrypted form is longer than the
      // token itself.
      wchar_t *stored = DBGetField(result, row, 2, nullptr, 0);
      // The URL just read is the key, so this has to follow the read of column 1.
      DecryptPasswordW(url, (stored != nullptr) ? stored : L"", token, LISTED_TEXT_LENGTH);
      MemFree(stored);
      DBGetField(result, row, 3, description, LISTED_TEXT_LENGTH);
      response.setField(base, DBGetFieldUInt32(result, row, 0));
      response.setField(base + 1, url);
      response.setField(base + 2, token);
      response.setField(base + 3, description);
   }
   DBFreeResult(result);
   response.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(count));
   response.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   session.writeAuditLog(L"SYSCFG", true, 0, L"Read list of configured repositories");
   session.sendMessage(response);
}

void HandleAddRepository(ClientSession &session, const OVCPMessage &request)
{
   if (!MayChange(session))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on adding repository");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   ::PooledConnection db;
   int64_t id;
   {
      std::lock_guard<std::mutex> guard(s_addLock);
      db_result_t *result = DBSelect(db.get(), L"SELECT max(id) FROM config_repositories");
      // A highest id of 41 gives 42, and a result without rows gives 1. A failed query gives 0,
      // which the next check turns into a database error, so it cannot pass for an empty table.
      id = (result != nullptr) ? (((DBGetNumRows(result) > 0) ? DBGetFieldInt64(result, 0, 0) : 0) + 1) : 0;
      if (result != nullptr)
         DBFreeResult(result);
      // The id was computed in 64 bits, so a table already at 2147483647 yields 2147483648 and is
      // refused here before the cast to 32 bits.
      if ((id <= 0) || (id > INT32_MAX) ||
          !ExecuteWithTexts(db.get(), L"INSERT INTO config_repositories (id,url,auth_token,description) VALUES (?,?,?,?)", request,
                            static_cast<uint32_t>(id), true))
      {
         session.sendResult(request.getId(), RCC_DB_FAILURE);
         return;
      }
   }
   // Fetched again for the audit record, because ExecuteWithTexts has released its own copy.
   auto url = RequestText(request, VID_URL);
   session.writeAuditLog(L"SYSCFG", true, 0, L"New repository added (id=%d url=%ls)", static_cast<int>(id),
                         (url != nullptr) ? url.get() : L"(null)");
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   // The client learns the id chosen here, which it needs to change or delete the repository
   // later.
   response.setField(VID_REPOSITORY_ID, static_cast<uint32_t>(id));
   session.sendMessage(response);
}

// The repository the request names, when the user may change it and it
// exists; otherwise the refusal is answered (and recorded when the right
// is missing) and false returned.
static bool ChangeableRepository(ClientSession &session, const OVCPMessage &request, db_handle_t *hdb, const wchar_t *deniedText,
                                 uint32_t *id)
{
   *id = request.getFieldAsUInt32(VID_REPOSITORY_ID);
   if (!MayChange(session))
   {
      // deniedText is used as a format string and receives the id as its one argument, so it has
      // to contain exactly one %d.
      session.writeAuditLog(L"SYSCFG", false, 0, deniedText, static_cast<int>(*id));
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return false;
   }
   // An UPDATE or DELETE that matches no row still succeeds in SQL, so without this count an
   // unknown id would be reported to the client as done.
   int64_t count = CountRepositories(hdb, *id);
   if (count > 0)
      return true;
   // Minus one means the count itself failed, which is a database error; zero means there is no
   // such repository.
   session.sendResult(request.getId(), (count < 0) ? RCC_DB_FAILURE : RCC_INVALID_OBJECT_ID);
   return false;
}

void HandleModifyRepository(ClientSession &session, const OVCPMessage &request)
{
   ::PooledConnection db;
   uint32_t id;
   if (!ChangeableRepository(session, request, db.get(), L"Access denied on changing repository [%d]", &id))
      return;
   // URL and token are replaced in one statement, since a token encrypted under the old URL could
   // not be decrypted with the new one. All three texts are written each time, whether or not the
   // client meant to change them.
   if (!ExecuteWithTexts(db.get(), L"UPDATE config_repositories SET url=?,auth_token=?,description=? WHERE id=?", request, id, false))
   {
      session.sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   auto url = RequestText(request, VID_URL);
   session.writeAuditLog(L"SYSCFG", true, 0, L"Repository updated (id=%d url=%ls)", static_cast<int>(id),
                         (url != nullptr) ? url.get() : L"(null)");
   session.sendResult(request.getId(), RCC_SUCCESS);
}

void HandleDeleteRepository(ClientSession &session, const OVCPMessage &request)
{
   ::PooledConnection db;
   uint32_t id;
   if (!ChangeableRepository(session, request, db.get(), L"Access denied on deleting repository [%d]", &id))
      return;
   db_statement_t *stmt = DBPrepare(db.get(), L"DELETE FROM config_repositories WHERE id=?");
   // Stays false when the statement cannot be prepared, so that case and a failed execution share
   // one error answer.
   bool deleted = false;
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, id);
      deleted = DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   if (!deleted)
   {
      session.sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   session.writeAuditLog(L"SYSCFG", true, 0, L"Repository [%d] deleted", static_cast<int>(id));
   session.sendResult(request.getId(), RCC_SUCCESS);
}
