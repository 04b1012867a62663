// DR-2: the history of one item, 1M rows, read by a client over OVCP page
// by page (CMD_GET_COLLECTED_DATA with the row limit of a read, each page
// ending just before the oldest row of the last), beside psql reading the
// same rows of the same table in one query with its output discarded; the
// two alternate, and the goal is at least half psql's rows a second on the
// median of the runs.
#include "dcread-cases.h"
#include "dcread-server.h"

#include "bench-server-tables.h"
#include "median.h"
#include "ovcp-test-client.h"

#include <ovcore-datacoll-history.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double GOAL = 0.5;
constexpr int64_t FIRST_TIMESTAMP = 1767225600000;
constexpr uint32_t PAGE_WAIT_MS = 120000;
constexpr size_t STREAM_HEADER_SIZE = 8;
constexpr size_t INT32_ROW_SIZE = 12;

uint64_t ReadBigEndian(const uint8_t *data, int bytes)
{
   uint64_t value = 0;
   for (int i = 0; i < bytes; i++)
      value = (value << 8) | data[i];
   return value;
}

std::string ValueTable(const DcReadServer &server)
{
   return server.schema + ".idata_" + std::to_string(server.node->getId());
}

// One value a second, as an item polled every second keeps them.
bool StoreValues(const DcReadServer &server, uint32_t itemId, int rows)
{
   PGconn *conn = ConnectRawPostgres();
   std::string sql = "INSERT INTO " + ValueTable(server) + " (item_id,idata_timestamp,idata_value,raw_value) SELECT " +
                     std::to_string(itemId) + "," + std::to_string(FIRST_TIMESTAMP) + "+n*1000,(n%1000)::text,'' FROM generate_series(0," +
                     std::to_string(rows - 1) + ") n";
   PGresult *result = PQexec(conn, sql.c_str());
   bool stored = (PQresultStatus(result) == PGRES_COMMAND_OK);
   if (!stored)
      fprintf(stderr, "dcread-bench: %s", PQerrorMessage(conn));
   PQclear(result);
   PQclear(PQexec(conn, ("ANALYZE " + ValueTable(server)).c_str()));
   PQfinish(conn);
   return stored;
}

// The rows of one page and the oldest one's time; false when the page did not come.
bool ReadPage(OVCPTestClient &client, uint32_t nodeId, uint32_t itemId, int64_t to, uint32_t *rows, int64_t *oldest)
{
   OVCPMessage request(CMD_GET_COLLECTED_DATA, 0);
   request.setField(VID_OBJECT_ID, nodeId);
   request.setField(VID_DCI_ID, itemId);
   request.setField(VID_MAX_ROWS, HISTORY_MAX_ROWS);
   if (to != 0)
      request.setField(VID_TIME_TO, to);
   std::unique_ptr<OVCPMessage> reply = client.request(&request, PAGE_WAIT_MS);
   if ((reply == nullptr) || (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS))
      return false;
   std::unique_ptr<OVCPMessage> data = client.waitForReply(reply->getId(), PAGE_WAIT_MS);
   if ((data == nullptr) || (data->getBinaryDataSize() < STREAM_HEADER_SIZE))
      return false;
   const uint8_t *bytes = data->getBinaryData();
   *rows = static_cast<uint32_t>(ReadBigEndian(bytes, 4));
   if (data->getBinaryDataSize() < STREAM_HEADER_SIZE + INT32_ROW_SIZE * *rows)
      return false;
   if (*rows > 0)
      *oldest = static_cast<int64_t>(ReadBigEndian(bytes + STREAM_HEADER_SIZE + INT32_ROW_SIZE * (*rows - 1), 8));
   return true;
}

// Rows a second of the whole history over OVCP; 0 when a page failed or
// rows are missing.
double ReadOverOVCP(OVCPTestClient &client, const DcReadServer &server, uint32_t itemId, int expectedRows, int *pages)
{
   auto start = std::chrono::steady_clock::now();
   int64_t total = 0;
   int64_t to = 0;
   *pages = 0;
   while (true)
   {
      uint32_t rows = 0;
      int64_t oldest = 0;
      if (!ReadPage(client, server.node->getId(), itemId, to, &rows, &oldest))
         return 0;
      (*pages)++;
      total += rows;
      if (rows < HISTORY_MAX_ROWS)
         break;
      to = oldest - 1;
   }
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   return (total == expectedRows) ? static_cast<double>(total) / seconds : 0;
}

// Rows a second of psql reading the same rows, newest first, into nothing.
double ReadWithPsql(const DcReadServer &server, uint32_t itemId, int rows)
{
   std::string command = "psql -X -q -A -t \"" + server.psqlConnection + "\" -c \"SELECT idata_timestamp,idata_value FROM " +
                         ValueTable(server) + " WHERE item_id=" + std::to_string(itemId) + " ORDER BY idata_timestamp DESC\" >/dev/null";
   auto start = std::chrono::steady_clock::now();
   if (system(command.c_str()) != 0)
      return 0;
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   return static_cast<double>(rows) / seconds;
}
} // namespace

bool RunHistoryCase(const DcReadOptions &options, DcReadServer &server)
{
   uint32_t itemId = AddItem(server, L"history");
   std::unique_ptr<OVCPTestClient> client = ConnectClient(server);
   if ((client == nullptr) || !StoreValues(server, itemId, options.historyRows))
   {
      fprintf(stderr, "dcread-bench: DR-2 cannot be set up\n");
      return false;
   }
   printf("DR-2: history of one item, %d rows, paged to one client over OVCP (%u rows a page) beside psql reading them\n",
          options.historyRows, HISTORY_MAX_ROWS);
   std::vector<double> ovcp, psql;
   for (int run = 0; run < options.runs; run++)
   {
      int pages = 0;
      // Alternate the order so neither side always runs on a warmer machine.
      for (int side = 0; side < 2; side++)
      {
         if ((side == 0) == (run % 2 == 0))
            ovcp.push_back(ReadOverOVCP(*client, server, itemId, options.historyRows, &pages));
         else
            psql.push_back(ReadWithPsql(server, itemId, options.historyRows));
      }
      printf("  run %d: OVCP %9.0f rows/s (%d pages)  psql %9.0f rows/s\n", run + 1, ovcp.back(), pages, psql.back());
      fflush(stdout);
      if ((ovcp.back() == 0) || (psql.back() == 0))
      {
         fprintf(stderr, "dcread-bench: DR-2 run %d failed (a page missing, rows missing or psql failing)\n", run + 1);
         return false;
      }
   }
   double ratio = Median(ovcp) / Median(psql);
   printf("  median of %d runs: OVCP %.0f rows/s, psql %.0f rows/s; OVCP / psql %.2f (goal >= %.1f: %s)\n", options.runs, Median(ovcp),
          Median(psql), ratio, GOAL, (ratio >= GOAL) ? "met" : "NOT met");
   return true;
}
