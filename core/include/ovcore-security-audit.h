// The audit log: one write path for every security-relevant or
// configuration-changing action. Each record is queued for the table
// audit_log (sealed with an HMAC when the configuration file holds an
// "AuditLogKey"), handed to the client sessions entitled to it, forwarded as
// a syslog datagram when a collector is configured, and passed to every
// server module's audit hook. Records are not kept in memory.
//
// Thread-safety: any thread may write at any time; the record counter is the
// only shared state that changes. The forwarding target is set once by
// InitAuditLog during activation and only read afterwards. The sinks below
// are registered during start-up, before records are written.
#pragma once

#include "ovcore-security-system-rights.h"

#include <cstdarg>
#include <cstdint>

class OVCPMessage;
struct db_handle_t;
typedef struct json_t json_t;

// The notification channel a client subscribes to for audit records.
#define AUDIT_NOTIFICATION_CHANNEL L"Core.Audit"

// Reads the counter's start and the forwarding target; called once during
// activation, when the database is reachable.
void InitAuditLog();
// Makes the audit log the writer of the records client sessions write
// (ovcore-kernel-audit-writers.h); once, first thing at start-up.
void ConnectAuditLog();

// workstation may be null (stored as "SYSTEM"); sessionId 0 and objectId 0
// mean none. The "2" forms take a started argument list.
void WriteAuditLog(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *workstation, uint32_t sessionId,
                   uint32_t objectId, const wchar_t *format, ...);
void WriteAuditLog2(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *workstation, uint32_t sessionId,
                    uint32_t objectId, const wchar_t *format, va_list args);
// Text values before and after the change (either may be null); valueType
// is one character, "T" for text.
void WriteAuditLogWithValues(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *workstation, uint32_t sessionId,
                             uint32_t objectId, const wchar_t *oldValue, const wchar_t *newValue, char valueType, const wchar_t *format,
                             ...);
void WriteAuditLogWithValues2(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *workstation, uint32_t sessionId,
                              uint32_t objectId, const wchar_t *oldValue, const wchar_t *newValue, char valueType,
                              const wchar_t *format, va_list args);
// JSON documents before and after (either may be null; they stay the
// caller's); when both are objects the message gets the list of changed
// attributes appended.
void WriteAuditLogWithJsonValues(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *workstation, uint32_t sessionId,
                                 uint32_t objectId, json_t *oldValue, json_t *newValue, const wchar_t *format, ...);
void WriteAuditLogWithJsonValues2(const wchar_t *subsystem, bool success, uint32_t userId, const wchar_t *workstation,
                                  uint32_t sessionId, uint32_t objectId, json_t *oldValue, json_t *newValue, const wchar_t *format,
                                  va_list args);

// The value of a server configuration variable as audit records may show
// it: a mask for the variables that hold a password or secret, else the
// value itself. Writers of configuration changes pass their values through
// it, so a secret reaches neither the table nor sessions nor the collector.
const wchar_t *AuditedConfigValue(const wchar_t *name, const wchar_t *value);

// Where records go beyond the audit log itself. The subsystems above it
// register these: the background database writer its queue (parameter
// types are the database library's DB_SQLTYPE_* codes), the client
// sessions the delivery of the CMD_AUDIT_RECORD message to the sessions
// entitled to it. Until they are set, records reach neither.
typedef void (*AuditRecordQueue)(const wchar_t *query, int count, const int *sqlTypes, const wchar_t *const *values);
typedef void (*AuditRecordListener)(const OVCPMessage &record);
void SetAuditRecordQueue(AuditRecordQueue queue);
void SetAuditRecordListener(AuditRecordListener listener);
