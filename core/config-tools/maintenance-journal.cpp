// The maintenance journal's rows: entries are written, edited and read with
// every text bound, never spliced into the statement. On TimescaleDB the
// two times are timestamps, written and read as epoch seconds. Every stored
// change is announced to the client sessions.
#include "ovcore-config-tools-client-notice.h"
#include "ovcore-config-tools-maintenance-journal.h"
#include "ovcore-kernel-ids.h"

#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovstring.h>
#include <ovtypes.h>

#include <ctime>

namespace
{
// Builds and runs the statements for the maintenance journal table and moves its rows to and from
// messages. Inserts and updates go through ExecuteChange, which takes a pooled connection, lets
// the caller bind its values and gives the connection back; after success a notice names the
// object concerned. Reads run from MaintenanceJournalQuery, which splices in only numbers, through
// ReadMaintenanceJournalRecords, which turns rows into records, to ReadMaintenanceJournal, which
// lays them out in a reply. The query's column order and the reader's column indexes must change
// together.
constexpr uint32_t ENTRY_FIELD_BLOCK = 10;

bool IsTimescale()
{
   return g_dbSyntax == DB_SYNTAX_TSDB;
}

// Both forms hold one placeholder, so the binding positions and the epoch value bound are the same
// on either kind of database.
const wchar_t *TimeParameter()
{
   return IsTimescale() ? L"to_timestamp(?)" : L"?";
}

int64_t Now()
{
   return static_cast<int64_t>(time(nullptr));
}

// Runs a prepared change whose parameters bind sets.
template <typename Binder> bool ExecuteChange(const wchar_t *query, Binder bind)
{
   // A failed prepare skips bind and returns false, like a failed execute. The statement is freed
   // before its connection goes back to the pool, and bind runs before this returns, so binders
   // may capture the caller's locals by reference.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, query);
   bool success = false;
   if (stmt != nullptr)
   {
      bind(stmt);
      success = DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

String ObjectIdList(const std::vector<uint32_t> &objectIds)
{
   StringBuffer list;
   for (size_t i = 0; i < objectIds.size(); i++)
   {
      if (i > 0)
         list.append(L',');
      list.append(objectIds[i]);
   }
   return list;
}

// A bound of the creation time, a number spliced in as the database
// compares it.
void AppendCreationTimeBound(const wchar_t *comparison, int64_t time, StringBuffer *body)
{
   // With ">=" and 1700000000 this adds " AND creation_time>=to_timestamp(1700000000)" on
   // TimescaleDB and " AND creation_time>=1700000000" elsewhere. The leading AND relies on the
   // WHERE clause already having a condition.
   body->append(L" AND creation_time").append(comparison);
   if (IsTimescale())
      body->append(L"to_timestamp(").append(time).append(L")");
   else
      body->append(time);
}

String DescriptionOf(const OVCPMessage &request)
{
   wchar_t *text = request.getFieldAsString(VID_DESCRIPTION);
   String description((text != nullptr) ? text : L"");
   MemFree(text);
   return description;
}
} // namespace

String MaintenanceJournalQuery(const std::vector<uint32_t> &objectIds, uint32_t maxRecords, int64_t start, int64_t end)
{
   // The body leaves out the SELECT keyword because the row limit goes in a different place per
   // database: with a limit of 50, SQL Server needs TOP 50 between SELECT and the columns, while
   // DB2 and the default case add a clause at the end.
   StringBuffer body;
   body.append(L" record_id,object_id,author,last_edited_by,description,");
   // date_part gives a floating-point number, so the cast makes both times whole seconds that can
   // be read as 64-bit integers.
   body.append(IsTimescale() ? L"date_part('epoch',creation_time)::bigint,date_part('epoch',modification_time)::bigint"
                             : L"creation_time,modification_time");
   body.append(L" FROM maintenance_journal WHERE object_id IN (");
   body.append(ObjectIdList(objectIds));
   body.append(L")");
   // Zero or less means no bound on that side; ReadMaintenanceJournal passes 0 for both.
   if (start > 0)
      AppendCreationTimeBound(L">=", start, &body);
   if (end > 0)
      AppendCreationTimeBound(L"<=", end, &body);
   body.append(L" ORDER BY record_id DESC");

   StringBuffer query;
   if (maxRecords == 0)
   {
      query.append(L"SELECT").append(body);
      return query;
   }
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_DB2:
      query.append(L"SELECT").append(body).append(L" FETCH FIRST ").append(maxRecords).append(L" ROWS ONLY");
      break;
   case DB_SYNTAX_ORACLE:
      // Oracle assigns ROWNUM before it sorts, so the ordered query is wrapped and the limit
      // applied outside; otherwise the rows kept need not be those with the highest record ids.
      query.append(L"SELECT * FROM (SELECT").append(body).append(L") WHERE ROWNUM <= ").append(maxRecords);
      break;
   case DB_SYNTAX_MSSQL:
      query.append(L"SELECT TOP ").append(maxRecords).append(body);
      break;
   default:
      query.append(L"SELECT").append(body).append(L" LIMIT ").append(maxRecords);
      break;
   }
   return query;
}

bool WriteMaintenanceJournal(uint32_t objectId, uint32_t userId, const wchar_t *description)
{
   StringBuffer query;
   query.append(L"INSERT INTO maintenance_journal (record_id,object_id,author,last_edited_by,description,creation_time,modification_time) "
                L"VALUES (?,?,?,?,?,");
   query.append(TimeParameter()).append(L",").append(TimeParameter()).append(L")");
   // One clock reading serves both columns, so a new entry has equal creation and modification
   // times.
   int64_t now = Now();
   uint32_t recordId = CreateUniqueId(IDG_MAINTENANCE_JOURNAL);
   // Without an id nothing is written and no notice goes out.
   if (recordId == 0)
      return false;
   bool success = ExecuteChange(query.cstr(),
                        [&](db_statement_t *stmt)
                        {
                           DBBind(stmt, 1, DB_SQLTYPE_INTEGER, recordId);
                           DBBind(stmt, 2, DB_SQLTYPE_INTEGER, objectId);
                           DBBind(stmt, 3, DB_SQLTYPE_INTEGER, userId);
                           DBBind(stmt, 4, DB_SQLTYPE_INTEGER, userId);
                           DBBind(stmt, 5, DB_SQLTYPE_TEXT, description, DB_BIND_STATIC);
                           DBBind(stmt, 6, DB_SQLTYPE_BIGINT, now);
                           DBBind(stmt, 7, DB_SQLTYPE_BIGINT, now);
                        });
   if (success)
      SendClientNotice(NOTIFY_MAINTENANCE_JOURNAL_CHANGED, objectId);
   return success;
}

uint32_t WriteMaintenanceJournalFromMessage(const OVCPMessage &request, uint32_t userId)
{
   String description = DescriptionOf(request);
   return WriteMaintenanceJournal(request.getFieldAsUInt32(VID_OBJECT_ID), userId, description) ? RCC_SUCCESS : RCC_DB_FAILURE;
}

uint32_t UpdateMaintenanceJournalRecord(const OVCPMessage &request, uint32_t userId)
{
   StringBuffer query;
   query.append(L"UPDATE maintenance_journal SET last_edited_by=?,description=?,modification_time=");
   // The time's placeholder comes third, ahead of the two in WHERE, and the binds below follow
   // that order. A row must match both the record and the object id to be changed; its author and
   // creation time are left as they were.
   query.append(TimeParameter()).append(L" WHERE record_id=? AND object_id=?");
   String description = DescriptionOf(request);
   int64_t now = Now();
   uint32_t objectId = request.getFieldAsUInt32(VID_OBJECT_ID);
   bool success = ExecuteChange(query.cstr(),
                                [&](db_statement_t *stmt)
                                {
                                   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, userId);
                                   DBBind(stmt, 2, DB_SQLTYPE_TEXT, description.cstr(), DB_BIND_STATIC);
                                   DBBind(stmt, 3, DB_SQLTYPE_BIGINT, now);
                                   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, request.getFieldAsUInt32(VID_RECORD_ID));
                                   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, objectId);
                                });
   if (!success)
      return RCC_DB_FAILURE;
   SendClientNotice(NOTIFY_MAINTENANCE_JOURNAL_CHANGED, objectId);
   return RCC_SUCCESS;
}

bool ReadMaintenanceJournalRecords(const std::vector<uint32_t> &objectIds, uint32_t maxRecords, int64_t start, int64_t end,
                                   std::vector<MaintenanceJournalRecord> *records)
{
   String query = MaintenanceJournalQuery(objectIds, maxRecords, start, end);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, query.cstr());
   // The rows are read from the result alone, so the connection goes back to the pool first; the
   // result still has to be freed below.
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return false;

   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      MaintenanceJournalRecord record;
      record.id = DBGetFieldUInt32(result, row, 0);
      record.objectId = DBGetFieldUInt32(result, row, 1);
      record.author = DBGetFieldUInt32(result, row, 2);
      record.lastEditedBy = DBGetFieldUInt32(result, row, 3);
      wchar_t *description = DBGetField(result, row, 4, nullptr, 0);
      record.description = (description != nullptr) ? description : L"";
      MemFree(description);
      record.creationTime = DBGetFieldInt64(result, row, 5);
      record.modificationTime = DBGetFieldInt64(result, row, 6);
      // Rows are added after whatever the vector already holds; on a failed query it is left as it
      // was.
      records->push_back(std::move(record));
   }
   DBFreeResult(result);
   return true;
}

uint32_t ReadMaintenanceJournal(const std::vector<uint32_t> &objectIds, OVCPMessage *reply, uint32_t maxRecords)
{
   std::vector<MaintenanceJournalRecord> records;
   if (!ReadMaintenanceJournalRecords(objectIds, maxRecords, 0, 0, &records))
      return RCC_DB_FAILURE;

   // Entries are ten field ids apart: the first uses offsets 0 to 6 from VID_LIST_BASE and the
   // second starts at offset 10, so 7 to 9 stay unused.
   uint32_t fieldId = VID_LIST_BASE;
   for (const MaintenanceJournalRecord &record : records)
   {
      reply->setField(fieldId, record.id);
      reply->setField(fieldId + 1, record.objectId);
      reply->setField(fieldId + 2, record.author);
      reply->setField(fieldId + 3, record.lastEditedBy);
      reply->setField(fieldId + 4, record.description.cstr());
      // The message keeps its 32-bit fields, which without a sign last to 2106.
      reply->setField(fieldId + 5, static_cast<uint32_t>(record.creationTime));
      reply->setField(fieldId + 6, static_cast<uint32_t>(record.modificationTime));
      fieldId += ENTRY_FIELD_BLOCK;
   }
   reply->setField(VID_NUM_ELEMENTS, static_cast<int32_t>(records.size()));
   return RCC_SUCCESS;
}
