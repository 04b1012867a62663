// Files sent from the server's file store (the folder "files" below the
// data directory) to a node's agent, each as a background task on the pool
// "FILE-TRANSFER". A failed transfer schedules its own retry as a one-time
// "Upload.File" task ten minutes later until its retries are spent.
//
// Thread-safety: a job is touched only by the worker that runs it.
//
// The retry task's parameter text is "local,remote,retries" with commas and
// percent signs inside the names written "%2C" and "%25", so a name with a
// comma reads back whole; a text without them reads as it stands.
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <ovstring.h>

#include <cstdint>
#include <memory>

class BackgroundTask;
class Node;

class FileUploadJob
{
 public:
   // Five retries after the first attempt. remoteFile null: the agent's
   // own file store.
   FileUploadJob(const std::shared_ptr<Node> &node, const wchar_t *localFile, const wchar_t *remoteFile, uint32_t userId);
   // From a retry task's parameter text; not valid with fewer than two
   // elements.
   FileUploadJob(const wchar_t *parameters, const std::shared_ptr<Node> &node, uint32_t userId);

   bool isValid() const { return m_valid; }
   String getDescription() const;
   const String &getLocalFilePath() const { return m_localFilePath; }
   // False on failure, after scheduling the retry when one is left.
   bool run(BackgroundTask *task);

   // Only the last component after splitting at '/' and '\': a client's
   // name never leaves the store.
   static String localNameOf(const wchar_t *localFile);

 private:
   void scheduleRetry();
   String createParameters() const;
   void setFiles(const wchar_t *localFile, const wchar_t *remoteFile);

   std::shared_ptr<Node> m_node;
   uint32_t m_userId;
   String m_localFile;
   String m_localFilePath;
   String m_remoteFile; // empty: the agent chooses
   String m_info;
   int64_t m_fileSize = 0;
   int32_t m_retryCount = 5;
   bool m_valid = true;
};

// The background task's identifier; 0 when it could not be queued.
uint64_t StartFileUploadToAgent(const std::shared_ptr<Node> &node, const wchar_t *localFile, const wchar_t *remoteFile, uint32_t userId);

// Scheduled task handler "Upload.File": a retry, for the task's node.
void UploadFileTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
