// File delivery policies: the content lists a tree of directories and
// files that must exist on the agent's host; the bodies live in the
// server's file store ("files" below the data folder, one file
// "FileDelivery-<GUID>" per policy file, readable by the server's account
// only). Deployment deletes the listed paths, uploads what differs from
// the agent's copy and sets owner and permissions; it always compares
// content and never looks at versions.
//
// Content:
//   <FileDeliveryPolicy><elements><element name="/opt/app"><children>
//     <element name="run.sh"><guid>...</guid><permissions>493</permissions>
//       <owner>app</owner><ownerGroup>app</ownerGroup></element>
//   </children></element></elements>
//   <filesToDelete><path>/opt/app/old.sh</path></filesToDelete></FileDeliveryPolicy>
// An element with a null or empty GUID is a directory; "pendingDelete"
// hides an element and everything below it.
//
// Thread-safety: as GenericAgentPolicy; store files are read and written
// outside the policy lock.
//
// deploy itself, the part that reads the node, is defined with the nodes
// (core/nodes/file-delivery-policy-target.cpp).
#pragma once

#include "ovcore-comm-agent-policy.h"

#include <vector>

class AgentConnectionEx;
class Config;

// Size limit of imported and exported bodies (AgentPolicy.MaxFileSize).
#define DEFAULT_POLICY_MAX_FILE_SIZE UINT64_C(0x8000000)

// One file of a policy, in document order.
struct FileInfo
{
   uuid guid;
   uuid newGuid; // null unless the list was built with renewal
   String path;  // directory names each followed by "/", then the file name
   uint32_t permissions = 0;
   String owner; // empty: none
   String ownerGroup;
};

class FileDeliveryPolicy : public GenericAgentPolicy
{
 public:
   using GenericAgentPolicy::GenericAgentPolicy;

   void importAdditionalData(const ConfigEntry *config, ImportContext *context) override;
   void importAdditionalData(json_t *data, ImportContext *context) override;
   void exportAdditionalData(json_t *record, StringList *problems) const override;
   // The row goes in the caller's transaction, the stored bodies only once
   // it committed: a failed delete never leaves a policy without its files.
   bool deleteFromDatabase(db_handle_t *hdb) override;
   // With VID_RENEW_FILE_GUIDS (after a client copied the policy) every
   // file gets a new GUID and a copy of its body under it.
   uint32_t modifyFromMessage(const OVCPMessage &msg) override;
   void deploy(std::shared_ptr<AgentPolicyDeploymentData> data) override;
   // Posts SYS_POLICY_VALIDATION_ERROR for every listed file the store lacks.
   void validate() override;

   bool hasFile(const uuid &guid) const;

 private:
   // The deployment once deploy has its node's own connection (null: none):
   // windows for an agent on Windows, the limit in bytes per second.
   void deployOver(const wchar_t *debugId, std::shared_ptr<AgentConnectionEx> connection, bool windows, uint32_t bandwidthLimit);
};

// The files of a content (empty for none or content that does not parse).
// With renewGuids every file gets a new GUID, also in *document when given.
std::vector<FileInfo> BuildFileList(const char *content, bool renewGuids, Config *document = nullptr);
// The paths under "/filesToDelete".
std::vector<String> BuildDeletionList(const char *content);

// Checks one imported body (name, hash, size against the limit, Base64,
// optional zlib) and stores it; every failure is a warning in the context.
// references holds the GUIDs the content names; the file's is struck off.
void ImportFileData(const wchar_t *name, const char *data, uint64_t size, bool compressed, const uint8_t *hash, uint64_t limit,
                    std::vector<uuid> *references, ImportContext *context, const wchar_t *policyName);

// The store's folder, created for the server's account only when missing,
// and the path of one body in it.
String GetPolicyFileStore();
String GetPolicyFilePath(const uuid &fileGuid);
