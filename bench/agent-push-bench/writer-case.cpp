// The database writer case: each writer setting stores the link's values on PostgreSQL, each
// run followed by a raw COPY of the same rows, so that every setting meets the same machine.
#include "writer-case.h"
#include "bench-server-tables.h"
#include "bulk-links.h"
#include "median.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll.h>
#include <ovcore-datacoll-writer.h>
#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovsrvflags.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Compares the rate at which the database writers store an agent's bulk values with a plain COPY
// of the same rows. RunWriterCase opens the connection pool and one link, then for each setting
// empties the tables, times the writers, empties them again and times the COPY.
// ThroughTheWritersWith puts a setting's variables in place around a run, and ThroughTheWriters
// starts and stops the writers inside it. The link's messages are shared by both runs of a pair
// and encoded anew only afterwards.
bool StartWriterPool()
{
   BenchDatabase db = PostgresDatabase();
   if (!CreatePostgresTables() ||
       !DBConnectionPoolStartup(db.driver, db.server, db.database, db.login, nullptr, db.schema, 2, 8, 60, 3600))
      return false;
   g_dbSyntax = db.syntax;
   LoadConfigCache();
   return true;
}

// Has to precede each run: ThroughTheWriters checks the row count of idata against this run's
// values alone, so rows left from an earlier run would be reported as a mismatch.
void TruncateValues()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBQuery(hdb, L"TRUNCATE idata");
   DBQuery(hdb, L"TRUNCATE raw_dci_values");
   DBConnectionPoolReleaseConnection(hdb);
}

// From the first message sent until the writers stopped with every value
// written.
double ThroughTheWriters(Link &link)
{
   // Started anew for each run, after ThroughTheWritersWith has written the setting's variables.
   StartDBWriter();
   auto start = std::chrono::steady_clock::now();
   bool sent = SendThroughLink(link);
   StopDBWriter();
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   int64_t values = static_cast<int64_t>(link.messages.size()) * ELEMENTS;
   // A shortfall is only reported; the rate below still counts the full number, for example 10
   // messages * 8192 = 81920 values.
   if (!sent || (CountRows(L"idata") != values))
      fprintf(stderr, "agent-push-bench: %lld of %lld values stored\n", static_cast<long long>(CountRows(L"idata")), static_cast<long long>(values));
   return static_cast<double>(values) / seconds;
}

// The same rows as the messages carry, in one COPY stream in one transaction.
double ThroughCopy(const Link &link)
{
   PGconn *conn = ConnectRawPostgres();
   // The COPY below names idata without a schema, so the search path must lead to the bench's own.
   // Connecting and this step stay outside the timing.
   PQclear(PQexec(conn, ("SET search_path TO " + PostgresSchema()).c_str()));
   auto start = std::chrono::steady_clock::now();
   PQclear(PQexec(conn, "BEGIN"));
   PQclear(PQexec(conn, "COPY idata (item_id,idata_timestamp,idata_value,raw_value) FROM STDIN"));
   std::string line;
   wchar_t value[64];
   for (const std::vector<uint8_t> &bytes : link.messages)
   {
      std::unique_ptr<OVCPMessage> msg(OVCPMessage::deserialize(reinterpret_cast<const OVCP_MESSAGE *>(bytes.data()), bytes.size()));
      for (int i = 0; i < ELEMENTS; i++)
      {
         // Each element takes ten field IDs: element 3 starts at VID_LIST_BASE + 30, with the item
         // ID there, the value at +5 and the time at +7.
         uint32_t base = VID_LIST_BASE + static_cast<uint32_t>(i) * 10;
         msg->getFieldAsString(base + 5, value, 64);
         // Narrows character by character, which holds for ASCII values. The text goes into the
         // COPY line unescaped, so it must contain no tab, newline or backslash.
         std::string text(value, value + wcslen(value));
         line = std::to_string(msg->getFieldAsUInt32(base)) + '\t' +
                std::to_string(msg->getFieldAsInt64(base + 7)) + '\t' + text + '\t' + text + '\n';
         PQputCopyData(conn, line.data(), static_cast<int>(line.size()));
      }
   }
   // A null message ends the stream normally; the outcome of the COPY itself comes from the
   // PQgetResult that follows.
   PQputCopyEnd(conn, nullptr);
   PGresult *result = PQgetResult(conn);
   if (PQresultStatus(result) != PGRES_COMMAND_OK)
      fprintf(stderr, "agent-push-bench: COPY failed: %s", PQerrorMessage(conn));
   PQclear(result);
   PQclear(PQexec(conn, "COMMIT"));
   // Read after COMMIT, so the cost of committing is part of the COPY's time.
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   PQfinish(conn);
   return static_cast<double>(link.messages.size()) * ELEMENTS / seconds;
}

// The writers' settings measured, each against the same COPY runs.
struct WriterSettings
{
   const char *label;
   std::vector<std::pair<const wchar_t *, const wchar_t *>> variables;
};

const WriterSettings WRITER_SETTINGS[] = {
    {"1 link", {}},
    {"1 link, InsertParallelismDegree 2", {{L"DBWriter.InsertParallelismDegree", L"2"}}},
    {"1 link, InsertParallelismDegree 4", {{L"DBWriter.InsertParallelismDegree", L"4"}}},
    {"1 link, InsertParallelismDegree 4, BackgroundWorkers 2",
     {{L"DBWriter.InsertParallelismDegree", L"4"}, {L"DBWriter.BackgroundWorkers", L"2"}}},
};

double ThroughTheWritersWith(const WriterSettings &settings, Link &link)
{
   for (const auto &[name, value] : settings.variables)
      ConfigWriteStr(name, value, true);
   // The variables must be set before this call, which starts the writers, and are deleted after
   // it, so that the next setting does not inherit them.
   double rate = ThroughTheWriters(link);
   for (const auto &[name, value] : settings.variables)
      ConfigDelete(name);
   return rate;
}

// The items' times must rise again in the next run.
void EncodeNextRun(Link &link, int run)
{
   // With 10 messages, run 2 gives message 3 the index 2 * 10 + 3 = 23, following on from run 1's
   // 10 to 19. Request IDs step by 1000 per run, so they stay distinct up to 1000 messages.
   for (size_t m = 0; m < link.messages.size(); m++)
      link.messages[m] = EncodedBulk(0x68000000u + static_cast<uint32_t>(run * 1000 + static_cast<int>(m)),
                                     static_cast<int>(static_cast<size_t>(run) * link.messages.size() + m));
}
} // namespace

// Each repetition runs every setting once, each writer run followed by a
// COPY run, so that all settings meet the same state of the machine.
void RunWriterCase(TestAgent &agent, int repetitions, int messages, int *nodeCounter)
{
   if (!Postgres().available() || !StartWriterPool())
   {
      printf("  writer: not measured (no PostgreSQL server)\n");
      return;
   }
   std::vector<Link> links = ConnectLinks(agent, 1, messages, nodeCounter);
   Link &link = links[0];
   constexpr size_t settingsCount = sizeof(WRITER_SETTINGS) / sizeof(WRITER_SETTINGS[0]);
   std::vector<double> ours[settingsCount], copy;
   int run = 0;
   for (int r = 0; r < repetitions; r++)
   {
      for (size_t s = 0; s < settingsCount; s++)
      {
         TruncateValues();
         ours[s].push_back(ThroughTheWritersWith(WRITER_SETTINGS[s], link));
         TruncateValues();
         copy.push_back(ThroughCopy(link));
         // Only after the COPY, which must read the very messages the writers stored. The
         // increment comes first, as run 0 is what ConnectLinks encoded.
         EncodeNextRun(link, ++run);
      }
   }
   for (size_t s = 0; s < settingsCount; s++)
   {
      // The COPY median spans the runs beside all settings: 5 repetitions give 5 writer figures
      // per setting but 20 for COPY.
      double ratio = Median(ours[s]) / Median(copy);
      printf("  %-54s %9.0f values/s   COPY %9.0f values/s   %5.2fx (goal >= 0.5: %s)\n", WRITER_SETTINGS[s].label, Median(ours[s]),
             Median(copy), ratio, (ratio >= 0.5) ? "met" : "MISSED");
   }
   link.connection->disconnect();
   // Needs a pooled connection, so it comes before the pool's shutdown.
   TruncateValues();
   DBConnectionPoolShutdown();
}
