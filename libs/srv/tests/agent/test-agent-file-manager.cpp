// The test agent's file manager: a folder's entries under the file root,
// in one reply or, when the server asks, one part per entry; and renaming a
// file. The option "file-manager-error" makes both answer that agent error.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Serves folder listings and renames on the real directory behind the configured file root. Both
// handlers look up the configured error first and, if one is set, answer it without touching the
// disk; otherwise they turn names from the request into paths under the root and work on those. No
// state is kept between requests.
std::string FileRootPath(TestAgentSession &session, const OVCPMessage &request, uint32_t fieldId)
{
   char name[1024];
   request.getFieldAsUtf8String(fieldId, name, sizeof(name));
   return session.config().fileRoot + "/" + name;
}

uint32_t ConfiguredError(TestAgentSession &session)
{
   // An unset option reads as 0, meaning no error; text that does not start with a number makes
   // stoul throw.
   return static_cast<uint32_t>(std::stoul(session.config().option("file-manager-error", "0")));
}

std::vector<std::string> FolderEntries(const std::string &path)
{
   std::vector<std::string> names;
   DIR *dir = opendir(path.c_str());
   // A folder that cannot be opened gives an empty list, so the server gets the same successful
   // reply as for an empty folder.
   if (dir == nullptr)
      return names;
   while (struct dirent *entry = readdir(dir))
      if ((std::string(entry->d_name) != ".") && (std::string(entry->d_name) != ".."))
         names.push_back(entry->d_name);
   closedir(dir);
   // readdir promises no order; sorting gives the same sequence for the same entries.
   std::sort(names.begin(), names.end());
   return names;
}

// Entries as names from VID_LIST_BASE with their count in VID_NUM_ELEMENTS.
void TestAgentFolderContent(TestAgentSession &session, OVCPMessage *request)
{
   uint32_t error = ConfiguredError(session);
   if (error != ERR_SUCCESS)
   {
      session.reply(*request, error);
      return;
   }
   std::vector<std::string> names = FolderEntries(FileRootPath(session, *request, VID_FILE_NAME));
   if (request->getFieldAsBoolean(VID_MULTIPART))
   {
      // For entries a and b two parts go out under the request's id, each with one name at
      // VID_LIST_BASE, and just the second ends the sequence. An empty folder sends no part, which
      // leaves the reply after the loop.
      for (size_t i = 0; i < names.size(); i++)
      {
         OVCPMessage part(CMD_REQUEST_COMPLETED, request->getId());
         part.setField(VID_RCC, static_cast<uint32_t>(ERR_SUCCESS));
         part.setField(VID_MULTIPART, true);
         part.setFieldFromUtf8String(VID_LIST_BASE, names[i].c_str());
         part.setField(VID_NUM_ELEMENTS, 1u);
         if (i + 1 == names.size())
            part.setEndOfSequence();
         session.sendMessage(&part);
      }
      session.reply(*request, ERR_SUCCESS);
      return;
   }
   session.reply(*request, ERR_SUCCESS,
                 [&names](OVCPMessage &reply)
                 {
                    for (size_t i = 0; i < names.size(); i++)
                       reply.setFieldFromUtf8String(VID_LIST_BASE + static_cast<uint32_t>(i), names[i].c_str());
                    reply.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(names.size()));
                 });
}
TestAgentHandlerRegistration s_folderContentHandler(CMD_GET_AGENT_FOLDER_CONTENT, TestAgentFolderContent);

void TestAgentRenameFile(TestAgentSession &session, OVCPMessage *request)
{
   uint32_t error = ConfiguredError(session);
   // A configured error skips the rename, so the file keeps its name. POSIX rename replaces an
   // existing target file, and that counts as success.
   if (error == ERR_SUCCESS)
      error = (rename(FileRootPath(session, *request, VID_FILE_NAME).c_str(), FileRootPath(session, *request, VID_NEW_FILE_NAME).c_str()) == 0)
                 ? ERR_SUCCESS
                 : ERR_IO_FAILURE;
   session.reply(*request, error);
}
TestAgentHandlerRegistration s_renameFileHandler(CMD_RENAME_AGENT_FILE, TestAgentRenameFile);
} // namespace
