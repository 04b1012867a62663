// The rows of standing checks in ai_operator_checks: one insert-or-update
// statement per check, its removal, and the start-up load that hands each
// row's check to its operator.
#include "ai-operator-instance.h"
#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-configvars.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovtypes.h>

namespace
{
const wchar_t *const AI_CHECK_SELECT_QUERY =
    L"SELECT id,instance_id,name,description,enabled,locked,created_by,source,check_interval,object_id,check_action,cooldown,"
    L"renotify_interval,last_run,last_verdict,last_fire,last_payload,consecutive_errors,run_count,created,modified "
    L"FROM ai_operator_checks ORDER BY id";

const wchar_t *const s_checkColumns[] = {L"instance_id",
                                         L"name",
                                         L"description",
                                         L"enabled",
                                         L"locked",
                                         L"created_by",
                                         L"source",
                                         L"check_interval",
                                         L"object_id",
                                         L"check_action",
                                         L"cooldown",
                                         L"renotify_interval",
                                         L"last_run",
                                         L"last_verdict",
                                         L"last_fire",
                                         L"last_payload",
                                         L"consecutive_errors",
                                         L"run_count",
                                         L"created",
                                         L"modified",
                                         nullptr};

char LetterColumn(db_result_t *result, int row, int column)
{
   std::string text = AIUtf8Column(result, row, column);
   return text.empty() ? 0 : text[0];
}

void BindLetter(db_statement_t *statement, int position, char letter)
{
   const wchar_t text[2] = {static_cast<wchar_t>(letter), 0};
   DBBind(statement, position, DB_SQLTYPE_VARCHAR, text, DB_BIND_TRANSIENT);
}
} // namespace

AIOperatorCheck::AIOperatorCheck(db_result_t *result, int row)
    : id(DBGetFieldUInt32(result, row, 0)), instanceId(DBGetFieldUInt32(result, row, 1)), name(AIWideColumn(result, row, 2)),
      description(AIWideColumn(result, row, 3)), enabled(LetterColumn(result, row, 4) == '1'), locked(LetterColumn(result, row, 5) == '1'),
      createdByModel(LetterColumn(result, row, 6) == 'M'), source(AIUtf8Column(result, row, 7)), interval(DBGetFieldUInt32(result, row, 8)),
      objectId(DBGetFieldUInt32(result, row, 9)), action((LetterColumn(result, row, 10) == 'O') ? 1 : 0),
      cooldown(DBGetFieldUInt32(result, row, 11)), renotifyInterval(DBGetFieldUInt32(result, row, 12)),
      lastRun(DBGetFieldInt64(result, row, 13)), lastVerdict(AICheckVerdictFromLetter(LetterColumn(result, row, 14))),
      lastFire(DBGetFieldInt64(result, row, 15)), lastPayload(AIUtf8Column(result, row, 16)),
      consecutiveErrors(DBGetFieldUInt32(result, row, 17)), runCount(DBGetFieldUInt32(result, row, 18)),
      created(DBGetFieldInt64(result, row, 19)), modified(DBGetFieldInt64(result, row, 20))
{
   program = CompileAICheckScript(source, &compileError);
}

bool AIOperatorCheck::saveToDatabase() const
{
   PooledConnection hdb;
   DBStatementOwner statement = DBPrepareMerge(hdb, L"ai_operator_checks", L"id", id, s_checkColumns);
   bool success = false;
   if (statement != nullptr)
   {
      DBBind(statement.get(), 1, DB_SQLTYPE_INTEGER, instanceId);
      DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, name.c_str(), DB_BIND_STATIC);
      DBBind(statement.get(), 3, DB_SQLTYPE_VARCHAR, description.c_str(), DB_BIND_STATIC);
      BindLetter(statement.get(), 4, enabled ? '1' : '0');
      BindLetter(statement.get(), 5, locked ? '1' : '0');
      BindLetter(statement.get(), 6, createdByModel ? 'M' : 'H');
      BindAIText(statement.get(), 7, source);
      DBBind(statement.get(), 8, DB_SQLTYPE_INTEGER, interval);
      DBBind(statement.get(), 9, DB_SQLTYPE_INTEGER, objectId);
      BindLetter(statement.get(), 10, (action == 1) ? 'O' : 'W');
      DBBind(statement.get(), 11, DB_SQLTYPE_INTEGER, cooldown);
      DBBind(statement.get(), 12, DB_SQLTYPE_INTEGER, renotifyInterval);
      DBBind(statement.get(), 13, DB_SQLTYPE_BIGINT, static_cast<int64_t>(lastRun));
      BindLetter(statement.get(), 14, AICheckVerdictLetter(lastVerdict));
      DBBind(statement.get(), 15, DB_SQLTYPE_BIGINT, static_cast<int64_t>(lastFire));
      BindAIText(statement.get(), 16, lastPayload);
      DBBind(statement.get(), 17, DB_SQLTYPE_INTEGER, consecutiveErrors);
      DBBind(statement.get(), 18, DB_SQLTYPE_INTEGER, runCount);
      DBBind(statement.get(), 19, DB_SQLTYPE_BIGINT, static_cast<int64_t>(created));
      DBBind(statement.get(), 20, DB_SQLTYPE_BIGINT, static_cast<int64_t>(modified));
      DBBind(statement.get(), 21, DB_SQLTYPE_INTEGER, id);
      success = DBExecute(statement.get());
   }
   return success;
}

void AIOperatorCheck::deleteFromDatabase() const
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t checkId = id;
   DBExecuteBound(hdb, L"DELETE FROM ai_operator_checks WHERE id=?",
                  [checkId](db_statement_t *statement) { DBBind(statement, 1, DB_SQLTYPE_INTEGER, checkId); });
   DBConnectionPoolReleaseConnection(hdb);
}

void LoadAIOperatorChecks()
{
   RaiseLastAICheckId(static_cast<uint32_t>(ConfigReadInt(L"AIOperator.LastCheckId", 0)));
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, AI_CHECK_SELECT_QUERY);
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return;
   }
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      auto check = std::make_shared<AIOperatorCheck>(result, row);
      RaiseLastAICheckId(check->id);
      auto instance = GetAIOperatorInstance(check->instanceId);
      if (instance == nullptr)
      {
         ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 3,
                         L"Standing check [%u] \"%ls\" refers to non-existing AI operator instance [%u] and will be ignored", check->id,
                         check->name.c_str(), check->instanceId);
         continue;
      }
      instance->addLoadedCheck(check);
      if (check->program == nullptr)
         ovlog_write_tag(OVLOG_WARNING, AI_OPERATOR_DEBUG_TAG,
                         L"Standing check [%u] \"%ls\" of AI operator instance [%u] failed to compile: %hs", check->id, check->name.c_str(),
                         check->instanceId, check->compileError.c_str());
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
}
