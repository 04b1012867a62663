// A client session of user 12, login name "operator", that keeps the audit
// records written in its name, for tests that check them.
#pragma once

#include <ovcore-kernel-generic-client-session.h>

#include <ovstring.h>

#include <cstdarg>
#include <ostream>
#include <string>
#include <vector>

// Formats audit messages as they are written and keeps them in call order, so a test can compare
// the whole vector with the records it expects.
struct AuditRecord
{
   std::wstring subsystem;
   bool success;
   uint32_t objectId;
   std::wstring text;

   bool operator==(const AuditRecord &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const AuditRecord &record)
{
   // Each wide character is narrowed to one char, and the subsystem is left out of the print
   // although equality compares it.
   return out << (record.success ? "success " : "failure ") << record.objectId << " "
              << std::string(record.text.begin(), record.text.end());
}

class RecordingSession : public GenericClientSession
{
 public:
   static constexpr uint32_t USER_ID = 12;

   std::vector<AuditRecord> records;

   uint32_t getUserId() const override { return USER_ID; }
   const wchar_t *getLoginName() const override { return L"operator"; }

 protected:
   void writeAuditLogV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, va_list args) override
   {
      StringBuffer text;
      // The text is expanded during the call, because the argument list is no longer valid once
      // the caller has returned.
      text.appendFormattedStringV(format, args);
      records.push_back({subsystem, success, objectId, text.cstr()});
   }
};
