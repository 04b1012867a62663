// The server database as the start-up reaches it: the driver with its event
// handler, the set-up of every new session, the first connection with its
// retries, the schema and dialect checks, and the connection pool that every
// later reader uses.
#include "ovcore-events-builder.h"
#include "ovcore-config-tools.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-server.h"
#include "ovcore-sessions.h"
#include "server-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <unistd.h>
#include <vector>

// Takes the server from a loaded driver to a running connection pool and back down again.
// LoadDatabaseDriver fills g_dbDriver, which the connection, the pool and the missing-file test
// all use, so it comes first. ConnectToDatabase then yields a single handle, CheckDatabase judges
// it and records the SQL dialect and its feature flags, and StartConnectionPool reads its settings
// through that handle and closes it. Driver events arrive separately through DatabaseEventHandler,
// which turns them into system events, a server flag and client notifications.
#define DEBUG_TAG L"db"

static const int CONNECT_RETRIES = 5;
static const uint32_t CONNECT_RETRY_INTERVAL_MS = 5000;

db_driver_t *g_dbDriver = nullptr;

// MD5 of the query as 16-bit characters, so the same query gives the same
// digest whatever the width of wchar_t.
static String QueryHash(const wchar_t *query)
{
   size_t length = wchar_utf16_len(query, -1);
   // One extra element leaves room for the terminator, which is not hashed: "SELECT 1" is 8 units,
   // so 16 bytes go into the digest and 32 hex digits come out.
   std::vector<uint16_t> utf16(length + 1);
   wchar_to_utf16(query, -1, utf16.data(), utf16.size());
   unsigned char digest[EVP_MAX_MD_SIZE];
   unsigned int digestSize = 0;
   EVP_Digest(utf16.data(), length * sizeof(uint16_t), digest, &digestSize, EVP_md5(), nullptr);
   wchar_t text[EVP_MAX_MD_SIZE * 2 + 1];
   return String(BinToStrW(digest, digestSize, text));
}

// Runs when the driver reports an event, on whatever connection it happened. The last parameter is
// the context given to DBLoadDriver, which is null here.
static void DatabaseEventHandler(uint32_t event, const wchar_t *query, const wchar_t *errorText, bool connectionLost, void *)
{
   // Connection and query failures during start-up are dropped here; the start-up code reports its
   // own errors through the log.
   if (!IsServerFlagSet(AF_SERVER_INITIALIZED))
      return;

   switch (event)
   {
   case DBEVENT_CONNECTION_LOST:
      EventBuilder(SYS_DB_CONNECTION_LOST, GetSystemEventSourceId()).post();
      SetServerFlag(AF_DB_CONNECTION_LOST);
      NotifyClientSessions(NOTIFY_DBCONN_STATUS, 0);
      break;
   case DBEVENT_CONNECTION_RESTORED:
      EventBuilder(SYS_DB_CONNECTION_RESTORED, GetSystemEventSourceId()).post();
      ClearServerFlag(AF_DB_CONNECTION_LOST);
      NotifyClientSessions(NOTIFY_DBCONN_STATUS, 1);
      break;
   case DBEVENT_QUERY_FAILED:
      // The hash gives rules a short key for recognising the same failing query. It covers the
      // whole text, so queries that differ only in a literal value get different hashes. A null
      // query is hashed as empty text.
      EventBuilder(SYS_DB_QUERY_FAILED, GetSystemEventSourceId())
          .param(L"query", query)
          .param(L"message", errorText)
          .param(L"connectionLost", connectionLost ? L"1" : L"0")
          .param(L"hash", QueryHash((query != nullptr) ? query : L"").cstr())
          .post();
      break;
   default:
      break;
   }
}

// Registered as the session callback before the first connect. The Oracle branch depends on
// g_dbSyntax, which CheckDatabase sets. With the timeout, a DDL statement waits up to 60 seconds
// for a locked object instead of failing at once. The administrator's script, if configured, runs
// last and can override that setting.
static void InitializeDatabaseSession(db_handle_t *hdb)
{
   if (g_dbSyntax == DB_SYNTAX_ORACLE && !strcmp(DBGetDriverName(g_dbDriver), "ORACLE"))
      DBQuery(hdb, L"ALTER SESSION SET DDL_LOCK_TIMEOUT = 60");
   if (g_dbSessionSetupSqlScriptPath[0] != 0)
      ExecuteSQLCommandFile(g_dbSessionSetupSqlScriptPath, hdb);
}

bool LoadDatabaseDriver()
{
   if (!DBInit())
      return false;
   g_dbDriver = DBLoadDriver(g_szDbDriver, g_szDbDrvParams, DatabaseEventHandler, nullptr);
   return g_dbDriver != nullptr;
}

// The SQLite driver opens only existing files; a missing file is a database
// nobody has initialised, which no retry changes.
static bool IsMissingSQLiteFile()
{
   if (strcmp(DBGetDriverName(g_dbDriver), "SQLITE") != 0)
      return false;
   char *path = UTF8StringFromWideString(g_szDbName);
   // Only ENOENT counts as missing. Another failure, such as a denied directory, goes on to the
   // normal connect and its retries. errno is read before MemFree, which might change it.
   bool missing = (access(path, F_OK) != 0) && (errno == ENOENT);
   MemFree(path);
   return missing;
}

// Returns a handle that the caller owns, or null after logging the reason.
db_handle_t *ConnectToDatabase()
{
   if (IsMissingSQLiteFile())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Database file \"%ls\" does not exist: the database is not initialized (\"ovdbmgr init\" creates it)", g_szDbName);
      return nullptr;
   }
   DBSetSessionInitCallback(InitializeDatabaseSession);
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT];
   db_handle_t *hdb = DBConnect(g_dbDriver, g_szDbServer, g_szDbName, g_szDbLogin, g_szDbPassword, g_szDbSchema, errorText);
   // One attempt was made above, so there are at most 6 attempts with 5 pauses of 5 seconds: 25
   // seconds of waiting plus the time the attempts take. errorText ends up with the message of the
   // last one.
   for (int retry = 0; hdb == nullptr && retry < CONNECT_RETRIES; retry++)
   {
      ThreadSleepMs(CONNECT_RETRY_INTERVAL_MS);
      hdb = DBConnect(g_dbDriver, g_szDbServer, g_szDbName, g_szDbLogin, g_szDbPassword, g_szDbSchema, errorText);
   }
   if (hdb == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to establish connection with database (%ls)", errorText);
      return nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG, 1, L"Successfully connected to database %ls@%ls", g_szDbName, g_szDbServer);
   return hdb;
}

static bool CheckSchemaVersion(db_handle_t *hdb)
{
   int32_t major, minor;
   if (!DBGetSchemaVersion(hdb, &major, &minor))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to get database schema version");
      return false;
   }
   // Both numbers must match exactly, so a schema newer than the server is refused just like an
   // older one.
   if (major != DB_SCHEMA_VERSION_MAJOR || minor != DB_SCHEMA_VERSION_MINOR)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Your database has format version %d.%d, but server is compiled for version %d.%d", major,
                      minor, DB_SCHEMA_VERSION_MAJOR, DB_SCHEMA_VERSION_MINOR);
      return false;
   }
   return true;
}

// Major and minor version from the first row of a one-column query; false
// when the query fails or the text does not parse.
static bool QueryVersion(db_handle_t *hdb, const wchar_t *query, const wchar_t *format, int *major, int *minor)
{
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return false;
   bool parsed = false;
   if (DBGetNumRows(result) > 0)
   {
      wchar_t text[256];
      DBGetField(result, 0, 0, text, 256);
      // Two converted numbers are enough, and text after them need not match the format.
      // "PostgreSQL 16.2 on ..." yields 16 and 2 although no dot follows the 2.
      parsed = swscanf(text, format, major, minor) >= 2;
   }
   DBFreeResult(result);
   return parsed;
}

static bool CheckTimescaleVersion(db_handle_t *hdb)
{
   SetServerFlag(AF_DB_SUPPORTS_MERGE);
   int major = 0, minor = 0;
   // An unreadable version does not stop the start-up; only a version known to be too old does.
   if (!QueryVersion(hdb, L"SELECT extversion FROM pg_extension WHERE extname='timescaledb'", L"%d.%d.", &major, &minor))
      return true;
   ovlog_debug_tag(DEBUG_TAG, 1, L"Detected TimescaleDB version %d.%d", major, minor);
   // Compared as two integers, not as a decimal: 2.9 is refused, while 2.10 and 3.0 pass.
   if (major < 2 || (major == 2 && minor < 10))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"TimescaleDB %d.%d detected; minimum supported version is 2.10", major, minor);
      return false;
   }
   return true;
}

static void CheckPostgreSQLVersion(db_handle_t *hdb)
{
   int major = 0, minor = 0;
   if (!QueryVersion(hdb, L"SELECT version()", L"PostgreSQL %d.%d.", &major, &minor))
      return;
   ovlog_debug_tag(DEBUG_TAG, 1, L"Detected PostgreSQL version %d.%d", major, minor);
   // MERGE support is assumed from 9.5 on: 9.4 leaves the flag unset, 9.5 and 16.2 set it.
   if (major > 9 || (major == 9 && minor > 4))
      SetServerFlag(AF_DB_SUPPORTS_MERGE);
}

// The schema is checked before any dialect step. Must run before StartConnectionPool, which closes
// the handle.
bool CheckDatabase(db_handle_t *hdb)
{
   if (!CheckSchemaVersion(hdb))
      return false;
   g_dbSyntax = DBGetSyntax(hdb);
   switch (g_dbSyntax)
   {
   case DB_SYNTAX_TSDB:
      return CheckTimescaleVersion(hdb);
   case DB_SYNTAX_SQLITE:
      ClearServerFlag(AF_CACHE_DB_ON_STARTUP);
      return true;
   case DB_SYNTAX_PGSQL:
      CheckPostgreSQLVersion(hdb);
      return true;
   default:
      return true;
   }
}

// The pool settings are read on the first connection: nothing else can
// serve a read before the pool exists.
bool StartConnectionPool(db_handle_t *hdb)
{
   int baseSize = ConfigReadIntEx(hdb, L"DBConnectionPool.BaseSize", 10);
   int maxSize = ConfigReadIntEx(hdb, L"DBConnectionPool.MaxSize", 30);
   int cooldownTime = ConfigReadIntEx(hdb, L"DBConnectionPool.CooldownTime", 300);
   int maxLifetime = ConfigReadIntEx(hdb, L"DBConnectionPool.MaxLifetime", 14400);
   // The handle is gone from here on, even if the pool then fails to start, so the caller must not
   // use or close it again.
   DBDisconnect(hdb);

   if (!DBConnectionPoolStartup(g_dbDriver, g_szDbServer, g_szDbName, g_szDbLogin, g_szDbPassword, g_szDbSchema, baseSize, maxSize,
                                cooldownTime, maxLifetime))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Failed to initialize database connection pool");
      return false;
   }
   return true;
}

// The driver is unloaded last because the pool's connections run on its code. Clearing the pointer
// keeps a second call from unloading it twice.
void ShutdownDatabase()
{
   ShutdownIdTable();
   DBConnectionPoolShutdown();
   if (g_dbDriver != nullptr)
   {
      DBUnloadDriver(g_dbDriver);
      g_dbDriver = nullptr;
   }
}
