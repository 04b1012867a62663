// The credential fields the connector declares to clients, and how the
// observer's credentials are read: numbers, the TLS switch, the base URL.
#include "ntopng.h"

#include <ovcore-objects-macros.h>
#include <ovjson.h>
#include <ovunicode-string.h>

#include <strings.h>

// Declares the credential fields and turns the credentials JSON into the numbers, the TLS switch
// and the base URL that the request layer and the cache work with. The defaults given here as text
// are not read back: the readers pass their own, such as 30 for cacheTtl, so a default has to
// change in both places. The two fields flagged true, url and token, are the ones
// NtopngHttpRequest refuses to go without.
const TrafficConnectorCredentialField g_ntopngCredentialFields[7] = {
    {"url", L"URL", L"Base URL of the ntopng instance (for example https://ntopng.example.org:3000)", TRAFFIC_CREDENTIAL_STRING, true,
     nullptr},
    {"token", L"API token", L"ntopng REST API token (admin token required for host alias synchronization)", TRAFFIC_CREDENTIAL_PASSWORD,
     true, nullptr},
    {"timeout", L"Request timeout (seconds)", nullptr, TRAFFIC_CREDENTIAL_INTEGER, false, L"30"},
    {"verifyTls", L"Verify TLS certificate", nullptr, TRAFFIC_CREDENTIAL_BOOLEAN, false, L"true"},
    {"cacheTtl", L"Cache TTL (seconds)", L"Connector-side cache lifetime for active host lists, host details, and interface counters",
     TRAFFIC_CREDENTIAL_INTEGER, false, L"30"},
    {"pageSize", L"Host list page size", nullptr, TRAFFIC_CREDENTIAL_INTEGER, false, L"1000"},
    {"maxHosts", L"Maximum active hosts per observation point", nullptr, TRAFFIC_CREDENTIAL_INTEGER, false, L"100000"},
};

int64_t NtopngCredentialNumber(json_t *credentials, const char *name, int64_t defaultValue)
{
   return json_integer_or(json_object_get(credentials, name), defaultValue);
}

bool NtopngVerifyTls(json_t *credentials)
{
   // Checking stays on unless it is plainly turned off by the text false in any letter case, a
   // JSON false or the integer 0. A missing member, a null or a text such as "0" leaves it on.
   json_t *value = json_object_get(credentials, "verifyTls");
   if (json_is_string(value))
      return strcasecmp(json_string_value(value), "false") != 0;
   if (json_is_false(value))
      return false;
   return !json_is_integer(value) || (json_integer_value(value) != 0);
}

std::string NtopngBaseUrl(json_t *credentials)
{
   const char *url = json_string_value(json_object_get(credentials, "url"));
   std::string base = (url != nullptr) ? url : "";
   // Request paths begin with a slash and the cache keys use this text too, so host:3000// and
   // host:3000 must come out the same.
   while (!base.empty() && (base.back() == '/'))
      base.pop_back();
   return base;
}

std::string NtopngQueryPart(const char *text)
{
   return WideToUTF8(PercentEncoded(UTF8ToWide(text).c_str()).cstr());
}

bool NtopngIsTrue(json_t *value)
{
   return json_boolean_or(value, false);
}
