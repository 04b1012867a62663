// A file delivery policy's content and its bodies in the file store: the
// file list, GUID renewal after a copy, deletion and validation.
#include "ovcore-comm-file-delivery-policy.h"
#include "ovcore-comm-data-folders.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-objects.h"

#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

// Turns the policy's XML content into lists of files and keeps the file store in step with it.
// BuildFileList parses the content and walks its elements through WalkDirectory and CollectFiles,
// which call each other and share one path buffer. The policy's methods build that list under
// m_lock; renewal and validation then touch the disk after releasing it, and deletion waits for
// the database commit. GetPolicyFilePath ties a GUID to its store file here as well as in import
// and export.
String GetPolicyFileStore()
{
   return GetPrivateDataFolder(L"files");
}

// Changing the name pattern would leave files already in the store out of reach.
String GetPolicyFilePath(const uuid &fileGuid)
{
   wchar_t guidText[64];
   std::filesystem::path path = std::filesystem::path(GetPolicyFileStore().cstr()) / (std::wstring(L"FileDelivery-") + fileGuid.toString(guidText));
   return String(path.wstring().c_str());
}

// Null or empty content gives false without a parse, so callers treat it as a policy with no
// files.
static bool LoadContent(const char *content, Config *document)
{
   return (content != nullptr) && (content[0] != 0) &&
          document->loadXmlConfigFromMemory(content, strlen(content), nullptr, "FileDeliveryPolicy", false);
}

static void CollectFiles(const ConfigEntry &directory, StringBuffer *path, bool renewGuids, std::vector<FileInfo> *files);

// A directory's name and "/" extend the path for its children, whatever
// the name ends with.
static void WalkDirectory(const ConfigEntry &element, StringBuffer *path, bool renewGuids, std::vector<FileInfo> *files)
{
   ConfigEntry *children = element.findEntry(L"children");
   // pendingDelete is tested here as well as in CollectFiles because BuildFileList passes
   // top-level elements straight to this function. A marked directory drops its whole subtree.
   if (element.getSubEntryValueAsBoolean(L"pendingDelete") || (children == nullptr))
      return;
   // The length is kept so the shared buffer can be cut back for the next sibling: "etc/" has
   // length 4, grows to "etc/app/" for the children of "app", and returns to "etc/".
   size_t length = path->length();
   path->append(element.getAttribute(L"name"));
   path->append(L'/');
   CollectFiles(*children, path, renewGuids, files);
   path->removeRange(length);
}

static void CollectFiles(const ConfigEntry &directory, StringBuffer *path, bool renewGuids, std::vector<FileInfo> *files)
{
   for (int i = 0; i < directory.getChildCount(); i++)
   {
      ConfigEntry &child = *directory.getChild(i);
      if (child.getSubEntryValueAsBoolean(L"pendingDelete"))
         continue;
      uuid guid = uuid::parse(child.getSubEntryValue(L"guid", 0, L""));
      // What has no valid GUID is taken for a directory; if it has no children either, the walk
      // adds nothing.
      if (guid.isNull())
      {
         WalkDirectory(child, path, renewGuids, files);
         continue;
      }
      FileInfo file;
      file.guid = guid;
      file.path = String(path->cstr()) + child.getAttribute(L"name");
      file.permissions = child.getSubEntryValueAsUInt(L"permissions");
      file.owner = child.getSubEntryValue(L"owner", 0, L"");
      file.ownerGroup = child.getSubEntryValue(L"ownerGroup", 0, L"");
      if (renewGuids)
      {
         // The old GUID stays in file.guid beside the new one, because the caller needs both to
         // copy the stored body.
         file.newGuid = uuid::generate();
         wchar_t guidText[64];
         // The change is made in the parsed document, not in the content text, so the caller must
         // serialise that document to keep it.
         child.createEntry(L"guid")->setValue(file.newGuid.toString(guidText));
      }
      files->push_back(std::move(file));
   }
}

// With renewGuids the caller should pass its own document, since the renewed GUIDs in the local
// one are lost on return. Content that does not parse gives an empty list.
std::vector<FileInfo> BuildFileList(const char *content, bool renewGuids, Config *document)
{
   std::vector<FileInfo> files;
   Config ownDocument;
   Config *parsed = (document != nullptr) ? document : &ownDocument;
   if (!LoadContent(content, parsed))
      return files;
   ConfigEntry *elements = parsed->getEntry(L"/elements");
   if ((elements == nullptr) || (elements->getChildCount() == 0))
      return files;
   ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"Found elements");
   for (int i = 0; i < elements->getChildCount(); i++)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"Building file list");
      StringBuffer path;
      // Each top-level element is walked as a directory with a fresh path, so paths start with
      // that element's name.
      WalkDirectory(*elements->getChild(i), &path, renewGuids, &files);
   }
   return files;
}

std::vector<String> BuildDeletionList(const char *content)
{
   std::vector<String> paths;
   Config document;
   if (!LoadContent(content, &document))
      return paths;
   ConfigEntry *entries = document.getEntry(L"/filesToDelete");
   for (int i = 0; (entries != nullptr) && (i < entries->getChildCount()); i++)
   {
      ConfigEntry &entry = *entries->getChild(i);
      // Where an entry holds several values, the last one is used.
      const wchar_t *path = entry.getValue(entry.getValueCount() - 1);
      // 5 is the length of "path#", so "path" and "path#2" are accepted in any letter case, while
      // "paths" is not.
      bool isPath = !wcscasecmp(entry.getName(), L"path") || !wcsncasecmp(entry.getName(), L"path#", 5);
      if (isPath && (path != nullptr) && (path[0] != 0))
         paths.push_back(String(path));
   }
   return paths;
}

// Parses the content anew on each call and holds the lock throughout; files marked pendingDelete
// do not count as present.
bool FileDeliveryPolicy::hasFile(const uuid &guid) const
{
   LockGuard guard(m_lock);
   for (const FileInfo &file : BuildFileList(m_content, false))
      if (file.guid.equals(guid))
         return true;
   return false;
}

uint32_t FileDeliveryPolicy::modifyFromMessage(const OVCPMessage &msg)
{
   // The base class goes first, so the renewal works on the content as the message left it.
   uint32_t rcc = GenericAgentPolicy::modifyFromMessage(msg);
   if (!msg.getFieldAsBoolean(VID_RENEW_FILE_GUIDS))
      return rcc;
   std::vector<FileInfo> files;
   {
      LockGuard guard(m_lock);
      if ((m_content == nullptr) || (m_content[0] == 0))
         return rcc;
      Config document;
      // The document is passed in so that the XML created next carries the new GUIDs.
      files = BuildFileList(m_content, true, &document);
      String xml = document.createXml("FileDeliveryPolicy");
      free(m_content);
      m_content = UTF8StringFromWideString(xml.cstr());
   }
   // The copies run outside the lock, so slow disk work does not block other users of the content.
   // Copying rather than renaming leaves the old body for a policy that still refers to it.
   for (const FileInfo &file : files)
   {
      wchar_t oldText[64], newText[64];
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::modifyFromMessage(): copy file and update GUID from %ls to %ls",
                      file.guid.toString(oldText), file.newGuid.toString(newText));
      std::error_code error;
      // With an error_code a failed copy does not throw, and the loop goes on to the next file;
      // validate() reports a body that is absent.
      std::filesystem::copy_file(GetPolicyFilePath(file.guid).cstr(), GetPolicyFilePath(file.newGuid).cstr(),
                                 std::filesystem::copy_options::overwrite_existing, error);
   }
   return rcc;
}

bool FileDeliveryPolicy::deleteFromDatabase(db_handle_t *hdb)
{
   if (!GenericAgentPolicy::deleteFromDatabase(hdb))
      return false;
   std::vector<FileInfo> files;
   {
      LockGuard guard(m_lock);
      // The list is taken now, while the content is at hand, for use after the commit.
      files = BuildFileList(m_content, false);
   }
   // Removing files cannot be rolled back, so it waits for the commit; a policy whose deletion is
   // undone still has its bodies. The list is captured by value because the callback must not
   // depend on this method's locals.
   DBAfterCommit(hdb,
                 [files]
                 {
                    for (const FileInfo &file : files)
                    {
                       String path = GetPolicyFilePath(file.guid);
                       std::error_code error;
                       std::filesystem::remove(path.cstr(), error);
                       ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::deleteFromDatabase(): file %ls removed from file store",
                                       path.cstr());
                    }
                 });
   return true;
}

void FileDeliveryPolicy::validate()
{
   std::vector<FileInfo> files;
   {
      LockGuard guard(m_lock);
      // Only null content ends here; an empty string goes on and gives an empty list.
      if (m_content == nullptr)
      {
         ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::validate(): empty content");
         return;
      }
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 6, L"FileDeliveryPolicy::validate(): preparing file list");
      files = BuildFileList(m_content, false);
   }
   for (const FileInfo &file : files)
   {
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::validate(): processing file path %ls", file.path.cstr());
      String storePath = GetPolicyFilePath(file.guid);
      std::error_code error;
      // This overload returns false on an error too, so a file whose state cannot be read is also
      // reported as missing.
      if (std::filesystem::exists(storePath.cstr(), error))
         continue;
      ovlog_debug_tag(AGENT_POLICY_DEBUG_TAG, 4, L"FileDeliveryPolicy::validate(): failed to find file %ls", storePath.cstr());
      wchar_t additionalInfo[260], guidText[64];
      swprintf(additionalInfo, 260, L"Missing policy file %ls", storePath.cstr());
      // One event is posted per missing file, from the cluster object when its id is non-zero and
      // otherwise from the management node.
      EventBuilder(SYS_POLICY_VALIDATION_ERROR, (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode)
          .param(L"templateName", getOwnerName(L"UNKNOWN").cstr())
          .param(L"templateId", m_ownerId)
          .param(L"policyName", m_name)
          .param(L"policyType", m_type)
          .param(L"policyId", m_guid.toString(guidText))
          .param(L"additionalInfo", additionalInfo)
          .post();
   }
}
