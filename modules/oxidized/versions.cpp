// Stored configurations as Oxidized keeps them: a node's versions (the
// backup id of the interface is the index into the last list fetched for
// the node), the current configuration, and one version by its OID.
#include "oxidized.h"

#include <ovcore-nodes-node.h>

#include <ovlog.h>

#include <curl/curl.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace
{
// Answers the backup calls of the interface from Oxidized's HTTP API. Fetching a node's versions
// also stores their OIDs and times in a map keyed by node id, and a lookup by id takes its OID
// from there without asking for the list again. A list or latest call must therefore come before a
// lookup by id, and each successful fetch replaces the list that ids refer to. A mutex guards the
// map and is not held during requests.
struct OxidizedVersion
{
   std::string oid;
   time_t time;
};

std::mutex s_versionMutex;
std::unordered_map<uint32_t, std::vector<OxidizedVersion>> s_versions; // guarded by s_versionMutex

// Makes a text fit for a URL's query, including a slash, which becomes %2F. If curl cannot
// allocate the result, the text comes back empty.
std::string Escaped(const std::string &text)
{
   char *escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
   std::string result = (escaped != nullptr) ? escaped : "";
   curl_free(escaped);
   return result;
}

// Null when Oxidized does not answer with an array; the caller releases it.
json_t *GetOxidizedNodeVersions(uint32_t nodeId, const OxidizedNodeIdentity &identity)
{
   // This request wants group and name joined by a slash in one parameter, such as "core/17", or
   // the bare name without a group.
   std::string nodeFull = identity.group.empty() ? identity.name : identity.group + "/" + identity.name;
   json_t *versions = OxidizedGetJson(("node/version.json?node_full=" + Escaped(nodeFull)).c_str());
   if ((versions != nullptr) && !json_is_array(versions))
   {
      json_decref(versions);
      return nullptr;
   }
   if (versions == nullptr)
      return nullptr;
   std::vector<OxidizedVersion> list;
   size_t index;
   json_t *element;
   json_array_foreach(versions, index, element)
   {
      const char *oid = json_string_value(json_object_get(element, "oid"));
      // An entry without an OID is stored too, with an empty one. Skipping it would shift the
      // entries after it, and their positions would no longer match the ids given out by
      // OxidizedGetBackupList().
      list.push_back(OxidizedVersion{(oid != nullptr) ? oid : "", ParseOxidizedTime(json_string_value(json_object_get(element, "time")))});
   }
   // Taken after the request and the parsing, so a slow answer does not block other nodes. When
   // the fetch fails this point is not reached, and the older list stays in use.
   std::lock_guard<std::mutex> lock(s_versionMutex);
   s_versions[nodeId] = std::move(list);
   return versions;
}

// The text as the configuration of the record, with its SHA-256.
void SetRunningConfig(DeviceConfigBackup *backup, const std::string &text)
{
   // One byte more than the text, for the terminator copied with it. Neither the size nor the hash
   // counts that byte.
   backup->runningConfig = static_cast<uint8_t *>(MemAlloc(text.size() + 1));
   memcpy(backup->runningConfig, text.c_str(), text.size() + 1);
   backup->runningConfigSize = text.size();
   EVP_Digest(text.data(), text.size(), backup->runningConfigHash, nullptr, EVP_sha256(), nullptr);
}

DeviceConfigBackupResult NoBackup(DeviceBackupApiStatus status)
{
   return DeviceConfigBackupResult{status, {}};
}
} // namespace

// Gives UTC seconds, or 0 for a null or unreadable text. Whatever follows the seconds is ignored
// unless it is a sign with exactly four digits.
time_t ParseOxidizedTime(const char *text)
{
   if (text == nullptr)
      return 0;
   struct tm fields = {};
   const char *rest = strptime(text, "%Y-%m-%d %H:%M:%S", &fields);
   if (rest == nullptr)
      return 0;
   // timegm() reads the fields as UTC, so the server's own time zone has no influence.
   time_t result = timegm(&fields);
   while (*rest == ' ')
      rest++;
   // The checks run from left to right and stop at the first character that is no digit, so a
   // short text is not read beyond its terminator.
   if (((*rest == '+') || (*rest == '-')) && isdigit(rest[1]) && isdigit(rest[2]) && isdigit(rest[3]) && isdigit(rest[4]) &&
       !isdigit(rest[5]))
   {
      // For "+0200" this is 2 * 3600 + 0 * 60 = 7200. The clock is ahead of UTC, so the offset is
      // subtracted and 10:00 becomes 08:00 UTC.
      int offset = ((rest[1] - '0') * 10 + (rest[2] - '0')) * 3600 + ((rest[3] - '0') * 10 + (rest[4] - '0')) * 60;
      result += (*rest == '+') ? -offset : offset;
   }
   return result;
}

DeviceConfigBackupListResult OxidizedGetBackupList(const Node &node)
{
   DeviceConfigBackupListResult answer{DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, {}};
   if (!IsRegisteredWithOxidized(node))
      return answer;
   json_t *versions = GetOxidizedNodeVersions(node.getId(), GetOxidizedNodeIdentity(node));
   if (versions == nullptr)
   {
      answer.status = DeviceBackupApiStatus::EXTERNAL_API_ERROR;
      return answer;
   }
   size_t index;
   json_t *element;
   json_array_foreach(versions, index, element)
   {
      DeviceConfigBackup backup;
      // The same position as in the cached list, which is what lets OxidizedGetBackupById() find
      // the OID. The records carry times but no configuration text.
      backup.id = static_cast<int64_t>(index);
      backup.timestamp = backup.lastCheckTime = ParseOxidizedTime(json_string_value(json_object_get(element, "time")));
      answer.backups.push_back(std::move(backup));
   }
   ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"OxidizedGetBackupList(%ls [%u]): returned %zu versions", node.getName(), node.getId(),
                   json_array_size(versions));
   json_decref(versions);
   answer.status = DeviceBackupApiStatus::SUCCESS;
   return answer;
}

DeviceConfigBackupResult OxidizedGetLatestBackup(const Node &node)
{
   if (!IsRegisteredWithOxidized(node))
      return NoBackup(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED);
   OxidizedNodeIdentity identity = GetOxidizedNodeIdentity(node);
   std::string text;
   if (!OxidizedGetText(OxidizedNodePath("node/fetch", identity).c_str(), &text))
      return NoBackup(DeviceBackupApiStatus::EXTERNAL_API_ERROR);
   DeviceConfigBackupResult answer = NoBackup(DeviceBackupApiStatus::SUCCESS);
   // The versions serve here just to date the text. If they cannot be fetched the call still
   // succeeds without a time, as jansson takes a null for an array of size 0 and json_decref()
   // accepts it. A successful fetch also renews the cached list.
   json_t *versions = GetOxidizedNodeVersions(node.getId(), identity);
   if (json_array_size(versions) > 0)
      answer.backup.timestamp = answer.backup.lastCheckTime =
          ParseOxidizedTime(json_string_value(json_object_get(json_array_get(versions, 0), "time")));
   json_decref(versions);
   answer.backup.id = 0;
   SetRunningConfig(&answer.backup, text);
   return answer;
}

DeviceConfigBackupResult OxidizedGetBackupById(const Node &node, int64_t backupId)
{
   if (!IsRegisteredWithOxidized(node))
      return NoBackup(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED);
   // Copied out under the lock, because another call may replace the list while the request below
   // runs. The OID stays empty when the node has no list or the id is out of range, and an entry
   // stored without an OID ends the same way.
   OxidizedVersion version{"", 0};
   {
      std::lock_guard<std::mutex> lock(s_versionMutex);
      auto cached = s_versions.find(node.getId());
      if ((cached != s_versions.end()) && (backupId >= 0) && (backupId < static_cast<int64_t>(cached->second.size())))
         version = cached->second[static_cast<size_t>(backupId)];
   }
   if (version.oid.empty())
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 4, L"OxidizedGetBackupById(%ls [%u], %lld): OID not found in cache", node.getName(), node.getId(),
                      static_cast<long long>(backupId));
      return NoBackup(DeviceBackupApiStatus::EXTERNAL_API_ERROR);
   }
   OxidizedNodeIdentity identity = GetOxidizedNodeIdentity(node);
   std::string path = "node/version/view.text?node=" + Escaped(identity.name) + "&oid=" + Escaped(version.oid);
   // Unlike in the request for versions, the group is a parameter of its own here, and is left out
   // when empty.
   if (!identity.group.empty())
      path += "&group=" + Escaped(identity.group);
   std::string text;
   // An empty text counts as a failure here, even if the request itself succeeded.
   if (!OxidizedGetText(path.c_str(), &text) || text.empty())
      return NoBackup(DeviceBackupApiStatus::EXTERNAL_API_ERROR);
   DeviceConfigBackupResult answer = NoBackup(DeviceBackupApiStatus::SUCCESS);
   answer.backup.id = backupId;
   answer.backup.timestamp = answer.backup.lastCheckTime = version.time;
   SetRunningConfig(&answer.backup, text);
   ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"OxidizedGetBackupById(%ls [%u], %lld): config retrieved (%zu bytes)", node.getName(),
                   node.getId(), static_cast<long long>(backupId), text.size());
   return answer;
}
