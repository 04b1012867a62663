// Delivery of one ClickHouse batch over the HTTP interface. The handle, and
// with it the connection, is kept while batches succeed; after a failure a
// new one is made at most once per reconnection interval.
#include "clickhouse-encoding.h"
#include "clickhouse-sender.h"

#include <ovlog.h>
#include <ovpdsd-http.h>
#include <ovpdsd-item-texts.h>

#include <curl/curl.h>

#define DEBUG_TAG L"pdsdrv.clickhouse"

bool ClickHouseSender::createHandle()
{
   time_t now = m_timing.clock();
   if ((m_lastHandleCreation != 0) && (now - m_lastHandleCreation < static_cast<time_t>(m_timing.reconnectInterval)))
      return false;
   m_lastHandleCreation = now;
   m_curl = CreatePostHandle(DEBUG_TAG, m_url.c_str(), m_timing.transferTimeout, "Orvane ClickHouse Driver/" PDSD_DRIVER_VERSION);
   if (m_curl == nullptr)
      return false;
   curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
   return true;
}

void ClickHouseSender::destroyHandle()
{
   if (m_curl != nullptr)
      curl_easy_cleanup(m_curl);
   m_curl = nullptr;
}

bool ClickHouseSender::sendBatch(const std::vector<MetricRecord> &batch)
{
   if ((m_curl == nullptr) && !createHandle())
      return false;

   std::string body;
   body.reserve(batch.size() * 256 + m_headerBlock.size() + 8);
   WriteLeb128(&body, m_columns.size());
   body.append(m_headerBlock);
   for (const MetricRecord &record : batch)
      EncodeRow(&body, record, m_columns, m_dataColumns);

   ovlog_debug_tag(DEBUG_TAG, 7, L"Sending batch of %u records to ClickHouse server (%u bytes)", static_cast<unsigned>(batch.size()),
                   static_cast<unsigned>(body.size()));
   long status = 0;
   if (!PostOnHandle(DEBUG_TAG, m_curl, body.data(), body.size(), &status))
   {
      destroyHandle();
      return false;
   }
   if ((status >= 200) && (status <= 299))
      return true;
   ovlog_debug_tag(DEBUG_TAG, 4, L"HTTP request failed with code %d", static_cast<int>(status));
   destroyHandle();
   return false;
}
