// The register of files that client sessions follow on nodes' agents: who
// follows which agent file on which node. It decides when an agent is told
// to stop monitoring a file (when no session follows it any more) and when
// a node may drop its file-update connection (when it has no follower).
//
// Thread-safety: every function may be called from any thread. One lock
// guards the list; agent requests, node connection changes and client
// notifications run after it is released.
//
// Invariant: a record holds a reference on its session from registration
// to removal, so a session pointer in a record stays valid while the
// record exists.
//
// The agent connections and nodes below the sessions reach the register
// through the followers hook (ovcore-comm-file-followers.h), which the
// start-up connects to DeliverFileMonitoringData and removeByNode.
#pragma once

#include <ovuuid.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AgentConnectionEx;
class ClientSession;
class Node;
class OVCPMessage;
typedef int32_t session_id_t;

// One receiver of a followed file's data, holding its session's reference
// until the receiver is destroyed.
class FileMonitorReceiver
{
   ClientSession *m_session;
   uuid m_clientId;

 public:
   FileMonitorReceiver(ClientSession *session, const uuid &clientId);
   ~FileMonitorReceiver();
   FileMonitorReceiver(FileMonitorReceiver &&other) noexcept;
   FileMonitorReceiver(const FileMonitorReceiver &) = delete;
   FileMonitorReceiver &operator=(const FileMonitorReceiver &) = delete;
   FileMonitorReceiver &operator=(FileMonitorReceiver &&) = delete;

   // Hands the file's data to the receiver's session.
   void sendMessage(const OVCPMessage &msg) const;
   const uuid &clientId() const { return m_clientId; }
};

// A session filter of -1 means any session.
namespace FileMonitoringList
{
// The node keeps the connection as its file-update connection.
void add(const std::shared_ptr<Node> &node, const std::shared_ptr<AgentConnectionEx> &connection, ClientSession *session,
         const wchar_t *agentFileId, const uuid &clientId);
bool isMonitored(uint32_t nodeId, const wchar_t *agentFileId);
std::vector<FileMonitorReceiver> findClientsByAgentId(const wchar_t *agentFileId);
// A client cancelling a file by its agent file id; true when a
// subscription was removed.
bool removeByAgentId(const wchar_t *agentFileId, session_id_t sessionId);
// One subscription ends; false when no record has that client id.
bool removeByClientId(const uuid &clientId, session_id_t sessionId);
void removeBySession(session_id_t sessionId);
// The node's monitoring ended (agent gone, node gone): every session is
// told with notification code NOTIFY_FILE_MONITORING_FAILED.
void removeByNode(uint32_t nodeId);
} // namespace FileMonitoringList

// Hands the file data in the message to every session that follows the
// agent's file, each with its own VID_MONITOR_ID; the number of sessions.
size_t DeliverFileMonitoringData(OVCPMessage *msg, const wchar_t *agentFileId);
