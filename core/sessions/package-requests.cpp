// The agent package store as clients see it: the package list, uploads of
// new packages, metadata changes and removal. An upload's row is written
// only when its file arrived complete, so no deployment can take a partial
// file; while it is in flight its file name is held so that a second
// upload cannot write into the same file.
#include "ovcore-comm-packages.h"
#include "ovcore-comm-server-download.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovfilename.h>
#include <ovmutex.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <memory>
#include <set>
#include <string>

namespace
{
Mutex s_uploadsLock;
std::set<std::wstring> s_uploadFileNames;

// False when another upload holds the name.
bool HoldUploadFileName(const wchar_t *fileName)
{
   LockGuard guard(s_uploadsLock);
   return s_uploadFileNames.insert(fileName).second;
}

void ReleaseUploadFileName(const std::wstring &fileName)
{
   LockGuard guard(s_uploadsLock);
   s_uploadFileNames.erase(fileName);
}

// The columns of agent_pkg a client sends, as read from a request.
struct PackageFields
{
   wchar_t name[64];
   wchar_t version[64];
   wchar_t platform[64];
   wchar_t type[16];
   wchar_t description[256];
   wchar_t fileName[256];
   std::wstring command;

   explicit PackageFields(const OVCPMessage &request)
   {
      request.getFieldAsString(VID_PACKAGE_NAME, name, 64);
      request.getFieldAsString(VID_PACKAGE_VERSION, version, 64);
      request.getFieldAsString(VID_PLATFORM_NAME, platform, 64);
      request.getFieldAsString(VID_PACKAGE_TYPE, type, 16);
      request.getFieldAsString(VID_DESCRIPTION, description, 256);
      request.getFieldAsString(VID_FILE_NAME, fileName, 256);
      wchar_t *text = request.getFieldAsString(VID_COMMAND);
      command = (text != nullptr) ? text : L"";
      MemFree(text);
   }
};

// The accepted upload's row, written when the file is complete; a file
// whose row cannot be written is not kept.
void CompletePackageUpload(ServerDownloadFileInfo *file, const PackageFields &fields, const wchar_t *path, bool success)
{
   ReleaseUploadFileName(fields.fileName);
   if (!success)
      return;
   if (!file->insertPackageRecord(fields.description, fields.name, fields.version, fields.type, fields.platform, fields.fileName,
                                  fields.command.c_str()))
   {
      char *utf8 = UTF8StringFromWideString(path);
      remove(utf8);
      MemFree(utf8);
   }
}

uint32_t CheckNewPackage(const PackageFields &fields)
{
   if (!IsValidObjectName(fields.fileName, true) || !IsValidObjectName(fields.name, false))
      return RCC_INVALID_OBJECT_NAME;
   if (IsPackageInstalled(fields.name, fields.version, fields.platform))
      return RCC_PACKAGE_ALREADY_INSTALLED;
   if (IsDuplicatePackageFileName(fields.fileName))
      return RCC_PACKAGE_FILE_EXISTS;
   return RCC_SUCCESS;
}

void SetTextColumn(OVCPMessage *msg, uint32_t fieldId, db_unbuffered_result_t *result, int column)
{
   if (DBIsNull(result, column))
      return;
   wchar_t text[4001];
   msg->setField(fieldId, DBGetField(result, column, text, 4001));
}
} // namespace

void ClientSession::getInstalledPackages(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_PACKAGES))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_unbuffered_result_t *result =
       DBSelectUnbuffered(hdb, L"SELECT pkg_id,version,platform,pkg_file,pkg_type,pkg_name,description,command FROM agent_pkg");
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   sendResult(request.getId(), RCC_SUCCESS);

   OVCPMessage msg(CMD_PACKAGE_INFO, request.getId());
   const uint32_t textFields[] = {VID_PACKAGE_VERSION, VID_PLATFORM_NAME, VID_FILE_NAME, VID_PACKAGE_TYPE,
                                  VID_PACKAGE_NAME,    VID_DESCRIPTION,   VID_COMMAND};
   while (DBFetch(result))
   {
      msg.deleteAllFields();
      msg.setField(VID_PACKAGE_ID, DBGetFieldUInt32(result, 0));
      for (int i = 0; i < 7; i++)
         SetTextColumn(&msg, textFields[i], result, i + 1);
      sendMessage(msg);
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);

   msg.deleteAllFields();
   msg.setField(VID_PACKAGE_ID, static_cast<uint32_t>(0));
   sendMessage(msg);
}

void ClientSession::installPackage(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_PACKAGES))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on agent package installation");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   auto fields = std::make_shared<PackageFields>(request);
   wcslcpy(fields->fileName, GetCleanFileName(fields->fileName).cstr(), 256);

   uint32_t rcc = CheckNewPackage(*fields);
   if (rcc != RCC_SUCCESS)
   {
      const wchar_t *reason = (rcc == RCC_INVALID_OBJECT_NAME)         ? L"unacceptable file name"
                              : (rcc == RCC_PACKAGE_ALREADY_INSTALLED) ? L"pakage with same metadata already installed"
                                                                       : L"same file name already used by another package";
      debugPrintf(5, L"Cannot install agent package file \"%ls\" (%ls)", fields->fileName, reason);
      sendResult(request.getId(), rcc);
      return;
   }
   String path;
   if (!GetPackageFilePath(fields->fileName, &path))
   {
      debugPrintf(5, L"Cannot install agent package file \"%ls\" (unacceptable file name)", fields->fileName);
      sendResult(request.getId(), RCC_INVALID_OBJECT_NAME);
      return;
   }
   uint32_t packageId = CreateUniqueId(IDG_PACKAGE);
   if (packageId == 0)
   {
      sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   if (!HoldUploadFileName(fields->fileName))
   {
      debugPrintf(5, L"Cannot install agent package file \"%ls\" (same file name already used by another package)", fields->fileName);
      sendResult(request.getId(), RCC_PACKAGE_FILE_EXISTS);
      return;
   }

   auto self = std::make_shared<ServerDownloadFileInfo *>(nullptr);
   auto file = new ServerDownloadFileInfo(path.cstr(), [self, fields](const wchar_t *fileName, uint32_t, bool success)
                                          { CompletePackageUpload(*self, *fields, fileName, success); });
   *self = file;
   if (!file->open())
   {
      debugPrintf(5, L"Cannot install agent package file \"%ls\" (I/O error)", fields->fileName);
      ReleaseUploadFileName(fields->fileName);
      delete file;
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   file->setId(packageId);
   if (!registerServerFileTransfer(request.getId(), file))
   {
      sendResult(request.getId(), RCC_IO_ERROR);
      return;
   }
   sendResult(request.getId(), RCC_SUCCESS, VID_PACKAGE_ID, packageId);
   writeAuditLog(L"SYSCFG", true, 0, L"New agent package \"%ls\" [%u] version \"%ls\" for platform \"%ls\" installed", fields->name,
                 packageId, fields->version, fields->platform);
}

void ClientSession::updatePackageMetadata(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_PACKAGES))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on agent package metadata update");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t packageId = request.getFieldAsUInt32(VID_PACKAGE_ID);
   PackageFields fields(request);
   if (!IsValidPackageId(packageId))
   {
      sendResult(request.getId(), RCC_INVALID_PACKAGE_ID);
      return;
   }
   if (!IsValidObjectName(fields.name, false))
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_NAME);
      return;
   }
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = false;
   db_statement_t *statement =
       DBPrepare(hdb, L"UPDATE agent_pkg SET pkg_name=?,version=?,description=?,platform=?,pkg_type=?,command=? WHERE pkg_id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, fields.name, DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, fields.version, DB_BIND_STATIC);
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, fields.description, DB_BIND_STATIC);
      DBBind(statement, 4, DB_SQLTYPE_VARCHAR, fields.platform, DB_BIND_STATIC);
      DBBind(statement, 5, DB_SQLTYPE_VARCHAR, fields.type, DB_BIND_STATIC);
      DBBind(statement, 6, DB_SQLTYPE_VARCHAR, fields.command.c_str(), DB_BIND_STATIC, 4000);
      DBBind(statement, 7, DB_SQLTYPE_INTEGER, packageId);
      success = DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (success)
      writeAuditLog(L"SYSCFG", true, 0, L"Agent package \"%ls\" [%u] version \"%ls\" for platform \"%ls\" updated", fields.name, packageId,
                    fields.version, fields.platform);
   sendResult(request.getId(), success ? RCC_SUCCESS : RCC_DB_FAILURE);
}

void ClientSession::removePackage(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_PACKAGES))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on agent package removal");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t packageId = request.getFieldAsUInt32(VID_PACKAGE_ID);
   uint32_t rcc = UninstallPackage(packageId);
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"Agent package [%u] removed", packageId);
   sendResult(request.getId(), rcc);
}
