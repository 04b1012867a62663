// Saving and loading the common part of 100,000 objects through NetObj
// beside the same statements run through raw sqlite3 and raw libpq, each
// prepared once for the whole run: every object is saved in a transaction
// of its own, as the syncer saves it, and loaded with the tree load's
// statement cache. The two sides alternate in blocks of 5,000 objects, so
// that a change of load on the shared machine falls on both alike; the
// rates are objects per second and the goal is at least half the raw rate.
//
// PostgreSQL: ORVANE_BENCH_PG_ENV names an env file of scripts/pg-test-server.sh;
// without it the bench starts its own server with that script and stops it
// at the end. ORVANE_BENCH_OBJECTS changes the number of objects.
#include "bench-core-main.h"
#include "bench-databases.h"
#include "bench-schema.h"

#include <ovcore-objects-netobj.h>
#include <ovcore-objects-load-slots.h>
#include <ovdb.h>
#include <ovdbmgr.h>
#include <ovtext.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Times the same save and load work on two paths and prints the ratio of their rates. BenchMain
// picks the engines; BenchSQLite and BenchPostgres each create two sets of tables, one for NetObj
// and one for the raw client, and hand Measure a database handle and two callables. Measure saves
// every object before it loads the first, because the loads read what the saves wrote. The raw
// classes share the statement texts and RunSaveStatements, so a change to what NetObj writes or
// reads has to be repeated in those tables and values. g_dbSyntax is set for each engine before
// its tables are created.
static constexpr int BLOCK = 5000;

namespace
{
// A generic object with what a typical object holds: comments, an alias, a
// location, a postal address, two custom attributes and an access list entry.
class BenchObject : public NetObj
{
 public:
   // The values set here have twins in PropertyValues and RunSaveStatements. A value changed on
   // one side only would make the two sides write different amounts of data.
   explicit BenchObject(uint32_t objectId)
   {
      id = objectId;
      guid = uuid::generate();
      swprintf(name, NAME_SIZE, L"object-%u", objectId);
      m_comments = SharedString(L"a monitored object of the benchmark");
      m_alias = SharedString(L"bench");
      m_geoLocation = GeoLocation(GL_MANUAL, 56.95, 24.1, 10, 1700000000);
      m_postalAddress = PostalAddress(L"Latvia", L"Vidzeme", L"Riga", nullptr, L"Brivibas iela 1", L"LV-1010");
      m_creationTime = 1700000000;
      // The raw side binds the same entry in decimal: 0x40000000 is 1073741824 and 0x1F is 31.
      m_accessList.addElement(0x40000000, 0x1F, false);
   }

   // Attributes are set on an object that shared pointers own, as their
   // change is announced.
   static std::shared_ptr<BenchObject> create(uint32_t objectId)
   {
      auto object = std::make_shared<BenchObject>(objectId);
      object->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::IGNORE);
      object->setCustomAttribute(L"owner", SharedString(L"operations"), 0, StateChange::IGNORE);
      // Set last, so that the object is marked as changed in every part whatever the attribute
      // calls left in the field.
      object->m_modified = CHANGE_ALL;
      return object;
   }
   // Makes the blank object that loadFromDatabase fills in the load blocks.
   BenchObject() = default;

   // Only the common part is read, as this class adds no data of its own. The caller owns the
   // statement array and passes the same one for many objects, so that statements can be reused
   // between loads.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements) override
   {
      return loadCommonPart(hdb, objectId, preparedStatements);
   }
};

// Takes a steady clock, so that an adjustment of the system time during a block can't distort the
// result.
double Seconds(const std::function<void()> &work)
{
   auto start = std::chrono::steady_clock::now();
   work();
   return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The statements NetObj's save and load run for a BenchObject, in order.
const char *const SAVE_STATEMENTS[] = {
   "DELETE FROM object_custom_attributes WHERE object_id=?",
   "INSERT INTO object_custom_attributes (object_id,attr_name,attr_value,flags) VALUES (?,?,?,?)",
   "DELETE FROM acl WHERE object_id=?",
   "INSERT INTO acl (object_id,user_id,access_rights) VALUES (?,?,?)",
   "DELETE FROM responsible_users WHERE object_id=?",
   "DELETE FROM port_stop_list WHERE object_id=?",
   "INSERT INTO object_properties (name,status,is_deleted,inherit_access_rights,last_modified,status_calc_alg,status_prop_alg,"
   "status_fixed_val,status_shift,status_translation,status_single_threshold,status_thresholds,comments,location_type,latitude,longitude,"
   "location_accuracy,location_timestamp,guid,map_image,drilldown_object_id,country,region,city,district,street_address,postcode,"
   "maint_event_id,state_before_maint,state,flags,creation_time,maint_initiator,alias,name_on_map,category,comments_source,asset_id,"
   "is_hidden,ai_hint,object_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT "
   "(object_id) DO UPDATE SET name=excluded.name,status=excluded.status,is_deleted=excluded.is_deleted,inherit_access_rights=excluded."
   "inherit_access_rights,last_modified=excluded.last_modified,status_calc_alg=excluded.status_calc_alg,status_prop_alg=excluded."
   "status_prop_alg,status_fixed_val=excluded.status_fixed_val,status_shift=excluded.status_shift,status_translation=excluded."
   "status_translation,status_single_threshold=excluded.status_single_threshold,status_thresholds=excluded.status_thresholds,comments="
   "excluded.comments,location_type=excluded.location_type,latitude=excluded.latitude,longitude=excluded.longitude,location_accuracy="
   "excluded.location_accuracy,location_timestamp=excluded.location_timestamp,guid=excluded.guid,map_image=excluded.map_image,"
   "drilldown_object_id=excluded.drilldown_object_id,country=excluded.country,region=excluded.region,city=excluded.city,district="
   "excluded.district,street_address=excluded.street_address,postcode=excluded.postcode,maint_event_id=excluded.maint_event_id,"
   "state_before_maint=excluded.state_before_maint,state=excluded.state,flags=excluded.flags,creation_time=excluded.creation_time,"
   "maint_initiator=excluded.maint_initiator,alias=excluded.alias,name_on_map=excluded.name_on_map,category=excluded.category,"
   "comments_source=excluded.comments_source,asset_id=excluded.asset_id,is_hidden=excluded.is_hidden,ai_hint=excluded.ai_hint",
   "DELETE FROM dashboard_associations WHERE object_id=?",
   "DELETE FROM object_urls WHERE object_id=?",
   "DELETE FROM trusted_objects WHERE object_id=?"};

// Indexes into SAVE_STATEMENTS, so both lists must keep the same order: MERGE_PROPERTIES is 6 and
// selects the seventh text, which RawPostgres prepares as "save6". SAVE_STATEMENT_COUNT must stay
// last, since it bounds the loop that prepares them there.
enum SaveStatement
{
   DELETE_ATTRIBUTES,
   INSERT_ATTRIBUTE,
   DELETE_ACL,
   INSERT_ACL,
   DELETE_RESPONSIBLE_USERS,
   DELETE_PORT_STOP_LIST,
   MERGE_PROPERTIES,
   DELETE_DASHBOARDS,
   DELETE_URLS,
   DELETE_TRUSTED_OBJECTS,
   SAVE_STATEMENT_COUNT
};

// Each of these takes the object id as its one parameter; both raw load methods bind exactly one
// value and rely on that. They only count cells, so the order of columns doesn't matter to them.
const char *const LOAD_STATEMENTS[] = {
   "SELECT name,status,is_deleted,inherit_access_rights,last_modified,status_calc_alg,status_prop_alg,status_fixed_val,status_shift,"
   "status_translation,status_single_threshold,status_thresholds,comments,location_type,latitude,longitude,location_accuracy,"
   "location_timestamp,guid,map_image,drilldown_object_id,country,region,city,district,street_address,postcode,maint_event_id,"
   "state_before_maint,maint_initiator,state,flags,creation_time,alias,name_on_map,category,comments_source,asset_id,is_hidden,"
   "ai_hint FROM object_properties WHERE object_id=?",
   "SELECT attr_name,attr_value,flags FROM object_custom_attributes WHERE object_id=?",
   "SELECT dashboard_id FROM dashboard_associations WHERE object_id=?",
   "SELECT url_id,url,description FROM object_urls WHERE object_id=?",
   "SELECT trusted_object_id FROM trusted_objects WHERE object_id=?",
   "SELECT user_id,tag FROM responsible_users WHERE object_id=?",
   "SELECT port,protocol FROM port_stop_list WHERE object_id=? ORDER BY id",
   "SELECT user_id,access_rights FROM acl WHERE object_id=?"};
// Comes from the array itself, so a statement added above is prepared and run without a change
// here. It is 8 now.
constexpr int LOAD_STATEMENT_COUNT = sizeof(LOAD_STATEMENTS) / sizeof(LOAD_STATEMENTS[0]);

// The values of one object's properties row as the raw side binds them.
std::vector<std::string> PropertyValues(uint32_t id)
{
   // The list below has 41 values in the column order of the MERGE_PROPERTIES insert, with
   // object_id last. Values are matched by position alone, so a column added to the statement
   // needs its value at the same place. For id 7 the first value is "object-7" and the last is
   // "7".
   char name[64];
   snprintf(name, sizeof(name), "object-%u", id);
   return {name, "5", "0", "1", "1700000000", "0", "0", "1", "0", "01020304", "75", "503C2814", "a monitored object of the benchmark", "1",
           "56.950000", "24.100000", "10", "1700000000", "7d0b3c62-1d9e-4b3a-9b58-0c7a0d8f6a11", "00000000-0000-0000-0000-000000000000", "0",
           "Latvia", "Vidzeme", "Riga", "", "Brivibas iela 1", "LV-1010", "0", "0", "0", "0", "1700000000", "0", "bench", "", "0", "", "0",
           "0", "", std::to_string(id)};
}

// The save of one object as a sequence of the statements above with their
// values as text; false at the first failure.
bool RunSaveStatements(uint32_t id, const std::function<bool(int, const std::vector<std::string> &)> &run)
{
   // Eleven statements run for an object, as the attribute insert is used twice. The deletes come
   // before the inserts of the same table, so that saving an object again replaces its rows and
   // doesn't add to them. The && chain stops at the first failure, and the caller then rolls back.
   std::string key = std::to_string(id);
   return run(DELETE_ATTRIBUTES, {key}) && run(INSERT_ATTRIBUTE, {key, "owner", "operations", "0"}) &&
          run(INSERT_ATTRIBUTE, {key, "site", "north", "0"}) && run(DELETE_ACL, {key}) && run(INSERT_ACL, {key, "1073741824", "31"}) &&
          run(DELETE_RESPONSIBLE_USERS, {key}) && run(DELETE_PORT_STOP_LIST, {key}) && run(MERGE_PROPERTIES, PropertyValues(id)) &&
          run(DELETE_DASHBOARDS, {key}) && run(DELETE_URLS, {key}) && run(DELETE_TRUSTED_OBJECTS, {key});
}

// ---- raw SQLite ----

class RawSQLite
{
 public:
   // The file must already exist with its tables: the flags don't include creation, and a
   // statement can be prepared only against tables that are there. SQLITE_OPEN_NOMUTEX means that
   // one thread at a time may use this connection.
   explicit RawSQLite(const std::string &path)
   {
      sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
      // Waits up to 30 seconds for a lock held by another connection before a statement fails as
      // busy.
      sqlite3_busy_timeout(m_db, 30000);
      sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      for (const char *sql : SAVE_STATEMENTS)
         m_save.push_back(prepare(sql));
      for (const char *sql : LOAD_STATEMENTS)
         m_load.push_back(prepare(sql));
   }
   ~RawSQLite()
   {
      // The statements go first, because sqlite3_close refuses to close a connection that still
      // has unfinalized ones.
      for (sqlite3_stmt *s : m_save)
         sqlite3_finalize(s);
      for (sqlite3_stmt *s : m_load)
         sqlite3_finalize(s);
      sqlite3_close(m_db);
   }

   bool save(uint32_t id)
   {
      // The explicit transaction makes the eleven statements one commit; without it SQLite would
      // commit after each of them.
      sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
      bool ok = RunSaveStatements(id, [this](int statement, const std::vector<std::string> &values) { return run(statement, values); });
      // A rollback after a failure also ends the transaction, so that the BEGIN of the next object
      // is accepted.
      sqlite3_exec(m_db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
      return ok;
   }

   // Every cell is copied out, as a loader reads it.
   size_t load(uint32_t id)
   {
      // Counts the cells that aren't empty, which gives Measure a sign that rows were really read.
      // The one access list row of an object, for example, adds 2.
      size_t cells = 0;
      for (sqlite3_stmt *s : m_load)
      {
         sqlite3_bind_int64(s, 1, id);
         while (sqlite3_step(s) == SQLITE_ROW)
         {
            int columns = sqlite3_column_count(s);
            for (int i = 0; i < columns; i++)
            {
               // SQLite returns a null pointer for a NULL value, and the text stays valid only
               // until the statement moves on, hence the test and the copy.
               const unsigned char *text = sqlite3_column_text(s, i);
               std::string value = (text != nullptr) ? reinterpret_cast<const char *>(text) : "";
               cells += value.empty() ? 0 : 1;
            }
         }
         // A statement must be reset before it can be bound again for the next object; the binding
         // would otherwise be refused.
         sqlite3_reset(s);
      }
      return cells;
   }

 private:
   sqlite3_stmt *prepare(const char *sql)
   {
      sqlite3_stmt *s = nullptr;
      // The persistent flag tells SQLite that the statement will be kept and reused many times. On
      // an error s is null, which sqlite3_finalize accepts.
      sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
      return s;
   }

   // Binds every value as text and leaves the conversion to the affinity of the column. The number
   // of values has to equal the number of placeholders, since bindings survive a reset and a
   // parameter left out would keep its earlier one.
   bool run(int statement, const std::vector<std::string> &values)
   {
      sqlite3_stmt *s = m_save[statement];
      // Parameters count from 1, so values[0] goes to parameter 1. SQLITE_STATIC makes no copy;
      // this holds because the strings outlive the step below and each run binds them anew before
      // it steps.
      for (size_t i = 0; i < values.size(); i++)
         sqlite3_bind_text(s, static_cast<int>(i + 1), values[i].c_str(), static_cast<int>(values[i].size()), SQLITE_STATIC);
      bool ok = sqlite3_step(s) == SQLITE_DONE;
      sqlite3_reset(s);
      return ok;
   }

   sqlite3 *m_db = nullptr;
   // m_save is indexed by SaveStatement; m_load is walked in the order of LOAD_STATEMENTS.
   std::vector<sqlite3_stmt *> m_save, m_load;
};

// ---- raw libpq ----

std::string NumberedPlaceholders(const char *sql)
{
   // PostgreSQL numbers its parameters where SQLite takes plain question marks: "VALUES (?,?,?)"
   // becomes "VALUES ($1,$2,$3)". Every question mark is replaced, even one within a quoted
   // literal, so the statement texts must not contain such a literal.
   std::string out;
   int n = 0;
   for (const char *p = sql; *p != 0; p++)
   {
      if (*p != '?')
      {
         out += *p;
         continue;
      }
      out += '$';
      out += std::to_string(++n);
   }
   return out;
}

// Does the same work as RawSQLite over one connection, with prepared statements that live on the
// server and are called by name. Each call is a round trip, so a successful save takes 13: BEGIN,
// eleven statements and COMMIT.
class RawPostgres
{
 public:
   explicit RawPostgres(const PostgresServer &server, const std::string &schema)
   {
      // Two parallel arrays that both end with a null pointer, which is how libpq finds their end.
      const char *keywords[] = {"host", "port", "user", "dbname", nullptr};
      const char *values[] = {server.host.c_str(), server.port.c_str(), server.user.c_str(), server.database.c_str(), nullptr};
      m_conn = PQconnectdbParams(keywords, values, 0);
      // Has to come before the prepares, as the statements name their tables without a schema and
      // are resolved through this path.
      PQclear(PQexec(m_conn, ("SET search_path TO " + schema).c_str()));
      // The names "save0", "save1" and so on are built again in run and load, and must match
      // there. No parameter types are given, so the server infers them from the columns.
      for (int i = 0; i < SAVE_STATEMENT_COUNT; i++)
         PQclear(PQprepare(m_conn, ("save" + std::to_string(i)).c_str(), NumberedPlaceholders(SAVE_STATEMENTS[i]).c_str(), 0, nullptr));
      for (int i = 0; i < LOAD_STATEMENT_COUNT; i++)
         PQclear(PQprepare(m_conn, ("load" + std::to_string(i)).c_str(), NumberedPlaceholders(LOAD_STATEMENTS[i]).c_str(), 0, nullptr));
   }
   ~RawPostgres() { PQfinish(m_conn); }

   bool save(uint32_t id)
   {
      PQclear(PQexec(m_conn, "BEGIN"));
      bool ok = RunSaveStatements(id, [this](int statement, const std::vector<std::string> &values) { return run(statement, values); });
      // After a failed statement PostgreSQL rejects all others until the transaction ends, so the
      // rollback is what lets the next save work.
      PQclear(PQexec(m_conn, ok ? "COMMIT" : "ROLLBACK"));
      return ok;
   }

   // Opens no transaction, so each select runs in one of its own. A select that fails gives a
   // result with no rows and adds nothing to the count.
   size_t load(uint32_t id)
   {
      size_t cells = 0;
      std::string key = std::to_string(id);
      // Points into key, which therefore has to live until the last statement has run.
      const char *values[] = {key.c_str()};
      for (int i = 0; i < LOAD_STATEMENT_COUNT; i++)
      {
         PGresult *r = PQexecPrepared(m_conn, ("load" + std::to_string(i)).c_str(), 1, values, nullptr, nullptr, 0);
         for (int row = 0; row < PQntuples(r); row++)
            for (int column = 0; column < PQnfields(r); column++)
            {
               // Unlike SQLite, libpq returns an empty string for a NULL value, so no null test is
               // needed before the copy.
               std::string value = PQgetvalue(r, row, column);
               cells += value.empty() ? 0 : 1;
            }
         PQclear(r);
      }
      return cells;
   }

 private:
   bool run(int statement, const std::vector<std::string> &values)
   {
      // Holds borrowed pointers into values, good for the length of this call. The lengths and
      // formats passed below are null, which makes libpq read each value as zero-terminated text.
      std::vector<const char *> pointers;
      for (const std::string &v : values)
         pointers.push_back(v.c_str());
      PGresult *r = PQexecPrepared(m_conn, ("save" + std::to_string(statement)).c_str(), static_cast<int>(pointers.size()), pointers.data(),
                                   nullptr, nullptr, 0);
      bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      if (!ok)
         fprintf(stderr, "raw libpq: %s", PQerrorMessage(m_conn));
      PQclear(r);
      return ok;
   }

   PGconn *m_conn;
};

// ---- through NetObj ----

bool SaveObject(db_handle_t *hdb, NetObj &object)
{
   // Keeps the same transaction bounds as the raw save methods, so that the compared times contain
   // the same number of commits.
   DBBegin(hdb);
   bool ok = object.saveToDatabase(hdb);
   if (ok)
      DBCommit(hdb);
   else
      DBRollback(hdb);
   return ok;
}

struct Rates
{
   // Objects per second, so the higher figure is the faster side.
   double ours = 0, raw = 0;
};

struct Measurement
{
   Rates save, load;
};

// Blocks alternate between the two sides; each side saves and loads its own
// copy of the tables.
Measurement Measure(db_handle_t *ours, const std::function<bool(uint32_t)> &rawSave, const std::function<size_t(uint32_t)> &rawLoad, int objects)
{
   // All objects are built before the clock starts, so a save block measures only saving. The
   // object at index i has id i + 1, and the raw callables are given that same id.
   std::vector<std::shared_ptr<BenchObject>> saved;
   for (int i = 0; i < objects; i++)
      saved.push_back(BenchObject::create(static_cast<uint32_t>(i + 1)));

   // The names with a trailing underscore are summed seconds; rawSave and rawLoad without it are
   // the callables.
   double oursSave = 0, rawSave_ = 0, oursLoad = 0, rawLoad_ = 0;
   bool failed = false;
   // The last block may be shorter: 12,000 objects give blocks that start at 0, 5,000 and 10,000,
   // the last with 2,000. Both sides always get the same range.
   for (int first = 0; first < objects; first += BLOCK)
   {
      int last = std::min(objects, first + BLOCK);
      oursSave += Seconds([&] {
         // The |= operator doesn't short-circuit, so a failure is remembered while the rest of the
         // block is still saved.
         for (int i = first; i < last; i++)
            failed |= !SaveObject(ours, *saved[i]);
      });
      rawSave_ += Seconds([&] {
         for (int i = first; i < last; i++)
            failed |= !rawSave(static_cast<uint32_t>(i + 1));
      });
   }
   // Loading starts only after the last save, so each load block works on full tables.
   size_t cells = 0;
   for (int first = 0; first < objects; first += BLOCK)
   {
      int last = std::min(objects, first + BLOCK);
      oursLoad += Seconds([&] {
         // Starts with null slots and serves the whole block, which spreads the cost of preparing
         // over up to 5,000 loads. The statements are freed inside the timed work, so their
         // release counts too.
         db_statement_t *cache[LOAD_SLOT_COUNT] = {};
         for (int i = first; i < last; i++)
         {
            // The new object is part of the measured time here, because a load has to build the
            // object it fills.
            auto object = std::make_shared<BenchObject>();
            failed |= !(object->loadFromDatabase(ours, static_cast<uint32_t>(i + 1), cache));
         }
         for (db_statement_t *s : cache)
            if (s != nullptr)
               DBFreeStatement(s);
      });
      rawLoad_ += Seconds([&] {
         for (int i = first; i < last; i++)
            cells += rawLoad(static_cast<uint32_t>(i + 1));
      });
   }
   // A count of zero cells means that the raw side found no data at all, which its load callable
   // has no other way to report.
   if (failed || cells == 0)
      fprintf(stderr, "some saves or loads failed\n");
   // Divides the full number of objects by the summed seconds of all blocks: 100,000 objects in 20
   // seconds give 5,000 a second.
   return Measurement{{objects / oursSave, objects / rawSave_}, {objects / oursLoad, objects / rawLoad_}};
}

void Print(const char *engine, const Measurement &m)
{
   auto line = [engine](const char *what, const Rates &r) {
      // 4,000 against 10,000 objects a second is 0.40 and misses the goal; exactly 0.5 meets it.
      // The test uses the unrounded ratio, so 0.496 is printed as 0.50 and still counts as missed.
      double ratio = r.ours / r.raw;
      printf("  %-10s %-5s %10.0f objects/s  raw %10.0f objects/s  %5.2f  (goal >= 0.5: %s)\n", engine, what, r.ours, r.raw, ratio,
             (ratio >= 0.5) ? "met" : "MISSED");
   };
   line("save", m.save);
   line("load", m.load);
   // Shows the figures of one engine before the next long run starts, even when the output goes to
   // a pipe or file.
   fflush(stdout);
}

} // namespace

static int ObjectCount()
{
   // Text that doesn't start with a number reads as 0, so "abc", "0" and "-5" all fall back to
   // 100,000.
   const char *text = getenv("ORVANE_BENCH_OBJECTS");
   int count = (text != nullptr) ? atoi(text) : 100000;
   return (count > 0) ? count : 100000;
}

static bool BenchSQLite(int objects)
{
   wchar_t error[DBDRV_MAX_ERROR_TEXT];
   db_driver_t *driver = Driver(L"sqlite");
   std::string oursFile = SQLiteFile("objects-ours.db"), rawFile = SQLiteFile("objects-raw.db");
   db_handle_t *ours = DBConnect(driver, nullptr, String(oursFile.c_str()), nullptr, nullptr, nullptr, error);
   db_handle_t *rawSchema = DBConnect(driver, nullptr, String(rawFile.c_str()), nullptr, nullptr, nullptr, error);
   // A setting of the whole process, so it has to name this engine before the scripts and saves
   // below run.
   g_dbSyntax = DB_SYNTAX_SQLITE;
   if (ours == nullptr || rawSchema == nullptr || !RunCreationScript(ours, "sqlite") || !RunCreationScript(rawSchema, "sqlite"))
   {
      fprintf(stderr, "SQLite: cannot create the databases\n");
      return false;
   }
   // This connection was needed only to create the tables; RawSQLite then opens the same file by
   // itself.
   DBDisconnect(rawSchema);
   RawSQLite raw(rawFile);
   Print("SQLite", Measure(ours, [&raw](uint32_t id) { return raw.save(id); }, [&raw](uint32_t id) { return raw.load(id); }, objects));
   DBDisconnect(ours);
   return true;
}

static bool BenchPostgres(int objects)
{
   const PostgresServer &server = Postgres();
   if (!server.available())
   {
      fprintf(stderr, "PostgreSQL: no server (set ORVANE_BENCH_PG_ENV or install postgresql)\n");
      return false;
   }
   wchar_t error[DBDRV_MAX_ERROR_TEXT];
   db_driver_t *driver = Driver(L"pgsql");
   String address((server.host + ":" + server.port).c_str());
   // The process id keeps the schema names of two runs on the same server apart.
   std::string suffix = std::to_string(getpid());
   std::string oursSchema = "object_bench_ours_" + suffix, rawSchema = "object_bench_raw_" + suffix;
   // Connects without a schema of its own, because it creates the two schemas and drops them at
   // the end.
   db_handle_t *admin = DBConnect(driver, address, String(server.database.c_str()), String(server.user.c_str()), nullptr, nullptr, error);
   bool created = (admin != nullptr) && DBQuery(admin, String(("CREATE SCHEMA " + oursSchema).c_str())) &&
                  DBQuery(admin, String(("CREATE SCHEMA " + rawSchema).c_str()));
   db_handle_t *ours = created ? DBConnect(driver, address, String(server.database.c_str()), String(server.user.c_str()), nullptr,
                                           String(oursSchema.c_str()), error)
                               : nullptr;
   db_handle_t *rawSetup = created ? DBConnect(driver, address, String(server.database.c_str()), String(server.user.c_str()), nullptr,
                                               String(rawSchema.c_str()), error)
                                   : nullptr;
   g_dbSyntax = DB_SYNTAX_PGSQL;
   bool ok = (ours != nullptr) && (rawSetup != nullptr) && RunCreationScript(ours, "pgsql") && RunCreationScript(rawSetup, "pgsql");
   if (ok)
   {
      // Lives only in this branch, so its connection is closed before the schemas are dropped.
      RawPostgres raw(server, rawSchema);
      Print("PostgreSQL", Measure(ours, [&raw](uint32_t id) { return raw.save(id); }, [&raw](uint32_t id) { return raw.load(id); }, objects));
   }
   else
   {
      fprintf(stderr, "PostgreSQL: cannot create the schemas\n");
   }
   if (rawSetup != nullptr)
      DBDisconnect(rawSetup);
   if (ours != nullptr)
      DBDisconnect(ours);
   if (admin != nullptr)
   {
      // IF EXISTS covers a setup that stopped halfway, with the first schema created and the
      // second not. CASCADE removes the tables along with the schema.
      DBQuery(admin, String(("DROP SCHEMA IF EXISTS " + oursSchema + " CASCADE").c_str()));
      DBQuery(admin, String(("DROP SCHEMA IF EXISTS " + rawSchema + " CASCADE").c_str()));
      DBDisconnect(admin);
   }
   return ok;
}

int BenchMain(int argc, char **argv)
{
   int objects = ObjectCount();
   bool sqlite = true, postgres = true;
   // An argument narrows the run to one engine; without one both are measured.
   if (argc > 1)
   {
      sqlite = !strcmp(argv[1], "sqlite");
      postgres = !strcmp(argv[1], "pgsql");
   }
   printf("Save and load of %d objects, each saved in its own transaction (objects per second):\n", objects);
   // Each engine's call stands before "&& ok", so PostgreSQL is still measured when SQLite
   // couldn't be set up. A missed speed goal is only printed and doesn't change the exit status.
   bool ok = true;
   if (sqlite)
      ok = BenchSQLite(objects) && ok;
   if (postgres)
      ok = BenchPostgres(objects) && ok;
   return ok ? 0 : 1;
}
