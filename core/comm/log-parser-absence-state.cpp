// A log parser's absence rule state in `lp_absence_state`: read once for a new parser, and
// replaced in one transaction, at shutdown only with a connection that comes in time.
#include "log-parser-absence-state.h"

#include <ovlog.h>

// Moves absence rule state between a log parser and lp_absence_state, where the parser type's
// single letter selects the rows. Loading hands each row to the parser. Saving deletes the type's
// rows and inserts the parser's current ones inside one transaction, so both steps must use the
// same connection. The save at stop wraps this with a connection from the pool, waiting at most
// this long for it. Failure is -1 throughout, while 0 is a valid count.
static const uint32_t DATABASE_WAIT_AT_STOP_MS = 10000;

int LoadLogParserAbsenceState(LogParser *parser, char parserType)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   wchar_t type[2] = {static_cast<wchar_t>(parserType), 0};
   // Stays -1 when the prepare or the select fails, which keeps a failed read apart from an empty
   // table.
   int count = -1;
   db_statement_t *stmt =
       DBPrepare(hdb, L"SELECT rule_guid,object_id,last_match_time,last_alert_time FROM lp_absence_state WHERE parser_type=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, type, DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         count = DBGetNumRows(result);
         for (int i = 0; i < count; i++)
            parser->loadAbsenceState(DBGetFieldGUID(result, i, 0), DBGetFieldUInt32(result, i, 1), DBGetFieldUInt32(result, i, 2),
                                     DBGetFieldUInt32(result, i, 3));
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return count;
}

static bool DeleteRows(db_handle_t *hdb, const wchar_t *type)
{
   db_statement_t *stmt = DBPrepare(hdb, L"DELETE FROM lp_absence_state WHERE parser_type=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, type, DB_BIND_STATIC);
   bool deleted = DBExecute(stmt);
   DBFreeStatement(stmt);
   return deleted;
}

static int InsertRows(db_handle_t *hdb, const LogParser &parser, const wchar_t *type)
{
   db_statement_t *stmt =
       DBPrepare(hdb, L"INSERT INTO lp_absence_state (parser_type,rule_guid,object_id,last_match_time,last_alert_time) VALUES (?,?,?,?,?)");
   if (stmt == nullptr)
      return -1;
   int count = 0;
   bool failed = false;
   parser.forEachAbsenceState(
       [&](const uuid &ruleGuid, uint32_t objectId, time_t lastMatchTime, time_t lastAlertTime)
       {
          // The callback has no way to end the walk, so after a failed insert it lets the
          // remaining states pass without touching the database.
          if (failed)
             return;
          DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, type, DB_BIND_STATIC);
          DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, ruleGuid);
          DBBind(stmt, 3, DB_SQLTYPE_INTEGER, objectId);
          // Stored as 32-bit seconds, the width in which loading reads both times back.
          DBBind(stmt, 4, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(lastMatchTime));
          DBBind(stmt, 5, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(lastAlertTime));
          failed = !DBExecute(stmt);
          count++;
       });
   DBFreeStatement(stmt);
   return failed ? -1 : count;
}

int SaveLogParserAbsenceState(db_handle_t *hdb, const LogParser &parser, char parserType)
{
   wchar_t type[2] = {static_cast<wchar_t>(parserType), 0};
   if (!DBBegin(hdb))
      return -1;
   // A parser without states inserts nothing and returns 0, which still commits the delete and
   // clears the type's old rows.
   int count = DeleteRows(hdb, type) ? InsertRows(hdb, parser, type) : -1;
   // A negative count skips the commit, so a failed delete, insert or commit all end in the
   // rollback.
   if ((count < 0) || !DBCommit(hdb))
   {
      DBRollback(hdb);
      return -1;
   }
   return count;
}

int SaveLogParserAbsenceStateAtStop(const LogParser &parser, char parserType, const wchar_t *tag, const wchar_t *what)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionWithin(DATABASE_WAIT_AT_STOP_MS);
   // Nothing was acquired, so there is nothing to release on this path.
   if (hdb == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, tag, L"No database connection within %u seconds: %ls absence state was not saved",
                      DATABASE_WAIT_AT_STOP_MS / 1000, what);
      return -1;
   }
   int count = SaveLogParserAbsenceState(hdb, parser, parserType);
   DBConnectionPoolReleaseConnection(hdb);
   return count;
}
