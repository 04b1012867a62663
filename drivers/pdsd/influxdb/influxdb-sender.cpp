// The InfluxDB sender's buffers and thread: lines are converted straight
// into the current buffer; the thread exchanges the buffers under the lock
// and delivers without it.
#include "influxdb-sender.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovunicode.h>

#define DEBUG_TAG L"pdsdrv.influxdb"

InfluxDBSender::InfluxDBSender(const Config &config, uint32_t defaultPort, uint32_t maxSizeLimit, const SenderTiming &timing)
    : m_timing(timing)
{
   m_hostName = config.getValue(L"/InfluxDB/Hostname", L"localhost");
   m_flushThreshold = config.getValueAsUInt(L"/InfluxDB/QueueFlushThreshold", 32768);
   m_maxWaitTime = config.getValueAsUInt(L"/InfluxDB/MaxCacheWaitTime", 30000);
   m_port = config.getValueAsUInt(L"/InfluxDB/Port", 0);
   if (m_port == 0)
      m_port = defaultPort;
   m_sizeLimit = config.getValueAsUInt(L"/InfluxDB/QueueSizeLimit", 4194304);
   if (m_sizeLimit > maxSizeLimit)
      m_sizeLimit = maxSizeLimit;
   for (Buffer &buffer : m_buffers)
      buffer.data.resize(m_sizeLimit);
   m_current = &m_buffers[0];
   m_sending = &m_buffers[1];
}

InfluxDBSender::~InfluxDBSender()
{
   stop();
}

void InfluxDBSender::start()
{
   m_thread.start([this]() { run(); });
}

void InfluxDBSender::stop()
{
   m_thread.stop();
}

void InfluxDBSender::enqueue(const wchar_t *line)
{
   size_t length = wchar_utf8_len(line, -1);
   std::lock_guard<std::mutex> guard(m_thread.lock());
   Buffer *buffer = m_current;
   // Two spare bytes: the line feed and the zero the thread ends the text with.
   if (buffer->used + length + 2 >= m_sizeLimit)
   {
      buffer->refused = true;
      m_droppedLines.fetch_add(1, std::memory_order_relaxed);
      return;
   }
   wchar_to_utf8(line, -1, &buffer->data[buffer->used], length + 1);
   buffer->data[buffer->used + length] = '\n';
   buffer->used += length + 1;
   buffer->lines++;
   if (buffer->used >= m_flushThreshold)
      m_thread.wakeUp();
}

uint64_t InfluxDBSender::getQueuedBytes()
{
   std::lock_guard<std::mutex> guard(m_thread.lock());
   return m_current->used;
}

uint32_t InfluxDBSender::getQueuedLines()
{
   std::lock_guard<std::mutex> guard(m_thread.lock());
   return m_current->lines;
}

bool InfluxDBSender::isFull()
{
   std::lock_guard<std::mutex> guard(m_thread.lock());
   return m_current->refused;
}

bool InfluxDBSender::mayConnect()
{
   time_t now = m_timing.clock();
   if ((m_lastConnectionAttempt != 0) && (now - m_lastConnectionAttempt < static_cast<time_t>(m_timing.reconnectInterval)))
      return false;
   m_lastConnectionAttempt = now;
   return true;
}

void InfluxDBSender::run()
{
   ovlog_debug_tag(DEBUG_TAG, 2, L"Sender thread started");
   // The stop is looked at after a pass, so what was queued when it came
   // is offered even when the thread had not begun to wait yet.
   for (bool last = false; !last;)
   {
      {
         std::unique_lock<std::mutex> guard(m_thread.lock());
         if (m_current->used < m_flushThreshold)
            m_thread.waitFor(guard, m_maxWaitTime, [this]() { return m_current->used >= m_flushThreshold; });
         last = m_thread.stopping();
         if (m_current->used == 0)
            continue;
         std::swap(m_current, m_sending);
      }
      deliver(m_sending);
      m_sending->used = 0;
      m_sending->lines = 0;
      m_sending->refused = false;
   }
   ovlog_debug_tag(DEBUG_TAG, 2, L"Sender thread stopped");
}

void InfluxDBSender::deliver(Buffer *buffer)
{
   buffer->data[buffer->used] = 0;
   DeliveryResult result = send(buffer->data.data(), buffer->used);
   if (result == DeliveryResult::RETRY)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Data block send failed");
      while ((result == DeliveryResult::RETRY) && !m_thread.stopping())
      {
         // A stop ends the pause early; one more attempt follows it.
         m_thread.pause(m_timing.retryPause);
         result = send(buffer->data.data(), buffer->used);
      }
   }
   // Refused, or still undelivered when the sender stops: the lines are lost.
   if (result != DeliveryResult::DELIVERED)
      m_droppedLines.fetch_add(buffer->lines, std::memory_order_relaxed);
}
