// The lists kept per zone: rows read into client replies, secrets decrypted, and a list
// replaced whole in one transaction from a client's message, secrets stored encrypted.
#include "zone-list-store.h"

#include "ovcore-kernel-client-notifications.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-classes-zone.h"
#include "ovcore-nodes-credentials.h"
#include "ovcore-objects-lookup-address.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

// Takes a connection, runs the query and gives the connection back before the first row is passed
// to reader. An empty result is a success with no calls to reader.
bool ReadZoneListRows(const wchar_t *query, const StatementBinder &bind, const RowReader &reader)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, query);
   db_result_t *result = nullptr;
   if (statement != nullptr)
   {
      // An empty binder is allowed, for a query without parameters.
      if (bind)
         bind(statement);
      result = DBSelectPrepared(statement);
      DBFreeStatement(statement);
   }
   // The result is read after the release, so a reader that decrypts secrets or looks up zones
   // does not keep a pooled connection busy.
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return false;
   for (int row = 0; row < DBGetNumRows(result); row++)
      reader(result, row);
   DBFreeResult(result);
   return true;
}

StatementBinder BindZone(int32_t zoneUIN)
{
   // The zone UIN is captured by value, so the binder can be stored and run after BindZone has
   // returned.
   return [zoneUIN](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_INTEGER, zoneUIN); };
}

// The same rule as for one zone's lists: they hold secrets, so reading the
// zone is not enough.
bool IsZoneRowVisible(int32_t zoneUIN, uint32_t userId)
{
   // Zone UIN -1 marks the global list, which is let through before any zone lookup.
   if (userId == 0 || zoneUIN == -1)
      return true;
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   // Rows left behind by a zone that no longer exists are hidden from everyone but user 0.
   return (zone != nullptr) && MayReadCredentials(zone->getUserRights(userId));
}

static void SetListReply(OVCPMessage *reply, bool success, uint32_t countField, uint32_t count)
{
   // On failure the count field is left out, so the code in VID_RCC has to be read first.
   reply->setField(VID_RCC, success ? RCC_SUCCESS : RCC_DB_FAILURE);
   if (success)
      reply->setField(countField, count);
}

void ReplyZoneList(OVCPMessage *reply, uint32_t countField, const wchar_t *query, const StatementBinder &bind, const RecordWriter &writer)
{
   uint32_t count = 0;
   // The writer gets the count before it is raised, so indexes run from 0 and the final value is
   // the number of records.
   bool success = ReadZoneListRows(query, bind, [&](db_result_t *result, int row) { writer(result, row, count++); });
   SetListReply(reply, success, countField, count);
}

void ReplyAllZonesList(OVCPMessage *reply, uint32_t countField, const wchar_t *query, const StatementBinder &bind, int zoneColumn,
                       uint32_t userId, const ZoneRecordWriter &writer)
{
   uint32_t count = 0;
   bool success = ReadZoneListRows(query, bind,
                                   [&](db_result_t *result, int row)
                                   {
                                      int32_t zoneUIN = DBGetFieldInt32(result, row, zoneColumn);
                                      // The index advances for visible rows alone, so the reply
                                      // has no gaps. Rows of zones 4, 7 and 4 with zone 7 hidden
                                      // are written as 0 and 1, with a count of 2.
                                      if (IsZoneRowVisible(zoneUIN, userId))
                                         writer(result, row, zoneUIN, count++);
                                   });
   SetListReply(reply, success, countField, count);
}

void SetTextField(OVCPMessage *reply, uint32_t fieldId, db_result_t *result, int row, int column)
{
   if (!DBIsNull(result, row, column))
      reply->setField(fieldId, DBGetFieldAsString(result, row, column).cstr());
}

void SetSecretField(OVCPMessage *reply, uint32_t fieldId, db_result_t *result, int row, int column, int32_t zoneUIN)
{
   // The zone UIN must be the one the secret was stored under, as BindRequestSecret encrypts with
   // it.
   if (!DBIsNull(result, row, column))
      reply->setField(fieldId, DecryptZoneSecret(zoneUIN, DBGetFieldAsString(result, row, column)).cstr());
}

void BindRequestText(db_statement_t *statement, int pos, const OVCPMessage &request, uint32_t fieldId)
{
   // The string from the request is allocated for the caller, and the dynamic bind hands it to the
   // statement to free. BindRequestSecret, which does not pass its string on, frees it itself.
   DBBind(statement, pos, DB_SQLTYPE_VARCHAR, request.getFieldAsString(fieldId), DB_BIND_DYNAMIC);
}

bool BindRequestSecret(db_statement_t *statement, int pos, const OVCPMessage &request, uint32_t fieldId, int32_t zoneUIN)
{
   // An absent field is stored as null and counts as success, so that false is left to mean failed
   // encryption.
   if (!request.isFieldExist(fieldId))
   {
      DBBind(statement, pos, DB_SQLTYPE_VARCHAR, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
      return true;
   }
   wchar_t *secret = request.getFieldAsString(fieldId);
   String stored;
   bool encrypted = EncryptZoneSecret(zoneUIN, secret, &stored);
   MemFree(secret);
   // The encrypted text is a local that is gone before the statement is executed, so the bind has
   // to make its own copy. When encryption fails nothing is bound, and the caller must not
   // execute.
   if (encrypted)
      DBBind(statement, pos, DB_SQLTYPE_VARCHAR, stored.cstr(), DB_BIND_TRANSIENT);
   return encrypted;
}

static bool InsertEntries(db_handle_t *hdb, const ZoneListReplace &replace)
{
   db_statement_t *statement = DBPrepare(hdb, replace.insertQuery, replace.count > 1);
   if (statement == nullptr)
      return false;
   bool success = true;
   // One prepared statement is bound again for each entry. The first entry that cannot be bound or
   // inserted ends the loop, and ReplaceZoneList then rolls back the entries before it.
   for (int position = 1; success && (position <= replace.count); position++)
   {
      success = replace.bindEntry(statement, position) && DBExecute(statement);
   }
   DBFreeStatement(statement);
   return success;
}

static bool DeleteAndInsert(db_handle_t *hdb, const ZoneListReplace &replace)
{
   db_statement_t *statement = DBPrepare(hdb, replace.deleteQuery);
   if (statement == nullptr)
      return false;
   replace.bindDeleteKey(statement);
   // The old rows go first, so that new entries numbered from 1 do not meet old ones with the same
   // ids.
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   // A count of zero or less just empties the list, and no insert is prepared.
   return success && ((replace.count <= 0) || InsertEntries(hdb, replace));
}

uint32_t ReplaceZoneList(const ZoneListReplace &replace)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = DBBegin(hdb);
   if (success)
   {
      // A failed delete or insert skips the commit. A transaction that could not begin is not
      // rolled back, since this block is not entered.
      success = DeleteAndInsert(hdb, replace) && DBCommit(hdb);
      if (!success)
         DBRollback(hdb);
   }
   // Given back before the callback and the notification, so neither runs while this call holds a
   // connection.
   DBConnectionPoolReleaseConnection(hdb);
   if (!success)
      return RCC_DB_FAILURE;
   if (replace.afterCommit)
      replace.afterCommit();
   // The cast keeps the bits of the UIN, so the global list's -1 is sent as 4294967295.
   NotifyClientSessions(replace.notification, static_cast<uint32_t>(replace.zoneUIN));
   return RCC_SUCCESS;
}

void GetSecretList(const SecretList &list, int32_t zoneUIN, OVCPMessage *reply)
{
   // The lambda captures by reference, which holds because the reply is filled before this call
   // returns. The secret must be the first column of the query.
   ReplyZoneList(reply, list.countField, list.zoneQuery, BindZone(zoneUIN),
                 [&](db_result_t *result, int row, uint32_t index)
                 { SetSecretField(reply, VID_LIST_BASE + index, result, row, 0, zoneUIN); });
}

uint32_t UpdateSecretList(const SecretList &list, const OVCPMessage &request, int32_t zoneUIN)
{
   // The entry binder refers to the request and the list, so the replace must be used while they
   // live, as it is here.
   ZoneListReplace replace{list.deleteQuery,
                           BindZone(zoneUIN),
                           list.insertQuery,
                           request.getFieldAsInt32(list.countField),
                           [&](db_statement_t *statement, int position)
                           {
                              DBBind(statement, 1, DB_SQLTYPE_INTEGER, zoneUIN);
                              DBBind(statement, 2, DB_SQLTYPE_INTEGER, position);
                              // Positions count from 1 and fields from 0: position 3 is stored
                              // with id 3 and read from VID_LIST_BASE + 2. A secret that cannot be
                              // encrypted returns false and undoes the whole replace, the delete
                              // included.
                              return BindRequestSecret(statement, 3, request, VID_LIST_BASE + position - 1, zoneUIN);
                           },
                           zoneUIN,
                           list.notification,
                           nullptr};
   return ReplaceZoneList(replace);
}
