// The words the log functions give the model for the codes the log tables
// store: syslog severities and facilities, Windows event severities and
// event origins.
#include "logs.h"

#include <ovstring.h>

#include <strings.h>

namespace
{
// Turns stored numeric codes into words, and event origin names back into codes. Where the codes
// run from 0 without a gap, a table serves and a name's position is its code, so entries must not
// be reordered or removed; NameOf does the bounds check for these tables. A code outside its table
// or switch gives a word for unknown, not null.
const wchar_t *const SYSLOG_SEVERITIES[] = {L"emergency", L"alert",  L"critical",      L"error",
                                            L"warning",   L"notice", L"informational", L"debug"};
const wchar_t *const SYSLOG_FACILITIES[] = {L"kern",   L"user",   L"mail",     L"daemon", L"auth",   L"syslog",   L"lpr",     L"news",
                                            L"uucp",   L"cron",   L"authpriv", L"ftp",    L"ntp",    L"security", L"console", L"clock",
                                            L"local0", L"local1", L"local2",   L"local3", L"local4", L"local5",   L"local6",  L"local7"};
const wchar_t *const EVENT_ORIGINS[] = {L"SYSTEM", L"AGENT",         L"CLIENT",        L"SYSLOG",       L"SNMP",
                                        L"OVSL",   L"REMOTE_SERVER", L"WINDOWS_EVENT", L"OPENTELEMETRY"};

template <size_t N> const wchar_t *NameOf(const wchar_t *const (&names)[N], int32_t value, const wchar_t *other)
{
   // The sign is tested before the cast, which would turn -1 into a huge size. With eight
   // severities, 3 gives "error" and 8 gives the fallback.
   return ((value >= 0) && (static_cast<size_t>(value) < N)) ? names[value] : other;
}
} // namespace

const wchar_t *SyslogSeverityName(int32_t value)
{
   return NameOf(SYSLOG_SEVERITIES, value, L"unknown");
}

const wchar_t *SyslogFacilityName(int32_t value)
{
   return NameOf(SYSLOG_FACILITIES, value, L"unknown");
}

const wchar_t *WindowsEventSeverityName(int32_t value)
{
   // These codes are single bits, not positions, so a table indexed by code does not fit.
   switch (value)
   {
   case 1:
      return L"error";
   case 2:
      return L"warning";
   case 4:
      return L"information";
   case 8:
      return L"auditSuccess";
   case 16:
      return L"auditFailure";
   default:
      return L"unknown";
   }
}

const wchar_t *EventOriginName(int32_t value)
{
   return NameOf(EVENT_ORIGINS, value, L"UNKNOWN");
}

int32_t EventOriginCode(const char *name)
{
   // A second name for code 5, which EventOriginName gives back as "OVSL".
   if (strcasecmp(name, "SCRIPT") == 0)
      return 5;
   String wide(name);
   for (int32_t code = 0; code < static_cast<int32_t>(sizeof(EVENT_ORIGINS) / sizeof(EVENT_ORIGINS[0])); code++)
      if (wcscasecmp(wide.cstr(), EVENT_ORIGINS[code]) == 0)
         return code;
   return -1;
}
