// A client's upload into the server's file store: the folder "files" of the
// data folder, or "mibs" for MIB sources. Only the last part of the name the
// client gives is used, so an upload never leaves its folder. The bytes go
// into a staging file of the upload's own beside the target and replace the
// target only once complete, so two uploads of one name never write into one
// file and a failed upload leaves the stored file as it was.
#include "file-store-folder.h"
#include "staging-file.h"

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
#include <unistd.h>

#include <cstdio>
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

class FileStoreUpload : public ServerDownloadFileInfo
{
 public:
   FileStoreUpload(const String &stagingFile, const std::wstring &target, bool mibFile, time_t modificationTime)
       : ServerDownloadFileInfo(stagingFile.cstr(), nullptr), m_target(target), m_mibFile(mibFile), m_modificationTime(modificationTime)
   {
   }

   // Complete once the whole file replaced the target, with the mode the
   // store's files are created with.
   bool close(bool success, bool removeOnFailure, bool reserved) override
   {
      bool complete = ServerDownloadFileInfo::close(success, removeOnFailure, reserved);
      char *staging = UTF8StringFromWideString(getFileName());
      char *target = UTF8StringFromWideString(m_target.c_str());
      complete = complete && GiveStagedFileCreationMode(staging) && (rename(staging, target) == 0);
      if (!complete)
         unlink(staging);
      else
         finish(target);
      free(staging);
      free(target);
      return complete;
   }

 private:
   // Gives the file the time the client asked for and tells every session
   // that the store changed (data word 1 for the MIB folder).
   void finish(const char *target) const
   {
      if (m_modificationTime > 0)
      {
         struct timespec times[2] = {{0, UTIME_OMIT}, {m_modificationTime, 0}};
         utimensat(AT_FDCWD, target, times, 0);
      }
      NotifyClientSessions(NOTIFY_FILE_STORE_CHANGED, m_mibFile ? 1 : 0);
   }

   std::wstring m_target;
   bool m_mibFile;
   time_t m_modificationTime;
};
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
   String folder = FileStoreFolder(mibFile);
   String stagingFile = CreateStagingFile(folder, ".upload-", ".tmp");
   if (stagingFile.isEmpty())
   {
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   std::wstring path = std::wstring(folder.cstr()) + L"/" + name;
   auto file = new FileStoreUpload(stagingFile, path, mibFile, request.getFieldAsTime(VID_MODIFICATION_TIME));
   if (!openServerFileTransfer(request.getId(), file))
      return;
   sendResult(request.getId(), RCC_SUCCESS);
   writeAuditLog(L"SYSCFG", true, 0, L"Started upload of file \"%ls\" to server", requestedName);
}
