// The device backup functions: the node a model names, checked against the
// user's rights, the backup interface's records as JSON, and configurations
// cut to a size one function result can carry. A configuration no JSON
// string can hold goes Base64-encoded and is marked binary, as the
// provider's binary ones are.
#include "device-backups.h"

#include "aikit.h"

#include <ovcore-ai-functions.h>
#include <ovcore-comm-device-backup.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>

#include <ovbase64.h>
#include <ovjson.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cstring>
#include <iterator>
#include <memory>

namespace
{
// A text configuration past this many bytes is cut to them.
constexpr size_t TEXT_CONFIG_LIMIT = 65536;
// From this many bytes on, a binary configuration's Base64 form would pass
// 65532 characters; it is left out.
constexpr size_t BINARY_CONFIG_LIMIT = 49150;

// The node of "object" when the user holds the right on it; otherwise the
// failure text.
std::string FindBackupNode(json_t *arguments, uint32_t userId, uint64_t right, std::shared_ptr<Node> *node)
{
   // The class filter matters for the cast below: static_pointer_cast checks nothing, so an object
   // of another class must not get that far.
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "object", OBJECT_NODE);
   if (object == nullptr)
      return Refusal("Node not found");
   // Each caller passes the right its action needs: plain read for status and list, the separate
   // backup right for contents, control for starting a job.
   if (!object->checkAccessRights(userId, right))
      return Refusal(AI_ACCESS_DENIED);
   *node = std::static_pointer_cast<Node>(object);
   // Empty text means success, and *node is set only in that case. Callers test the text before
   // they use the node.
   return std::string();
}

// Turns a status into text for a refusal or a JSON member. The length limit is applied after the
// conversion to UTF-8 and with a UTF-8 helper, as json_string returns null for text that ends in
// half a character.
std::string StatusText(DeviceBackupApiStatus status)
{
   std::string text = WideToUTF8(GetDeviceBackupApiErrorMessage(status));
   CutUTF8(&text, 255);
   return text;
}

// Taking the array by reference keeps its length in the type, so sizeof gives 32 and not the size
// of a pointer. The buffer is then 32 * 2 + 1 = 65 characters, two hex digits per byte and the
// terminator.
json_t *HashToJson(const uint8_t (&hash)[32])
{
   char text[sizeof(hash) * 2 + 1];
   return json_string(BinToStrA(hash, sizeof(hash), text));
}

json_t *ConfigToJson(const uint8_t *config, size_t size, bool isBinary)
{
   // A configuration the backup does not have becomes JSON null, so the member is still there and
   // the model can tell that it is missing.
   if ((config == nullptr) || (size == 0))
      return json_null();
   if (isBinary)
   {
      // Base64 turns every 3 bytes, or a started group of 3, into 4 characters. 49149 bytes make
      // 16383 groups and 65532 characters; one byte more starts another group and gives 65536.
      // Nothing is cut here, because part of a binary configuration would be of little use; a note
      // with the size takes its place.
      if (size >= BINARY_CONFIG_LIMIT)
         return json_string(("[Binary config truncated - original size: " + std::to_string(size) + " bytes]").c_str());
      char *encoded = Base64Encode(config, size);
      json_t *json = json_string(encoded);
      // json_string has made its own copy, so the encoder's buffer can go now.
      MemFree(encoded);
      return json;
   }
   const char *text = reinterpret_cast<const char *>(config);
   // The bytes need not end in a zero, so the search is bounded by size. If there is a zero, the
   // text ends at it.
   size_t length = strnlen(text, size);
   if (length <= TEXT_CONFIG_LIMIT)
      return json_stringn(text, length);
   // Moves the cut back to a character boundary where needed, since json_stringn rejects broken
   // UTF-8 and the member would be lost. Plain ASCII of 70000 bytes keeps its first 65536,
   // followed by a note that gives 70000 as the original size.
   std::string cut(text, UTF8CutLength(text, length, TEXT_CONFIG_LIMIT));
   cut += "\n\n[Config truncated - original size: " + std::to_string(size) + " bytes]";
   return json_stringn(cut.data(), cut.size());
}

void AddConfigToJson(json_t *json, const char *member, const uint8_t *config, size_t size, bool isBinary)
{
   json_object_set_new(json, member, ConfigToJson(config, size, isBinary));
}

// Codes other than 0 and 1 become "UNKNOWN", so a result added to the interface later still gives
// a valid answer.
const char *JobResultName(int32_t result)
{
   switch (result)
   {
      case 0:
         return "SUCCESSFUL";
      case 1:
         return "FAILED";
      default:
         return "UNKNOWN";
   }
}
} // namespace

std::string F_GetBackupStatus(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Node> node;
   std::string failure = FindBackupNode(arguments, userId, OBJECT_ACCESS_READ, &node);
   if (!failure.empty())
      return failure;
   // Not being registered is a normal answer to this question and no refusal, in contrast to
   // F_StartBackup, which cannot go on without registration.
   if (!CfgBackupIsDeviceRegistered(*node))
      return JsonResult(json_pack("{s:b}", "registered", false));
   json_t *result = json_pack("{s:b}", "registered", true);
   DeviceBackupJobStatus job = CfgBackupGetLastJobStatus(*node);
   // The registration is already known to be good, so a failed job query is reported beside it as
   // lastJobError and does not turn the whole call into a refusal.
   if (job.status != DeviceBackupApiStatus::SUCCESS)
   {
      json_object_set_new(result, "lastJobError", json_string(StatusText(job.status).c_str()));
      return JsonResult(result);
   }
   // Forces a terminator into the last place, because json_string_w reads up to one and a message
   // that fills the array might lack it.
   job.message[std::size(job.message) - 1] = 0;
   json_t *lastJob = json_object();
   json_object_set_new(lastJob, "status", json_string(JobResultName(job.jobStatus)));
   json_object_set_new(lastJob, "timestamp", json_timestamp_or_null(job.time));
   json_object_set_new(lastJob, "message", json_string_w(job.message));
   json_object_set_new(result, "lastJob", lastJob);
   return JsonResult(result);
}

// Returns sizes and hashes but no contents, which is why plain read access is enough. A device
// without backups gives an empty array. Equal hashes in two entries let the model see that a
// configuration did not change without fetching either one.
std::string F_GetBackupList(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Node> node;
   std::string failure = FindBackupNode(arguments, userId, OBJECT_ACCESS_READ, &node);
   if (!failure.empty())
      return failure;
   DeviceConfigBackupListResult result = CfgBackupGetBackupList(*node);
   if (result.status != DeviceBackupApiStatus::SUCCESS)
      return Refusal(StatusText(result.status));
   json_t *list = json_array();
   for (const DeviceConfigBackup &backup : result.backups)
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "id", json_integer(backup.id));
      json_object_set_new(entry, "timestamp", json_timestamp_or_null(backup.timestamp));
      json_object_set_new(entry, "runningConfigSize", json_integer(static_cast<json_int_t>(backup.runningConfigSize)));
      json_object_set_new(entry, "startupConfigSize", json_integer(static_cast<json_int_t>(backup.startupConfigSize)));
      json_object_set_new(entry, "runningConfigHash", HashToJson(backup.runningConfigHash));
      json_object_set_new(entry, "startupConfigHash", HashToJson(backup.startupConfigHash));
      json_object_set_new(entry, "isBinary", json_boolean(backup.hasBinaryConfig()));
      json_array_append_new(list, entry);
   }
   return JsonResult(list);
}

std::string F_GetBackupContent(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Node> node;
   std::string failure = FindBackupNode(arguments, userId, OBJECT_ACCESS_READ_DEVICE_BACKUP, &node);
   if (!failure.empty())
      return failure;
   int64_t backupId = GetJsonIntegerArgument(arguments, "backupId", 0);
   // A missing ID is read as 0, so it selects the latest backup, and so does a negative one. An ID
   // above 0 that cannot be fetched is refused and not replaced by the latest.
   DeviceConfigBackupResult result = (backupId > 0) ? CfgBackupGetBackupById(*node, backupId) : CfgBackupGetLatestBackup(*node);
   if (result.status != DeviceBackupApiStatus::SUCCESS)
      return Refusal(StatusText(result.status));
   // A reference into result, which owns the record; the configuration pointers below are used
   // while it is still in scope.
   const DeviceConfigBackup &backup = result.backup;
   // One flag serves both configurations here, so they are encoded alike. F_CompareBackups decides
   // for each configuration by itself.
   bool isBinary = backup.hasBinaryConfig();
   json_t *content = json_object();
   json_object_set_new(content, "id", json_integer(backup.id));
   json_object_set_new(content, "timestamp", json_timestamp_or_null(backup.timestamp));
   json_object_set_new(content, "isBinary", json_boolean(isBinary));
   AddConfigToJson(content, "runningConfig", backup.runningConfig, backup.runningConfigSize, isBinary);
   AddConfigToJson(content, "startupConfig", backup.startupConfig, backup.startupConfigSize, isBinary);
   return JsonResult(content);
}

std::string F_StartBackup(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Node> node;
   std::string failure = FindBackupNode(arguments, userId, OBJECT_ACCESS_CONTROL, &node);
   if (!failure.empty())
      return failure;
   // Asked before the job is started, so the model gets a clear reason it can pass on to the user.
   if (!CfgBackupIsDeviceRegistered(*node))
      return Refusal("Device is not registered for configuration backup");
   DeviceBackupApiStatus status = CfgBackupStartJob(*node);
   if (status != DeviceBackupApiStatus::SUCCESS)
      return Refusal(StatusText(status));
   // Says that the job was started, not that it has finished; its outcome is read later with
   // "get-backup-status".
   return "Configuration backup job started successfully";
}

std::string F_CompareBackups(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Node> node;
   std::string failure = FindBackupNode(arguments, userId, OBJECT_ACCESS_READ_DEVICE_BACKUP, &node);
   if (!failure.empty())
      return failure;
   int64_t ids[] = {GetJsonIntegerArgument(arguments, "backupId1", 0), GetJsonIntegerArgument(arguments, "backupId2", 0)};
   // Both IDs are checked before any backup is fetched. With backupId1 = 12 and no backupId2 the
   // pair is 12 and 0, and the call is refused. There is no fallback to the latest backup as in
   // F_GetBackupContent.
   if ((ids[0] <= 0) || (ids[1] <= 0))
      return Refusal("Both backupId1 and backupId2 must be provided");
   const char *configType = GetJsonStringArgument(arguments, "configType", "running");
   bool startup = (strcmp(configType, "startup") == 0);

   json_t *comparison = json_object();
   json_object_set_new(comparison, "configType", json_string(configType));
   // The pass number decides the member name, so backup1 holds the first ID and backup2 the
   // second, whichever is older. The two texts are only placed side by side; finding the
   // differences is left to the model.
   for (size_t i = 0; i < std::size(ids); i++)
   {
      DeviceConfigBackupResult result = CfgBackupGetBackupById(*node, ids[i]);
      if (result.status != DeviceBackupApiStatus::SUCCESS)
      {
         // One side alone is no comparison, so a failure in the second pass also discards the
         // first side. The refusal names the ID that failed, since the status text does not say
         // which of the two it was.
         json_decref(comparison);
         return Refusal("Failed to get backup " + std::to_string(ids[i]) + ": " + StatusText(result.status));
      }
      const DeviceConfigBackup &backup = result.backup;
      const uint8_t *config = startup ? backup.startupConfig : backup.runningConfig;
      size_t size = startup ? backup.startupConfigSize : backup.runningConfigSize;
      // Each side on its own: one may be text while the other is not.
      bool isBinary = IsBinaryDeviceConfig(config, size, backup.isBinary);
      // Ownership of side passes to comparison once it is stored there, so the json_decref in a
      // later failing pass frees it as well.
      json_t *side = json_object();
      json_object_set_new(side, "id", json_integer(backup.id));
      json_object_set_new(side, "timestamp", json_timestamp_or_null(backup.timestamp));
      json_object_set_new(side, "isBinary", json_boolean(isBinary));
      AddConfigToJson(side, "config", config, size, isBinary);
      json_object_set_new(comparison, (i == 0) ? "backup1" : "backup2", side);
   }
   return JsonResult(comparison);
}
