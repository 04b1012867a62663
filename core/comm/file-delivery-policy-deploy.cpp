// Bringing an agent's files in step with a file delivery policy: listed
// paths are deleted, bodies that differ from the agent's copy uploaded,
// owner and permissions corrected. Windows agents report owners as
// "DOMAIN\user" and permissions without execute bits, so those are
// compared only as far as they can be.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-file-delivery-policy.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovfilehash.h>
#include <ovlog.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

#include <cstring>
#include <utility>

#define PERMISSION_BITS 0x1FFu
#define OWNER_READ_WRITE 0x003u
#define GROUP_READ_WRITE 0x018u
#define OTHERS_READ_WRITE 0x0C0u

namespace
{
// One run: the connection and whether every step succeeded.
struct DeploymentRun
{
   const wchar_t *debugId;
   std::shared_ptr<AgentConnectionEx> connection;
   bool windows;
   uint32_t bandwidthLimit;
   int failures = 0;
};
} // namespace

static const wchar_t *OrNull(const String &text)
{
   return text.isEmpty() ? L"(null)" : text.cstr();
}

static const wchar_t *NullIfEmpty(const String &text)
{
   return text.isEmpty() ? nullptr : text.cstr();
}

static void DeleteAgentFile(DeploymentRun *run, const String &path)
{
   ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): deleting file %ls from agent", run->debugId, path.cstr());
   OVCPMessage request(CMD_DELETE_AGENT_FILE, run->connection->generateRequestId(), run->connection->getProtocolVersion());
   request.setField(VID_FILE_NAME, path.cstr());
   request.setField(VID_ALLOW_PATH_EXPANSION, static_cast<int16_t>(1));
   std::unique_ptr<OVCPMessage> reply(run->connection->customRequest(&request));
   if (reply == nullptr)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): timeout waiting for agent response while deleting file %ls",
                      run->debugId, path.cstr());
      run->failures++;
      return;
   }
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc == ERR_SUCCESS)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): file %ls deleted from agent", run->debugId, path.cstr());
      return;
   }
   ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): cannot delete file %ls from agent (%ls)", run->debugId, path.cstr(),
                   AgentErrorCodeToText(rcc));
   run->failures++;
}

static bool OwnerDiffers(const FileInfo &file, const RemoteFileInfo &remote, bool windows)
{
   const wchar_t *remoteOwner = (remote.owner != nullptr) ? remote.owner : L"";
   if (file.owner.isEmpty())
      return false;
   if (windows)
      return (wcschr(file.owner.cstr(), L'\\') != nullptr) && (wcscasecmp(file.owner.cstr(), remoteOwner) != 0);
   return wcscmp(file.owner.cstr(), remoteOwner) != 0;
}

static bool OwnershipNeedsChange(const FileInfo &file, const RemoteFileInfo &remote, bool windows, uint32_t lastResult)
{
   bool ownerDiffers = OwnerDiffers(file, remote, windows);
   if ((remote.status == ERR_FILE_STAT_FAILED) && (lastResult == ERR_SUCCESS))
      return !file.owner.isEmpty() || (!windows && !file.ownerGroup.isEmpty()) || ownerDiffers;
   const wchar_t *remoteGroup = (remote.group != nullptr) ? remote.group : L"";
   return ownerDiffers || (!windows && !file.ownerGroup.isEmpty() && (wcscmp(file.ownerGroup.cstr(), remoteGroup) != 0));
}

// Windows keeps no execute bits and has no owner or group bits unless the
// file names an owner or group.
static uint32_t ComparedPermissionBits(const FileInfo &file, bool windows)
{
   if (!windows)
      return 0xFFFFFFFFu;
   uint32_t mask = OTHERS_READ_WRITE | ~PERMISSION_BITS;
   if (!file.owner.isEmpty())
      mask |= OWNER_READ_WRITE;
   if (!file.ownerGroup.isEmpty())
      mask |= GROUP_READ_WRITE;
   return mask;
}

static String PermissionText(uint32_t permissions)
{
   wchar_t text[10];
   wcscpy(text, L"rwxrwxrwx");
   for (int bit = 0; bit < 9; bit++)
      if ((permissions & (1u << bit)) == 0)
         text[bit] = L'-';
   return String(text);
}

// Logs the outcome of one agent request of the run and counts a failure.
static uint32_t ReportStep(DeploymentRun *run, uint32_t rcc, const wchar_t *success, const wchar_t *failure)
{
   if (rcc == ERR_SUCCESS)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): %ls", run->debugId, success);
      return ERR_SUCCESS;
   }
   ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): %ls (%ls)", run->debugId, failure, AgentErrorCodeToText(rcc));
   run->failures++;
   return rcc;
}

static uint32_t UploadFile(DeploymentRun *run, const FileInfo &file, const RemoteFileInfo &remote)
{
   String storePath = GetPolicyFilePath(file.guid);
   uint8_t localHash[MD5_DIGEST_SIZE];
   if (!CalculateFileMD5Hash(storePath.cstr(), localHash))
      return ERR_SUCCESS;
   if ((remote.status == ERR_SUCCESS) && (memcmp(remote.hash, localHash, MD5_DIGEST_SIZE) == 0))
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): remote file %ls and local file %ls are the same, synchronization skipped",
                      run->debugId, remote.name, storePath.cstr());
      return ERR_SUCCESS;
   }
   ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): uploading %ls", run->debugId, file.path.cstr());
   uint32_t rcc = run->connection->uploadFile(storePath.cstr(), remote.name, true, nullptr, OVCP_COMPRESSION_NONE, run->bandwidthLimit);
   return ReportStep(run, rcc, L"upload completed", L"upload failed");
}

static uint32_t ChangeOwnership(DeploymentRun *run, const FileInfo &file, const RemoteFileInfo &remote)
{
   ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): changing ownership for %ls to %ls:%ls", run->debugId, file.path.cstr(),
                   OrNull(file.owner), OrNull(file.ownerGroup));
   uint32_t rcc = run->connection->changeFileOwner(remote.name, true, NullIfEmpty(file.owner), NullIfEmpty(file.ownerGroup));
   return ReportStep(run, rcc, L"ownership changed", L"cannot change file ownership");
}

static uint32_t ChangePermissions(DeploymentRun *run, const FileInfo &file, const RemoteFileInfo &remote)
{
   ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 5, L"FileDeliveryPolicy::deploy(%ls): changing permissions for %ls to %ls", run->debugId, file.path.cstr(),
                   PermissionText(file.permissions).cstr());
   uint32_t rcc =
       run->connection->changeFilePermissions(remote.name, true, file.permissions, NullIfEmpty(file.owner), NullIfEmpty(file.ownerGroup));
   return ReportStep(run, rcc, L"permissions changed", L"cannot change permissions");
}

static void SynchronizeFile(DeploymentRun *run, const FileInfo &file, const RemoteFileInfo &remote)
{
   if ((remote.status != ERR_SUCCESS) && (remote.status != ERR_FILE_STAT_FAILED))
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deploy(%ls): file %ls with status %d skipped", run->debugId, remote.name,
                      remote.status);
      return;
   }
   uint32_t lastResult = UploadFile(run, file, remote);
   if (OwnershipNeedsChange(file, remote, run->windows, lastResult))
      lastResult = ChangeOwnership(run, file, remote);
   uint32_t mask = ComparedPermissionBits(file, run->windows);
   if ((file.permissions & mask) != (remote.permissions & mask))
      ChangePermissions(run, file, remote);
}

// The agent's records of all files, in the list's order; null after a
// logged failure.
static ObjectArray<RemoteFileInfo> *GetRemoteFiles(DeploymentRun *run, const std::vector<FileInfo> &files)
{
   StringList paths;
   for (const FileInfo &file : files)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deploy(%ls): processing file path %ls", run->debugId, file.path.cstr());
      paths.add(file.path.cstr());
   }
   ObjectArray<RemoteFileInfo> *remoteFiles = nullptr;
   uint32_t rcc = run->connection->getFileSetInfo(paths, true, &remoteFiles);
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deploy(%ls): call to AgentConnection::getFileSetInfo failed (%ls)", run->debugId,
                      AgentErrorCodeToText(rcc));
      return nullptr;
   }
   if (remoteFiles->size() != static_cast<int>(files.size()))
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4,
                      L"FileDeliveryPolicy::deploy(%ls): inconsistent number of elements returned by AgentConnection::getFileSetInfo "
                      L"(expected %d, returned %d)",
                      run->debugId, static_cast<int>(files.size()), remoteFiles->size());
      delete remoteFiles;
      return nullptr;
   }
   return remoteFiles;
}

void FileDeliveryPolicy::deployOver(const wchar_t *debugId, std::shared_ptr<AgentConnectionEx> connection, bool windows,
                                    uint32_t bandwidthLimit)
{
   DeploymentRun run{debugId, std::move(connection), windows, bandwidthLimit};
   if (run.connection == nullptr)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deploy(%ls): failed - no connection to agent", debugId);
      return;
   }

   std::vector<FileInfo> files;
   std::vector<String> deletions;
   {
      LockGuard guard(m_lock);
      if (m_content == nullptr)
      {
         ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deploy(%ls): empty content)", debugId);
         run.connection->disconnect();
         return;
      }
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 6, L"FileDeliveryPolicy::deploy(%ls): preparing file list", debugId);
      files = BuildFileList(m_content, false);
      deletions = BuildDeletionList(m_content);
   }

   for (const String &path : deletions)
   {
      if (IsServerFlagSet(AF_SHUTDOWN))
         break;
      DeleteAgentFile(&run, path);
   }
   std::unique_ptr<ObjectArray<RemoteFileInfo>> remoteFiles(GetRemoteFiles(&run, files));
   if (remoteFiles == nullptr)
   {
      run.connection->disconnect();
      return;
   }
   for (size_t i = 0; (i < files.size()) && !IsServerFlagSet(AF_SHUTDOWN); i++)
      SynchronizeFile(&run, files[i], *remoteFiles->get(static_cast<int>(i)));
   run.connection->disconnect();

   if (run.failures == 0)
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deploy(%ls): policy successfully deployed", debugId);
   else
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deploy(%ls): policy deployment failed (%d steps failed)", debugId, run.failures);
}
