// A collector's row of icmp_statistics: its statistics and its samples as
// three hexadecimal digits each, oldest first, empty slots left out.
#include "ovcore-comm-icmp-stats.h"
#include "ovcore-kernel-db-merge.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovstring.h>

#include <algorithm>
#include <cwchar>

// Saves a collector to its icmp_statistics row and rebuilds one from it. Saving takes whichever
// write statement the database allows, a merge or else an update or insert chosen by a look-up,
// and binds the same ten values to it, so all three forms must take their parameters in one order.
// The samples travel as text, and loading accepts them only when sample_count is exactly a third
// of its length; otherwise just the statistics are restored. The ring that is loaded may have
// another period than the one saved.
static bool RowExists(db_handle_t *hdb, uint32_t objectId, const wchar_t *pollTarget, bool *exists)
{
   db_statement_t *statement = DBPrepare(hdb, L"SELECT sample_count FROM icmp_statistics WHERE object_id=? AND poll_target=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, objectId);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, pollTarget, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   if (result != nullptr)
   {
      *exists = DBGetNumRows(result) > 0;
      DBFreeResult(result);
   }
   DBFreeStatement(statement);
   // Tells whether the query worked, not whether there is a row. On false, *exists was never set,
   // so the caller must test this result first.
   return result != nullptr;
}

// In the order in which saveToDatabase binds positions 1 to 8; the key columns follow as 9 and 10.
// Moving a name here without moving its bind would store values in the wrong columns.
static const wchar_t *const STATISTICS_COLUMNS[] = {L"min_response_time", L"max_response_time", L"avg_response_time", L"last_response_time",
                                                    L"packet_loss",       L"jitter",            L"sample_count",      L"raw_response_times",
                                                    nullptr};

// The statement writing the row; the look-up only where the dialect has no
// one-statement form: the shutdown writes the rows of every polled node, a
// round trip each on a database over the network.
static db_statement_t *PrepareRowWrite(db_handle_t *hdb, uint32_t objectId, const wchar_t *pollTarget)
{
   DBStatementOwner merge = DBPrepareMerge(hdb, L"icmp_statistics", L"object_id,poll_target", objectId, STATISTICS_COLUMNS);
   // Releasing hands the statement to the caller, which frees it in saveToDatabase.
   if (merge.get() != nullptr)
      return merge.release();
   bool exists;
   // A failed look-up ends the save, since guessing between update and insert could miss the row
   // or collide with it.
   if (!RowExists(hdb, objectId, pollTarget, &exists))
      return nullptr;
   return exists ? DBPrepare(hdb, L"UPDATE icmp_statistics SET min_response_time=?,max_response_time=?,avg_response_time=?,"
                                  L"last_response_time=?,packet_loss=?,jitter=?,sample_count=?,raw_response_times=? "
                                  L"WHERE object_id=? AND poll_target=?")
                 : DBPrepare(hdb, L"INSERT INTO icmp_statistics (min_response_time,max_response_time,avg_response_time,"
                                  L"last_response_time,packet_loss,jitter,sample_count,raw_response_times,object_id,poll_target) "
                                  L"VALUES (?,?,?,?,?,?,?,?,?,?)");
}

bool IcmpStatCollector::saveToDatabase(db_handle_t *hdb, uint32_t objectId, const wchar_t *pollTarget) const
{
   db_statement_t *statement = PrepareRowWrite(hdb, objectId, pollTarget);
   if (statement == nullptr)
      return false;

   StringBuffer raw;
   int32_t count = 0;
   for (uint16_t sample : inTimeOrder())
   {
      // Only filled slots are written, so a ring of 60 with 5 samples gives 15 digits and a count
      // of 5. Lost requests are not empty: they are written and counted.
      if (sample == EMPTY)
         continue;
      // Pads to three digits but does not cut longer ones: 26 becomes 01A. A sample above 0xFFF
      // would take four digits and make the text fail the length check on loading.
      raw.appendFormattedString(L"%03X", sample);
      count++;
   }
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_minResponseTime);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_maxResponseTime);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_avgResponseTime);
   DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_lastResponseTime);
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_packetLoss);
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_jitter);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, count);
   // Bound without a copy, so raw has to live until the statement has been executed.
   DBBind(statement, 8, DB_SQLTYPE_TEXT, raw.cstr(), DB_BIND_STATIC);
   DBBind(statement, 9, DB_SQLTYPE_INTEGER, objectId);
   DBBind(statement, 10, DB_SQLTYPE_VARCHAR, pollTarget, DB_BIND_STATIC);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Copies the three digits out first because the text runs on without separators, and wcstoul would
// read into the next sample. 01A gives 26.
static uint16_t ParseSample(const wchar_t *digits)
{
   wchar_t text[4] = {digits[0], digits[1], digits[2], 0};
   return static_cast<uint16_t>(wcstoul(text, nullptr, 16));
}

// Returns a new collector that the caller owns, or null both when the query fails and when the
// target has no row.
IcmpStatCollector *IcmpStatCollector::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, const wchar_t *pollTarget, int period)
{
   db_statement_t *statement =
       DBPrepare(hdb, L"SELECT min_response_time,max_response_time,avg_response_time,last_response_time,packet_loss,jitter,"
                      L"sample_count,raw_response_times FROM icmp_statistics WHERE object_id=? AND poll_target=?");
   if (statement == nullptr)
      return nullptr;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, objectId);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, pollTarget, DB_BIND_STATIC);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return nullptr;
   if (DBGetNumRows(result) == 0)
   {
      DBFreeResult(result);
      return nullptr;
   }

   auto collector = new IcmpStatCollector(period);
   collector->m_minResponseTime = DBGetFieldUInt32(result, 0, 0);
   collector->m_maxResponseTime = DBGetFieldUInt32(result, 0, 1);
   collector->m_avgResponseTime = DBGetFieldUInt32(result, 0, 2);
   collector->m_lastResponseTime = DBGetFieldUInt32(result, 0, 3);
   collector->m_packetLoss = DBGetFieldInt32(result, 0, 4);
   collector->m_jitter = DBGetFieldUInt32(result, 0, 5);
   int count = DBGetFieldInt32(result, 0, 6);
   String raw = DBGetFieldAsString(result, 0, 7);
   DBFreeResult(result);

   if (count > 0 && raw.length() == static_cast<size_t>(count) * 3)
   {
      // With 5 stored samples and a period of 3, the first 6 digits are skipped and the newest 3
      // samples fill the ring.
      int loaded = std::min(count, collector->m_period);
      const wchar_t *newest = raw.cstr() + (count - loaded) * 3;
      for (int i = 0; i < loaded; i++)
         collector->m_samples[i] = ParseSample(newest + i * 3);
      // The next write goes to the first empty slot, 2 for two samples in a ring of 5. A full ring
      // starts again at 0, where its oldest sample lies.
      collector->m_writePos = (count < collector->m_period) ? count : 0;
   }
   else if (raw.length() != static_cast<size_t>(count) * 3)
   {
      ovlog_debug_tag(L"poll.icmp", 6, L"Sample count and raw data length mismatch for collector %ls at node [%u] (count %d, len %d)",
                      pollTarget, objectId, count, static_cast<int>(raw.length()));
   }
   // What was just read is what the row holds, so the present change count is recorded as the
   // stored one.
   collector->markStored(collector->changeCount());
   return collector;
}
