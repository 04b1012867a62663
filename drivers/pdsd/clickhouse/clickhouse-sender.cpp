// The ClickHouse sender's set-up and its thread: the queue is exchanged
// with the batch under the lock, and the batch is encoded and sent without it.
#include "clickhouse-sender.h"
#include "clickhouse-encoding.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovpdsd-item-texts.h>

#include <curl/curl.h>

#define DEBUG_TAG L"pdsdrv.clickhouse"

namespace
{
std::string EscapedQuery(const std::string &query)
{
   char *escaped = curl_easy_escape(nullptr, query.c_str(), static_cast<int>(query.size()));
   if (escaped == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Error encoding URL for ClickHouse data sender");
      return std::string();
   }
   std::string result(escaped);
   curl_free(escaped);
   return result;
}

curl_slist *BuildHeaderList(const Config &config)
{
   curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
   std::string user = StorageUtf8(config.getValue(L"/ClickHouse/User", L""));
   std::string password = StorageUtf8(config.getValue(L"/ClickHouse/Password", L""));
   // A header line ends at a line break: one inside a configured text would
   // start a header of its own.
   if (!user.empty() && (user.find_first_of("\r\n") == std::string::npos))
      headers = curl_slist_append(headers, ("X-ClickHouse-User: " + user).c_str());
   if (!password.empty() && (password.find_first_of("\r\n") == std::string::npos))
      headers = curl_slist_append(headers, ("X-ClickHouse-Key: " + password).c_str());
   return headers;
}
} // namespace

ClickHouseSender::ClickHouseSender(const Config &config, const std::vector<DataColumn> &dataColumns, const SenderTiming &timing)
    : m_dataColumns(dataColumns), m_timing(timing)
{
   m_flushThreshold = config.getValueAsUInt(L"/ClickHouse/QueueFlushThreshold", 1000);
   m_maxWaitTime = config.getValueAsUInt(L"/ClickHouse/MaxCacheWaitTime", 30000);
   m_queueSizeLimit = config.getValueAsUInt(L"/ClickHouse/QueueSizeLimit", 10000);
   bool https = config.getValueAsBoolean(L"/ClickHouse/UseHTTPS", false);
   std::string host = StorageUtf8(config.getValue(L"/ClickHouse/Hostname", L"localhost"));
   uint32_t port = config.getValueAsUInt(L"/ClickHouse/Port", 8123);
   std::string database = StorageUtf8(config.getValue(L"/ClickHouse/Database", L"orvane"));
   std::string table = StorageUtf8(config.getValue(L"/ClickHouse/Table", L"metrics"));
   m_columns = ReadInsertColumns(config, dataColumns);

   m_usable = IsSafeIdentifier(database) && IsSafeIdentifier(table);
   m_url = std::string(https ? "https://" : "http://") + host + ":" + std::to_string(port) +
           "/?query=" + EscapedQuery(BuildInsertQuery(database, table));
   m_headers = BuildHeaderList(config);
   m_headerBlock = BuildHeaderBlock(m_columns);
   m_queue.reserve(m_flushThreshold);
   m_batch.reserve(m_flushThreshold);
}

ClickHouseSender::~ClickHouseSender()
{
   stop();
   destroyHandle();
   curl_slist_free_all(m_headers);
}

void ClickHouseSender::start()
{
   m_thread.start([this]() { run(); });
}

void ClickHouseSender::stop()
{
   m_thread.stop();
}

void ClickHouseSender::enqueue(MetricRecord &&record)
{
   std::lock_guard<std::mutex> guard(m_thread.lock());
   if (m_queue.size() >= m_queueSizeLimit)
   {
      m_droppedRecords.fetch_add(1, std::memory_order_relaxed);
      return;
   }
   m_queue.push_back(std::move(record));
   if (m_queue.size() >= m_flushThreshold)
      m_thread.wakeUp();
}

uint32_t ClickHouseSender::getQueueSize()
{
   std::lock_guard<std::mutex> guard(m_thread.lock());
   return static_cast<uint32_t>(m_queue.size());
}

bool ClickHouseSender::isQueueOverflow()
{
   std::lock_guard<std::mutex> guard(m_thread.lock());
   return m_queue.size() >= m_queueSizeLimit;
}

void ClickHouseSender::run()
{
   ovlog_debug_tag(DEBUG_TAG, 2, L"Sender thread started");
   // The stop is looked at after a pass, so what was queued when it came
   // is sent even when the thread had not begun to wait yet.
   for (bool last = false; !last;)
   {
      {
         std::unique_lock<std::mutex> guard(m_thread.lock());
         if (m_queue.size() < m_flushThreshold)
            m_thread.waitFor(guard, m_maxWaitTime, [this]() { return m_queue.size() >= m_flushThreshold; });
         last = m_thread.stopping();
         if (m_queue.empty())
            continue;
         m_batch.clear();
         m_queue.swap(m_batch);
      }
      if (!sendBatch(m_batch))
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"Failed to send batch (%d messages dropped)", static_cast<int>(m_batch.size()));
         m_droppedRecords.fetch_add(m_batch.size(), std::memory_order_relaxed);
      }
   }
   ovlog_debug_tag(DEBUG_TAG, 2, L"Sender thread stopped");
}
