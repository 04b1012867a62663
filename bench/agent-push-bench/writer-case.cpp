#include "writer-case.h"
#include "bench-server-tables.h"
#include "bulk-links.h"
#include "median.h"

#include <ovcore-configvars.h>
#include <ovcore-datacoll.h>
#include <ovcore-datacoll-writer.h>
#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovsrvflags.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <string>

namespace
{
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
   StartDBWriter();
   auto start = std::chrono::steady_clock::now();
   bool sent = SendThroughLink(link);
   StopDBWriter();
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   int64_t values = static_cast<int64_t>(link.messages.size()) * ELEMENTS;
   if (!sent || (CountRows(L"idata") != values))
      fprintf(stderr, "agent-push-bench: %lld of %lld values stored\n", static_cast<long long>(CountRows(L"idata")), static_cast<long long>(values));
   return static_cast<double>(values) / seconds;
}

// The same rows as the messages carry, in one COPY stream in one transaction.
double ThroughCopy(const Link &link)
{
   PGconn *conn = ConnectRawPostgres();
   PQclear(PQexec(conn, ("SET search_path TO " + PostgresSchema()).c_str()));
   auto start = std::chrono::steady_clock::now();
   PQclear(PQexec(conn, "BEGIN"));
   PQclear(PQexec(conn, "COPY idata (node_id,item_id,idata_timestamp,idata_value,raw_value) FROM STDIN"));
   std::string line;
   wchar_t value[64];
   for (const std::vector<uint8_t> &bytes : link.messages)
   {
      std::unique_ptr<OVCPMessage> msg(OVCPMessage::deserialize(reinterpret_cast<const OVCP_MESSAGE *>(bytes.data()), bytes.size()));
      for (int i = 0; i < ELEMENTS; i++)
      {
         uint32_t base = VID_LIST_BASE + static_cast<uint32_t>(i) * 10;
         msg->getFieldAsString(base + 5, value, 64);
         std::string text(value, value + wcslen(value));
         line = std::to_string(link.node->getId()) + '\t' + std::to_string(msg->getFieldAsUInt32(base)) + '\t' +
                std::to_string(msg->getFieldAsInt64(base + 7)) + '\t' + text + '\t' + text + '\n';
         PQputCopyData(conn, line.data(), static_cast<int>(line.size()));
      }
   }
   PQputCopyEnd(conn, nullptr);
   PGresult *result = PQgetResult(conn);
   if (PQresultStatus(result) != PGRES_COMMAND_OK)
      fprintf(stderr, "agent-push-bench: COPY failed: %s", PQerrorMessage(conn));
   PQclear(result);
   PQclear(PQexec(conn, "COMMIT"));
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   PQfinish(conn);
   return static_cast<double>(link.messages.size()) * ELEMENTS / seconds;
}
} // namespace

void RunWriterCase(TestAgent &agent, int repetitions, int messages, int *nodeCounter)
{
   if (!Postgres().available() || !StartWriterPool())
   {
      printf("  writer: not measured (no PostgreSQL server)\n");
      return;
   }
   std::vector<Link> links = ConnectLinks(agent, 1, messages, nodeCounter);
   Link &link = links[0];
   std::vector<double> ours, copy;
   for (int r = 0; r < repetitions; r++)
   {
      TruncateValues();
      ours.push_back(ThroughTheWriters(link));
      TruncateValues();
      copy.push_back(ThroughCopy(link));
      for (size_t m = 0; m < link.messages.size(); m++)
         link.messages[m] = EncodedBulk(0x68000000u + static_cast<uint32_t>((r + 1) * 1000 + m), static_cast<int>((r + 1) * link.messages.size() + m));
   }
   double ratio = Median(ours) / Median(copy);
   printf("  1 link     %12.0f values/s   COPY %12.0f values/s   %5.2fx (goal >= 0.5: %s)\n", Median(ours), Median(copy), ratio,
          (ratio >= 0.5) ? "met" : "MISSED");
   link.connection->disconnect();
   TruncateValues();
   DBConnectionPoolShutdown();
}
