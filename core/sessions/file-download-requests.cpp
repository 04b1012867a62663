// Files a client downloads: one of the server's file store, or one of a
// node's agent, which the client may follow as it grows; and the end of
// such a following.
#include "ovcore-comm-data-folders.h"
#include "ovcore-sessions-file-monitoring.h"
#include "ovcore-events-alarms.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macros.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions-file-download.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovfilename.h>
#include <ovrcc.h>
#include <ovstrmap.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// Serves file downloads to a client from two sources and ends the following of a file. A server
// file is checked, located in the "files" folder and sent within the request itself. An agent file
// goes through access checks and optional macro expansion, then to a FileDownloadTask on the
// client thread pool, which sends the replies from there. A followed file stays in
// FileMonitoringList until it is removed, here by cancelFileMonitoring under the session's ID.
constexpr size_t MAX_FILE_PATH = 259;

// The part after the last dot; a name without one has none.
std::wstring Extension(const wchar_t *name)
{
   // For "report.tar.gz" this gives "gz". A name ending in a dot gives an empty string, just like
   // a name without a dot.
   const wchar_t *dot = wcsrchr(name, L'.');
   return (dot != nullptr) ? std::wstring(dot + 1) : std::wstring();
}

// Tests whether the server process can read the path, so a file that exists but is unreadable
// counts as missing. The name is converted because access() takes a byte string.
bool FileExists(const std::wstring &path)
{
   char *utf8 = UTF8StringFromWideString(path.c_str());
   bool exists = (access(utf8, R_OK) == 0);
   free(utf8);
   return exists;
}
} // namespace

// A listed extension opens the file to users without the read right. A name with no extension
// never matches the list and always needs that right.
bool ClientSession::mayDownloadServerFile(const wchar_t *name) const
{
   std::wstring extension = Extension(name);
   return (!extension.empty() && (m_downloadableFileTypes.count(extension) > 0)) || hasSystemAccessRights(SYSTEM_ACCESS_READ_SERVER_FILES);
}

void ClientSession::getServerFile(const OVCPMessage &request)
{
   wchar_t name[MAX_FILE_PATH + 1];
   request.getFieldAsString(VID_FILE_NAME, name, MAX_FILE_PATH + 1);
   debugPrintf(4, L"getServerFile: Requested file: %ls", name);
   if (!mayDownloadServerFile(name))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   // The path is built from the cleaned name, not from the raw request. An empty result must be
   // refused below, since the path would then name the folder itself.
   String cleanName = GetCleanFileName(name);
   std::wstring path = std::wstring(GetPrivateDataFolder(L"files").cstr()) + L"/" + cleanName.cstr();
   // The cheap tests run first and the file system is asked last. All three failures give the
   // client the same RCC_IO_ERROR.
   if (cleanName.isEmpty() || (path.length() > MAX_FILE_PATH) || !FileExists(path))
   {
      debugPrintf(5, L"getServerFile: Unable to send file %ls: access() failed", path.c_str());
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   debugPrintf(5, L"getServerFile: Sending file %ls", path.c_str());
   // The file is sent under the request's ID and the result code follows it, so the client gets
   // exactly one result whether or not the transfer worked.
   if (sendFile(path.c_str(), request.getId(), 0, false))
   {
      debugPrintf(5, L"getServerFile: File %ls was successfully sent", path.c_str());
      sendResult(request.getId(), RCC_SUCCESS);
   }
   else
   {
      debugPrintf(5, L"getServerFile: Unable to send file %ls: SendFileOverOVCP() failed", path.c_str());
      sendResult(request.getId(), RCC_IO_ERROR);
   }
}

void ClientSession::getAgentFile(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_DOWNLOAD))
   {
      writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on download file from node %ls", object->getName());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // This check must stay ahead of the cast below: static_pointer_cast verifies nothing, and
   // another object class would be used as a Node.
   if (object->getObjectClass() != OBJECT_NODE)
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   auto node = std::static_pointer_cast<Node>(object);

   wchar_t remoteFile[MAX_FILE_PATH + 1];
   request.getFieldAsString(VID_FILE_NAME, remoteFile, MAX_FILE_PATH + 1);
   bool follow = request.getFieldAsBoolean(VID_FILE_FOLLOW);
   uint64_t sizeLimit = request.getFieldAsUInt64(VID_FILE_SIZE_LIMIT);

   std::shared_ptr<FileDownloadTask> task;
   if (request.getFieldAsBoolean(VID_EXPAND_MACROS))
   {
      StringMap inputFields;
      inputFields.addAllFromMessage(request, VID_LIST_BASE_2, VID_NUM_INPUT_FIELDS);
      // The pointer owns the alarm and frees it on return. If no alarm is found, expansion goes on
      // without one.
      std::unique_ptr<Alarm> alarm(FindAlarmById(request.getFieldAsUInt32(VID_ALARM_ID)));
      if ((alarm != nullptr) && !object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ_ALARMS) && !alarm->checkCategoryAccess(this))
      {
         sendResult(request.getId(), RCC_ACCESS_DENIED);
         return;
      }
      StringBuffer expanded =
          ExpandText(remoteFile, object, alarm.get(), nullptr, nullptr, getLoginName(), nullptr, nullptr, &inputFields, nullptr);
      // The true argument marks the name as expanded. The task passes it to the agent as
      // VID_ALLOW_PATH_EXPANSION; the plain branch below passes false.
      task = std::make_shared<FileDownloadTask>(node, this, request.getId(), expanded.cstr(), true, sizeLimit, follow);
   }
   else
   {
      task = std::make_shared<FileDownloadTask>(node, this, request.getId(), remoteFile, false, sizeLimit, follow);
   }
   // The audit entry holds the name as the client sent it, before macro expansion, and records the
   // start of the download, not its outcome.
   writeAuditLog(L"OBJECTS", true, object->getId(), L"Initiated download of file \"%ls\" from node %ls", remoteFile, object->getName());
   // No reply is sent here; the task answers the request itself. The lambda's copy of the shared
   // pointer keeps the task, and its count of pending requests on the session, alive until run()
   // is done.
   ThreadPoolExecute(g_clientThreadPool, [task]() { task->run(); });
}

void ClientSession::cancelFileMonitoring(const OVCPMessage &request)
{
   bool removed;
   // The monitor ID is the one the download's first reply gave the client. Without it the request
   // must name the agent file ID. Both removals also pass this session's ID.
   if (request.isFieldExist(VID_MONITOR_ID))
   {
      uuid clientId = request.getFieldAsGUID(VID_MONITOR_ID);
      removed = FileMonitoringList::removeByClientId(clientId, getId());
      debugPrintf(5, L"Requested cancellation for file monitor with client ID %ls (result=%ls)", clientId.toString().cstr(),
                  removed ? L"success" : L"failure");
   }
   else
   {
      // An ID from buildFileId fits: 11 characters of prefix, 32 hex digits, a dash and at most 10
      // digits of node ID make 54.
      wchar_t agentFileId[64];
      request.getFieldAsString(VID_FILE_NAME, agentFileId, 64);
      removed = FileMonitoringList::removeByAgentId(agentFileId, getId());
      debugPrintf(5, L"Requested cancellation for file monitor with agent file ID %ls (result=%ls)", agentFileId,
                  removed ? L"success" : L"failure");
   }
   // If no entry was removed, for example because the following had already ended, the client gets
   // RCC_INVALID_ARGUMENT.
   sendResult(request.getId(), removed ? RCC_SUCCESS : RCC_INVALID_ARGUMENT);
}
