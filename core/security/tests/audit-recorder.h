// The audit records handed to the sessions' listener while it lives, each
// kept as it was told ("[SECURITY] failure user 7: text"), for tests that
// check what a component audits. One at a time.
#pragma once

#include <ovcore-security-audit.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AuditRecorder
{
 public:
   AuditRecorder()
   {
      {
         std::lock_guard<std::mutex> lock(currentLock());
         current() = this;
      }
      SetAuditRecordListener(keep);
   }
   // A writer that took the listener before it was reset may still call it.
   ~AuditRecorder()
   {
      SetAuditRecordListener(nullptr);
      std::lock_guard<std::mutex> lock(currentLock());
      current() = nullptr;
   }
   AuditRecorder(const AuditRecorder &) = delete;
   AuditRecorder &operator=(const AuditRecorder &) = delete;

   std::vector<std::shared_ptr<OVCPMessage>> records()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_records;
   }
   std::shared_ptr<OVCPMessage> last()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_records.empty() ? nullptr : m_records.back();
   }
   // Whether a record's line holds the text.
   bool contains(const std::wstring &text)
   {
      for (const std::shared_ptr<OVCPMessage> &record : records())
         if (line(*record).find(text) != std::wstring::npos)
            return true;
      return false;
   }
   std::string dump()
   {
      std::string text;
      for (const std::shared_ptr<OVCPMessage> &record : records())
      {
         std::wstring wide = line(*record);
         text += std::string(wide.begin(), wide.end()) + "\n";
      }
      return text;
   }

   static std::wstring field(const OVCPMessage &record, uint32_t fieldId)
   {
      wchar_t buffer[1024];
      return record.getFieldAsString(fieldId, buffer, 1024);
   }
   static std::wstring line(const OVCPMessage &record)
   {
      return L"[" + field(record, VID_SUBSYSTEM) + L"] " + (record.getFieldAsUInt16(VID_SUCCESSFUL) ? L"success" : L"failure") +
             L" user " + std::to_wstring(record.getFieldAsUInt32(VID_USER_ID)) + L": " + field(record, VID_MESSAGE);
   }

 private:
   static AuditRecorder *&current()
   {
      static AuditRecorder *recorder = nullptr;
      return recorder;
   }
   static std::mutex &currentLock()
   {
      static std::mutex lock;
      return lock;
   }
   static void keep(const OVCPMessage &record)
   {
      std::lock_guard<std::mutex> currentGuard(currentLock());
      AuditRecorder *recorder = current();
      if (recorder == nullptr)
         return;
      std::lock_guard<std::mutex> lock(recorder->m_lock);
      recorder->m_records.push_back(std::make_shared<OVCPMessage>(record));
   }

   std::mutex m_lock;
   std::vector<std::shared_ptr<OVCPMessage>> m_records;
};
