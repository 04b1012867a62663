// The variable bindings the SNMP trap driver adds after the message text:
// the whole subject, then source, severity, timestamp and alarm key read
// from the subject as a JSON object or as named options.
#pragma once

#include <ovsnmp-oid.h>
#include <ovsnmp-pdu.h>

struct TrapFieldOids
{
   SNMP_ObjectId source;
   SNMP_ObjectId severity;
   SNMP_ObjectId message;
   SNMP_ObjectId timestamp;
   SNMP_ObjectId alarmKey;
   SNMP_ObjectId additionalData;
};

// Binds the message, and for a non-empty subject the subject and the fields it carries. Texts are UTF-8.
void BindNotification(SNMP_PDU *pdu, const TrapFieldOids &oids, const char *text, const char *subject);
