// The import and migration engine: connect to the source, check its
// versions and that the destination can take what it holds, empty the
// destination, copy the core and module tables, then create and fill the
// collected-data tables as the two layouts require. A migration may run its
// copies in "MIGRATE" workers, each on a connection pair of its own.
#include "transfer.h"
#include <ovconfig.h>
#include <ovsecret.h>
#include <ovterminal.h>
#include <ovthread.h>
#include <ovthreadpool.h>
#include <ovtext.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <unistd.h>

namespace
{
// The array sizes match those in s_sourceTemplate, which writes straight into these buffers;
// change both together. The initial values stand for settings the configuration leaves out.
struct SourceSettings
{
   wchar_t driver[260] = L"";
   wchar_t driverOptions[260] = L"";
   wchar_t server[260] = L"127.0.0.1";
   wchar_t name[256] = L"orvane_db";
   wchar_t login[64] = L"orvane";
   wchar_t password[256] = L"";
   wchar_t schema[256] = L"";
};

// s_sourceTemplate holds pointers into this object, so it is reset by assigning a fresh
// SourceSettings, which keeps the addresses valid.
SourceSettings s_source;

// Used by one task at a time, so no connection is shared between two running copies.
struct ConnectionPair
{
   db_handle_t *source;
   db_handle_t *destination;
   // Position in the set, counted from 0 and handed to CopyTable; copies on the main connections
   // pass -1 instead.
   int index;
};

// Workers of a parallel migration and the pairs they borrow.
class WorkerSet
{
   // Owns the pairs. Each sits in its own allocation, so the raw pointers in m_free stay valid
   // while the vector grows.
   std::vector<std::unique_ptr<ConnectionPair>> m_pairs;
   std::queue<ConnectionPair *> m_free;
   std::mutex m_lock;
   std::condition_variable m_returned;
   // Null means there are no workers and copies run on the caller's own connections.
   ThreadPool *m_pool = nullptr;
   // Tasks queued or running; wait() watches for zero.
   std::atomic<int> m_pending{0};
   std::atomic<int> m_failed{0};

   // Blocks until a pair is free. The caller must hand it back through giveBack, or a later task
   // could wait forever.
   ConnectionPair *take()
   {
      std::unique_lock<std::mutex> lock(m_lock);
      // The condition is tested again after each wake-up, since a condition variable may wake with
      // nothing returned.
      m_returned.wait(lock, [this] { return !m_free.empty(); });
      ConnectionPair *pair = m_free.front();
      m_free.pop();
      return pair;
   }

   void giveBack(ConnectionPair *pair)
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_free.push(pair);
      m_returned.notify_one();
   }

 public:
   bool active() const { return m_pool != nullptr; }
   // Final only after wait(); before that, tasks still running can raise it. It stays 0 when no
   // workers were started.
   int failed() const { return m_failed; }

   // Takes over both connections, which closeAll disconnects. It takes no lock, so pairs are added
   // before start().
   void add(db_handle_t *source, db_handle_t *destination)
   {
      m_pairs.push_back(std::make_unique<ConnectionPair>(ConnectionPair{source, destination, static_cast<int>(m_pairs.size())}));
      m_free.push(m_pairs.back().get());
   }

   // No task may hold a pair at this point: stop() waits for them first, and StartWorkers calls
   // this before any pool exists.
   void closeAll()
   {
      for (auto &pair : m_pairs)
      {
         DBDisconnect(pair->source);
         DBDisconnect(pair->destination);
      }
      m_pairs.clear();
      m_free = std::queue<ConnectionPair *>();
   }

   void start(int count)
   {
      // Minimum and maximum are equal, so the pool keeps a fixed size, one thread for each pair
      // that StartWorkers added.
      m_pool = ThreadPoolCreate(L"MIGRATE", count, count);
      m_pending = 0;
      m_failed = 0;
   }

   void run(std::function<bool(ConnectionPair *)> task)
   {
      // Counted before queueing; counted inside the task, a wait() called straight after could see
      // zero and return too early.
      m_pending++;
      // The task is captured by value because it runs after this call has returned.
      ThreadPoolExecute(m_pool,
                        [this, task]()
                        {
                           ConnectionPair *pair = take();
                           bool success = task(pair);
                           giveBack(pair);
                           // The failure is recorded before the pending count drops, so whoever
                           // sees zero pending tasks also sees every failure.
                           if (!success)
                              m_failed++;
                           m_pending--;
                        });
   }

   void wait()
   {
      // Polls every 50 ms, so it can return up to that much after the last task ends.
      while (m_pending > 0)
         ThreadSleepMs(50);
   }

   // Also works when no workers were started: nothing is pending, no pool is destroyed and no
   // pairs are left to close. The connections are closed last because tasks use them until the
   // pool is idle.
   void stop()
   {
      wait();
      if (m_pool != nullptr)
         ThreadPoolDestroy(m_pool);
      m_pool = nullptr;
      closeAll();
   }
};

// The source is asked about each of its tables, and about two aggregates of
// every object: one catalogue read serves them all.
db_handle_t *ConnectSource(db_driver_t *driver, wchar_t *errorText)
{
   // An empty schema is passed as a null pointer, meaning none was configured.
   db_handle_t *source = DBConnect(driver, s_source.server, s_source.name, s_source.login, s_source.password,
                                   (s_source.schema[0] != 0) ? s_source.schema : nullptr, errorText);
   if (source != nullptr)
      DBKeepTableCatalogue(source);
   return source;
}

// The rows are copied without converting them between schema versions, so the source must have
// exactly the version this tool was built for. Newer and older sources are told apart only because
// the user must do something different in each case.
bool CheckSourceVersion(db_handle_t *source)
{
   const bool import = g_transfer.importMode;
   int32_t major, minor;
   if (!DBGetSchemaVersion(source, &major, &minor))
   {
      WriteToTerminal(import ? L"\033[31;1mERROR:\033[0m Import file is corrupted.\n"
                             : L"\033[31;1mERROR:\033[0m Unable to determine source database version.\n");
      return false;
   }
   if (IsSchemaVersionNewer(major, minor))
   {
      WriteToTerminalEx(
          L"%ls has format version %d.%d, this tool is compiled for version %d.%d.\nYou need to upgrade your server before using this "
          L"database.\n",
          import ? L"Import file" : L"Source database", major, minor, DB_TARGET_MAJOR, DB_TARGET_MINOR);
      return false;
   }
   // Newer versions have already been turned away, so a mismatch here means an older source. For a
   // target of 5.3, a source at 5.2 stops here and one at 5.4 stops above.
   if ((major != DB_TARGET_MAJOR) || (minor != DB_TARGET_MINOR))
   {
      if (import)
         WriteToTerminalEx(L"Import file has format version %d.%d, this tool is compiled for version %d.%d.\n", major, minor,
                           DB_TARGET_MAJOR, DB_TARGET_MINOR);
      else
         WriteToTerminalEx(
             L"Source database has format version %d.%d, this tool is compiled for version %d.%d.\nUse \"upgrade\" command to upgrade "
             L"source database first.\n",
             major, minor, DB_TARGET_MAJOR, DB_TARGET_MINOR);
      return false;
   }
   return true;
}

// Called for each module by EnumerateModuleSchemaVersionTags, with the source connection as
// context. It runs before the destination is emptied, so a mismatch costs no data.
bool CheckModuleVersion(const wchar_t *module, const wchar_t *tag, void *context)
{
   db_handle_t *source = static_cast<db_handle_t *>(context);
   const bool import = g_transfer.importMode;
   // A missing tag reads as 0, which is taken below to mean that the source has no schema for this
   // module. The destination's version is read from the main connection.
   int32_t sourceVersion = DBMgrMetaDataReadInt32Ex(source, tag, 0);
   int32_t destinationVersion = DBMgrMetaDataReadInt32(tag, 0);
   if (sourceVersion == 0)
   {
      if (import)
         WriteToTerminalEx(
             L"\033[31;1mERROR:\033[0m Import file does not contain schema version for module %ls. Re-export source database with the "
             L"current version of ovdbmgr.\n",
             module);
      else
         WriteToTerminalEx(L"\033[31;1mERROR:\033[0m Source database does not have schema extension for module %ls.\n", module);
      return false;
   }
   if (sourceVersion != destinationVersion)
   {
      WriteToTerminalEx(
          L"\033[31;1mERROR:\033[0m Schema version mismatch for module %ls: %ls has version %d, destination database has version %d.\n",
          module, import ? L"import file" : L"source database", sourceVersion, destinationVersion);
      return false;
   }
   return true;
}

// Either every requested pair is connected or none is kept. On a failure the pool is never
// created, so active() stays false and the migration goes on with the main connections alone.
void StartWorkers(WorkerSet *workers, db_driver_t *driver)
{
   int count = g_options.migrationWorkers;
   for (int i = 0; i < count; i++)
   {
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      db_handle_t *source = ConnectSource(driver, errorText);
      if (source == nullptr)
         WriteToTerminalEx(L"\033[31;1mERROR:\033[0m Unable to create additional source connection: %ls\n", errorText);
      // The destination is tried only once the source is connected, so after a failure at most one
      // connection is left to close here.
      db_handle_t *destination = (source != nullptr) ? ConnectToDatabase() : nullptr;
      if (destination == nullptr)
      {
         if (source != nullptr)
            DBDisconnect(source);
         WriteToTerminal(L"WARNING: failed to create all parallel connections, falling back to single-threaded migration\n");
         // Closes the pairs made in earlier rounds as well.
         workers->closeAll();
         return;
      }
      workers->add(source, destination);
   }
   // The pool and the shared worker settings are set only after all pairs exist, so the fallback
   // leaves g_transfer as it was.
   workers->start(count);
   g_transfer.workers = count;
   g_transfer.terminal = isatty(STDOUT_FILENO) != 0;
}

// Copies tables one by one, or queues one task per table and waits for them all at the end. That
// wait keeps module tables and collected data from starting before the core tables are complete.
bool CopyCoreTables(db_handle_t *source, WorkerSet *workers)
{
   bool skipData = g_options.skipCollectedData || g_options.keepDataTables;
   if (workers->active())
   {
      WriteToTerminalEx(L"Using %d parallel migration workers\n", g_transfer.workers);
      if (g_transfer.terminal)
      {
         // Shown numbers start at 1, while the pair index starts at 0.
         for (int i = 1; i <= g_transfer.workers; i++)
            WriteToTerminalEx(L"[%d] Idle\n", i);
      }
   }
   for (size_t i = 0; i < g_coreTableCount; i++)
   {
      const wchar_t *table = g_coreTables[i];
      // Collected-data tables depend on the layout at both ends and are left to
      // TransferCollectedData.
      if (IsCollectedDataTable(table))
         continue;
      if (IsTableLeftOut(table, skipData))
      {
         // With workers on a terminal nothing is printed, so the worker lines are not broken up by
         // messages about skipped tables.
         if (!workers->active())
            WriteToTerminalEx(L"Skipping table \033[1m%ls\033[0m\n", table);
         else if (!g_transfer.terminal)
            WriteToTerminalEx(L"Skipping table %ls\n", table);
         continue;
      }
      // A table the source lacks holds nothing to move; the destination has every other one (IsTransferPossible).
      if (DBIsTableExist(source, table) != 1)
         continue;
      if (!workers->active())
      {
         if (!CopyTable(table, source, g_dbHandle, -1))
            return false;
         continue;
      }
      // Stops queueing after a failure; tasks already queued still run, and the last line reports
      // the result.
      if (workers->failed() > 0)
         break;
      String name(table);
      // The name is captured as a String of its own, since the task runs later on another thread.
      workers->run([name](ConnectionPair *pair) { return CopyTable(name, pair->source, pair->destination, pair->index); });
   }
   if (workers->active())
      workers->wait();
   return workers->failed() == 0;
}

struct ModuleCopy
{
   db_handle_t *source;
};

// Called for each module table. It copies on the main connections even when workers are active,
// and the options that skip collected data do not apply here, hence the false.
bool CopyModuleTable(const wchar_t *table, void *context)
{
   if (IsTableLeftOut(table, false))
   {
      WriteToTerminalEx(L"Skipping table \033[1m%ls\033[0m\n", table);
      return true;
   }
   return CopyTable(table, static_cast<ModuleCopy *>(context)->source, g_dbHandle, -1);
}

// Runs a copy of one target's table now, or as a worker task.
bool Schedule(WorkerSet *workers, std::function<bool(db_handle_t *, db_handle_t *, int)> copy, db_handle_t *source)
{
   // Without workers the result is that of the copy itself. With workers, true means only that the
   // copy was queued, and its failure shows up later in failed().
   if (!workers->active())
      return copy(source, g_dbHandle, -1);
   workers->run([copy](ConnectionPair *pair) { return copy(pair->source, pair->destination, pair->index); });
   return true;
}

// A data-only migration creates nothing and expects the object's tables to be in the destination
// already.
bool CreateTargetTables(db_handle_t *destination, uint32_t id)
{
   return g_options.migrateCollectedDataOnly || (CreateIDataTable(destination, id) && CreateTDataTable(destination, id));
}

// One object's tables made and filled on the connections of the worker that
// runs it: with the tables of every object made first on one connection, the
// workers waited for a round trip of DDL after DDL before the first copy.
// A data-only migration by workers leaves the aggregates out.
bool TransferObjectTables(uint32_t id, bool byWorkers, db_handle_t *source, db_handle_t *destination, int workerIndex)
{
   if (!CreateTargetTables(destination, id))
      return false;
   // The raw tables come first in the copy order, followed by the aggregates found in the source.
   std::vector<String> tables = {String::format(L"idata_%u", id), String::format(L"tdata_%u", id)};
   for (bool hourly : {true, false})
   {
      String aggregate = String::format(L"idata_%ls_%u", hourly ? L"1h" : L"1d", id);
      // For object 17 the names are idata_1h_17 and idata_1d_17. An aggregate the source lacks is
      // neither created nor copied, and a TimescaleDB destination gets none of these tables.
      if ((g_dbSyntax == DB_SYNTAX_TSDB) || DBIsTableExist(source, aggregate) != 1)
         continue;
      if (!g_options.migrateCollectedDataOnly && !CreateAggregateDataTable(destination, id, hourly))
         return false;
      if (!(g_options.migrateCollectedDataOnly && byWorkers))
         tables.push_back(aggregate);
   }
   // Checked after the tables are made: skipping collected data still leaves the object with its
   // empty tables.
   if (g_options.skipCollectedData)
      return true;
   for (const String &table : tables)
   {
      if (!CopyTable(table, source, destination, workerIndex))
         return false;
   }
   return true;
}

bool TransferPerObjectToPerObject(db_handle_t *source, const std::vector<uint32_t> &targets, WorkerSet *workers)
{
   bool byWorkers = workers->active();
   for (uint32_t id : targets)
   {
      // The lambda captures the id by value, since the loop moves on while queued tasks wait.
      if (!Schedule(
              workers,
              [id, byWorkers](db_handle_t *s, db_handle_t *d, int index) { return TransferObjectTables(id, byWorkers, s, d, index); },
              source))
         return false;
      // The result stays true after a worker failure; TransferCollectedData reads the failure
      // count once all tasks have ended.
      if (workers->failed() > 0)
         break;
   }
   return true;
}

// Handles transfers where the two layouts differ; the copy function does the conversion for one
// object and one kind of data. An object gives up to two tasks, one for idata and one for tdata.
bool TransferPerTarget(db_handle_t *source, const std::vector<uint32_t> &targets, WorkerSet *workers, bool createFirst,
                       bool (*copy)(db_handle_t *, db_handle_t *, uint32_t, const wchar_t *))
{
   for (uint32_t id : targets)
   {
      // The tables are made on the main connection before the object's copies are queued, so a
      // worker finds them in place.
      if (createFirst && !CreateTargetTables(g_dbHandle, id))
         return false;
      // Continues rather than returns, so that the remaining objects still get their empty tables.
      if (g_options.skipCollectedData)
         continue;
      for (const wchar_t *kind : {L"idata", L"tdata"})
      {
         if (!Schedule(
                 workers, [copy, id, kind](db_handle_t *s, db_handle_t *d, int) { return copy(s, d, id, kind); }, source))
            return false;
         // Returns true because the failure is already counted in the worker set, which the caller
         // checks.
         if (workers->failed() > 0)
            return true;
      }
   }
   return true;
}

bool TransferCollectedData(db_handle_t *source, WorkerSet *workers)
{
   // A missing metadata row reads as 0, which means one table per object. Source and destination
   // are read separately, and the pair of answers chooses the way to copy.
   bool singleDestination = DBMgrMetaDataReadInt32(L"SingleTablePerfData", 0) != 0;
   bool singleSource = DBMgrMetaDataReadInt32Ex(source, L"SingleTablePerfData", 0) != 0;
   std::vector<uint32_t> targets;
   GetDataCollectionTargets(&targets);
   bool tsdbDestination = g_dbSyntax == DB_SYNTAX_TSDB;
   bool success;
   // The order of the cases matters. The first two have per-object destinations and must run even
   // when collected data is skipped, because they also create the tables. Destinations with single
   // tables need nothing created here, so skipping ends there at once. Storage classes are loaded
   // from the source only when rows must be sorted into them.
   if (!singleSource && !singleDestination)
      success = TransferPerObjectToPerObject(source, targets, workers);
   else if (singleSource && !singleDestination)
      success = TransferPerTarget(source, targets, workers, true, CopyDataTableFromSingleTable);
   else if (g_options.skipCollectedData)
      success = true;
   else if (!singleSource)
      success =
          (!tsdbDestination || LoadStorageClasses(source)) &&
          TransferPerTarget(source, targets, workers, false, tsdbDestination ? CopyDataTableToStorageClasses : CopyDataTableToSingleTable);
   else if (!tsdbDestination)
      success = CopyTable(L"idata", source, g_dbHandle, -1) && CopyTable(L"tdata", source, g_dbHandle, -1);
   else if (g_transfer.sourceSyntax != DB_SYNTAX_TSDB)
      success = LoadStorageClasses(source) && CopySingleTableToStorageClasses(source, g_dbHandle, L"idata") &&
                CopySingleTableToStorageClasses(source, g_dbHandle, L"tdata");
   else
   {
      // Both ends use the TimescaleDB layout, so the class tables match by name and each is copied
      // directly, on the main connections.
      success = true;
      for (const wchar_t *kind : {L"idata", L"tdata"})
      {
         // The success test in the loop condition ends the copying at the first failed table, for
         // both kinds.
         for (size_t i = 0; (i < g_storageClassCount) && success; i++)
            success = CopyTable(String::format(L"%ls_sc_%ls", kind, g_storageClasses[i]), source, g_dbHandle, -1);
      }
   }
   // Needed even when queueing stopped early, as tasks may still be running and the failure count
   // is not final until they end.
   if (workers->active())
      workers->wait();
   return success && (workers->failed() == 0);
}

// The order is fixed: empty the destination, copy the core tables, then the module tables, then
// collected data. A data-only migration goes straight to the last step and clears nothing.
bool TransferTables(db_handle_t *source, WorkerSet *workers)
{
   if (!g_options.migrateCollectedDataOnly)
   {
      // With a list of chosen tables the destination is not cleared, so tables outside the list
      // keep their rows.
      if (g_options.includeTables.isEmpty() && !ClearDatabase(!g_transfer.importMode))
         return false;
      if (!CopyCoreTables(source, workers))
         return false;
      ModuleCopy context = {source};
      if (!EnumerateModuleTables(CopyModuleTable, &context))
         return false;
   }
   // When data tables are kept out, collected data is neither copied nor are its tables created,
   // and that counts as success.
   return g_options.keepDataTables || TransferCollectedData(source, workers);
}

bool TransferDatabase()
{
   db_driver_t *driver = DBLoadDriver(s_source.driver, s_source.driverOptions, nullptr, nullptr);
   if (driver == nullptr)
   {
      WriteToTerminalEx(L"\033[31;1mERROR:\033[0m Unable to load and initialize database driver \"%ls\"\n", s_source.driver);
      return false;
   }
   WriteToTerminalEx(L"Database driver \033[1m%ls\033[0m loaded\n", s_source.driver);
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *source = ConnectSource(driver, errorText);
   if (source == nullptr)
   {
      if (g_transfer.importMode)
         WriteToTerminal(L"\033[31;1mERROR:\033[0m Cannot open import file\n");
      else
         WriteToTerminalEx(L"\033[31;1mERROR:\033[0m Unable to connect to database %ls@%ls as %ls: %ls\n", s_source.name, s_source.server,
                           s_source.login, errorText);
      DBUnloadDriver(driver);
      return false;
   }
   if (!g_transfer.importMode)
      WriteToTerminal(L"Connected to source database\n");

   // An import file is opened through the SQLite driver, so its syntax is known without asking the
   // connection.
   g_transfer.sourceSyntax = g_transfer.importMode ? DB_SYNTAX_SQLITE : DBGetSyntax(source);
   bool success = false;
   WorkerSet workers;
   // Without a known syntax none of the checks below run and the destination stays untouched.
   if (g_transfer.sourceSyntax == DB_SYNTAX_UNKNOWN)
      WriteToTerminal(L"\033[31;1mERROR:\033[0m Unable to determine source database syntax\n");
   else if (CheckSourceVersion(source) && EnumerateModuleSchemaVersionTags(CheckModuleVersion, source) && IsTransferPossible(source))
   {
      // Workers start only after all checks have passed, so a refused transfer opens no extra
      // connections. An import always runs on a single pair.
      if (!g_transfer.importMode && g_options.migrationWorkers > 1)
         StartWorkers(&workers, driver);
      success = TransferTables(source, &workers);
   }
   // Reached after success and failure alike. The workers' source connections come from this
   // driver, so they must be closed before it is unloaded below.
   workers.stop();
   if (g_transfer.terminal && g_transfer.workers > 1)
      WriteToTerminal(L"\n");
   // These settings are global and go back to their single-threaded values for whatever runs next
   // in this process.
   g_transfer.workers = 1;
   g_transfer.terminal = false;
   DBDisconnect(source);
   DBUnloadDriver(driver);
   return success;
}

// Two pairs of keys share a buffer: DBDriverOptions with DBDrvParams, and DBEncryptedPassword with
// DBPassword. The CT_END_OF_LIST entry must stay last, as it ends the list.
const OV_CFG_TEMPLATE s_sourceTemplate[] = {{L"DBDriver", CT_STRING, 260, 0, s_source.driver, nullptr},
                                            {L"DBDriverOptions", CT_STRING, 260, 0, s_source.driverOptions, nullptr},
                                            {L"DBDrvParams", CT_STRING, 260, 0, s_source.driverOptions, nullptr},
                                            {L"DBEncryptedPassword", CT_STRING, 256, 0, s_source.password, nullptr},
                                            {L"DBLogin", CT_STRING, 64, 0, s_source.login, nullptr},
                                            {L"DBName", CT_STRING, 256, 0, s_source.name, nullptr},
                                            {L"DBPassword", CT_STRING, 256, 0, s_source.password, nullptr},
                                            {L"DBSchema", CT_STRING, 256, 0, s_source.schema, nullptr},
                                            {L"DBServer", CT_STRING, 260, 0, s_source.server, nullptr},
                                            {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};

// Text for the confirmation prompt only. A data-only migration shows nothing else, and a list of
// included tables hides the list of excluded ones.
String OptionsText()
{
   if (g_options.migrateCollectedDataOnly)
      return L"\tData only migration";
   String text = String::format(L"\tSkip collected data........: %ls\tSkip data collection schema: %ls",
                                g_options.skipCollectedData ? L"yes\n" : L"no\n", g_options.keepDataTables ? L"yes" : L"no");
   if (!g_options.includeTables.isEmpty())
      return text + L"\n\tMigrate only these tables..: " + g_options.includeTables.join(L", ");
   if (!g_options.excludeTables.isEmpty())
      return text + L"\n\tSkip tables................: " + g_options.excludeTables.join(L", ");
   return text;
}
} // namespace

bool ImportDatabase(const wchar_t *path)
{
   // Clears values left by an earlier call, so that no login or schema from a migration reaches
   // the import.
   s_source = SourceSettings();
   wcslcpy(s_source.driver, L"sqlite.ddr", 260);
   // For SQLite the database name is the path of the file.
   wcslcpy(s_source.name, path, 256);
   // Besides changing the messages, this fixes the source syntax as SQLite and keeps workers from
   // starting.
   g_transfer.importMode = true;
   bool success = TransferDatabase();
   WriteToTerminal(success ? L"Database import completed.\n" : L"Database import failed.\n");
   return success;
}

bool MigrateDatabase(const wchar_t *sourceConfig)
{
   // Restores the defaults first, because the template overwrites only the settings found in the
   // file.
   s_source = SourceSettings();
   Config config;
   if (!config.loadIniConfig(sourceConfig, L"server", false) || !config.parseTemplate(L"server", s_sourceTemplate))
   {
      WriteToTerminalEx(L"Error loading source configuration from %ls\n", sourceConfig);
      return false;
   }
   // The summary shows driver, name, server and login; the password is left out.
   String source = String::format(L"\tDriver: %ls\n\tDB Name: %ls\n\tDB Server: %ls\n\tDB Login: %ls", s_source.driver, s_source.name,
                                  s_source.server, s_source.login);
   String target = String::format(L"\tDriver: %ls\n\tDB Name: %ls\n\tDB Server: %ls\n\tDB Login: %ls", g_dbSettings.driver,
                                  g_dbSettings.name, g_dbSettings.server, g_dbSettings.login);
   // Asked before any connection is made, so a refusal leaves both databases untouched.
   if (!GetYesNo(L"Source:\n%ls\n\nTarget:\n%ls\n\nOptions:\n%ls\n\nConfirm database migration?", source.cstr(), target.cstr(),
                 OptionsText().cstr()))
      return false;
   // Decrypts in place, with the login as an input, so both must have been read from the
   // configuration by now.
   DecryptPasswordW(s_source.login, s_source.password, s_source.password, 256);
   // Set explicitly because the flag is global and ImportDatabase leaves it true.
   g_transfer.importMode = false;
   bool success = TransferDatabase();
   WriteToTerminal(success ? L"Database migration completed.\n" : L"Database migration failed.\n");
   return success;
}
