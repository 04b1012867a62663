// What every kind of client session offers the object model: its login name and audit records,
// with or without old and new values, in its user's name, written by the audit log connected to the
// kernel.
#include "ovcore-kernel-audit-writers.h"
#include "ovcore-kernel-generic-client-session.h"

// Supplies plain defaults for a session's login name, rights and workstation, and forwards audit
// records to the connected writers. The variadic methods only wrap their arguments in a va_list;
// the V methods fetch the writer table, add the session's user id and workstation, and drop the
// record silently when the matching entry is null.
const wchar_t *GenericClientSession::getLoginName() const
{
   return L"";
}

uint64_t GenericClientSession::getSystemAccessRights() const
{
   return 0;
}

// Null rather than an empty string, unlike the login name; it is passed on as it is, so a writer
// must accept a null workstation.
const wchar_t *GenericClientSession::getWorkstation() const
{
   return nullptr;
}

void GenericClientSession::writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   writeAuditLogV(subsystem, success, objectId, format, args);
   va_end(args);
}

// The writer may consume args, so the caller must not read from it afterwards and only ends it.
void GenericClientSession::writeAuditLogV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, va_list args)
{
   const AuditLogWriters &writers = GetAuditLogWriters();
   if (writers.write != nullptr)
      writers.write(subsystem, success, getUserId(), getWorkstation(), 0, objectId, format, args);
}

// The JSON values are passed on as pointers; no reference is taken or released here.
void GenericClientSession::writeAuditLogWithValues(const wchar_t *subsystem, bool success, uint32_t objectId, json_t *oldValue,
                                                   json_t *newValue, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   writeAuditLogWithValuesV(subsystem, success, objectId, oldValue, newValue, format, args);
   va_end(args);
}

void GenericClientSession::writeAuditLogWithValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, json_t *oldValue,
                                                    json_t *newValue, const wchar_t *format, va_list args)
{
   const AuditLogWriters &writers = GetAuditLogWriters();
   if (writers.writeWithJsonValues != nullptr)
      writers.writeWithJsonValues(subsystem, success, getUserId(), getWorkstation(), 0, objectId, oldValue, newValue, format, args);
}

// The overload is picked by the type of the values, and this one also needs valueType before the
// format, which goes to the writer unchanged.
void GenericClientSession::writeAuditLogWithValues(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                                   const wchar_t *newValue, char valueType, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   writeAuditLogWithTextValuesV(subsystem, success, objectId, oldValue, newValue, valueType, format, args);
   va_end(args);
}

void GenericClientSession::writeAuditLogWithTextValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                                        const wchar_t *newValue, char valueType, const wchar_t *format, va_list args)
{
   const AuditLogWriters &writers = GetAuditLogWriters();
   // Each kind of record tests its own entry, so one writer can be connected without the others.
   if (writers.writeWithValues != nullptr)
      writers.writeWithValues(subsystem, success, getUserId(), getWorkstation(), 0, objectId, oldValue, newValue, valueType, format, args);
}
