// The connection pool. It opens the base set at start-up, grows on demand up
// to the maximum, and once a second, on a thread of its own, closes free
// connections above the base set that stayed idle for the cool-down time and
// replaces free connections older than the maximum lifetime; acquire and
// release only take and give back, since many threads queue on them. Acquire
// waits for a free connection rather than failing, unless the caller sets a
// time limit.
#include "dbinternal.h"
#include "table-catalogue.h"
#include <ovlog.h>
#include <ovshutdown.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
struct PooledConnection
{
   db_handle_t *handle;
   bool inUse;
   bool recycle; // reopen when released (after a reset)
   time_t created;
   time_t lastUsed;
   time_t acquireTime;
   const char *sourceFile;
   int sourceLine;
};

struct PoolSettings
{
   db_driver_t *driver = nullptr;
   std::wstring server, database, login, password, schema;
   int baseSize = 0;
   int maxSize = 0;
   int cooldownTime = 0;
   int maxLifetime = 0;
};
} // namespace

static std::mutex s_lock;
static std::condition_variable s_connectionFreed;
static std::condition_variable s_maintenanceWakeup;
static std::vector<PooledConnection> s_pool;
static PoolSettings s_settings;
static bool s_started = false;
static uint64_t s_opened = 0;
static uint64_t s_closed = 0;
// One database behind all the pool's connections: they share its table set.
static std::shared_ptr<TableCatalogue> s_catalogue;

namespace
{
// A process may end with the pool still started (a fatal exit, a tool that
// returns from main): a thread left joinable would abort that exit, so the
// thread is stopped here. It is defined after the pool it maintains and is
// therefore destroyed before it. The connections are left to the process's
// end, as the drivers may already be gone.
struct MaintenanceThread
{
   std::thread thread;

   ~MaintenanceThread()
   {
      if (!thread.joinable())
         return;
      {
         std::lock_guard<std::mutex> lock(s_lock);
         s_started = false;
      }
      s_maintenanceWakeup.notify_all();
      thread.join();
   }
};
} // namespace

static MaintenanceThread s_maintenance;

static const wchar_t *OrNull(const std::wstring &s)
{
   return s.empty() ? nullptr : s.c_str();
}

static db_handle_t *OpenConnection()
{
   wchar_t error[DBDRV_MAX_ERROR_TEXT];
   db_handle_t *hdb = DBConnect(s_settings.driver, OrNull(s_settings.server), OrNull(s_settings.database), OrNull(s_settings.login),
                                OrNull(s_settings.password), OrNull(s_settings.schema), error);
   if (hdb == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, L"db", L"Connection pool cannot open a database connection (%ls)", error);
      return nullptr;
   }
   s_opened++;
   hdb->catalogue = s_catalogue;
   return hdb;
}

static void CloseConnection(db_handle_t *hdb)
{
   DBDisconnect(hdb);
   s_closed++;
}

static bool AddConnection()
{
   db_handle_t *hdb = OpenConnection();
   if (hdb == nullptr)
      return false;
   time_t now = time(nullptr);
   s_pool.push_back(PooledConnection{hdb, false, false, now, now, 0, "", 0});
   return true;
}

// A replacement that cannot be opened is dropped; the pool grows again on demand.
static bool Reopen(PooledConnection &c)
{
   CloseConnection(c.handle);
   c.handle = OpenConnection();
   c.created = c.lastUsed = time(nullptr);
   c.recycle = false;
   return c.handle != nullptr;
}

static void Maintain()
{
   time_t now = time(nullptr);
   for (PooledConnection &c : s_pool)
   {
      if (!c.inUse && now - c.created >= s_settings.maxLifetime)
         Reopen(c);
   }
   s_pool.erase(std::remove_if(s_pool.begin(), s_pool.end(), [](const PooledConnection &c) { return c.handle == nullptr; }), s_pool.end());

   int excess = static_cast<int>(s_pool.size()) - s_settings.baseSize;
   for (auto it = s_pool.begin(); it != s_pool.end() && excess > 0;)
   {
      if (!it->inUse && now - it->lastUsed >= s_settings.cooldownTime)
      {
         CloseConnection(it->handle);
         it = s_pool.erase(it);
         excess--;
      }
      else
      {
         ++it;
      }
   }
}

static void MaintenanceLoop()
{
   std::unique_lock<std::mutex> lock(s_lock);
   while (!s_maintenanceWakeup.wait_for(lock, std::chrono::seconds(1), [] { return !s_started; }))
      Maintain();
}

bool DBConnectionPoolStartup(db_driver_t *driver, const wchar_t *server, const wchar_t *database, const wchar_t *login,
                             const wchar_t *password, const wchar_t *schema, int baseSize, int maxSize, int cooldownTime,
                             int maxLifetime)
{
   std::lock_guard<std::mutex> lock(s_lock);
   if (s_started)
      return false;
   s_settings.driver = driver;
   s_settings.server = (server != nullptr) ? server : L"";
   s_settings.database = (database != nullptr) ? database : L"";
   s_settings.login = (login != nullptr) ? login : L"";
   s_settings.password = (password != nullptr) ? password : L"";
   s_settings.schema = (schema != nullptr) ? schema : L"";
   s_settings.baseSize = std::max(baseSize, 1);
   s_settings.maxSize = std::max(maxSize, s_settings.baseSize);
   s_settings.cooldownTime = std::max(cooldownTime, 0);
   s_settings.maxLifetime = std::max(maxLifetime, 0);
   s_catalogue = std::make_shared<TableCatalogue>();

   for (int i = 0; i < s_settings.baseSize; i++)
   {
      if (!AddConnection())
      {
         for (PooledConnection &c : s_pool)
            CloseConnection(c.handle);
         s_pool.clear();
         return false;
      }
   }
   s_started = true;
   s_maintenance.thread = std::thread(MaintenanceLoop);
   ovlog_debug_tag(L"db", 1, L"Database connection pool started (base %d, maximum %d)", s_settings.baseSize, s_settings.maxSize);
   return true;
}

void DBConnectionPoolShutdown()
{
   {
      std::lock_guard<std::mutex> lock(s_lock);
      if (!s_started)
         return;
      s_started = false;
   }
   s_maintenanceWakeup.notify_all();
   s_maintenance.thread.join();

   std::lock_guard<std::mutex> lock(s_lock);
   for (PooledConnection &c : s_pool)
   {
      if (c.inUse)
         ovlog_write_tag(OVLOG_WARNING, L"db", L"Database connection %p still in use at pool shutdown (taken at %s:%d)", c.handle,
                         c.sourceFile, c.sourceLine);
      CloseConnection(c.handle);
   }
   s_pool.clear();
   s_catalogue.reset();
   s_connectionFreed.notify_all();
   ovlog_debug_tag(L"db", 1, L"Database connection pool terminated");
}

bool DBConnectionPoolReset()
{
   std::lock_guard<std::mutex> lock(s_lock);
   if (!s_started)
      return false;
   // The database may have been replaced: its tables are read anew.
   s_catalogue = std::make_shared<TableCatalogue>();
   for (PooledConnection &c : s_pool)
   {
      if (c.inUse)
      {
         c.recycle = true;
         continue;
      }
      CloseConnection(c.handle);
      c.handle = nullptr;
   }
   s_pool.erase(std::remove_if(s_pool.begin(), s_pool.end(), [](const PooledConnection &c) { return c.handle == nullptr; }), s_pool.end());
   bool success = true;
   while (static_cast<int>(s_pool.size()) < s_settings.baseSize && success)
      success = AddConnection();
   s_connectionFreed.notify_all();
   return success;
}

static PooledConnection *TakeFreeConnection()
{
   for (PooledConnection &c : s_pool)
   {
      if (!c.inUse)
         return &c;
   }
   if (static_cast<int>(s_pool.size()) < s_settings.maxSize && AddConnection())
      return &s_pool.back();
   return nullptr;
}

namespace
{
// How long an acquire may wait: until a deadline, for as long as it takes,
// or for as long as it takes until the process's shutdown begins and then
// for a bounded time more.
class AcquireLimit
{
 public:
   static AcquireLimit None() { return AcquireLimit(); }
   static AcquireLimit Within(uint32_t timeoutMs)
   {
      AcquireLimit limit;
      limit.m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      return limit;
   }
   static AcquireLimit UnlessStopping(uint32_t stopWaitMs)
   {
      AcquireLimit limit;
      limit.m_stopWaitMs = stopWaitMs;
      return limit;
   }

   // Null while there is no deadline (yet).
   const std::chrono::steady_clock::time_point *deadline()
   {
      if (!m_deadline && m_stopWaitMs && IsShutdownInProgress())
         m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(*m_stopWaitMs);
      return m_deadline ? &*m_deadline : nullptr;
   }

 private:
   std::optional<std::chrono::steady_clock::time_point> m_deadline;
   std::optional<uint32_t> m_stopWaitMs;
};
} // namespace

static db_handle_t *AcquireConnection(const char *sourceFile, int sourceLine, AcquireLimit limit)
{
   std::unique_lock<std::mutex> lock(s_lock);
   if (!s_started)
      ovlog_write_tag(OVLOG_ERROR, L"db", L"Database connection requested at %s:%d before the connection pool started; waiting", sourceFile,
                      sourceLine);
   while (true)
   {
      if (s_started)
      {
         PooledConnection *c = TakeFreeConnection();
         if (c != nullptr)
         {
            c->inUse = true;
            c->acquireTime = time(nullptr);
            c->sourceFile = sourceFile;
            c->sourceLine = sourceLine;
            return c->handle;
         }
      }
      // Also wakes now and then so an unreachable server is retried, and a
      // shutdown that began meanwhile is seen.
      auto wakeup = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      if (const auto *deadline = limit.deadline())
      {
         if (std::chrono::steady_clock::now() >= *deadline)
            return nullptr;
         wakeup = std::min(wakeup, *deadline);
      }
      s_connectionFreed.wait_until(lock, wakeup);
   }
}

db_handle_t *__DBConnectionPoolAcquireConnection(const char *sourceFile, int sourceLine)
{
   return AcquireConnection(sourceFile, sourceLine, AcquireLimit::None());
}

db_handle_t *__DBConnectionPoolAcquireConnectionWithin(uint32_t timeoutMs, const char *sourceFile, int sourceLine)
{
   return AcquireConnection(sourceFile, sourceLine, AcquireLimit::Within(timeoutMs));
}

db_handle_t *__DBConnectionPoolAcquireConnectionUnlessStopping(uint32_t stopWaitMs, const char *sourceFile, int sourceLine)
{
   return AcquireConnection(sourceFile, sourceLine, AcquireLimit::UnlessStopping(stopWaitMs));
}

void DBConnectionPoolReleaseConnection(db_handle_t *hdb)
{
   std::lock_guard<std::mutex> lock(s_lock);
   auto it = std::find_if(s_pool.begin(), s_pool.end(), [hdb](const PooledConnection &c) { return c.handle == hdb; });
   if (it == s_pool.end())
   {
      ovlog_write_tag(OVLOG_WARNING, L"db", L"Released database connection %p does not belong to the pool", hdb);
      return;
   }
   if (hdb->transactionLevel > 0)
   {
      // A connection must not carry a forgotten transaction to its next user.
      ovlog_write_tag(OVLOG_WARNING, L"db", L"Database connection taken at %s:%d released inside a transaction; rolled back",
                      it->sourceFile, it->sourceLine);
      DBRollback(hdb);
   }
   it->inUse = false;
   it->lastUsed = time(nullptr);
   if (it->recycle && !Reopen(*it))
      s_pool.erase(it);
   s_connectionFreed.notify_one();
}

std::vector<DBConnectionPoolInfo> DBConnectionPoolGetConnectionList()
{
   std::vector<DBConnectionPoolInfo> list;
   std::lock_guard<std::mutex> lock(s_lock);
   for (const PooledConnection &c : s_pool)
   {
      if (!c.inUse)
         continue;
      DBConnectionPoolInfo info;
      info.handle = c.handle;
      info.acquireTime = c.acquireTime;
      strncpy(info.sourceFile, c.sourceFile, sizeof(info.sourceFile) - 1);
      info.sourceFile[sizeof(info.sourceFile) - 1] = 0;
      info.sourceLine = c.sourceLine;
      list.push_back(info);
   }
   std::stable_sort(list.begin(), list.end(), [](const DBConnectionPoolInfo &a, const DBConnectionPoolInfo &b) { return a.acquireTime < b.acquireTime; });
   return list;
}

void DBConnectionPoolGetStats(DBConnectionPoolStats *stats)
{
   std::lock_guard<std::mutex> lock(s_lock);
   stats->size = static_cast<int>(s_pool.size());
   stats->inUse = static_cast<int>(std::count_if(s_pool.begin(), s_pool.end(), [](const PooledConnection &c) { return c.inUse; }));
   stats->opened = s_opened;
   stats->closed = s_closed;
}

bool DBRunInTransaction(const std::function<bool(db_handle_t *)> &write)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = DBBegin(hdb);
   if (success)
   {
      success = write(hdb);
      if (success)
         success = DBCommit(hdb);
      else
         DBRollback(hdb);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}
