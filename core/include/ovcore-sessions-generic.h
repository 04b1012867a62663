// What every kind of client session (the client protocol, the web API)
// offers the object model: its user and audit records in that user's name.
//
// Thread-safety: the session's own; the object model calls it on the
// thread that serves the session's request.
#pragma once

#include <cstdarg>
#include <cstdint>

class GenericClientSession
{
 public:
   virtual ~GenericClientSession() = default;

   virtual uint32_t getUserId() const = 0;

   void writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, ...);

 protected:
   // One record with the formatted text, written to the audit log.
   virtual void writeAuditLogV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, va_list args);
};
