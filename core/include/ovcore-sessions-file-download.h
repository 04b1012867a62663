// A client's download of a file from a node's agent: the whole file, its
// tail, or the file followed as it grows. The server keeps nothing: every
// message the agent sends for the download goes on to the session under
// the client's request id; a followed file is registered with the file
// monitoring list, which then keeps the task's agent connection.
//
// Thread-safety: run executes on one worker; the agent connection calls
// the relay on its receiver for each data message. The task holds one
// reference on its session from construction to destruction.
#pragma once

#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>
#include <memory>

class AgentConnectionEx;
class ClientSession;
class Node;

class FileDownloadTask
{
 public:
   FileDownloadTask(const std::shared_ptr<Node> &node, ClientSession *session, uint32_t requestId, const wchar_t *remoteFile,
                    bool nameExpanded, uint64_t maxSize, bool follow);
   ~FileDownloadTask();
   FileDownloadTask(const FileDownloadTask &) = delete;
   FileDownloadTask &operator=(const FileDownloadTask &) = delete;

   // Transfers the file on the calling thread and sends every reply.
   void run();

   // "agent-file-", the MD5 of the name's UTF-16LE code units in hex, "-"
   // and the node id: the same for one name on one node, whatever the
   // platform's wide character size.
   static String buildFileId(const wchar_t *remoteFile, uint32_t nodeId);

 private:
   // An agent error code; 0 when the file was sent whole.
   uint32_t transfer(const std::shared_ptr<AgentConnectionEx> &connection, const uuid &monitorId);
   void sendFirstReply(const uuid &monitorId);
   void sendFinalReply(uint32_t agentError);

   std::shared_ptr<Node> m_node;
   ClientSession *m_session;
   uint32_t m_requestId;
   String m_fileId;
   String m_remoteFile;
   uint64_t m_fileSize = 0;
   uint64_t m_maxSize;
   bool m_follow;
   bool m_nameExpanded;
};
