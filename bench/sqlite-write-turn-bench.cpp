// Many threads of one process writing small transactions to one SQLite file
// through libovdb, each on its own connection. The file is in /dev/shm where
// there is one, so a commit costs no disk flush and what shows is how the
// writers hand the file's write turn on: the writers that wait watch it,
// spinning, or sleep, and the giver wakes those whose turn comes near.
// Arguments: writers, rows a transaction (1: the turn is held for a few
// microseconds; 20: long enough that watchers yield between their looks).
// Besides transactions a second, the process's CPU seconds a thousand
// transactions show what the waiting costs. TurnAlone takes and gives the
// turn itself, held for a count of pause instructions, without SQLite's
// work between, so the hand-on's own cost shows.
#include "bench-cpu-time.h"
#include "bench-databases.h"
#include "sqlite-write-turn.h"
#include <benchmark/benchmark.h>
#include <ovdb.h>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

static constexpr int TRANSACTIONS_PER_WRITER = 500;

static bool WriteTransactions(db_handle_t *db, int writer, int rows)
{
   db_statement_t *insert = DBPrepareCached(db, L"INSERT INTO turn_rows (writer,n) VALUES (?,?)");
   for (int t = 0; t < TRANSACTIONS_PER_WRITER; t++)
   {
      if (!DBBegin(db))
         return false;
      for (int r = 0; r < rows; r++)
      {
         DBBind(insert, 1, DB_SQLTYPE_INTEGER, writer);
         DBBind(insert, 2, DB_SQLTYPE_INTEGER, t * rows + r);
         if (!DBExecute(insert))
         {
            DBRollback(db);
            return false;
         }
      }
      if (!DBCommit(db))
         return false;
   }
   return true;
}

// Runs write(w) on each of writers threads every iteration, where one
// write(w) does units of work; a write that fails skips the case.
static void RunWriters(benchmark::State &state, int writers, int units, const std::function<bool(int)> &write, const char *failure)
{
   std::atomic<int> failed{0};
   double cpuBefore = ProcessCpuSeconds();
   for (auto _ : state)
   {
      std::vector<std::thread> threads;
      for (int w = 0; w < writers; w++)
         threads.emplace_back(
             [&, w]
             {
                if (!write(w))
                   failed++;
             });
      for (std::thread &t : threads)
         t.join();
   }
   double done = static_cast<double>(state.iterations()) * writers * units;
   if (failed.load() > 0)
      state.SkipWithError(failure);
   state.SetItemsProcessed(static_cast<int64_t>(done));
   state.counters["cpu_s_per_1k"] = (done > 0) ? (ProcessCpuSeconds() - cpuBefore) * 1000 / done : 0;
}

static void SmallTransactions(benchmark::State &state)
{
   const int writers = static_cast<int>(state.range(0));
   const int rows = static_cast<int>(state.range(1));
   String file(SQLiteFile("write-turn.db").c_str());
   wchar_t error[DBDRV_MAX_ERROR_TEXT];
   std::vector<db_handle_t *> connections;
   for (int w = 0; w < writers; w++)
   {
      db_handle_t *db = DBConnect(Driver(L"sqlite"), nullptr, file, nullptr, nullptr, nullptr, error);
      if (db == nullptr)
         break;
      connections.push_back(db);
   }
   if (connections.size() != static_cast<size_t>(writers))
      state.SkipWithError("cannot open the SQLite file through libovdb");
   else if (!DBQuery(connections[0], L"CREATE TABLE turn_rows (writer integer, n integer)"))
      state.SkipWithError("cannot create the table");
   else
      RunWriters(
          state, writers, TRANSACTIONS_PER_WRITER, [&](int w) { return WriteTransactions(connections[w], w, rows); },
          "a transaction failed");
   for (db_handle_t *db : connections)
      DBDisconnect(db);
}

static void HoldFor(int pauses)
{
   for (int i = 0; i < pauses; i++)
   {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#elif defined(__aarch64__)
      asm volatile("yield");
#endif
   }
}

static void TurnAlone(benchmark::State &state)
{
   constexpr int TURNS_PER_WRITER = 5000;
   const int holdPauses = static_cast<int>(state.range(1));
   SQLiteWriteTurn turn;
   RunWriters(
       state, static_cast<int>(state.range(0)), TURNS_PER_WRITER,
       [&](int)
       {
          for (int t = 0; t < TURNS_PER_WRITER; t++)
          {
             if (!turn.take(30000))
                return false;
             HoldFor(holdPauses);
             turn.give();
          }
          return true;
       },
       "a take ran out of time");
}

BENCHMARK(TurnAlone)->Args({8, 100})->Args({32, 100})->Args({8, 1000})->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SmallTransactions)->Args({8, 1})->Args({32, 1})->Args({8, 20})->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
