// The requests of the reporting range, forwarded to the reporting server
// with the user's identity, and the report definitions clients upload for
// it: received into a staging file of its own in the data folder's "files"
// and streamed on once complete.
#include "file-store-folder.h"
#include "staging-file.h"

#include "ovcore-comm-server-download.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions-reporting.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovfilename.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <unistd.h>

#include <cstdlib>
#include <cwctype>
#include <memory>
#include <string>

namespace
{
// Both session methods check the reporting right first and answer a refusal themselves. A
// forwarded request is sent under the login name and waits for its reply on the calling thread. An
// upload passes through three stages: the client's file goes into a staging file, the completion
// callback queues the deployment, and a pool thread streams the file to the reporting server. From
// the callback on, the staging file is removed on every outcome.
constexpr size_t REPORT_FILE_NAME_SIZE = 260;

// At least one character before a ".jar" or ".zip" ending, in any letter case.
bool IsReportDefinitionFileName(const std::wstring &name)
{
   // The shortest accepted name is five characters, such as "a.jar"; a bare ".jar" is refused.
   if (name.length() < 5)
      return false;
   std::wstring ending = name.substr(name.length() - 4);
   for (wchar_t &c : ending)
      c = towlower(c);
   return (ending == L".jar") || (ending == L".zip");
}

void RemoveFile(const std::wstring &path)
{
   char *utf8 = UTF8StringFromWideString(path.c_str());
   unlink(utf8);
   free(utf8);
}

// The client had its reply when the transfer was opened, so the result of the deployment appears
// only in the debug log.
void DeployReportDefinition(const std::wstring &path, const std::wstring &name)
{
   uint32_t rcc = UploadReportDefinition(path.c_str(), name.c_str());
   if (rcc == RCC_SUCCESS)
      ovlog_debug_tag(L"reporting", 4, L"Report definition \"%ls\" successfully deployed to reporting server", name.c_str());
   else
      ovlog_debug_tag(L"reporting", 4, L"Failed to stream report definition \"%ls\" to reporting server (RCC=%u)", name.c_str(), rcc);
   RemoveFile(path);
}

void ReportDefinitionReceived(const std::wstring &path, const std::wstring &name, bool success)
{
   if (!success)
   {
      RemoveFile(path);
      return;
   }
   // UploadReportDefinition waits for two replies, so it runs on a pool thread and does not hold
   // up the one that finished the transfer. Path and name are captured by value because the
   // callback's copies may be gone by then.
   ThreadPoolExecute(ThreadPoolGetByName(L"MAIN"), [path, name] { DeployReportDefinition(path, name); });
}
} // namespace

void ClientSession::forwardToReportingServer(OVCPMessage *request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_REPORTING_SERVER))
   {
      writeAuditLog(L"SECURITY", false, 0, L"Reporting server access denied");
      sendResult(request->getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t codeName[256];
   debugPrintf(7, L"RS: Forwarding message %ls", OVCPMessageCodeName(request->getCode(), codeName));
   request->setField(VID_USER_NAME, getLoginName());
   std::unique_ptr<OVCPMessage> reply(ForwardToReportingServer(request, this));
   // The reply already carries the client's id, and so does the request, whose id
   // ForwardToReportingServer has put back.
   if (reply != nullptr)
      sendMessage(*reply);
   else
      sendResult(request->getId(), RCC_COMM_FAILURE);
}

void ClientSession::uploadReportDefinition(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_REPORTING_SERVER))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on upload report definition");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t requestedName[REPORT_FILE_NAME_SIZE];
   request.getFieldAsString(VID_FILE_NAME, requestedName, REPORT_FILE_NAME_SIZE);
   // The ending is checked on the cleaned name, which is also the one sent on to the reporting
   // server.
   std::wstring name = GetCleanFileName(requestedName).cstr();
   if (!IsReportDefinitionFileName(name))
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   // Request ids are the client's own numbers, so two sessions may send the same one.
   String stagingFile = CreateStagingFile(FileStoreFolder(false), "_rpt_", ".tmp");
   if (stagingFile.isEmpty())
   {
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   std::wstring path = stagingFile.cstr();
   // The callback runs after this method has returned, so it holds copies of both strings.
   auto file = new ServerDownloadFileInfo(path.c_str(), [path, name](const wchar_t *, uint32_t, bool success)
                                          { ReportDefinitionReceived(path, name, success); });
   if (!openServerFileTransfer(request.getId(), file))
      return;
   // Success is sent only once the transfer is open, so that chunks the client sends after it find
   // their destination.
   sendResult(request.getId(), RCC_SUCCESS);
   writeAuditLog(L"SYSCFG", true, 0, L"Started upload of report definition \"%ls\"", name.c_str());
}
