// Removals keep one rule whichever way a follower goes: the agent is told
// to stop a file only when no record of that node and file remains, and the
// node drops its file-update connection only when none of its records
// remains. A cancel while another session still follows the file would
// leave that session silently without data.
#include "ovcore-sessions-file-monitoring.h"

#include "ovcore-comm-agent-connection.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovmutex.h>

#include <algorithm>

#define DEBUG_TAG L"file.monitor"

namespace
{
struct FileMonitor
{
   uuid clientId;
   String agentFileId;
   ClientSession *session;
   uint32_t nodeId;

   FileMonitor(const uuid &clientId, const wchar_t *agentFileId, ClientSession *session, uint32_t nodeId)
       : clientId(clientId), agentFileId(agentFileId), session(session), nodeId(nodeId)
   {
      session->incPendingRequests();
   }
   ~FileMonitor() { session->decPendingRequests(); }
   FileMonitor(const FileMonitor &) = delete;
   FileMonitor &operator=(const FileMonitor &) = delete;
};

// What is left to do for one node and file once records of them went.
struct FileRelease
{
   std::shared_ptr<Node> node;
   String agentFileId;
   bool fileFree;
   bool nodeFree;
};

Mutex s_monitorsLock;
std::vector<std::unique_ptr<FileMonitor>> s_monitors;

bool SessionMatches(const FileMonitor &monitor, session_id_t sessionId)
{
   return (sessionId == -1) || (monitor.session->getId() == sessionId);
}

std::shared_ptr<Node> FindMonitoredNode(uint32_t nodeId)
{
   return std::static_pointer_cast<Node>(FindObjectById(nodeId, OBJECT_NODE));
}

void LogUnregistered(const FileMonitor &monitor, const Node *node)
{
   wchar_t clientId[64];
   monitor.clientId.toString(clientId);
   if (node != nullptr)
      ovlog_debug_tag(DEBUG_TAG, 5, L"File monitor for node %ls [%u] with agent ID %ls and client ID %ls unregistered", node->getName(),
                      node->getId(), monitor.agentFileId.cstr(), clientId);
   else
      ovlog_debug_tag(DEBUG_TAG, 5, L"File monitor for unknown node [%u] with agent ID %ls and client ID %ls unregistered", monitor.nodeId,
                      monitor.agentFileId.cstr(), clientId);
}

// Caller holds s_monitorsLock.
FileRelease CheckRelease(const std::shared_ptr<Node> &node, const String &agentFileId)
{
   FileRelease release{node, agentFileId, true, true};
   for (const auto &monitor : s_monitors)
   {
      if (monitor->nodeId != node->getId())
         continue;
      release.nodeFree = false;
      if (monitor->agentFileId.equals(agentFileId))
      {
         release.fileFree = false;
         break;
      }
   }
   return release;
}

void ApplyRelease(const FileRelease &release, const wchar_t *cancelFormat)
{
   Node *node = release.node.get();
   if (release.fileFree)
   {
      std::shared_ptr<AgentConnectionEx> connection = node->getAgentConnection(true);
      if (connection != nullptr)
      {
         ovlog_debug_tag(DEBUG_TAG, 5, cancelFormat, node->getName(), node->getId(), release.agentFileId.cstr());
         connection->cancelFileMonitoring(release.agentFileId);
      }
   }
   if (release.nodeFree)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Closing file monitor connection for node %ls [%u]", node->getName(), node->getId());
      node->clearFileUpdateConnection();
   }
}

// Removes the records that match; the caller holds s_monitorsLock.
template <typename Match> std::vector<std::unique_ptr<FileMonitor>> TakeMonitors(Match match, bool firstOnly)
{
   std::vector<std::unique_ptr<FileMonitor>> taken;
   for (auto it = s_monitors.begin(); it != s_monitors.end();)
   {
      if (match(**it))
      {
         taken.push_back(std::move(*it));
         it = s_monitors.erase(it);
         if (firstOnly)
            break;
      }
      else
      {
         ++it;
      }
   }
   return taken;
}

// Logs each removed record and, under s_monitorsLock, finds what its node and file
// are left with; one release per node and file.
std::vector<FileRelease> Releases(const std::vector<std::unique_ptr<FileMonitor>> &removed)
{
   std::vector<FileRelease> releases;
   for (const auto &monitor : removed)
   {
      std::shared_ptr<Node> node = FindMonitoredNode(monitor->nodeId);
      LogUnregistered(*monitor, node.get());
      if (node == nullptr)
         continue;
      bool known = std::any_of(releases.begin(), releases.end(), [&](const FileRelease &r) {
         return (r.node->getId() == monitor->nodeId) && r.agentFileId.equals(monitor->agentFileId);
      });
      if (!known)
         releases.push_back(CheckRelease(node, monitor->agentFileId));
   }
   return releases;
}

template <typename Match> bool RemoveMonitors(Match match, bool firstOnly, const wchar_t *cancelFormat)
{
   std::vector<std::unique_ptr<FileMonitor>> removed;
   std::vector<FileRelease> releases;
   {
      LockGuard guard(s_monitorsLock);
      removed = TakeMonitors(match, firstOnly);
      releases = Releases(removed);
   }
   for (const FileRelease &release : releases)
      ApplyRelease(release, cancelFormat);
   return !removed.empty();
}
} // namespace

FileMonitorReceiver::FileMonitorReceiver(ClientSession *session, const uuid &clientId) : m_session(session), m_clientId(clientId)
{
   m_session->incPendingRequests();
}

FileMonitorReceiver::~FileMonitorReceiver()
{
   if (m_session != nullptr)
      m_session->decPendingRequests();
}

FileMonitorReceiver::FileMonitorReceiver(FileMonitorReceiver &&other) noexcept : m_session(other.m_session), m_clientId(other.m_clientId)
{
   other.m_session = nullptr;
}

void FileMonitorReceiver::sendMessage(const OVCPMessage &msg) const
{
   m_session->sendMessage(msg);
}

void FileMonitoringList::add(const std::shared_ptr<Node> &node, const std::shared_ptr<AgentConnectionEx> &connection, ClientSession *session,
                             const wchar_t *agentFileId, const uuid &clientId)
{
   auto monitor = std::make_unique<FileMonitor>(clientId, agentFileId, session, node->getId());
   {
      LockGuard guard(s_monitorsLock);
      s_monitors.push_back(std::move(monitor));
      node->setFileUpdateConnection(connection);
   }
   wchar_t clientIdText[64];
   ovlog_debug_tag(DEBUG_TAG, 5, L"File monitor for node %ls [%u] with agent ID %ls and client ID %ls registered", node->getName(),
                   node->getId(), agentFileId, clientId.toString(clientIdText));
}

bool FileMonitoringList::isMonitored(uint32_t nodeId, const wchar_t *agentFileId)
{
   LockGuard guard(s_monitorsLock);
   return std::any_of(s_monitors.begin(), s_monitors.end(), [&](const std::unique_ptr<FileMonitor> &monitor) {
      return (monitor->nodeId == nodeId) && monitor->agentFileId.equals(agentFileId);
   });
}

std::vector<FileMonitorReceiver> FileMonitoringList::findClientsByAgentId(const wchar_t *agentFileId)
{
   std::vector<FileMonitorReceiver> receivers;
   LockGuard guard(s_monitorsLock);
   for (const auto &monitor : s_monitors)
   {
      ovlog_debug_tag(DEBUG_TAG, 9, L"FileMonitoringList::findClientsByAgentId: current=%ls requested=%ls", monitor->agentFileId.cstr(),
                      agentFileId);
      if (monitor->agentFileId.equals(agentFileId))
      {
         ovlog_debug_tag(DEBUG_TAG, 9, L"FileMonitoringList::findClientsByAgentId: added session %d", monitor->session->getId());
         receivers.emplace_back(monitor->session, monitor->clientId);
      }
   }
   return receivers;
}

bool FileMonitoringList::removeByAgentId(const wchar_t *agentFileId, session_id_t sessionId)
{
   return RemoveMonitors([&](const FileMonitor &monitor) { return monitor.agentFileId.equals(agentFileId) && SessionMatches(monitor, sessionId); },
                         false, L"Canceling file monitor on node %ls [%u] with ID %ls");
}

bool FileMonitoringList::removeByClientId(const uuid &clientId, session_id_t sessionId)
{
   return RemoveMonitors([&](const FileMonitor &monitor) { return monitor.clientId.equals(clientId) && SessionMatches(monitor, sessionId); },
                         true, L"Cancelling file monitor on node %ls [%u] with ID %ls because no valid client sessions left");
}

void FileMonitoringList::removeBySession(session_id_t sessionId)
{
   std::vector<uuid> clientIds;
   {
      LockGuard guard(s_monitorsLock);
      for (const auto &monitor : s_monitors)
         if (monitor->session->getId() == sessionId)
            clientIds.push_back(monitor->clientId);
   }
   for (const uuid &clientId : clientIds)
      removeByClientId(clientId, sessionId);
}

void FileMonitoringList::removeByNode(uint32_t nodeId)
{
   {
      LockGuard guard(s_monitorsLock);
      TakeMonitors([nodeId](const FileMonitor &monitor) { return monitor.nodeId == nodeId; }, false);
   }
   NotifyClientSessions(NOTIFY_FILE_MONITORING_FAILED, nodeId);
   std::shared_ptr<Node> node = FindMonitoredNode(nodeId);
   if (node == nullptr)
      return;
   node->clearFileUpdateConnection();
   ovlog_debug_tag(DEBUG_TAG, 5, L"All file monitors for node %ls [%u] unregistered", node->getName(), node->getId());
}

size_t DeliverFileMonitoringData(OVCPMessage *msg, const wchar_t *agentFileId)
{
   std::vector<FileMonitorReceiver> receivers = FileMonitoringList::findClientsByAgentId(agentFileId);
   for (const FileMonitorReceiver &receiver : receivers)
   {
      msg->setField(VID_MONITOR_ID, receiver.clientId());
      receiver.sendMessage(*msg);
   }
   return receivers.size();
}
