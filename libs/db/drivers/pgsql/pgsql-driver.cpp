// PostgreSQL driver ("pgsql.ddr"). The server argument is "host" or
// "host:port", handed to libpq: a host that is a folder (such as
// "/var/run/postgresql:5432") names the server's Unix socket
// (".s.PGSQL.<port>" in that folder), the cheaper road to a server on the
// same host. Statements marked for reuse are prepared on the server;
// others run in one round trip with their parameters. A statement keeps one
// name on the server for its life and is prepared there once a session;
// freeing it deallocates it, as soon as the session takes a DEALLOCATE.
// Binary values travel in binary format (bytea), and so do integers where
// the server takes the parameter of a prepared statement as an integer (it
// then need not parse them); everything else goes as text. A lost session is
// brought back with PQreset; statements prepared on the old session are
// prepared again on first use. Pipelined executions use libpq's pipeline
// mode in blocking I/O, which suits statements whose results are small.
#include "sql-placeholders.h"
#include <ovdbdrv.h>
#include <ovtext.h>
#include <libpq-fe.h>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define DB_SYNTAX_PGSQL 1

namespace
{
constexpr Oid BYTEA_OID = 17;
constexpr Oid INT8_OID = 20;
constexpr Oid INT2_OID = 21;
constexpr Oid INT4_OID = 23;

struct Statement;

// Where a statement marked for reuse stands on the current session.
enum class ServerState
{
   Absent,  // not prepared yet, or its prepare failed or was skipped
   Pending, // its prepare is in the open pipeline, its outcome not read yet
   Prepared
};

// A request sent into the open pipeline: the index of the execution it
// serves (a prepare and its description serve the execution that follows
// them) and, for a prepare or a description, its statement.
struct PipelineRequest
{
   int execution;
   Statement *prepare;
   bool commit = false;
   Statement *describe = nullptr;
};

struct Connection
{
   PGconn *conn;
   std::string schema;
   uint64_t session = 0; // advanced by every reconnection
   uint64_t nextStatementId = 0;
   std::vector<PipelineRequest> pipelineRequests;
   int pipelinedExecutions = 0;
   size_t unsentBytes = 0; // of the pipeline's executions, about
   int64_t affectedRows = 0; // by the last execute
   // Freed while the pipeline is open, whose requests may name them: kept
   // until the pipeline's outcome tells whether the server holds them.
   std::vector<Statement *> freedInPipeline;
   // Of freed statements the server holds, waiting for a session state that
   // takes a DEALLOCATE.
   std::vector<std::string> namesToRelease;
};

// What a pipeline holds back at the most before sending it: the server
// works on what came while later statements are bound, and small
// statements still go together.
constexpr size_t PIPELINE_SEND_BYTES = 4096;

struct Statement
{
   std::string sql; // with $n placeholders
   std::string name; // empty when not prepared on the server
   uint64_t session;
   ServerState state = ServerState::Absent;
   int paramCount;
   // The types the server gave the parameters when it prepared the
   // statement; empty until it described them.
   std::vector<Oid> paramTypes;
   // Kept between executions so a batch does not allocate per row.
   std::vector<const char *> values;
   std::vector<int> lengths;
   std::vector<int> formats;
   std::vector<std::string> numbers;
};

struct UnbufferedResult
{
   PGconn *conn;
   PGresult *current; // row being read, or the final result with column information
   bool pending;      // current holds a row not yet handed out by fetch
   bool done;
};
} // namespace

// libpq ends its messages with a line feed, which log lines do not want.
static void SetErrorText(char *errorText, const char *message)
{
   snprintf(errorText, DBDRV_ERROR_TEXT_SIZE, "%s", message);
   size_t length = strlen(errorText);
   while (length > 0 && (errorText[length - 1] == '\n' || errorText[length - 1] == ' '))
      errorText[--length] = 0;
}

static int StatusOf(PGconn *conn, char *errorText)
{
   SetErrorText(errorText, PQerrorMessage(conn));
   return (PQstatus(conn) == CONNECTION_BAD) ? DBDRV_CONNECTION_LOST : DBDRV_FAILURE;
}

// A statement that did not complete reports the statement's error, or the
// session's when the session itself broke.
static int CheckResult(PGconn *conn, PGresult *result, char *errorText)
{
   ExecStatusType status = PQresultStatus(result);
   if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
      return DBDRV_SUCCESS;
   if (result == nullptr || PQresultErrorMessage(result)[0] == 0 || PQstatus(conn) == CONNECTION_BAD)
      return StatusOf(conn, errorText);
   SetErrorText(errorText, PQresultErrorMessage(result));
   return DBDRV_FAILURE;
}

// COMMIT of a transaction that an earlier error aborted completes "successfully"
// as a ROLLBACK; that must be reported as the failure it is.
static bool CommitRolledBack(PGresult *result, char *errorText)
{
   if (PQresultStatus(result) != PGRES_COMMAND_OK || strcmp(PQcmdStatus(result), "ROLLBACK") != 0)
      return false;
   snprintf(errorText, DBDRV_ERROR_TEXT_SIZE, "transaction was aborted by an earlier error and has been rolled back");
   return true;
}

static bool InPipeline(const Connection *c)
{
   return PQpipelineStatus(c->conn) != PQ_PIPELINE_OFF;
}

static int RunCommand(PGconn *conn, const char *sql, char *errorText)
{
   PGresult *result = PQexec(conn, sql);
   int rc = CheckResult(conn, result, errorText);
   PQclear(result);
   return rc;
}

static bool Initialize(const char *options)
{
   return true;
}

static void Unload()
{
}

// Literal backslashes in quoted texts must mean themselves, as the library's quoting assumes.
static bool SetUpSession(Connection *c, char *errorText)
{
   if (PQsetClientEncoding(c->conn, "UTF8") != 0)
   {
      StatusOf(c->conn, errorText);
      return false;
   }
   if (RunCommand(c->conn, "SET standard_conforming_strings=on", errorText) != DBDRV_SUCCESS)
      return false;
   if (!c->schema.empty())
   {
      char *quoted = PQescapeIdentifier(c->conn, c->schema.c_str(), c->schema.size());
      std::string sql = std::string("SET search_path TO ") + quoted;
      PQfreemem(quoted);
      if (RunCommand(c->conn, sql.c_str(), errorText) != DBDRV_SUCCESS)
         return false;
   }
   return true;
}

static DBDRV_CONNECTION Connect(const char *server, const char *login, const char *password, const char *database, const char *schema,
                                char *errorText)
{
   std::string host = server, port;
   size_t colon = host.rfind(':');
   if (colon != std::string::npos && host.find(':') == colon)
   {
      port = host.substr(colon + 1);
      host.resize(colon);
   }
   const char *keywords[] = {"host", "port", "user", "password", "dbname", "connect_timeout", nullptr};
   const char *values[] = {host.c_str(), port.c_str(), login, password, database, "30", nullptr};
   PGconn *conn = PQconnectdbParams(keywords, values, 0);
   if (conn == nullptr || PQstatus(conn) != CONNECTION_OK)
   {
      if (conn != nullptr)
         StatusOf(conn, errorText);
      else
         snprintf(errorText, DBDRV_ERROR_TEXT_SIZE, "out of memory");
      PQfinish(conn);
      return nullptr;
   }
   // Server notices ("table does not exist, skipping") are not errors and would only clutter stderr.
   PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
   auto c = new Connection();
   c->conn = conn;
   c->schema = (schema != nullptr) ? schema : "";
   if (!SetUpSession(c, errorText))
   {
      PQfinish(conn);
      delete c;
      return nullptr;
   }
   return c;
}

// What the old session held went with it.
static void ForgetSession(Connection *c)
{
   c->pipelineRequests.clear();
   c->pipelinedExecutions = 0;
   c->unsentBytes = 0;
   for (Statement *s : c->freedInPipeline)
      delete s;
   c->freedInPipeline.clear();
   c->namesToRelease.clear();
}

static void Disconnect(DBDRV_CONNECTION conn)
{
   auto c = static_cast<Connection *>(conn);
   ForgetSession(c);
   PQfinish(c->conn);
   delete c;
}

// A reset ends the old session whether or not a new one comes up and is set
// up, so statements are prepared again whatever the outcome.
static int Reconnect(DBDRV_CONNECTION conn)
{
   auto c = static_cast<Connection *>(conn);
   ForgetSession(c);
   PQreset(c->conn);
   c->session++;
   if (InPipeline(c))
      PQexitPipelineMode(c->conn);
   if (PQstatus(c->conn) != CONNECTION_OK)
      return DBDRV_CONNECTION_LOST;
   char errorText[DBDRV_ERROR_TEXT_SIZE];
   if (!SetUpSession(c, errorText))
      return DBDRV_CONNECTION_LOST;
   return DBDRV_SUCCESS;
}

// The server refuses statements while an aborted transaction waits for its
// rollback, and libpq refuses a DEALLOCATE in an open pipeline.
static bool TakesDeallocate(const Connection *c)
{
   PGTransactionStatusType status = PQtransactionStatus(c->conn);
   return !InPipeline(c) && (status == PQTRANS_IDLE || status == PQTRANS_INTRANS);
}

// Each in a statement of its own: a name the server holds cannot fail to go.
static void ReleaseNames(Connection *c)
{
   if (c->namesToRelease.empty() || !TakesDeallocate(c))
      return;
   for (const std::string &name : c->namesToRelease)
   {
      std::string sql = "DEALLOCATE " + name;
      PQclear(PQexec(c->conn, sql.c_str()));
   }
   c->namesToRelease.clear();
}

static void ForgetStatement(Connection *c, Statement *s)
{
   if (!s->name.empty() && s->session == c->session && s->state == ServerState::Prepared)
   {
      c->namesToRelease.push_back(s->name);
      ReleaseNames(c);
   }
   delete s;
}

// A statement run this way may end the transaction that kept names from
// being released.
static int Query(DBDRV_CONNECTION conn, const char *sql, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   int rc = RunCommand(c->conn, sql, errorText);
   ReleaseNames(c);
   return rc;
}

static int Select(DBDRV_CONNECTION conn, const char *sql, DBDRV_RESULT *result, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   PGresult *r = PQexec(c->conn, sql);
   int rc = CheckResult(c->conn, r, errorText);
   if (rc != DBDRV_SUCCESS)
   {
      PQclear(r);
      return rc;
   }
   *result = r;
   return DBDRV_SUCCESS;
}

// Reads results up to the first row (or the end) so that errors surface at the select.
static int StartUnbuffered(PGconn *conn, DBDRV_UNBUFFERED_RESULT *result, char *errorText)
{
   if (PQsetSingleRowMode(conn) == 0)
      return StatusOf(conn, errorText);
   PGresult *first = PQgetResult(conn);
   ExecStatusType status = PQresultStatus(first);
   if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK)
   {
      int rc = CheckResult(conn, first, errorText);
      PQclear(first);
      while ((first = PQgetResult(conn)) != nullptr)
         PQclear(first);
      return rc;
   }
   *result = new UnbufferedResult{conn, first, status == PGRES_SINGLE_TUPLE, status == PGRES_TUPLES_OK};
   return DBDRV_SUCCESS;
}

static int SelectUnbuffered(DBDRV_CONNECTION conn, const char *sql, DBDRV_UNBUFFERED_RESULT *result, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   if (!PQsendQuery(c->conn, sql))
      return StatusOf(c->conn, errorText);
   return StartUnbuffered(c->conn, result, errorText);
}

static std::string NumberedPlaceholders(const char *sql)
{
   std::string out;
   size_t copied = 0;
   int n = 0;
   ScanPlaceholders(sql, [&](size_t offset) {
      out.append(sql + copied, offset - copied);
      out.append("$").append(std::to_string(++n));
      copied = offset + 1;
   });
   out.append(sql + copied);
   return out;
}

static void KeepParameterTypes(Statement *s, const PGresult *description)
{
   s->paramTypes.resize(static_cast<size_t>(PQnparams(description)));
   for (size_t i = 0; i < s->paramTypes.size(); i++)
      s->paramTypes[i] = PQparamtype(description, static_cast<int>(i));
}

// The results of a prepare and its description sent in a pipeline of
// their own, and the sync's. A prepare the server took holds the name even
// where its description then failed.
static int ReadPrepareAndDescription(Connection *c, Statement *s, char *errorText)
{
   int rc = DBDRV_SUCCESS;
   for (int request = 0; request < 2 && PQstatus(c->conn) == CONNECTION_OK; request++)
   {
      PGresult *r;
      while ((r = PQgetResult(c->conn)) != nullptr)
      {
         if (rc == DBDRV_SUCCESS && PQresultStatus(r) != PGRES_COMMAND_OK)
            rc = CheckResult(c->conn, r, errorText);
         else if (request == 0)
            s->state = ServerState::Prepared;
         else if (rc == DBDRV_SUCCESS)
            KeepParameterTypes(s, r);
         PQclear(r);
      }
   }
   PQclear(PQgetResult(c->conn));
   if (PQexitPipelineMode(c->conn) != 1 || PQstatus(c->conn) != CONNECTION_OK)
      return StatusOf(c->conn, errorText);
   return rc;
}

// The prepare goes with a request for the parameters' types, in one round
// trip. In an open pipeline both are only sent, each noted as sent so that
// the pipeline's results stay in step; their outcome comes with the
// pipeline's.
static int PrepareOnServer(Connection *c, Statement *s, char *errorText)
{
   s->session = c->session;
   s->state = ServerState::Absent;
   s->paramTypes.clear();
   bool inPipeline = InPipeline(c);
   if (!inPipeline && PQenterPipelineMode(c->conn) != 1)
      return StatusOf(c->conn, errorText);
   if (!PQsendPrepare(c->conn, s->name.c_str(), s->sql.c_str(), 0, nullptr))
      return StatusOf(c->conn, errorText);
   if (inPipeline)
   {
      s->state = ServerState::Pending;
      c->pipelineRequests.push_back(PipelineRequest{c->pipelinedExecutions, s});
   }
   if (!PQsendDescribePrepared(c->conn, s->name.c_str()))
      return StatusOf(c->conn, errorText);
   if (inPipeline)
   {
      c->pipelineRequests.push_back(PipelineRequest{c->pipelinedExecutions, nullptr, false, s});
      return DBDRV_SUCCESS;
   }
   return (PQpipelineSync(c->conn) == 1) ? ReadPrepareAndDescription(c, s, errorText) : StatusOf(c->conn, errorText);
}

// In an open pipeline its requests may still name the statement.
static void FreeStatement(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt)
{
   auto c = static_cast<Connection *>(conn);
   auto s = static_cast<Statement *>(stmt);
   if (InPipeline(c))
      c->freedInPipeline.push_back(s);
   else
      ForgetStatement(c, s);
}

static int Prepare(DBDRV_CONNECTION conn, const char *sql, int paramCount, bool reuse, DBDRV_STATEMENT *stmt, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   auto s = new Statement();
   s->sql = NumberedPlaceholders(sql);
   s->paramCount = paramCount;
   s->session = c->session;
   s->values.resize(paramCount);
   s->lengths.resize(paramCount);
   s->formats.resize(paramCount);
   s->numbers.resize(paramCount);
   if (reuse)
   {
      s->name = "ovdb_" + std::to_string(++c->nextStatementId);
      int rc = PrepareOnServer(c, s, errorText);
      if (rc != DBDRV_SUCCESS)
      {
         FreeStatement(c, s);
         return rc;
      }
   }
   *stmt = s;
   return DBDRV_SUCCESS;
}

// An integer in the binary form of the parameter's integer type, when the
// server takes the parameter as one and the value fits; anything else goes
// as text, so the server judges it as before.
static bool SetBinaryInteger(Statement *s, int i, int64_t value)
{
   Oid type = (static_cast<size_t>(i) < s->paramTypes.size()) ? s->paramTypes[i] : 0;
   int width;
   if (type == INT8_OID)
      width = 8;
   else if (type == INT4_OID && value >= INT32_MIN && value <= INT32_MAX)
      width = 4;
   else if (type == INT2_OID && value >= INT16_MIN && value <= INT16_MAX)
      width = 2;
   else
      return false;
   char bytes[8];
   uint64_t bits = static_cast<uint64_t>(value);
   for (int b = 0; b < width; b++)
      bytes[b] = static_cast<char>(bits >> (8 * (width - 1 - b)));
   s->numbers[i].assign(bytes, static_cast<size_t>(width));
   s->values[i] = s->numbers[i].data();
   s->lengths[i] = width;
   s->formats[i] = 1;
   return true;
}

static void SetParameters(Statement *s, const DBDRV_PARAM *params, int count)
{
   char number[32];
   for (int i = 0; i < count && i < s->paramCount; i++)
   {
      const DBDRV_PARAM &p = params[i];
      s->formats[i] = 0;
      s->lengths[i] = 0;
      switch (p.type)
      {
         case DBDRV_PARAM_INT64:
            if (SetBinaryInteger(s, i, p.intValue))
               break;
            // The same digits as "%lld", for a fraction of the formatting's cost.
            s->numbers[i].assign(number, std::to_chars(number, number + sizeof(number), static_cast<long long>(p.intValue)).ptr);
            s->values[i] = s->numbers[i].c_str();
            break;
         case DBDRV_PARAM_DOUBLE:
            snprintf(number, sizeof(number), "%.17g", p.doubleValue);
            s->numbers[i] = number;
            s->values[i] = s->numbers[i].c_str();
            break;
         case DBDRV_PARAM_TEXT:
            s->values[i] = p.data; // terminated by the library
            break;
         case DBDRV_PARAM_BINARY:
            s->values[i] = p.data;
            s->lengths[i] = static_cast<int>(p.length);
            s->formats[i] = 1;
            break;
         default:
            s->values[i] = nullptr;
            break;
      }
   }
}

// A statement prepared on a session that has since been reset must be
// prepared again, and so must one whose prepare failed; one whose prepare
// is in the open pipeline is executed after it there.
static int BindStatement(Connection *c, Statement *s, const DBDRV_PARAM *params, int count, char *errorText)
{
   SetParameters(s, params, count);
   if (!s->name.empty() && (s->session != c->session || s->state == ServerState::Absent))
      return PrepareOnServer(c, s, errorText);
   return DBDRV_SUCCESS;
}

static int SendStatement(Connection *c, Statement *s, const DBDRV_PARAM *params, int count, char *errorText)
{
   int rc = BindStatement(c, s, params, count, errorText);
   if (rc != DBDRV_SUCCESS)
      return rc;
   int sent = s->name.empty()
                 ? PQsendQueryParams(c->conn, s->sql.c_str(), s->paramCount, nullptr, s->values.data(), s->lengths.data(), s->formats.data(), 0)
                 : PQsendQueryPrepared(c->conn, s->name.c_str(), s->paramCount, s->values.data(), s->lengths.data(), s->formats.data(), 0);
   return sent ? DBDRV_SUCCESS : StatusOf(c->conn, errorText);
}

static PGresult *RunStatement(Connection *c, Statement *s, const DBDRV_PARAM *params, int count, char *errorText, int *rc)
{
   *rc = BindStatement(c, s, params, count, errorText);
   if (*rc != DBDRV_SUCCESS)
      return nullptr;
   PGresult *r = s->name.empty()
                    ? PQexecParams(c->conn, s->sql.c_str(), s->paramCount, nullptr, s->values.data(), s->lengths.data(), s->formats.data(), 0)
                    : PQexecPrepared(c->conn, s->name.c_str(), s->paramCount, s->values.data(), s->lengths.data(), s->formats.data(), 0);
   *rc = CheckResult(c->conn, r, errorText);
   return r;
}

static int Execute(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   int rc;
   PGresult *r = RunStatement(c, static_cast<Statement *>(stmt), params, count, errorText, &rc);
   if (rc == DBDRV_SUCCESS)
      c->affectedRows = strtoll(PQcmdTuples(r), nullptr, 10); // empty, so 0, for a statement that changes no rows
   PQclear(r);
   return rc;
}

static int64_t GetAffectedRows(DBDRV_CONNECTION conn)
{
   return static_cast<Connection *>(conn)->affectedRows;
}

// The size of an execution's message, less a few bytes a parameter.
static size_t ParameterBytes(const Statement *s)
{
   size_t bytes = s->name.size();
   for (int i = 0; i < s->paramCount; i++)
   {
      if (s->values[i] != nullptr)
         bytes += (s->formats[i] != 0) ? static_cast<size_t>(s->lengths[i]) : strlen(s->values[i]);
   }
   return bytes;
}

// libpq holds a pipeline's messages back until 64 KB wait or the pipeline
// ends, which leaves the server idle while a batch of large statements is
// bound; they are sent once a few kilobytes wait.
static int SendWhenEnoughWaits(Connection *c, const Statement *s, char *errorText)
{
   c->unsentBytes += ParameterBytes(s) + 6 * static_cast<size_t>(s->paramCount);
   if (c->unsentBytes < PIPELINE_SEND_BYTES)
      return DBDRV_SUCCESS;
   c->unsentBytes = 0;
   return (PQflush(c->conn) == 0) ? DBDRV_SUCCESS : StatusOf(c->conn, errorText);
}

static int SendExecute(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   if (!InPipeline(c) && PQenterPipelineMode(c->conn) != 1)
      return StatusOf(c->conn, errorText);
   auto s = static_cast<Statement *>(stmt);
   int rc = SendStatement(c, s, params, count, errorText);
   if (rc != DBDRV_SUCCESS)
      return rc;
   c->pipelineRequests.push_back(PipelineRequest{c->pipelinedExecutions++, nullptr, s->sql == "COMMIT"});
   return SendWhenEnoughWaits(c, s, errorText);
}

// Every request's results up to its end, then the sync point's. A failed
// request makes the server skip the rest ("aborted") up to the sync.
static int ReadPipelineResults(Connection *c, int *failedExecution, char *errorText)
{
   int rc = DBDRV_SUCCESS;
   for (const PipelineRequest &request : c->pipelineRequests)
   {
      bool done = false;
      PGresult *r;
      while ((r = PQgetResult(c->conn)) != nullptr)
      {
         ExecStatusType status = PQresultStatus(r);
         done = done || (status == PGRES_COMMAND_OK);
         if (request.describe != nullptr && status == PGRES_COMMAND_OK)
            KeepParameterTypes(request.describe, r);
         if (rc == DBDRV_SUCCESS && (status == PGRES_FATAL_ERROR || (request.commit && CommitRolledBack(r, errorText))))
         {
            rc = (status == PGRES_FATAL_ERROR) ? CheckResult(c->conn, r, errorText) : DBDRV_FAILURE;
            *failedExecution = request.execution;
         }
         PQclear(r);
      }
      if (request.prepare != nullptr)
         request.prepare->state = done ? ServerState::Prepared : ServerState::Absent;
      if (PQstatus(c->conn) != CONNECTION_OK)
         return rc;
   }
   PQclear(PQgetResult(c->conn));
   return rc;
}

static int Collect(DBDRV_CONNECTION conn, int *failedExecution, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   *failedExecution = -1;
   if (!InPipeline(c))
      return DBDRV_SUCCESS;
   int rc = (PQpipelineSync(c->conn) == 1) ? ReadPipelineResults(c, failedExecution, errorText) : StatusOf(c->conn, errorText);
   c->pipelineRequests.clear();
   c->pipelinedExecutions = 0;
   c->unsentBytes = 0;
   bool ended = (PQexitPipelineMode(c->conn) == 1);
   for (Statement *s : c->freedInPipeline)
      ForgetStatement(c, s);
   c->freedInPipeline.clear();
   if (!ended || PQstatus(c->conn) != CONNECTION_OK)
   {
      *failedExecution = -1;
      return StatusOf(c->conn, errorText);
   }
   return rc;
}

static int SelectPrepared(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count, DBDRV_RESULT *result,
                          char *errorText)
{
   int rc;
   PGresult *r = RunStatement(static_cast<Connection *>(conn), static_cast<Statement *>(stmt), params, count, errorText, &rc);
   if (rc != DBDRV_SUCCESS)
   {
      PQclear(r);
      return rc;
   }
   *result = r;
   return DBDRV_SUCCESS;
}

static int SelectPreparedUnbuffered(DBDRV_CONNECTION conn, DBDRV_STATEMENT stmt, const DBDRV_PARAM *params, int count,
                                    DBDRV_UNBUFFERED_RESULT *result, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   int rc = SendStatement(c, static_cast<Statement *>(stmt), params, count, errorText);
   if (rc != DBDRV_SUCCESS)
      return rc;
   return StartUnbuffered(c->conn, result, errorText);
}

static int Begin(DBDRV_CONNECTION conn, char *errorText)
{
   return Query(conn, "BEGIN", errorText);
}

static int Commit(DBDRV_CONNECTION conn, char *errorText)
{
   auto c = static_cast<Connection *>(conn);
   PGresult *r = PQexec(c->conn, "COMMIT");
   int rc = CheckResult(c->conn, r, errorText);
   if (rc == DBDRV_SUCCESS && CommitRolledBack(r, errorText))
      rc = DBDRV_FAILURE;
   PQclear(r);
   ReleaseNames(c);
   return rc;
}

static int Rollback(DBDRV_CONNECTION conn, char *errorText)
{
   return Query(conn, "ROLLBACK", errorText);
}

static int GetNumRows(DBDRV_RESULT result)
{
   return PQntuples(static_cast<PGresult *>(result));
}

static int GetNumColumns(DBDRV_RESULT result)
{
   return PQnfields(static_cast<PGresult *>(result));
}

static const char *GetColumnName(DBDRV_RESULT result, int column)
{
   return PQfname(static_cast<PGresult *>(result), column);
}

static const char *CellOf(PGresult *r, int row, int column)
{
   return PQgetisnull(r, row, column) ? nullptr : PQgetvalue(r, row, column);
}

static const char *GetField(DBDRV_RESULT result, int row, int column)
{
   return CellOf(static_cast<PGresult *>(result), row, column);
}

// bytea arrives in the server's hex text form ("\x0a1b..."); other columns as their text.
static ssize_t CellBytes(PGresult *r, int row, int column, void *buffer, size_t size)
{
   if (PQgetisnull(r, row, column))
      return -1;
   const char *text = PQgetvalue(r, row, column);
   size_t textLength = static_cast<size_t>(PQgetlength(r, row, column));
   if (PQftype(r, column) != BYTEA_OID || textLength < 2 || text[0] != '\\' || text[1] != 'x')
   {
      if (buffer != nullptr)
         memcpy(buffer, text, std::min(textLength, size));
      return static_cast<ssize_t>(textLength);
   }
   size_t length = (textLength - 2) / 2;
   if (buffer != nullptr)
      StrToBinA(text + 2, static_cast<BYTE *>(buffer), size);
   return static_cast<ssize_t>(length);
}

static ssize_t GetBinary(DBDRV_RESULT result, int row, int column, void *buffer, size_t size)
{
   return CellBytes(static_cast<PGresult *>(result), row, column, buffer, size);
}

static void FreeResult(DBDRV_RESULT result)
{
   PQclear(static_cast<PGresult *>(result));
}

static bool Fetch(DBDRV_UNBUFFERED_RESULT result)
{
   auto r = static_cast<UnbufferedResult *>(result);
   if (r->pending)
   {
      r->pending = false;
      return true;
   }
   if (r->done)
      return false;
   PGresult *next = PQgetResult(r->conn);
   if (PQresultStatus(next) == PGRES_SINGLE_TUPLE)
   {
      PQclear(r->current);
      r->current = next;
      return true;
   }
   // End of rows or an error mid-way: keep the column information, stop reading.
   PQclear(next);
   r->done = true;
   return false;
}

static int GetColumnCountUnbuffered(DBDRV_UNBUFFERED_RESULT result)
{
   return PQnfields(static_cast<UnbufferedResult *>(result)->current);
}

static const char *GetColumnNameUnbuffered(DBDRV_UNBUFFERED_RESULT result, int column)
{
   return PQfname(static_cast<UnbufferedResult *>(result)->current, column);
}

static const char *GetFieldUnbuffered(DBDRV_UNBUFFERED_RESULT result, int column)
{
   PGresult *r = static_cast<UnbufferedResult *>(result)->current;
   return (PQntuples(r) > 0) ? CellOf(r, 0, column) : nullptr;
}

static ssize_t GetBinaryUnbuffered(DBDRV_UNBUFFERED_RESULT result, int column, void *buffer, size_t size)
{
   PGresult *r = static_cast<UnbufferedResult *>(result)->current;
   return (PQntuples(r) > 0) ? CellBytes(r, 0, column, buffer, size) : -1;
}

// Rows not read are drained so that the session is ready for the next statement.
static void FreeUnbufferedResult(DBDRV_UNBUFFERED_RESULT result)
{
   auto r = static_cast<UnbufferedResult *>(result);
   PQclear(r->current);
   PGresult *next;
   while ((next = PQgetResult(r->conn)) != nullptr)
      PQclear(next);
   delete r;
}

static int CopyBegin(DBDRV_CONNECTION conn, const char *sql, char *errorText)
{
   PGconn *pg = static_cast<Connection *>(conn)->conn;
   PGresult *start = PQexec(pg, sql);
   int rc = (PQresultStatus(start) == PGRES_COPY_IN) ? DBDRV_SUCCESS : CheckResult(pg, start, errorText);
   if (rc == DBDRV_SUCCESS && PQresultStatus(start) != PGRES_COPY_IN)
   {
      SetErrorText(errorText, "not a COPY FROM STDIN statement");
      rc = DBDRV_FAILURE;
   }
   PQclear(start);
   return rc;
}

static int CopyPut(DBDRV_CONNECTION conn, const char *data, size_t length, char *errorText)
{
   PGconn *pg = static_cast<Connection *>(conn)->conn;
   return (PQputCopyData(pg, data, static_cast<int>(length)) == 1) ? DBDRV_SUCCESS : StatusOf(pg, errorText);
}

static int CopyEnd(DBDRV_CONNECTION conn, const char *abortReason, char *errorText)
{
   PGconn *pg = static_cast<Connection *>(conn)->conn;
   int rc = (PQputCopyEnd(pg, abortReason) == 1) ? DBDRV_SUCCESS : StatusOf(pg, errorText);
   PGresult *r;
   while ((r = PQgetResult(pg)) != nullptr)
   {
      if (rc == DBDRV_SUCCESS)
         rc = CheckResult(pg, r, errorText);
      PQclear(r);
   }
   return rc;
}

// clang-format off
static const DBDRV_CALL_TABLE s_callTable = {
   OVDB_DRIVER_API_VERSION, "PGSQL", DB_SYNTAX_PGSQL, Initialize, Unload, Connect, Disconnect, Reconnect, Query, Select,
   SelectUnbuffered, Prepare, Execute, SelectPrepared, SelectPreparedUnbuffered, FreeStatement, Begin, Commit, Rollback, GetNumRows,
   GetNumColumns, GetColumnName, GetField, GetBinary, FreeResult, Fetch, GetColumnCountUnbuffered, GetColumnNameUnbuffered,
   GetFieldUnbuffered, GetBinaryUnbuffered, FreeUnbufferedResult, SendExecute, Collect, CopyBegin, CopyPut, CopyEnd, nullptr, nullptr,
   GetAffectedRows};
// clang-format on

extern "C" __attribute__((visibility("default"))) const DBDRV_CALL_TABLE *OVDBDriverGetCallTable()
{
   return &s_callTable;
}
