// A client's configuration import, of a document sent inline or uploaded as
// a file of the data folder; the import itself belongs to the import of
// configuration tools, these requests check the right and answer with the
// import's code and message.
#include "ovcore-comm-server-download.h"
#include "ovcore-events-import.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions-config-import.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdirs.h>
#include <ovrcc.h>
#include <ovunicode.h>
#include <ovuuid.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
std::string Utf8Path(const wchar_t *path)
{
   char *narrow = UTF8StringFromWideString(path);
   std::string result = narrow;
   MemFree(narrow);
   return result;
}

// The uploaded document imported and answered under the request id; the
// file is gone afterwards whatever happened.
void ImportUploadedFile(ClientSession &session, const wchar_t *fileName, uint32_t requestId, uint32_t flags)
{
   std::string path = Utf8Path(fileName);
   std::ifstream file(path, std::ios::binary);
   if (!file)
   {
      unlink(path.c_str());
      session.sendResult(requestId, RCC_IO_ERROR);
      return;
   }
   std::ostringstream content;
   content << file.rdbuf();
   file.close();
   unlink(path.c_str());
   OVCPMessage reply(CMD_REQUEST_COMPLETED, requestId);
   session.finalizeConfigurationImport(content.str().c_str(), flags, &reply);
   session.sendMessage(reply);
}
} // namespace

void ClientSession::importConfiguration(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_IMPORT_CONFIGURATION))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   char *content = request.getFieldAsUtf8String(VID_IMPORT_CONTENT);
   if (content == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   finalizeConfigurationImport(content, request.getFieldAsUInt32(VID_FLAGS), &reply);
   MemFree(content);
   sendMessage(reply);
}

void ClientSession::finalizeConfigurationImport(const char *content, uint32_t flags, OVCPMessage *reply)
{
   ImportContext *context;
   uint32_t rcc = ImportConfigFromContent(content, flags, m_userId, &context);
   reply->setField(VID_RCC, rcc);
   reply->setField((rcc == RCC_SUCCESS) ? VID_EXECUTION_RESULT : VID_ERROR_TEXT, context->getLog().cstr());
   delete context;
}

// The first reply, without a code, accepts the upload; the second one, after
// a complete upload only, carries the import's outcome.
void ClientSession::importConfigurationFromFile(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_IMPORT_CONFIGURATION))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirData, folder);
   std::wstring path = std::wstring(folder) + L"/import-" + uuid::generate().toString().cstr();
   debugPrintf(5, L"importConfigurationFromFile: fileName=%ls", path.c_str());
   uint32_t requestId = request.getId();
   uint32_t flags = request.getFieldAsUInt32(VID_FLAGS);
   auto file = new ServerDownloadFileInfo(path.c_str(),
                                          [this, requestId, flags](const wchar_t *fileName, uint32_t, bool success)
                                          {
                                             if (success)
                                                ImportUploadedFile(*this, fileName, requestId, flags);
                                          });
   if (!file->open())
   {
      delete file;
      sendResult(requestId, RCC_IO_ERROR);
      return;
   }
   if (!registerServerFileTransfer(requestId, file))
   {
      sendResult(requestId, RCC_IO_ERROR);
      return;
   }
   sendMessage(OVCPMessage(CMD_REQUEST_COMPLETED, requestId));
}
