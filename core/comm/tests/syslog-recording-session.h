// A logged-in client session that keeps what it hears of every syslog
// record the processor offers to sessions; registered while it lives.
#pragma once

#include "wait-until.h"

#include <ovcore-comm-syslog.h>
#include <ovcore-sessions.h>

#include <mutex>
#include <string>
#include <vector>

struct SeenSyslogRecord
{
   uint64_t id;
   uint32_t sourceObjectId;
   InetAddress sourceAddress;
   std::string hostName, tag, structuredData, raw;
   std::wstring text;
};

class SyslogRecordingSession : public ClientSession
{
 public:
   SyslogRecordingSession() { RegisterClientSession(this); }
   ~SyslogRecordingSession() override { UnregisterClientSession(this); }

   uint32_t getFlags() const override { return CS_FLAG_AUTHENTICATED; }
   uint32_t getUserId() const override { return 0; }
   void onSyslogMessage(const SyslogMessage &r) override
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_seen.push_back({r.getId(), r.getSourceObjectId(), r.getSourceAddress(), r.getHostName(), r.getTag(),
                        (r.getStructuredData() != nullptr) ? r.getStructuredData() : "", r.getRawBytes(),
                        (r.getWideText() != nullptr) ? r.getWideText() : L""});
   }

   // What has been seen once count records arrived or the time ran out.
   std::vector<SeenSyslogRecord> waitFor(size_t count, uint32_t timeoutMs = 5000)
   {
      WaitUntil(
          [&]
          {
             std::lock_guard<std::mutex> guard(m_lock);
             return m_seen.size() >= count;
          },
          timeoutMs);
      std::lock_guard<std::mutex> guard(m_lock);
      std::vector<SeenSyslogRecord> seen;
      seen.swap(m_seen);
      return seen;
   }

 private:
   std::mutex m_lock;
   std::vector<SeenSyslogRecord> m_seen;
};
