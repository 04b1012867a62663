// The alias push: each host's alias set in ntopng, tolerating two failures
// in a row but stopping at once when ntopng is unreachable or refuses the
// token.
#include "ntopng.h"

#include <ovlog.h>
#include <ovstrmap.h>
#include <ovunicode-string.h>

#include <cstdlib>
#include <string>

namespace
{
// Walks the alias map and posts one request per host through PushAlias, which splits the host key
// and hands back the status. A success resets the failure count, so failures that are not fatal
// end the walk only when three follow each other: fail, fail, success, fail, fail goes on.
constexpr int MAX_CONSECUTIVE_FAILURES = 3;
constexpr size_t MAX_ALIAS_BYTES = 255;

bool PushAlias(json_t *credentials, const wchar_t *hostKey, const wchar_t *alias, TrafficConnectorStatus *status)
{
   std::string key = WideToUTF8(hostKey);
   // The key has the form NtopngHostKey builds: one ending in @5 gives VLAN 5 and the text before
   // it as the host. Without a separator the whole key is the host and the VLAN is 0.
   size_t separator = key.rfind('@');
   std::string host = key.substr(0, separator);
   int vlan = (separator != std::string::npos) ? static_cast<int>(strtol(key.c_str() + separator + 1, nullptr, 10)) : 0;
   std::string name = WideToUTF8(alias);
   if (name.size() > MAX_ALIAS_BYTES)
   {
      // Cut between characters: half a character is no UTF-8, and no JSON.
      size_t cut = MAX_ALIAS_BYTES;
      // name[cut] is the first byte to go. If a two-byte character fills bytes 254 and 255, byte
      // 255 is a continuation byte, so cut moves to 254 and the whole character is dropped.
      while ((cut > 0) && ((static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80))
         cut--;
      name.resize(cut);
   }
   json_t *body = json_pack("{s:s, s:i, s:s%}", "host", host.c_str(), "vlan", vlan, "custom_name", name.c_str(), name.size());
   json_t *envelope = NtopngApiPost(credentials, "/lua/rest/v2/set/host/alias.lua", body, status);
   json_decref(body);
   if (envelope == nullptr)
   {
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngSyncHostAliases: cannot set alias for host %hs (VLAN %d)", host.c_str(), vlan);
      return false;
   }
   json_decref(envelope);
   return true;
}
} // namespace

TrafficConnectorStatus NtopngSyncHostAliases(const StringMap &aliases, json_t *credentials)
{
   int consecutiveFailures = 0, pushed = 0;
   TrafficConnectorStatus result = TC_SUCCESS;
   for (KeyValuePair<const wchar_t> pair : aliases)
   {
      TrafficConnectorStatus status;
      if (PushAlias(credentials, pair.key, pair.value, &status))
      {
         pushed++;
         consecutiveFailures = 0;
         continue;
      }
      // Later successes do not clear this, so the caller gets the status of the last failure even
      // if the walk reached the end.
      result = status;
      bool fatal = (status == TC_UNAVAILABLE) || (status == TC_AUTH_ERROR);
      if (!fatal && (++consecutiveFailures < MAX_CONSECUTIVE_FAILURES))
         continue;
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"NtopngSyncHostAliases: aborting after %d consecutive failure(s)",
                      fatal ? consecutiveFailures : MAX_CONSECUTIVE_FAILURES);
      break;
   }
   ovlog_debug_tag(NTOPNG_DEBUG_TAG, 6, L"NtopngSyncHostAliases: %d of %d aliases pushed", pushed, static_cast<int>(aliases.size()));
   return result;
}
