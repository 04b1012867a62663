// Variable bindings of one notification trap (trap-bindings.h).
#include "trap-bindings.h"

#include <ovlog.h>
#include <ovoptions.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-variable.h>
#include <ovunicode.h>

#include <jansson.h>

#include <cstdlib>
#include <string>

#define SNMPTRAP_DEBUG_TAG L"ncd.snmptrap"

namespace
{
constexpr size_t OPTION_VALUE_SIZE = 256;

void Bind(SNMP_PDU *pdu, const SNMP_ObjectId &oid, uint32_t type, const wchar_t *value)
{
   auto *variable = new SNMP_Variable(oid, ASN_NULL);
   variable->setValueFromString(type, value, "UTF-8");
   pdu->bindVariable(variable);
}

void BindUTF8(SNMP_PDU *pdu, const SNMP_ObjectId &oid, uint32_t type, const char *value)
{
   wchar_t *wide = WideStringFromUTF8String(value);
   Bind(pdu, oid, type, wide);
   MemFree(wide);
}

// A JSON member as a number the way the subject may give it; false for a type that gives none.
bool JsonNumber(json_t *member, long long *value)
{
   if (json_is_integer(member))
      *value = json_integer_value(member);
   else if (json_is_string(member))
      *value = strtoll(json_string_value(member), nullptr, 0);
   else if (json_is_boolean(member))
      *value = json_is_true(member) ? 1 : 0;
   else
      return false;
   return true;
}

void BindJsonNumber(SNMP_PDU *pdu, json_t *object, const char *name, const SNMP_ObjectId &oid, uint32_t type)
{
   long long value;
   if (JsonNumber(json_object_get(object, name), &value) && value != -1)
      BindUTF8(pdu, oid, type, std::to_string(value).c_str());
}

void BindJsonString(SNMP_PDU *pdu, json_t *object, const char *name, const SNMP_ObjectId &oid)
{
   json_t *member = json_object_get(object, name);
   if (json_is_string(member))
      BindUTF8(pdu, oid, ASN_OCTET_STRING, json_string_value(member));
}

void BindJsonFields(SNMP_PDU *pdu, const TrapFieldOids &oids, const char *subject)
{
   json_error_t error;
   json_t *object = json_loads(subject, 0, &error);
   if (!json_is_object(object))
   {
      ovlog_debug_tag(SNMPTRAP_DEBUG_TAG, 4, L"Cannot parse options as JSON object (%hs)", (object == nullptr) ? error.text : "not an object");
      json_decref(object);
      return;
   }
   BindJsonString(pdu, object, "source", oids.source);
   BindJsonNumber(pdu, object, "severity", oids.severity, ASN_INTEGER);
   BindJsonNumber(pdu, object, "timestamp", oids.timestamp, ASN_TIMETICKS);
   BindJsonString(pdu, object, "key", oids.alarmKey);
   json_decref(object);
}

void BindNamedOptions(SNMP_PDU *pdu, const TrapFieldOids &oids, const char *subject)
{
   const struct
   {
      const wchar_t *name;
      const SNMP_ObjectId *oid;
      uint32_t type;
   } fields[] = {
       {L"source", &oids.source, ASN_OCTET_STRING},
       {L"severity", &oids.severity, ASN_INTEGER},
       {L"timestamp", &oids.timestamp, ASN_TIMETICKS},
       {L"key", &oids.alarmKey, ASN_OCTET_STRING},
   };
   wchar_t *options = WideStringFromUTF8String(subject);
   for (const auto &field : fields)
   {
      wchar_t value[OPTION_VALUE_SIZE];
      if (ExtractNamedOptionValueW(options, field.name, value, OPTION_VALUE_SIZE))
         Bind(pdu, *field.oid, field.type, value);
   }
   MemFree(options);
}
} // namespace

void BindNotification(SNMP_PDU *pdu, const TrapFieldOids &oids, const char *text, const char *subject)
{
   BindUTF8(pdu, oids.message, ASN_OCTET_STRING, (text != nullptr) ? text : "");
   if (subject == nullptr || *subject == 0)
      return;
   BindUTF8(pdu, oids.additionalData, ASN_OCTET_STRING, subject);
   if (*subject == '{')
      BindJsonFields(pdu, oids, subject);
   else
      BindNamedOptions(pdu, oids, subject);
}
