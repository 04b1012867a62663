// What every kind of client session (the client protocol, the web API)
// offers the object model: its user, that user's login name and audit
// records in that user's name, which the audit log connected to the kernel
// writes (ovcore-kernel-audit-writers.h).
//
// Thread-safety: the session's own; the object model calls it on the
// thread that serves the session's request.
#pragma once

#include <cstdarg>
#include <cstdint>

typedef struct json_t json_t;

class GenericClientSession
{
 public:
   virtual ~GenericClientSession() = default;

   virtual uint32_t getUserId() const = 0;
   // The user's login name; empty for a session that does not know it.
   virtual const wchar_t *getLoginName() const;
   virtual uint64_t getSystemAccessRights() const;
   // Where the user works from, as the audit log records it; null for none.
   virtual const wchar_t *getWorkstation() const;

   void writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, ...);
   // A record with the object's JSON form before and after the change;
   // either may be null. The documents stay the caller's.
   void writeAuditLogWithValues(const wchar_t *subsystem, bool success, uint32_t objectId, json_t *oldValue, json_t *newValue,
                                const wchar_t *format, ...);
   // A record with text values before and after the change (either may be
   // null); valueType is one character, 'T' for text.
   void writeAuditLogWithValues(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                const wchar_t *newValue, char valueType, const wchar_t *format, ...);

 protected:
   // One record with the formatted text, written to the audit log.
   virtual void writeAuditLogV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, va_list args);
   virtual void writeAuditLogWithValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, json_t *oldValue, json_t *newValue,
                                         const wchar_t *format, va_list args);
   virtual void writeAuditLogWithTextValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                             const wchar_t *newValue, char valueType, const wchar_t *format, va_list args);
};
