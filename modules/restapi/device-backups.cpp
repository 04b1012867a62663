// The listing and reading of a node's configuration backups: what the
// backup module holds, summarised, and one backup with its configurations.
// A configuration that no JSON string can hold goes Base64-encoded, and
// "isBinary" says so for the whole backup.
#include "device-backups.h"
#include "result-answers.h"

#include <ovcore-comm-device-backup.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>

#include <ovbase64.h>
#include <ovjson.h>
#include <ovtext.h>

#include <cwchar>

namespace
{
// Taking the array by reference keeps its length in the type, so sizeof is 32 and not the size of
// a pointer. The text then needs 64 hex digits and a terminator, 65 characters. json_string copies
// it, so the local buffer may go.
json_t *HashToJson(const uint8_t (&hash)[32])
{
   char text[sizeof(hash) * 2 + 1];
   return json_string(BinToStrA(hash, sizeof(hash), text));
}

// The members shared by the list and the single read. The configurations themselves are left out;
// the single read adds them afterwards. The flag is passed in so that it matches the encoding the
// caller chooses.
json_t *DeviceConfigBackupToJson(const DeviceConfigBackup &backup, bool isBinary)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(backup.id));
   json_object_set_new(json, "timestamp", json_timestamp_or_null(backup.timestamp));
   json_object_set_new(json, "lastCheckTime", json_timestamp_or_null(backup.lastCheckTime));
   json_object_set_new(json, "isBinary", json_boolean(isBinary));
   json_object_set_new(json, "runningConfigSize", json_integer(static_cast<json_int_t>(backup.runningConfigSize)));
   json_object_set_new(json, "runningConfigHash", HashToJson(backup.runningConfigHash));
   json_object_set_new(json, "startupConfigSize", json_integer(static_cast<json_int_t>(backup.startupConfigSize)));
   json_object_set_new(json, "startupConfigHash", HashToJson(backup.startupConfigHash));
   return json;
}

// Sent whole, however large.
json_t *ConfigToJson(const uint8_t *config, size_t size, bool asBase64)
{
   // A configuration that is missing or empty goes out as null, not as an empty string.
   if ((config == nullptr) || (size == 0))
      return json_null();
   // The length is passed along, so the bytes need no terminator. json_stringn returns null for
   // bytes that are not valid UTF-8, which is why such a configuration has to come with asBase64
   // set.
   if (!asBase64)
      return json_stringn(reinterpret_cast<const char *>(config), size);
   char *encoded = Base64Encode(config, size);
   json_t *json = json_string(encoded);
   // json_string has made its own copy, so the encoded text can be freed at once.
   MemFree(encoded);
   return json;
}

// Both callers come here only after a status other than SUCCESS. A backup interface that lacks the
// operation gives 501, and every other failure gives 500.
int AnswerBackupFailure(Context *context, DeviceBackupApiStatus status)
{
   // The message goes in as an argument and not as the format, so a percent sign in it is printed
   // as it is.
   return AnswerFormattedReason(context, (status == DeviceBackupApiStatus::NOT_IMPLEMENTED) ? 501 : 500, L"%ls",
                                GetDeviceBackupApiErrorMessage(status));
}
} // namespace

// *status is written only when null is returned; callers must not read it otherwise. No access
// right is checked here, so each caller has to check the one its operation needs.
std::shared_ptr<Node> FindNodeByPlaceholder(Context *context, int *status)
{
   uint32_t objectId = context->getPlaceholderValueAsUInt32(L"object-id", 0);
   if (objectId == 0)
   {
      context->setErrorResponse("Invalid object ID");
      *status = 400;
      return nullptr;
   }
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
   {
      *status = 404;
      return nullptr;
   }
   // The class must be settled before the cast below, which does no check of its own.
   if (object->getObjectClass() != OBJECT_NODE)
   {
      context->setErrorResponse("Object is not a node");
      *status = 400;
      return nullptr;
   }
   return std::static_pointer_cast<Node>(object);
}

int H_DeviceConfigBackupList(Context *context)
{
   int status;
   std::shared_ptr<Node> node = FindNodeByPlaceholder(context, &status);
   if (node == nullptr)
      return status;
   // Reading the object is enough for the list, which carries sizes and hashes but no
   // configuration text.
   if (!node->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ))
      return 403;
   DeviceConfigBackupListResult result = CfgBackupGetBackupList(*node);
   if (result.status != DeviceBackupApiStatus::SUCCESS)
      return AnswerBackupFailure(context, result.status);
   json_t *list = json_array();
   // The flag is worked out anew for each backup, so one list can hold both binary and text
   // backups.
   for (const DeviceConfigBackup &backup : result.backups)
      json_array_append_new(list, DeviceConfigBackupToJson(backup, backup.hasBinaryConfig()));
   return AnswerWithDocument(context, list, 200);
}

int H_DeviceConfigBackupGet(Context *context)
{
   int status;
   std::shared_ptr<Node> node = FindNodeByPlaceholder(context, &status);
   if (node == nullptr)
      return status;
   // The contents need a right of their own, and a refusal is written to the audit log, which the
   // list does not do.
   if (!node->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ_DEVICE_BACKUP))
   {
      context->writeAuditLog(L"OBJECTS", false, node->getId(), L"Access denied on reading device configuration backup");
      return 403;
   }
   const wchar_t *placeholder = context->getPlaceholderValue(L"backup-id");
   // A placeholder that does not start with a number parses as 0, so it is refused below together
   // with an absent, zero or negative identifier.
   int64_t backupId = (placeholder != nullptr) ? wcstoll(placeholder, nullptr, 10) : 0;
   if (backupId < 1)
   {
      context->setErrorResponse("Invalid backup ID");
      return 400;
   }
   DeviceConfigBackupResult result = CfgBackupGetBackupById(*node, backupId);
   if (result.status != DeviceBackupApiStatus::SUCCESS)
      return AnswerBackupFailure(context, result.status);
   // This is a reference into result, which therefore has to stay in scope until both
   // configurations have been copied into the answer.
   const DeviceConfigBackup &backup = result.backup;
   // One flag decides for both configurations. If it is true because of the startup configuration
   // alone, the running one is Base64-encoded too, and the client can decode both by "isBinary".
   bool isBinary = backup.hasBinaryConfig();
   json_t *json = DeviceConfigBackupToJson(backup, isBinary);
   json_object_set_new(json, "runningConfig", ConfigToJson(backup.runningConfig, backup.runningConfigSize, isBinary));
   json_object_set_new(json, "startupConfig", ConfigToJson(backup.startupConfig, backup.startupConfigSize, isBinary));
   return AnswerWithDocument(context, json, 200);
}
