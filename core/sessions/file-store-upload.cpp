// A client's upload into the server's file store: the folder "files" of the
// data folder, or "mibs" for MIB sources. Only the last part of the name the
// client gives is used, so an upload never leaves its folder.
#include "file-store-folder.h"

#include "ovcore-comm-server-download.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovfilename.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace
{
// MIB sources keep a ".mib" ending, in lower case.
std::wstring MibFileName(std::wstring name)
{
   const size_t length = name.length();
   if ((length >= 4) && (name.compare(length - 4, 4, L".mib") == 0))
      return name;
   if ((length >= 4) && (name.compare(length - 4, 4, L".MIB") == 0))
      return name.replace(length - 4, 4, L".mib");
   return name + L".mib";
}

// Tells every session that the store changed (data word 1 for the MIB
// folder) and gives the file the time the client asked for.
void FileStoreUploadCompletion(const wchar_t *fileName, bool success, bool mibFile, time_t modificationTime)
{
   if (!success)
      return;
   if (modificationTime > 0)
   {
      char *path = UTF8StringFromWideString(fileName);
      struct timespec times[2] = {{0, UTIME_OMIT}, {modificationTime, 0}};
      utimensat(AT_FDCWD, path, times, 0);
      free(path);
   }
   NotifyClientSessions(NOTIFY_FILE_STORE_CHANGED, mibFile ? 1 : 0);
}
} // namespace

void ClientSession::receiveFile(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_SERVER_FILES))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on upload file to server");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   wchar_t requestedName[MAX_PATH];
   request.getFieldAsString(VID_FILE_NAME, requestedName, MAX_PATH);
   bool mibFile = request.getFieldAsBoolean(VID_MIB_FILE);
   std::wstring name = GetCleanFileName(requestedName).cstr();
   if (name.empty())
   {
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   if (mibFile)
      name = MibFileName(name);
   std::wstring path = std::wstring(FileStoreFolder(mibFile).cstr()) + L"/" + name;

   time_t modificationTime = request.getFieldAsTime(VID_MODIFICATION_TIME);
   auto file = new ServerDownloadFileInfo(path.c_str(), [mibFile, modificationTime](const wchar_t *fileName, uint32_t, bool success)
                                          { FileStoreUploadCompletion(fileName, success, mibFile, modificationTime); });
   if (!openServerFileTransfer(request.getId(), file))
      return;
   sendResult(request.getId(), RCC_SUCCESS);
   writeAuditLog(L"SYSCFG", true, 0, L"Started upload of file \"%ls\" to server", requestedName);
}
