// The restore of a configuration to a node: from a stored backup of this
// or another node, or from a text the client sends. The server checks the
// rights, writes the audit records and runs the restore as a background
// task; the handler translates the request and the server's answer.
#include "device-backups.h"
#include "ovcore-nodes-device-config-restore.h"
#include "result-answers.h"

#include <ovcore-comm-device-backup.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>

#include <ovbgtask.h>

#include <cstdint>

namespace
{
// clang-format off
const ResultAnswer s_restoreAnswers[] = {
   {CONFIG_RESTORE_ACCESS_DENIED, ANY_OPERATION, 403, nullptr},
   {CONFIG_RESTORE_NOT_SUPPORTED, ANY_OPERATION, 400, "Configuration restore is not supported by device driver of target node"},
   {CONFIG_RESTORE_NO_CHANNEL, ANY_OPERATION, 400, "Neither interactive SSH nor NETCONF is available on target node"},
   {CONFIG_RESTORE_DRIVER_MISMATCH, ANY_OPERATION, 409,
    "Device driver of target node differs from device driver of source node (set \"force\" to apply anyway)"},
   {CONFIG_RESTORE_QUERY_NOT_IMPLEMENTED, ANY_OPERATION, 501, "Backup provider does not support backup retrieval"},
   {CONFIG_RESTORE_BACKUP_UNAVAILABLE, ANY_OPERATION, 404, "Cannot retrieve requested backup"},
   {CONFIG_RESTORE_BINARY_BACKUP, ANY_OPERATION, 400, "Binary configuration backup cannot be restored"},
   {CONFIG_RESTORE_EMPTY_CONFIG, ANY_OPERATION, 400, "Configuration is empty"},
};
// clang-format on

// An identifier past 32 bits names no object rather than the one its low
// bits would.
std::shared_ptr<Node> SourceNode(json_t *request)
{
   int64_t id = GetJsonInteger(request, "sourceObjectId");
   if ((id <= 0) || (id > UINT32_MAX))
      return nullptr;
   return std::static_pointer_cast<Node>(FindObjectById(static_cast<uint32_t>(id), OBJECT_NODE));
}
} // namespace

int H_RestoreDeviceConfig(Context *context)
{
   int status;
   std::shared_ptr<Node> target = FindNodeByPlaceholder(context, &status);
   if (target == nullptr)
      return status;
   json_t *request = RequireRequestDocument(context, "H_RestoreDeviceConfig");
   if (request == nullptr)
   {
      context->setErrorResponse("Request body is missing");
      return 400;
   }

   std::shared_ptr<BackgroundTask> task;
   uint32_t result;
   if (json_object_get(request, "sourceObjectId") != nullptr)
   {
      std::shared_ptr<Node> source = SourceNode(request);
      if (source == nullptr)
      {
         context->setErrorResponse("Invalid source object ID");
         return 400;
      }
      result = StartDeviceConfigRestoreFromBackup(context, target, source, GetJsonInteger(request, "backupId"),
                                                  GetJsonBoolean(request, "useStartupConfig"), GetJsonBoolean(request, "force"), &task);
   }
   else
   {
      json_t *config = json_object_get(request, "config");
      if (!json_is_string(config))
      {
         context->setErrorResponse("Either sourceObjectId or config must be provided");
         return 400;
      }
      result = StartDeviceConfigRestoreFromText(context, target, reinterpret_cast<const uint8_t *>(json_string_value(config)),
                                                json_string_length(config), &task);
   }

   if ((result != CONFIG_RESTORE_STARTED) || (task == nullptr))
      return AnswerResult(context, s_restoreAnswers, ANY_OPERATION, result, nullptr, 500);
   return AnswerWithDocument(context, json_pack("{s:I}", "taskId", static_cast<json_int_t>(task->getId())), 202);
}
