// The server file store as clients see it: the listing (all of it with the
// right to read server files, else only files of the extensions any session
// may download), renames and deletions, and sending a stored file to a
// node's agent. Names are reduced to their last part and used relative to
// the opened folder, which is never reached through a symbolic link.
#include "file-store-folder.h"

#include "ovcore-nodes-file-upload.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>

namespace
{
// The extensions a store listing asks for (UTF-8, without the dot); false
// in permitted when one is missing or not downloadable by any session.
std::set<std::string> ReadExtensionFilter(const OVCPMessage &request, const ClientSession &session, bool *permitted)
{
   std::set<std::string> extensions;
   int count = ReadListCount(request, VID_EXTENSION_COUNT);
   *permitted = (count > 0);
   for (int i = 0; i < count; i++)
   {
      if (!request.isFieldExist(VID_LIST_BASE + i))
      {
         *permitted = false;
         break;
      }
      wchar_t extension[256];
      request.getFieldAsString(VID_LIST_BASE + i, extension, 256);
      if (!session.isDownloadableFileType(extension))
         *permitted = false;
      char *utf8 = UTF8StringFromWideString(extension);
      extensions.insert(utf8);
      free(utf8);
   }
   return extensions;
}

bool MatchesExtensionFilter(const char *name, const std::set<std::string> &extensions)
{
   if (extensions.empty())
      return true;
   const char *dot = strrchr(name, '.');
   return (dot != nullptr) && (extensions.count(dot + 1) != 0);
}

// Fills one block per regular file; false when the folder cannot be read.
bool ListFolder(bool mibFolder, const std::set<std::string> &extensions, OVCPMessage *reply)
{
   int fd = OpenFileStoreFolder(mibFolder);
   if (fd == -1)
      return false;
   DIR *dir = fdopendir(fd);
   if (dir == nullptr)
   {
      close(fd);
      return false;
   }
   uint32_t count = 0;
   uint32_t fieldId = VID_LIST_BASE_2;
   while (struct dirent *entry = readdir(dir))
   {
      if ((strcmp(entry->d_name, ".") == 0) || (strcmp(entry->d_name, "..") == 0) || !MatchesExtensionFilter(entry->d_name, extensions))
         continue;
      struct stat st;
      if ((fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) || !S_ISREG(st.st_mode))
         continue;
      reply->setFieldFromMBString(fieldId, entry->d_name);
      reply->setField(fieldId + 1, static_cast<int64_t>(st.st_size));
      reply->setField(fieldId + 2, static_cast<int64_t>(st.st_mtime));
      fieldId += 10;
      count++;
   }
   closedir(dir);
   reply->setField(VID_INSTANCE_COUNT, count);
   return true;
}

// Runs the operation on the opened folder with the clean names; false when
// a name reduces to nothing, the folder cannot be opened or the operation
// fails.
template <typename Operation> bool InFileStore(bool mibFolder, std::initializer_list<const std::string *> names, Operation operation)
{
   for (const std::string *name : names)
   {
      if (name->empty())
         return false;
   }
   int fd = OpenFileStoreFolder(mibFolder);
   if (fd == -1)
      return false;
   bool success = operation(fd);
   close(fd);
   return success;
}

std::string ClientFileName(const OVCPMessage &request, uint32_t fieldId)
{
   wchar_t name[MAX_PATH];
   request.getFieldAsString(fieldId, name, MAX_PATH);
   return FileStoreEntryName(name);
}
} // namespace

bool ClientSession::isDownloadableFileType(const wchar_t *extension) const
{
   return wcscmp(extension, L"wav") == 0;
}

void ClientSession::listServerFileStore(const OVCPMessage &request)
{
   debugPrintf(8, L"ClientSession::listServerFileStore: length of filter type array is %d", request.getFieldAsInt32(VID_EXTENSION_COUNT));
   bool permitted;
   std::set<std::string> extensions = ReadExtensionFilter(request, *this, &permitted);
   if (!hasSystemAccessRights(SYSTEM_ACCESS_READ_SERVER_FILES) && !permitted)
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (ListFolder(request.getFieldAsBoolean(VID_MIB_FILE), extensions, &reply))
      reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   else
      reply.setField(VID_RCC, static_cast<uint32_t>(RCC_IO_ERROR));
   sendMessage(reply);
}

void ClientSession::renameFile(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_SERVER_FILES))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::string oldName = ClientFileName(request, VID_FILE_NAME);
   std::string newName = ClientFileName(request, VID_NEW_FILE_NAME);
   if (!InFileStore(false, {&oldName, &newName}, [&](int fd) { return renameat(fd, oldName.c_str(), fd, newName.c_str()) == 0; }))
   {
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   NotifyClientSessions(NOTIFY_FILE_STORE_CHANGED, 0);
   sendResult(request.getId(), RCC_SUCCESS);
}

void ClientSession::deleteFile(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_SERVER_FILES))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   bool mibFolder = request.getFieldAsBoolean(VID_MIB_FILE);
   std::string name = ClientFileName(request, VID_FILE_NAME);
   if (!InFileStore(mibFolder, {&name}, [&](int fd) { return unlinkat(fd, name.c_str(), 0) == 0; }))
   {
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   NotifyClientSessions(NOTIFY_FILE_STORE_CHANGED, mibFolder ? 1 : 0);
   sendResult(request.getId(), RCC_SUCCESS);
}

void ClientSession::uploadFileToAgent(const OVCPMessage &request)
{
   uint32_t objectId = request.getFieldAsUInt32(VID_OBJECT_ID);
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (object->getObjectClass() != OBJECT_NODE)
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_CONTROL))
   {
      writeAuditLog(L"OBJECTS", false, objectId, L"Access denied on upload file to node %ls", object->getName());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t *localFile = request.getFieldAsString(VID_FILE_NAME);
   if (localFile == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   wchar_t *remoteFile = request.getFieldAsString(VID_DESTINATION_FILE_NAME);
   uint64_t taskId = StartFileUploadToAgent(std::static_pointer_cast<Node>(object), localFile, remoteFile, getUserId());
   writeAuditLog(L"OBJECTS", true, objectId, L"File upload to node %ls initiated, local=\"%ls\", remote=\"%ls\"", object->getName(), localFile,
                 (remoteFile != nullptr) ? remoteFile : L"(null)");
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   reply.setField(VID_TASK_ID, taskId);
   sendMessage(reply);
   MemFree(localFile);
   MemFree(remoteFile);
}
