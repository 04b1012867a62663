// Uploading a file from the server's file store to a node's agent as a background task, with
// progress, a bandwidth limit, and retries scheduled while any remain.
#include "ovcore-nodes-file-upload.h"

#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-comm.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-file-delivery-policy.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-scheduler.h"

#include <ovbgtask.h>
#include <ovlog.h>
#include <ovsrv-agent-errors.h>
#include <ovstreamcomp.h>

#include <filesystem>
#include <string>
#include <vector>

// Runs file uploads to agents as background tasks and keeps failed ones alive through the
// scheduler. StartFileUploadToAgent and UploadFileTask both build a FileUploadJob and hand it to
// StartJob, which queues run() on the file transfer pool. When run() cannot connect or the upload
// fails, scheduleRetry() writes the job out as comma-separated text into a one-time task.
// UploadFileTask rebuilds a job from text of that form, so createParameters() and the parsing
// constructor must agree on the order and escaping of the elements.
#define DEBUG_TAG L"file.upload"

#define UPLOAD_RETRY_DELAY 600

namespace
{
// Makes a value fit to stand between commas. The percent sign has to be escaped along with the
// comma, or a name that really contains "%2C" would come back with a comma in it. For example,
// "a,b%.txt" becomes "a%2Cb%25.txt".
std::wstring EscapeParameter(const wchar_t *text)
{
   std::wstring escaped;
   for (const wchar_t *c = text; *c != 0; c++)
   {
      if (*c == L'%')
         escaped += L"%25";
      else if (*c == L',')
         escaped += L"%2C";
      else
         escaped += *c;
   }
   return escaped;
}

// Reverses EscapeParameter in a single pass, so text produced by one replacement is not decoded
// again: "%252C" gives "%2C", not a comma. A percent sign that starts none of the known codes is
// kept as it is.
std::wstring UnescapeParameter(const std::wstring &text)
{
   std::wstring plain;
   for (size_t i = 0; i < text.size(); i++)
   {
      std::wstring code = text.substr(i, 3);
      if (code == L"%2C" || code == L"%2c" || code == L"%25")
      {
         plain += (code == L"%25") ? L'%' : L',';
         // Together with the loop's own increment this steps over all three characters of the
         // code.
         i += 2;
      }
      else
      {
         plain += text[i];
      }
   }
   return plain;
}

// Cuts at the raw commas first and unescapes each piece afterwards; the other order would split
// names at their own commas. The last piece is added after the loop, so empty text gives one empty
// element and "a," gives two.
std::vector<std::wstring> SplitParameters(const wchar_t *text)
{
   std::vector<std::wstring> elements;
   std::wstring element;
   for (const wchar_t *c = text; *c != 0; c++)
   {
      if (*c == L',')
      {
         elements.push_back(UnescapeParameter(element));
         element.clear();
      }
      else
      {
         element += *c;
      }
   }
   elements.push_back(UnescapeParameter(element));
   return elements;
}
} // namespace

FileUploadJob::FileUploadJob(const std::shared_ptr<Node> &node, const wchar_t *localFile, const wchar_t *remoteFile, uint32_t userId)
    : m_node(node), m_userId(userId)
{
   setFiles(localFile, remoteFile);
}

// Rebuilds a job from the text made by createParameters(): local file, remote file, remaining
// retries. Null parameters count as empty text, which yields one element and so an invalid job.
// Such a job is still constructed, and run() and getDescription() test m_valid before they touch
// the file fields.
FileUploadJob::FileUploadJob(const wchar_t *parameters, const std::shared_ptr<Node> &node, uint32_t userId) : m_node(node), m_userId(userId)
{
   std::vector<std::wstring> elements = SplitParameters((parameters != nullptr) ? parameters : L"");
   if (elements.size() < 2)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"FileUploadJob: invalid job parameters \"%ls\" (nodeId=%d, userId=%d)", (parameters != nullptr) ? parameters : L"",
                      node->getId(), userId);
      m_valid = false;
      return;
   }
   // An empty remote name stands for "none given", the same convention that setFiles() and run()
   // use, so a null name survives the trip through the task text.
   setFiles(elements[0].c_str(), elements[1].empty() ? nullptr : elements[1].c_str());
   // With any other number of elements m_retryCount keeps its initial value.
   if (elements.size() == 3)
      m_retryCount = static_cast<int32_t>(wcstol(elements[2].c_str(), nullptr, 0));
}

// Accepts both kinds of separator whatever the server's platform is, so "C:\tmp\agent.bin" and
// "/tmp/agent.bin" both give "agent.bin".
String FileUploadJob::localNameOf(const wchar_t *localFile)
{
   const wchar_t *name = localFile;
   for (const wchar_t *c = localFile; *c != 0; c++)
      if ((*c == L'/') || (*c == L'\\'))
         name = c + 1;
   return String(name);
}

void FileUploadJob::setFiles(const wchar_t *localFile, const wchar_t *remoteFile)
{
   m_localFile = localFile;
   m_remoteFile = (remoteFile != nullptr) ? remoteFile : L"";
   // The directories of the given path are dropped and the bare name is looked up in the policy
   // file store, while m_localFile keeps the full text for the retry parameters.
   std::filesystem::path path = std::filesystem::path(GetPolicyFileStore().cstr()) / localNameOf(localFile).cstr();
   m_localFilePath = path.wstring().c_str();
   m_info = String::format(L"Local file: %ls; Remote file: %ls", localFile, (remoteFile != nullptr) ? remoteFile : L"(null)");
}

String FileUploadJob::getDescription() const
{
   if (!m_valid)
      return String(L"Invalid job");
   return String(L"Uploading file ") + localNameOf(m_localFile) + L" to " + m_node->getName();
}

bool FileUploadJob::run(BackgroundTask *task)
{
   const wchar_t *nodeName = m_node->getName();
   uint32_t nodeId = m_node->getId();
   // Returns without scheduling a retry, as there are no usable parameters to write into one.
   if (!m_valid)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"File upload to %ls [%u] failed (invalid job configuration)", nodeName, nodeId);
      return false;
   }
   std::shared_ptr<AgentConnectionEx> connection = m_node->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"File upload to %ls [%u] failed (agent connection unavailable) (%ls)", nodeName, nodeId, m_info.cstr());
      scheduleRetry();
      return false;
   }

   // The error_code overload does not throw, so a missing file only sets the size to 0 and the
   // outcome is left to uploadFile().
   std::error_code error;
   uintmax_t size = std::filesystem::file_size(std::filesystem::path(m_localFilePath.cstr()), error);
   m_fileSize = error ? 0 : static_cast<int64_t>(size);
   uint32_t bandwidthLimit = 1024 * m_node->getCustomAttributeAsUInt32(L"SysConfig:Agent.UploadBandwidthLimit", g_agentUploadBandwidthLimit);
   // Progress only moves forward, and values above 100 are ignored, as can happen when the file
   // grows after it was measured. With a size of 2000000 bytes, 500000 sent gives 25 percent. A
   // size of 0 reports 100 and avoids a division by zero.
   auto progress = [this, task](uint64_t sent) {
      int64_t percent = (m_fileSize > 0) ? static_cast<int64_t>(sent * 100 / static_cast<uint64_t>(m_fileSize)) : 100;
      if ((percent <= 100) && (percent > task->getProgress()))
         task->markProgress(static_cast<int>(percent));
   };
   uint32_t rcc = connection->uploadFile(m_localFilePath, m_remoteFile.isEmpty() ? nullptr : m_remoteFile.cstr(), false, progress,
                                         OVCP_COMPRESSION_DEFLATE, bandwidthLimit);
   if (rcc == ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"File upload to %ls [%u] completed (%ls)", nodeName, nodeId, m_info.cstr());
      return true;
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"File upload to %ls [%u] failed (%ls) (%ls)", nodeName, nodeId, AgentErrorCodeToText(rcc), m_info.cstr());
   scheduleRetry();
   return false;
}

String FileUploadJob::createParameters() const
{
   return String((EscapeParameter(m_localFile) + L"," + EscapeParameter(m_remoteFile) + L"," + std::to_wstring(m_retryCount)).c_str());
}

void FileUploadJob::scheduleRetry()
{
   // The count is lowered before createParameters() runs, so the stored task carries the reduced
   // number. Starting from 2, the first failure stores 1, the second stores 0, and the third stops
   // here: three attempts in all.
   int32_t remaining = m_retryCount--;
   if (remaining <= 0)
      return;
   AddOneTimeScheduledTask(L"Upload.File", SchedulerNow() + UPLOAD_RETRY_DELAY, createParameters(), nullptr, m_userId, m_node->getId(),
                           SYSTEM_ACCESS_FULL, L"", nullptr, true);
}

static uint64_t StartJob(const std::shared_ptr<FileUploadJob> &job)
{
   // The lambda holds its own shared pointer to the job, which keeps the job alive until the task
   // is done with it, even though the caller drops its reference at once. An id of 0 tells the
   // caller that no task was created.
   std::shared_ptr<BackgroundTask> task =
      CreateBackgroundTask(g_fileTransferThreadPool, [job](BackgroundTask *t) { return job->run(t); }, job->getDescription());
   return (task != nullptr) ? task->getId() : 0;
}

uint64_t StartFileUploadToAgent(const std::shared_ptr<Node> &node, const wchar_t *localFile, const wchar_t *remoteFile, uint32_t userId)
{
   return StartJob(std::make_shared<FileUploadJob>(node, localFile, remoteFile, userId));
}

void UploadFileTask(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   auto node = std::static_pointer_cast<Node>(FindObjectById(parameters->m_objectId, OBJECT_NODE));
   if (node == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"ScheduledUploadFile: Node with id='%d' not found", parameters->m_objectId);
      return;
   }
   // The rights are tested when the task runs, because the node's access list or the user's rights
   // may have changed since it was scheduled.
   if (!node->checkAccessRights(parameters->m_userId, ACCESS_CONTROL))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"ScheduledUploadFile: Access to node %ls denied", node->getName());
      return;
   }
   StartJob(std::make_shared<FileUploadJob>(parameters->m_persistentData, node, parameters->m_userId));
}
