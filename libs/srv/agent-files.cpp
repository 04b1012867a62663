// File management on the agent: owner and permission changes, fingerprints,
// file-set details, cancelled file monitors.
#include "agent-files.h"
#include "ovsrv-agent-connection.h"

#include <ovarray.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovstrlist.h>

#include <cstring>
#include <cwchar>

const wchar_t *RemoteFileBaseName(const wchar_t *path)
{
   const wchar_t *name = path;
   for (const wchar_t *p = path; *p != 0; p++)
   {
      if ((*p == L'/') || (*p == L'\\'))
         name = p + 1;
   }
   return name;
}

RemoteFileInfo::RemoteFileInfo(const wchar_t *name)
    : name(MemCopyStringW(name)), size(0), modificationTime(0), hash{}, status(0), permissions(0), owner(nullptr), group(nullptr)
{
}

RemoteFileInfo::RemoteFileInfo(OVCPMessage *reply, uint32_t fieldBase, const wchar_t *name) : RemoteFileInfo(name)
{
   status = reply->getFieldAsUInt32(fieldBase);
   if (status != 0)
      return;
   size = reply->getFieldAsUInt64(fieldBase + 1);
   modificationTime = reply->getFieldAsTime(fieldBase + 2);
   reply->getFieldAsBinary(fieldBase + 3, hash, sizeof(hash));
   permissions = reply->getFieldAsUInt32(fieldBase + 4);
   owner = reply->getFieldAsString(fieldBase + 5);
   group = reply->getFieldAsString(fieldBase + 6);
}

RemoteFileInfo::~RemoteFileInfo()
{
   MemFree(name);
   MemFree(owner);
   MemFree(group);
}

// The file and the owner to give it; a null user or group stays as it is.
static void SetFileOwnershipFields(OVCPMessage *request, const wchar_t *file, bool allowPathExpansion, const wchar_t *user,
                                   const wchar_t *group)
{
   request->setField(VID_FILE_NAME, file);
   request->setField(VID_ALLOW_PATH_EXPANSION, allowPathExpansion);
   if (user != nullptr)
      request->setField(VID_USER_NAME, user);
   if (group != nullptr)
      request->setField(VID_GROUP_NAME, group);
}

uint32_t AgentConnection::changeFileOwner(const wchar_t *file, bool allowPathExpansion, const wchar_t *user, const wchar_t *group)
{
   OVCPMessage request(CMD_CHANGE_FILE_OWNER, 0, m_protocolVersion);
   SetFileOwnershipFields(&request, file, allowPathExpansion, user, group);
   return executeRequest(&request);
}

uint32_t AgentConnection::changeFilePermissions(const wchar_t *file, bool allowPathExpansion, uint32_t permissions, const wchar_t *user,
                                                const wchar_t *group)
{
   OVCPMessage request(CMD_CHANGE_FILE_PERMISSIONS, 0, m_protocolVersion);
   SetFileOwnershipFields(&request, file, allowPathExpansion, user, group);
   request.setField(VID_FILE_PERMISSIONS, permissions);
   return executeRequest(&request);
}

uint32_t AgentConnection::getFileFingerprint(const wchar_t *file, RemoteFileFingerprint *fingerprint)
{
   OVCPMessage request(CMD_GET_AGENT_FILE_INFO, 0, m_protocolVersion);
   request.setField(VID_FILE_NAME, file);
   OVCPMessage *reply = nullptr;
   uint32_t rcc = executeRequest(&request, &reply);
   if (rcc != ERR_SUCCESS)
      return rcc;
   memset(fingerprint, 0, sizeof(RemoteFileFingerprint));
   fingerprint->size = reply->getFieldAsUInt64(VID_FILE_SIZE);
   fingerprint->crc32 = reply->getFieldAsUInt32(VID_FILE_CRC32);
   reply->getFieldAsBinary(VID_FILE_MD5, fingerprint->md5, sizeof(fingerprint->md5));
   reply->getFieldAsBinary(VID_FILE_SHA256, fingerprint->sha256, sizeof(fingerprint->sha256));
   // A longer head than the buffer is cut, never stored beyond it.
   fingerprint->dataSize = reply->getFieldAsBinary(VID_FILE_DATA, fingerprint->data, sizeof(fingerprint->data));
   delete reply;
   return ERR_SUCCESS;
}

uint32_t AgentConnection::getFileSetInfo(const StringList &files, bool allowPathExpansion, ObjectArray<RemoteFileInfo> **info)
{
   *info = nullptr;
   OVCPMessage request(CMD_GET_FILE_SET_DETAILS, 0, m_protocolVersion);
   request.setField(VID_ALLOW_PATH_EXPANSION, allowPathExpansion);
   files.fillMessage(&request, 0x10000000, VID_NUM_ELEMENTS);
   OVCPMessage *reply = nullptr;
   uint32_t rcc = executeRequest(&request, &reply, false);
   if (rcc != ERR_SUCCESS)
      return rcc;
   if (reply->getFieldAsInt32(VID_NUM_ELEMENTS) != files.size())
   {
      delete reply;
      return ERR_INTERNAL_ERROR;
   }
   *info = new ObjectArray<RemoteFileInfo>(files.size(), 16, Ownership::True);
   for (int i = 0; i < files.size(); i++)
      (*info)->add(new RemoteFileInfo(reply, 0x10000000 + 10 * static_cast<uint32_t>(i), files.get(i)));
   delete reply;
   return ERR_SUCCESS;
}

uint32_t AgentConnection::cancelFileMonitoring(const wchar_t *file)
{
   OVCPMessage request(CMD_CANCEL_FILE_MONITORING, 0, m_protocolVersion);
   request.setField(VID_FILE_NAME, file);
   return executeRequest(&request);
}
