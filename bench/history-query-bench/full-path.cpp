// The full path of a client's history request: 200,000 one-minute values of
// one item read raw, in 2,000 buckets on the fly and from the hourly and
// daily tiers, each by CMD_GET_COLLECTED_DATA of the session tests' client
// over an encrypted connection to the client sessions in this process
// (getCollectedDataFromDB reading unbuffered into one CMD_DCI_DATA stream,
// which the client decodes row by row), beside raw libpq running the same
// SELECT the server builds, prepared once, its rows decoded the same way,
// taken as one result and, as the server's unbuffered read takes them, a
// row at a time. The sides take turns, five runs each; the goal is at least
// 0.7 of libpq's reads a second (one result) on the medians. The server runs on a schema of its
// own, since the builder cases before it leave theirs holding other data.
#include "full-path.h"

#include "bench-server-tables.h"
#include "dcread-server.h"
#include "libpq-statement-text.h"
#include "median.h"
#include "ovcp-test-client.h"

#include "datacoll/history-query-sql.h"

#include <ovcore-datacoll-aggregation.h>
#include <ovcore-datacoll-history.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-insert.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double GOAL = 0.7;
constexpr uint16_t MODULE_CODE = 0x7E03;
constexpr uint32_t ITEM_ID = 100;
constexpr int ROWS = HISTORY_MAX_ROWS;
constexpr int64_t MINUTE = 60000;
// 2026-01-01 00:00 UTC.
constexpr int64_t FIRST = 1767225600000;
constexpr int64_t LAST = FIRST + (ROWS - 1) * MINUTE;
constexpr uint32_t BUCKETS = 2000;
constexpr HistoryTimeBounds RANGE{true, true};
constexpr uint32_t READ_WAIT_MS = 120000;
// A run repeats its read for at least this long, so that the tiers' small
// reads are timed over many round trips.
constexpr double RUN_SECONDS = 0.5;
constexpr size_t STREAM_HEADER_SIZE = 8;
constexpr uint16_t AGGREGATED_ROWS = 2;
constexpr uint16_t TIER_ROWS = 8;

struct Read
{
   const char *name;
   DciTier tier;
   uint32_t buckets; // 0: not aggregated
};

const Read READS[] = {{"raw values", DciTier::RAW, 0},
                      {"2,000 buckets", DciTier::RAW, BUCKETS},
                      {"hourly tier", DciTier::HOURLY, 0},
                      {"daily tier", DciTier::DAILY, 0}};

// A decoded row: its time and its numbers (value; or average, minimum and
// maximum; or the tier's value and its count).
struct Row
{
   int64_t timestamp;
   double numbers[3];
};

uint64_t ReadBigEndian(const uint8_t *data, int bytes)
{
   uint64_t value = 0;
   for (int i = 0; i < bytes; i++)
      value = (value << 8) | data[i];
   return value;
}

double ReadDouble(const uint8_t *data)
{
   uint64_t bits = ReadBigEndian(data, 8);
   double value;
   memcpy(&value, &bits, sizeof(value));
   return value;
}

struct FullPathServer
{
   BenchSchema schema{"_stream"};
   DcReadServer server;
};

BenchDatabase StreamDatabase(const FullPathServer &full)
{
   BenchDatabase db = PostgresDatabase();
   db.schema = String(full.schema.name.c_str());
   return db;
}

std::string ValueTable(const FullPathServer &full)
{
   return full.schema.name + ".idata_" + std::to_string(full.server.node->getId());
}

bool Execute(PGconn *conn, const std::string &sql)
{
   PGresult *result = PQexec(conn, sql.c_str());
   bool done = (PQresultStatus(result) == PGRES_COMMAND_OK);
   if (!done)
      fprintf(stderr, "history-query-bench: %s", PQerrorMessage(conn));
   PQclear(result);
   return done;
}

// The values, then the hourly and daily tiers through the server's rollups.
bool SeedHistory(FullPathServer &full)
{
   PGconn *conn = ConnectRawPostgres();
   bool stored = Execute(conn, "INSERT INTO " + ValueTable(full) + " (item_id,idata_timestamp,idata_value,raw_value) SELECT " +
                                   std::to_string(ITEM_ID) + "," + std::to_string(FIRST) + "+n::bigint*60000,(n%97)::text,'' FROM generate_series(0," +
                                   std::to_string(ROWS - 1) + ") n") &&
                 Execute(conn, "ANALYZE " + ValueTable(full));
   PQfinish(conn);
   if (!stored)
      return false;
   ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"1", true);
   static_cast<DCItem &>(*full.server.node->getDCObjectById(ITEM_ID, 0)).setInitialAggregationWatermark(FIRST);
   HourlyDataAggregationRollup(LAST + 5 * MINUTE);
   DailyDataAggregationRollup(LAST + AGGREGATE_HOUR_MS);
   return full.server.node->hasAggregateTable(true) && full.server.node->hasAggregateTable(false);
}

std::unique_ptr<FullPathServer> StartServer()
{
   auto full = std::make_unique<FullPathServer>();
   full->server.sessions = StartSessionServerTarget(MODULE_CODE, StreamDatabase(*full));
   if (full->server.sessions == nullptr)
      return nullptr;
   // Values in the node's own table, the layout that has tiers.
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   full->server.node = std::make_shared<Node>(L"history-stream", InetAddress::parse(L"10.0.0.2"), 0);
   // The insertion of a new node creates its data tables.
   NetObjInsert(full->server.node, true, false);
   full->server.node->addDCObject(new DCItem(ITEM_ID, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_CUSTOM, L"60",
                                             DCI_RETENTION_DEFAULT, nullptr, full->server.node, L"metric"),
                                  false, false);
   return SeedHistory(*full) ? std::move(full) : nullptr;
}

// Numbers after a row's time in the stream; the tiers are read as averages.
int StreamNumbers(uint16_t flags)
{
   if (flags & TIER_ROWS)
      return 2;
   return (flags & AGGREGATED_ROWS) ? 3 : 1;
}

// The rows of one read over OVCP; -1 when the reply or the stream failed.
int ReadOverOVCP(OVCPTestClient &client, uint32_t nodeId, const Read &read, std::vector<Row> &rows)
{
   OVCPMessage request(CMD_GET_COLLECTED_DATA, 0);
   request.setField(VID_OBJECT_ID, nodeId);
   request.setField(VID_DCI_ID, ITEM_ID);
   request.setField(VID_MAX_ROWS, HISTORY_MAX_ROWS);
   request.setField(VID_TIME_FROM, FIRST);
   request.setField(VID_TIME_TO, LAST);
   request.setField(VID_DATA_FORMAT, static_cast<int16_t>(read.tier));
   if (read.buckets != 0)
      request.setField(VID_AGGREGATION_POINTS, read.buckets);
   std::unique_ptr<OVCPMessage> reply = client.request(&request, READ_WAIT_MS);
   if ((reply == nullptr) || (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS))
      return -1;
   std::unique_ptr<OVCPMessage> data = client.waitForReply(reply->getId(), READ_WAIT_MS);
   if ((data == nullptr) || (data->getBinaryDataSize() < STREAM_HEADER_SIZE))
      return -1;
   const uint8_t *bytes = data->getBinaryData();
   uint32_t count = static_cast<uint32_t>(ReadBigEndian(bytes, 4));
   uint16_t flags = static_cast<uint16_t>(ReadBigEndian(bytes + 6, 2));
   int numbers = StreamNumbers(flags);
   // A tier row ends in its 4-byte count, the others in 8-byte numbers.
   size_t rowSize = 8 + 8 * numbers - ((flags & TIER_ROWS) ? 4 : 0);
   if (data->getBinaryDataSize() < STREAM_HEADER_SIZE + rowSize * count)
      return -1;
   rows.resize(count);
   const uint8_t *row = bytes + STREAM_HEADER_SIZE;
   for (Row &decoded : rows)
   {
      decoded.timestamp = static_cast<int64_t>(ReadBigEndian(row, 8));
      for (int n = 0; n < numbers; n++)
         decoded.numbers[n] = ((flags & TIER_ROWS) && (n == numbers - 1)) ? static_cast<int32_t>(ReadBigEndian(row + 8 + 8 * n, 4))
                                                                           : ReadDouble(row + 8 + 8 * n);
      row += rowSize;
   }
   return static_cast<int>(count);
}

// The SELECT the server prepares for the read, for libpq; the row limit is
// the last parameter where the read has one.
std::string ReadText(uint32_t nodeId, const Read &read, int *parameters)
{
   String text;
   if (read.tier != DciTier::RAW)
      text = TieredDataSelectQuery(DB_SYNTAX_PGSQL, nodeId, read.tier, DciAggregationFunction::AVERAGE, RANGE);
   else if (read.buckets != 0)
      text = AggregatedDataSelectQuery(DB_SYNTAX_PGSQL, StorageLayout::PerObject, nodeId, DCObjectStorageClass::DEFAULT,
                                       CalculateAggregationBucketSize(FIRST, LAST, read.buckets), RANGE);
   else
      text = DataSelectQuery(DB_SYNTAX_PGSQL, StorageLayout::PerObject, nodeId, DCO_TYPE_ITEM, DCObjectStorageClass::DEFAULT,
                             HistoricalDataType::PROCESSED, RANGE);
   return NumberedParameters(Utf8(text), parameters);
}

class RawReader
{
 public:
   RawReader(const std::string &schema, uint32_t nodeId, const Read &read) : m_conn(ConnectRawPostgres())
   {
      PQclear(PQexec(m_conn, ("SET search_path TO " + schema).c_str()));
      std::string text = ReadText(nodeId, read, &m_parameters);
      PQclear(PQprepare(m_conn, "history_read", text.c_str(), 0, nullptr));
   }
   ~RawReader() { PQfinish(m_conn); }

   // -1 when the read failed.
   int read(std::vector<Row> &rows)
   {
      PGresult *result = PQexecPrepared(m_conn, "history_read", m_parameters, parameters(), nullptr, nullptr, 0);
      if (!succeeded(result))
      {
         PQclear(result);
         return -1;
      }
      int count = PQntuples(result);
      rows.resize(count);
      for (int row = 0; row < count; row++)
         decode(result, row, rows[row]);
      PQclear(result);
      return count;
   }

   // The same read a row at a time, as the server's unbuffered reads take
   // their rows, to show what of the difference that costs.
   int readRowByRow(std::vector<Row> &rows)
   {
      if (!PQsendQueryPrepared(m_conn, "history_read", m_parameters, parameters(), nullptr, nullptr, 0) || !PQsetSingleRowMode(m_conn))
         return -1;
      rows.clear();
      bool failed = false;
      while (PGresult *result = PQgetResult(m_conn))
      {
         if (PQresultStatus(result) == PGRES_SINGLE_TUPLE)
            decode(result, 0, rows.emplace_back());
         else
            failed = !succeeded(result) || failed;
         PQclear(result);
      }
      return failed ? -1 : static_cast<int>(rows.size());
   }

 private:
   const char *const *parameters()
   {
      m_values[0] = m_item.c_str();
      m_values[1] = m_from.c_str();
      m_values[2] = m_to.c_str();
      m_values[3] = m_limit.c_str();
      return m_values;
   }

   static bool succeeded(const PGresult *result)
   {
      if (PQresultStatus(result) == PGRES_TUPLES_OK)
         return true;
      fprintf(stderr, "history-query-bench: %s", PQresultErrorMessage(result));
      return false;
   }

   static void decode(const PGresult *result, int row, Row &decoded)
   {
      decoded.timestamp = strtoll(PQgetvalue(result, row, 0), nullptr, 10);
      int numbers = std::min(PQnfields(result) - 1, 3);
      for (int n = 0; n < numbers; n++)
         decoded.numbers[n] = strtod(PQgetvalue(result, row, n + 1), nullptr);
   }

   PGconn *m_conn;
   int m_parameters;
   const char *m_values[4];
   std::string m_item = std::to_string(ITEM_ID), m_from = std::to_string(FIRST), m_to = std::to_string(LAST);
   std::string m_limit = std::to_string(HISTORY_MAX_ROWS);
};

// Reads a second over a run, and the rows of its last read; 0 when a read failed.
template <typename ReadOnce> double ReadsPerSecond(ReadOnce readOnce, int *rows)
{
   std::vector<Row> decoded;
   int reads = 0;
   auto start = std::chrono::steady_clock::now();
   double seconds = 0;
   do
   {
      *rows = readOnce(decoded);
      if (*rows < 0)
         return 0;
      reads++;
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   } while (seconds < RUN_SECONDS);
   return reads / seconds;
}

bool RunRead(OVCPTestClient &client, const FullPathServer &full, const Read &read, int runs)
{
   uint32_t nodeId = full.server.node->getId();
   RawReader raw(full.schema.name, nodeId, read);
   std::function<int(std::vector<Row> &)> sides[] = {[&](std::vector<Row> &rows) { return ReadOverOVCP(client, nodeId, read, rows); },
                                                     [&](std::vector<Row> &rows) { return raw.read(rows); },
                                                     [&](std::vector<Row> &rows) { return raw.readRowByRow(rows); }};
   constexpr int SIDES = 3;
   std::vector<double> rates[SIDES];
   int rows[SIDES] = {};
   for (int run = 0; run < runs; run++)
   {
      // Rotate the order so no side always runs on a warmer machine.
      for (int turn = 0; turn < SIDES; turn++)
      {
         int side = (run + turn) % SIDES;
         rates[side].push_back(ReadsPerSecond(sides[side], &rows[side]));
         if ((rates[side].back() == 0) || (rows[side] != rows[0]))
         {
            fprintf(stderr, "history-query-bench: %s run %d failed (stream %d rows, libpq %d, row by row %d)\n", read.name, run + 1,
                    rows[0], rows[1], rows[2]);
            return false;
         }
      }
   }
   double stream = Median(rates[0]), libpq = Median(rates[1]), rowByRow = Median(rates[2]);
   printf("  %-14s %7d rows: stream %8.2f reads/s (%.0f rows/s), libpq %8.2f reads/s, libpq row by row %8.2f reads/s; "
          "stream / libpq %.2f (goal >= %.1f: %s), stream / row by row %.2f\n",
          read.name, rows[0], stream, stream * rows[0], libpq, rowByRow, stream / libpq, GOAL, (stream / libpq >= GOAL) ? "met" : "NOT met",
          stream / rowByRow);
   fflush(stdout);
   return true;
}
} // namespace

bool RunFullPathCases(int runs)
{
   if (!Postgres().available())
   {
      fprintf(stderr, "history-query-bench: no PostgreSQL server reachable for the full path\n");
      return false;
   }
   std::unique_ptr<FullPathServer> full = StartServer();
   std::unique_ptr<OVCPTestClient> client = (full != nullptr) ? ConnectClient(full->server) : nullptr;
   if (client == nullptr)
   {
      fprintf(stderr, "history-query-bench: the full path cannot be set up\n");
      return false;
   }
   printf("Full path on PostgreSQL: one item's %d values through CMD_GET_COLLECTED_DATA into a CMD_DCI_DATA stream read by the "
          "client, beside libpq; medians of %d alternating runs\n",
          ROWS, runs);
   bool measured = true;
   for (const Read &read : READS)
      measured = RunRead(*client, *full, read, runs) && measured;
   return measured;
}
