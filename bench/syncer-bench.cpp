// The object syncer's pass beside the raw updates it stands for: 100,000
// objects in the store, 1 % of them changed, saved by one pass of
// SaveObjects (one transaction per object, the common properties written by
// their insert-or-update), against an UPDATE of the same 40 columns of the
// same rows through raw sqlite3 and raw libpq, one transaction each, with
// one prepared statement. The two run alternately in one process on the
// same database; each figure is the median of the repetitions. Goal: the
// pass takes at most twice the raw updates' time.
//
// Then, on PostgreSQL, the change journal's cost: 10,000 changed nodes with
// an interface each, saved by SaveObjects as the active node of a cluster
// (cluster mode, the lease held by a lease manager of this process, every
// save transaction writing its journal row and holding the lease row),
// beside the same saves outside cluster mode, where the journal writes
// nothing; five runs of each, alternating, on the same schema. Goal: the
// journalled saves reach at least 0.8 of the unjournalled rows/s. "-n N"
// sets the number of nodes.
//
// Alone ("-f N", N nodes, instead of the cases above), on PostgreSQL, the
// shutdown's final pass over N nodes with an interface each, nothing
// changed since their save, beside a regular pass over the same objects; five of each,
// alternating. Goal: the final pass writes nothing, so it costs about what
// the regular pass does.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of
// scripts/pg-test-server.sh; without it the bench starts its own server.
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "bench-databases.h"
#include "bench-int-options.h"
#include "bench-node-tree.h"
#include "bench-schema.h"

#include "ha-config.h"
#include "ha-lease.h"

#include <ovcore-objects-netobj.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-objects.h>
#include <ovconfig.h>
#include <ovdb.h>
#include <ovdbmgr.h>
#include <ovsrvflags.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

static constexpr int OBJECT_COUNT = 100000;
static constexpr int CHANGED_EVERY = 100; // 1 %
static constexpr int REPETITIONS = 7;
static constexpr int JOURNAL_RUNS = 5;

namespace
{
class BenchObject : public NetObj
{
 public:
   explicit BenchObject(int i) { swprintf(name, NAME_SIZE, L"object-%d", i); }
   int getObjectClass() const override { return OBJECT_CONTAINER; }
};

enum class Engine
{
   SQLITE,
   POSTGRES
};
} // namespace

static const char RAW_UPDATE_COLUMNS[] =
    "name=$1,status=5,is_deleted=0,inherit_access_rights=1,last_modified=$2,status_calc_alg=0,status_prop_alg=0,status_fixed_val=1,"
    "status_shift=0,status_translation='01020304',status_single_threshold=75,status_thresholds='50505050',comments=NULL,location_type=0,"
    "latitude='0.000000',longitude='0.000000',location_accuracy=0,location_timestamp=0,guid=$3,map_image='00000000-0000-0000-0000-"
    "000000000000',drilldown_object_id=0,country=NULL,region=NULL,city=NULL,district=NULL,street_address=NULL,postcode=NULL,"
    "maint_event_id=0,state_before_maint=0,state=0,flags=0,creation_time=0,maint_initiator=0,alias=NULL,name_on_map=NULL,category=0,"
    "comments_source=NULL,asset_id=0,is_hidden=0,ai_hint=NULL";

static std::string RawUpdate(bool postgres)
{
   std::string sql = std::string("UPDATE object_properties SET ") + RAW_UPDATE_COLUMNS + " WHERE object_id=$4";
   if (!postgres)
      std::replace(sql.begin(), sql.end(), '$', '?');
   return sql;
}

static bool StartPool(Engine engine, const std::string &sqliteFile)
{
   DBInit();
   db_driver_t *driver = DBLoadDriver((engine == Engine::POSTGRES) ? L"pgsql" : L"sqlite", nullptr, nullptr, nullptr);
   if (driver == nullptr)
      return false;
   const PostgresServer &pg = Postgres();
   bool started = (engine == Engine::POSTGRES)
                      ? DBConnectionPoolStartup(driver, String((pg.host + ":" + pg.port).c_str()), String(pg.database.c_str()),
                                                String(pg.user.c_str()), L"", L"syncer_bench", 1, 4, 60, 3600)
                      : DBConnectionPoolStartup(driver, nullptr, String(sqliteFile.c_str()), nullptr, nullptr, nullptr, 1, 4, 60, 3600);
   g_dbSyntax = (engine == Engine::POSTGRES) ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
   return started;
}

// A raw connection that runs the update of one object in its own transaction.
struct RawUpdater
{
   sqlite3 *lite = nullptr;
   sqlite3_stmt *liteUpdate = nullptr;
   PGconn *pg = nullptr;

   explicit RawUpdater(Engine engine, const std::string &sqliteFile)
   {
      if (engine == Engine::SQLITE)
      {
         sqlite3_open_v2(sqliteFile.c_str(), &lite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
         sqlite3_busy_timeout(lite, 30000);
         sqlite3_prepare_v3(lite, RawUpdate(false).c_str(), -1, SQLITE_PREPARE_PERSISTENT, &liteUpdate, nullptr);
      }
      else
      {
         pg = ConnectRawPostgres();
         PQclear(PQexec(pg, "SET search_path TO syncer_bench"));
         PQclear(PQprepare(pg, "raw_update", RawUpdate(true).c_str(), 0, nullptr));
      }
   }

   ~RawUpdater()
   {
      sqlite3_finalize(liteUpdate);
      if (lite != nullptr)
         sqlite3_close(lite);
      if (pg != nullptr)
         PQfinish(pg);
   }

   bool update(const NetObj &object, int64_t now)
   {
      std::string name = "object-" + std::to_string(object.getId());
      char guid[40];
      object.getGuid().toStringA(guid);
      std::string id = std::to_string(object.getId());
      std::string modified = std::to_string(now);
      if (lite != nullptr)
      {
         sqlite3_exec(lite, "BEGIN", nullptr, nullptr, nullptr);
         sqlite3_bind_text(liteUpdate, 1, name.c_str(), -1, SQLITE_STATIC);
         sqlite3_bind_int64(liteUpdate, 2, now);
         sqlite3_bind_text(liteUpdate, 3, guid, -1, SQLITE_STATIC);
         sqlite3_bind_int64(liteUpdate, 4, object.getId());
         bool done = sqlite3_step(liteUpdate) == SQLITE_DONE;
         sqlite3_reset(liteUpdate);
         return (sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) && done;
      }
      PQclear(PQexec(pg, "BEGIN"));
      const char *values[] = {name.c_str(), modified.c_str(), guid, id.c_str()};
      PGresult *result = PQexecPrepared(pg, "raw_update", 4, values, nullptr, nullptr, 0);
      bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
      PQclear(result);
      result = PQexec(pg, "COMMIT");
      done = done && (PQresultStatus(result) == PGRES_COMMAND_OK);
      PQclear(result);
      return done;
   }
};

static double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

static double MillisecondsOf(const std::function<void()> &work)
{
   auto start = std::chrono::steady_clock::now();
   work();
   return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

static void ChangeEveryHundredth(const std::vector<std::shared_ptr<NetObj>> &objects)
{
   for (size_t i = 0; i < objects.size(); i += CHANGED_EVERY)
      objects[i]->setModified(CHANGE_PROPERTIES, false);
}

static bool BenchEngine(Engine engine)
{
   const char *engineName = (engine == Engine::POSTGRES) ? "PostgreSQL" : "SQLite";
   std::string sqliteFile;
   if (engine == Engine::POSTGRES)
   {
      if (!Postgres().available())
      {
         printf("%s: skipped, no server reachable (set ORVANE_BENCH_PG_ENV or install postgresql)\n", engineName);
         return true;
      }
      PGconn *admin = ConnectRawPostgres();
      PQclear(PQexec(admin, "DROP SCHEMA IF EXISTS syncer_bench CASCADE"));
      PQclear(PQexec(admin, "CREATE SCHEMA syncer_bench"));
      PQfinish(admin);
   }
   else
   {
      sqliteFile = SQLiteFile("syncer.db");
   }
   if (!StartPool(engine, sqliteFile))
      return false;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   if (!RunCreationScript(hdb, (engine == Engine::POSTGRES) ? "pgsql" : "sqlite"))
      return false;

   std::vector<std::shared_ptr<NetObj>> objects;
   for (int i = 0; i < OBJECT_COUNT; i++)
   {
      objects.push_back(std::make_shared<BenchObject>(i));
      NetObjInsert(objects.back(), true, false);
   }
   SaveObjects(hdb, -1, false);

   RawUpdater raw(engine, sqliteFile);
   std::vector<double> pass, updates, idlePass;
   bool rawFailed = false;
   for (int r = 0; r < REPETITIONS; r++)
   {
      idlePass.push_back(MillisecondsOf([hdb] { SaveObjects(hdb, -1, false); }));
      ChangeEveryHundredth(objects);
      pass.push_back(MillisecondsOf([hdb] { SaveObjects(hdb, -1, false); }));
      int64_t now = time(nullptr);
      updates.push_back(MillisecondsOf([&] {
         for (size_t i = 0; i < objects.size(); i += CHANGED_EVERY)
            rawFailed = !raw.update(*objects[i], now) || rawFailed;
      }));
   }
   printf("%s: %d objects, %d changed: syncer pass %.1f ms, raw updates %.1f ms, ratio %.2f (goal at most 2); "
          "a pass with nothing changed %.1f ms%s\n",
          engineName, OBJECT_COUNT, OBJECT_COUNT / CHANGED_EVERY, Median(pass), Median(updates), Median(pass) / Median(updates),
          Median(idlePass), rawFailed ? " -- raw updates failed" : "");

   DBConnectionPoolReleaseConnection(hdb);
   for (const std::shared_ptr<NetObj> &object : objects)
      g_idxObjectById.remove(object->getId());
   DBConnectionPoolShutdown();
   return true;
}

// The "CLUSTER" section as a server reads it; the lease timing comes from
// its defaults.
static bool LoadClusterSection(bool clusterMode)
{
   Config file;
   std::string text = clusterMode ? "[CLUSTER]\nClusterMode = yes\n" : "";
   return file.loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, false) && HALoadConfigFrom(file);
}

static db_handle_t *ConnectToBenchSchema()
{
   BenchDatabase db = PostgresDatabase();
   return DBConnect(db.driver, db.server, db.database, db.login, nullptr, db.schema, nullptr);
}

static bool WaitUntilActive(const HALeaseManager &manager)
{
   auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
   while (manager.getState() != HALeaseState::ACTIVE)
   {
      if (std::chrono::steady_clock::now() > end)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   }
   return true;
}

// One journalled and one unjournalled save of every object per run; the
// journal must grow by one row per journalled save.
static bool BenchJournal(int nodes)
{
   if (!Postgres().available())
   {
      printf("Change journal: skipped, no PostgreSQL server reachable\n");
      return true;
   }
   if (!StartCoreDatabase(PostgresDatabase()))
      return false;
   InitObjects();
   std::vector<std::shared_ptr<NetObj>> objects = BuildNodeTree(nodes);

   if (!LoadClusterSection(true))
      return false;
   const HAClusterConfig &config = HAGetConfig();
   HALeaseManager manager(uuid::generate(), L"bench", ConnectToBenchSchema,
                          HALeaseTiming{config.leaseRefreshInterval, config.leaseValidity, config.fenceMargin});
   HASetLeaseManager(&manager);
   bool active = manager.start() && WaitUntilActive(manager) && HAJournalInitWriter();
   if (!active)
      printf("Change journal: the lease manager did not become active\n");

   std::vector<double> journalled, unjournalled;
   bool journalMissed = false;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   for (int r = 0; active && r < JOURNAL_RUNS; r++)
   {
      LoadClusterSection(true);
      int64_t rowsBefore = CountRows(L"ha_change_journal");
      MarkChanged(objects);
      journalled.push_back(MillisecondsOf([hdb] { SaveObjects(hdb, -1, false); }));
      journalMissed = journalMissed || (CountRows(L"ha_change_journal") - rowsBefore != static_cast<int64_t>(objects.size()));
      LoadClusterSection(false);
      MarkChanged(objects);
      unjournalled.push_back(MillisecondsOf([hdb] { SaveObjects(hdb, -1, false); }));
   }
   DBConnectionPoolReleaseConnection(hdb);
   HASetLeaseManager(nullptr);
   manager.stop();
   LoadClusterSection(false);
   DBConnectionPoolShutdown();
   if (!active)
      return false;

   double journalledRate = objects.size() / Median(journalled) * 1000, unjournalledRate = objects.size() / Median(unjournalled) * 1000;
   printf("PostgreSQL change journal: %d nodes with an interface each changed: journalled saves %.0f rows/s (%.1f ms), "
          "unjournalled %.0f rows/s (%.1f ms), ratio %.2f (goal at least 0.8)%s\n",
          nodes, journalledRate, Median(journalled), unjournalledRate, Median(unjournalled), journalledRate / unjournalledRate,
          journalMissed ? " -- journal rows missing" : "");
   return !journalMissed;
}

static bool BenchFinalPass(int nodes)
{
   if (!Postgres().available())
   {
      printf("Final pass: skipped, no PostgreSQL server reachable\n");
      return true;
   }
   if (!StartCoreDatabase(PostgresDatabase()))
      return false;
   InitObjects();
   std::vector<std::shared_ptr<NetObj>> objects = BuildNodeTree(nodes);
   std::vector<double> finalPasses, regularPasses;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   for (int r = 0; r < JOURNAL_RUNS; r++)
   {
      finalPasses.push_back(MillisecondsOf([hdb] { SaveObjects(hdb, -1, true); }));
      regularPasses.push_back(MillisecondsOf([hdb] { SaveObjects(hdb, -1, false); }));
   }
   DBConnectionPoolReleaseConnection(hdb);
   DBConnectionPoolShutdown();
   printf("PostgreSQL final pass: %d nodes with an interface each, nothing changed: final pass %.1f ms, regular pass %.1f ms, "
          "ratio %.2f\n",
          nodes, Median(finalPasses), Median(regularPasses), Median(finalPasses) / Median(regularPasses));
   return true;
}

int BenchMain(int argc, char *argv[])
{
   int clusterNodes = 10000, finalPassNodes = 0;
   if (!ParseIntOptions(argc, argv, {{'n', &clusterNodes}, {'f', &finalPassNodes}}))
   {
      fprintf(stderr, "usage: syncer-bench [-n nodes] [-f final pass nodes]\n");
      return 2;
   }
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   if (finalPassNodes > 0)
      return BenchFinalPass(finalPassNodes) ? 0 : 1;
   return (BenchEngine(Engine::SQLITE) && BenchEngine(Engine::POSTGRES) && BenchJournal(clusterNodes)) ? 0 : 1;
}
