// Pipelined executions. Each execution is counted and traced when its
// outcome is known: at once where the driver runs it at once or its
// sending fails, at the end of the pipeline where the driver only sends it.
// A failure the driver cannot pin on one execution is reported on the
// first.
#include "dbinternal.h"

#include <algorithm>

// Statuses are DBDRV_STATUS codes; the pipeline's first failure stays.
static void NoteFailure(db_handle_t *hdb, int status, const char *error)
{
   if (hdb->pipelineStatus != DBDRV_SUCCESS)
      return;
   hdb->pipelineStatus = status;
   hdb->pipelineError = error;
}

bool DBExecutePipelined(db_statement_t *stmt, wchar_t *errorText)
{
   db_handle_t *hdb = stmt->connection;
   const DBDRV_CALL_TABLE *calls = hdb->driver->calls;
   LockGuardT<Mutex> lock(hdb->mutex);
   if (hdb->pipelineStatus != DBDRV_SUCCESS)
   {
      SetErrorText(errorText, hdb->pipelineError.c_str());
      return false;
   }
   // Not between executions already sent: a restored session has none of them.
   if (hdb->pipelined.empty())
      RestoreConnectionLeftLost(hdb);
   char error[DBDRV_ERROR_TEXT_SIZE];
   error[0] = 0;
   int count = static_cast<int>(stmt->params.size());
   int status;
   if (calls->sendExecute == nullptr)
   {
      int64_t start = StatementStartTime();
      status = calls->execute(hdb->connection, stmt->statement, stmt->params.data(), count, error);
      CompleteStatement(hdb, stmt->source, false, start, status, error);
   }
   else
   {
      status = calls->sendExecute(hdb->connection, stmt->statement, stmt->params.data(), count, error);
      if (status == DBDRV_SUCCESS)
         hdb->pipelined.emplace_back(stmt->source);
      else
         CompleteStatement(hdb, stmt->source, false, 0, status, error);
   }
   if (status == DBDRV_SUCCESS)
      return true;
   NoteFailure(hdb, status, error);
   SetErrorText(errorText, error);
   return false;
}

// A failure the driver found only at the end of the pipeline becomes the
// pipeline's first; returns whether the pipeline succeeded.
static bool CollectPipeline(db_handle_t *hdb, wchar_t *errorText)
{
   const DBDRV_CALL_TABLE *calls = hdb->driver->calls;
   if (calls->collect != nullptr)
   {
      char error[DBDRV_ERROR_TEXT_SIZE];
      error[0] = 0;
      int failed = -1;
      int status = calls->collect(hdb->connection, &failed, error);
      size_t outcomes = (status == DBDRV_SUCCESS) ? hdb->pipelined.size() : static_cast<size_t>(std::max(failed, 0)) + 1;
      for (size_t i = 0; i < outcomes && i < hdb->pipelined.size(); i++)
      {
         bool failedHere = (status != DBDRV_SUCCESS) && (i + 1 == outcomes);
         CompleteStatement(hdb, hdb->pipelined[i].c_str(), false, 0, failedHere ? status : DBDRV_SUCCESS, failedHere ? error : "");
      }
      // What was collected ran before any execution whose sending failed.
      if (status != DBDRV_SUCCESS)
      {
         hdb->pipelineStatus = DBDRV_SUCCESS;
         NoteFailure(hdb, status, error);
         hdb->pipelineBeginFailed = hdb->pipelineBeginFailed || (hdb->beginPipelined && failed <= 0);
      }
   }
   bool success = (hdb->pipelineStatus == DBDRV_SUCCESS);
   if (!success)
      SetErrorText(errorText, hdb->pipelineError.c_str());
   hdb->pipelined.clear();
   hdb->pipelineStatus = DBDRV_SUCCESS;
   hdb->pipelineError.clear();
   return success;
}

// A transaction whose begin failed never was: nothing is left to roll
// back, and what waited for its commit is dropped.
static void ForgetTransaction(db_handle_t *hdb)
{
   hdb->transactionLevel = 0;
   hdb->afterCommit.clear();
}

bool DBEndPipeline(db_handle_t *hdb, wchar_t *errorText, bool *beginFailed)
{
   std::vector<std::function<void()>> actions;
   bool success;
   {
      LockGuardT<Mutex> lock(hdb->mutex);
      success = CollectPipeline(hdb, errorText);
      bool refusedBegin = !success && hdb->pipelineBeginFailed;
      if (refusedBegin)
         ForgetTransaction(hdb);
      if (success && hdb->commitPipelined)
      {
         hdb->transactionLevel = 0;
         actions.swap(hdb->afterCommit);
      }
      hdb->commitPipelined = false;
      hdb->beginPipelined = false;
      hdb->pipelineBeginFailed = false;
      if (beginFailed != nullptr)
         *beginFailed = refusedBegin;
   }
   for (const std::function<void()> &action : actions)
      action();
   return success;
}

bool DBCommitPipelined(db_handle_t *hdb, wchar_t *errorText)
{
   LockGuardT<Mutex> lock(hdb->mutex);
   if (hdb->transactionLevel == 0)
   {
      SetErrorText(errorText, "no transaction");
      return false;
   }
   if (hdb->transactionLevel > 1)
   {
      hdb->transactionLevel--;
      return true;
   }
   db_statement_t *commit = DBPrepareCached(hdb, L"COMMIT");
   if (commit == nullptr)
   {
      SetErrorText(errorText, "cannot prepare COMMIT");
      return false;
   }
   if (!DBExecutePipelined(commit, errorText))
      return false;
   hdb->commitPipelined = true;
   return true;
}

// Where the driver ran a commit of the pipeline at once, the transaction
// is over when the next begins.
static void EndCommittedTransaction(db_handle_t *hdb, std::vector<std::function<void()>> *actions)
{
   hdb->transactionLevel = 0;
   hdb->commitPipelined = false;
   actions->swap(hdb->afterCommit);
}

static bool SendBegin(db_handle_t *hdb, bool chained, wchar_t *errorText)
{
   db_statement_t *begin = DBPrepareCached(hdb, L"BEGIN");
   if (begin == nullptr)
   {
      NoteFailure(hdb, DBDRV_FAILURE, "cannot prepare BEGIN");
      SetErrorText(errorText, "cannot prepare BEGIN");
   }
   bool began = (begin != nullptr) && DBExecutePipelined(begin, errorText);
   if (!chained)
      hdb->beginPipelined = true;
   hdb->commitPipelined = false;
   if (began)
      hdb->transactionLevel = 1;
   return began;
}

bool DBBeginPipelined(db_handle_t *hdb, wchar_t *errorText)
{
   std::vector<std::function<void()>> actions;
   bool began;
   {
      LockGuardT<Mutex> lock(hdb->mutex);
      bool pipelines = (hdb->driver->calls->sendExecute != nullptr);
      bool chained = hdb->commitPipelined;
      if (chained && !pipelines)
         EndCommittedTransaction(hdb, &actions);
      if ((hdb->transactionLevel > 0 && !chained) || !pipelines)
      {
         began = DBBegin(hdb);
         if (!began)
         {
            NoteFailure(hdb, DBDRV_FAILURE, "cannot begin transaction");
            SetErrorText(errorText, "cannot begin transaction");
         }
      }
      else
      {
         began = SendBegin(hdb, chained, errorText);
      }
      if (!chained)
         hdb->pipelineBeginFailed = !began;
   }
   for (const std::function<void()> &action : actions)
      action();
   return began;
}
