// Client sessions: one connected management client over the client protocol
// (OVCP on "Client.ListenerPort"), the registry that keeps the sessions under
// small identifiers, the "ClientManager" and "ClientListener" threads, the
// request dispatcher and the broadcaster behind the kernel's client notices.
//
// A session has no thread of its own: a shared background poller watches its
// socket, its requests run on the "CLIENT" pool, and whoever sends to it
// goes through its send lock. Work queued for a session raises its pending
// count, and the session is deleted only after that count fell to zero.
//
// A request handler that needs none of the session's private state is a
// function taking the session, declared in its family's header beside its
// code (core/sessions/alarm-category-requests.h and the others) and named in
// the command table; the rest are the methods below.
//
// The hooks (onObjectChange and the others) are virtual so that a test can
// register a session of its own, made without a socket, and record what the
// other subsystems tell it.
//
// Thread-safety: notifications and the registry may be used from any thread.
// Lock order: an object's mutex, then the registry's read lock, then a
// session's own locks; sendMutex is taken last.
#pragma once

#include "ovcore-comm-tcp-proxy-callback.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovcp-notify-codes.h>
#include <ovinetaddr.h>
#include <ovmutex.h>
#include <ovsocket.h>
#include <ovsockpoll.h>
#include <ovthread.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AbstractMessageReceiver;
class Action;
class AgentConnection;
class AgentConnectionEx;
class Alarm;
class BackgroundTask;
class BusinessServiceCheck;
class ClientSessionConsole;
class KeyExchangeWatch;
class DataCollectionOwner;
class DataCollectionTarget;
class DCObject;
class Event;
class NetObj;
class OVCPEncryptionContext;
class OVCPMessage;
class OVSL_CompilationDiagnostic;
class OVSL_SecurityContext;
class OVSL_VM;
class ServerCommandExecutor;
class ServerConsole;
class ServerDownloadFileInfo;
class String;
class StringSet;
class SyslogMessage;
class ThreadPool;
template <typename T> class SharedObjectArray;
class uuid;
struct AgentFileTransfer;
struct DeviceConfigBackup;
struct EventPolicyUpload;
struct LoginInfo;
struct OVCP_MESSAGE;
struct RealTimeDciFeeds;
typedef struct x509_st X509;

enum class HistoricalDataType;

// Session flags; a session with CS_FLAG_TERMINATED or CS_FLAG_CONNECTION_BROKEN
// set is closing and is sent nothing more.
#define CS_FLAG_TERMINATED          0x0001
#define CS_FLAG_RECEIVING_EPP       0x0010
#define CS_FLAG_CONSOLE_OPEN        0x0020
#define CS_FLAG_AUTHENTICATED       0x0080
#define CS_FLAG_COMPRESSION         0x0100
#define CS_FLAG_OBJECTS_SENT        0x0800
#define CS_FLAG_OBJECTS_OUT_OF_SYNC 0x1000
#define CS_FLAG_CONNECTION_BROKEN   0x2000
#define CS_FLAG_TOKEN_LOGIN         0x4000
#define CS_CLOSING_MASK             (CS_FLAG_TERMINATED | CS_FLAG_CONNECTION_BROKEN)

#define CLIENT_SESSION_DEBUG_TAG L"client.session"

// The pool every session's work runs on, made by InitClientSessionManager.
extern ThreadPool *g_clientThreadPool;
// How long a key request waits for the client's session key before the
// request is answered RCC_TIMEOUT, in milliseconds (30000).
extern std::atomic<uint32_t> g_clientKeyExchangeTimeout;
// How long the release of a finished server command waits for its process
// to end before it stops the process, in milliseconds (10000).
extern std::atomic<uint32_t> g_serverCommandReleaseWait;

// One TCP proxy or SSH terminal channel a client opened through an agent.
struct TcpProxy
{
   std::shared_ptr<AgentConnectionEx> agentConnection;
   uint32_t agentChannelId;
   uint32_t clientChannelId;
   uint32_t nodeId;
   bool sshTerminal;
};

class ClientSession : public GenericClientSession, public TcpProxyCallback
{
 public:
   // A session without a connection, for tests that watch what reaches it.
   ClientSession();
   // The listener's session for an accepted, non-blocking socket, which the
   // session owns from now on.
   ClientSession(SOCKET s, const InetAddress &peer);
   ~ClientSession() override;

   ClientSession(const ClientSession &) = delete;
   ClientSession &operator=(const ClientSession &) = delete;

   // --- life cycle (the registry assigns the id and the poller first)
   // Arms the first poll with "Client.FirstPacketTimeout" (or less, when
   // the login deadline comes first); false when the session has no poller.
   bool start();
   // Marks the session broken after telling the client it was killed, and
   // cancels its poll; the session then ends through its poller callback.
   void terminate();
   // Marks the session broken and ends its connection without a word to the
   // client, so that sends in progress fail now; the session then ends
   // through its poller callback.
   void closeConnection();
   // Finalizes, unregisters and deletes the session (on a "CLIENT" worker).
   static void terminate(ClientSession *session);
   void finalize();
   // The client manager's periodic work for an authenticated session; now
   // is the time the idle transfers are measured against.
   void runHousekeeper(time_t now = time(nullptr));

   // --- sending
   // Synchronous: false when the session is closing or the send failed
   // (which marks the session broken).
   virtual bool sendMessage(const OVCPMessage &msg);
   // Serialized now, sent later on the session's ordered queue ("POST/%u").
   void postMessage(const OVCPMessage &msg);
   void sendRawMessage(const OVCP_MESSAGE *msg);
   void sendRawMessageAndDelete(OVCP_MESSAGE *msg);
   // Takes ownership of the block and queues its send.
   void postRawMessageAndDelete(OVCP_MESSAGE *msg);
   bool sendFile(const wchar_t *path, uint32_t requestId, int64_t offset, bool allowCompression);
   // CMD_NOTIFY with the code and data word; nothing for a closing session.
   void notify(uint32_t code, uint32_t data = 0);
   // CMD_REQUEST_COMPLETED with the request id and the result code.
   void sendResult(uint32_t requestId, uint32_t rcc);
   // The same with, on RCC_SUCCESS only, the identifier of what the request
   // made in that field.
   void sendResult(uint32_t requestId, uint32_t rcc, uint32_t idField, uint32_t id);

   // --- what the other subsystems tell a session
   // Queues the object for the client; skipAccessCheck also sends objects
   // the session's user may no longer read.
   virtual void onObjectChange(const std::shared_ptr<NetObj> &object, bool skipAccessCheck);
   // The object left the client's view because its user may no longer read it.
   virtual void onObjectAccessLost(uint32_t objectId);
   virtual void onDCIStatusChange(uint32_t objectId, uint32_t dciId, int status);
   virtual void onDCIUpdate(uint32_t objectId, const DCObject &item);
   virtual void onDCIDelete(uint32_t objectId, uint32_t dciId);
   // instance is null for single-value items.
   virtual void onThresholdChange(uint32_t objectId, uint32_t dciId, uint32_t thresholdId, const wchar_t *instance, bool activated);
   // One progress line of the poll the client asked for with that request.
   virtual void sendPollerMsg(uint32_t requestId, const wchar_t *text);
   virtual void onNewEvent(Event *event);
   virtual void onActionDBUpdate(uint32_t code, const Action &action);
   virtual void onSyslogMessage(const SyslogMessage &record);
   virtual void onAlarmUpdate(uint32_t code, const Alarm &alarm);
   void onTcpProxyData(AgentConnectionEx *connection, uint32_t agentChannelId, const void *data, size_t size, bool errorIndicator) override;
   void onTcpProxyAgentDisconnect(AgentConnectionEx *connection) override;
   // Data, or with size 0 the channel's end, for the client.
   void sendTcpProxyDataToClient(uint32_t clientChannelId, const void *data, size_t size, bool errorIndicator);
   // Takes rights read by the caller and posts them to the client when they
   // changed; true then. Logs nothing, so it may run under the registry's lock.
   bool takeSystemAccessRights(uint64_t rights);

   // --- state
   virtual uint32_t getFlags() const { return m_flags.load(); }
   void setFlag(uint32_t flag) { m_flags.fetch_or(flag); }
   void clearFlag(uint32_t flag) { m_flags.fetch_and(~flag); }
   bool isAuthenticated() const { return (getFlags() & CS_FLAG_AUTHENTICATED) != 0; }
   bool isClosing() const { return (getFlags() & CS_CLOSING_MASK) != 0; }
   virtual bool isCompressionEnabled() const { return (getFlags() & CS_FLAG_COMPRESSION) != 0; }
   virtual session_id_t getId() const { return m_id; }
   void setId(session_id_t id) { m_id = id; }
   uint32_t getUserId() const override { return m_userId; }
   uint64_t getSystemAccessRights() const override { return m_systemAccessRights; }
   const wchar_t *getLoginName() const override { return m_loginName; }
   const wchar_t *getWorkstation() const override { return m_workstation; }
   const wchar_t *getWebServerAddress() const { return m_webServerAddress; }
   const wchar_t *getSessionName() const { return m_sessionName; }
   const wchar_t *getClientInfo() const { return m_clientInfo; }
   uint32_t getClientType() const { return m_clientType; }
   // DESKTOP 0, WEB 1, MOBILE 2, TABLET 3, APP 4, as the client says at login.
   void setClientType(uint32_t type) { m_clientType = type; }
   const InetAddress &getClientAddress() const { return m_clientAddress; }
   time_t getLoginTime() const { return m_loginTime; }
   // -1 without an encryption context.
   int getCipher() const;
   bool isSubscribedTo(const wchar_t *channel) const;
   BackgroundSocketPollerHandle *getPoller() const { return m_poller; }
   void setPoller(BackgroundSocketPollerHandle *poller) { m_poller = poller; }
   // Monotonic milliseconds by which a session that has not logged in is
   // closed; set before start.
   void setLoginDeadline(int64_t deadline) { m_loginDeadline = deadline; }
   int64_t getLoginDeadline() const { return m_loginDeadline; }
   // Work queued for the session (requests, posted sends, tasks of its
   // handlers) raises the count before it is queued and lowers it when done;
   // the session is not deleted while it is above zero.
   void incPendingRequests() { m_pendingRequests.fetch_add(1); }
   void decPendingRequests() { m_pendingRequests.fetch_sub(1); }
   int32_t getPendingRequests() const { return m_pendingRequests.load(); }

   void debugPrintf(int level, const wchar_t *format, ...);

   // --- key exchange
   // Ends the pending key exchange of that request id with the reply
   // CMD_REQUEST_COMPLETED carrying rcc; whoever clears the pending id first
   // (the reader with the session key, or the exchange's time-out) replies,
   // the other does nothing.
   void completeEncryptionRequest(uint32_t requestId, uint32_t rcc);
   void releaseKeyExchangeWatch();

   // --- requests
   // The dispatcher: gates, then the command table, then the reporting
   // server, the modules and RCC_NOT_IMPLEMENTED. Owns and deletes the request.
   void processRequest(OVCPMessage *request);
   // The handlers that need the session's private state; each sends its own
   // reply. The others take the session and are declared beside their code
   // in core/sessions.
   void setupEncryption(const OVCPMessage &request);
   void readAgentConfiguration(const OVCPMessage &request, bool effective);
   void writeAgentConfigFile(const OVCPMessage &request);
   // Answers first, then streams the poll's lines under the request's id
   // and ends them with an empty CMD_POLLING_INFO.
   void forcedObjectPoll(const OVCPMessage &request);
   // Data collection items of a target or template: the item list a client
   // opens for editing, single items, their status, copies and moves, and
   // bulk changes; then the values they collected: history, clearing,
   // forced polls and recalculation.
   void openNodeDCIList(const OVCPMessage &request);
   void closeNodeDCIList(const OVCPMessage &request);
   void getDCObject(const OVCPMessage &request);
   void modifyNodeDCI(const OVCPMessage &request);
   void changeDCIStatus(const OVCPMessage &request);
   void copyDCI(const OVCPMessage &request);
   void bulkDCIUpdate(const OVCPMessage &request);
   void getCollectedData(const OVCPMessage &request);
   void getTableCollectedData(const OVCPMessage &request);
   void clearDCIData(const OVCPMessage &request);
   void deleteDCIEntry(const OVCPMessage &request);
   void forceDCIPoll(const OVCPMessage &request);
   void recalculateDCIValues(const OVCPMessage &request);
   // The history of one item (dciType DCO_TYPE_ITEM) or table of the
   // target: true when the reply and the data were sent; false when the
   // caller sends the reply, which then carries the result code.
   bool getCollectedDataFromDB(const OVCPMessage &request, OVCPMessage *reply, DataCollectionTarget &target, int dciType,
                               HistoricalDataType kind);
   // Update channels, server statistics, the script library and the library
   // scripts other configuration depends on.
   void changeSubscription(const OVCPMessage &request);
   void getScriptDependencies(const OVCPMessage &request);
   void getDCIScriptList(const OVCPMessage &request);
   void getEPPScriptList(const OVCPMessage &request);
   void getSummaryTableScriptList(const OVCPMessage &request);
   // Scripts the client runs (ad hoc, from the library, a dashboard
   // element's) with the user's rights, their output streamed under the
   // request's id while they run, and stopped by a second request of the
   // session; the test run of a transformation script; a background task's
   // state.
   void executeScript(const OVCPMessage &request);
   void executeLibraryScript(const OVCPMessage &request);
   void executeDashboardScript(const OVCPMessage &request);
   void stopScript(const OVCPMessage &request);
   void testDCITransformation(const OVCPMessage &request);
   // Server configuration variables and their long values, alarm categories,
   // event templates and the compiled MIB file.
   void getConfigurationVariables(const OVCPMessage &request);
   void getPublicConfigurationVariable(const OVCPMessage &request);
   void setConfigurationVariable(const OVCPMessage &request);
   void setDefaultConfigurationVariableValues(const OVCPMessage &request);
   void deleteConfigurationVariable(const OVCPMessage &request);
   void getConfigCLOB(const OVCPMessage &request);
   void setConfigCLOB(const OVCPMessage &request);
   // Completes a login whose credential was accepted (the session holds its
   // user and rights, the login in progress its name and flags): the
   // modules and the login hook may refuse it, a grace login is spent when
   // the password must change, then the session becomes authenticated, the
   // reply carries the user, the session, the server's settings and a
   // reconnect token, and the user's other sessions close on request. On a
   // refusal the failure is audited and the session has no user.
   uint32_t finalizeLogin(const OVCPMessage &request, OVCPMessage *reply);
   // --- logins and session authentication tokens
   void login(const OVCPMessage &request);
   void issueAuthToken(const OVCPMessage &request);
   void getAuthTokens(const OVCPMessage &request);
   void revokeAuthToken(const OVCPMessage &request);
   // The second step of a login that answered RCC_2FA_REQUIRED (a challenge
   // of the chosen method, then its code) or RCC_RADIUS_CHALLENGE (the
   // answer only); either way the login in progress ends with the response.
   void prepare2FAChallenge(const OVCPMessage &request);
   void validate2FAResponse(const OVCPMessage &request);
   // The login in progress, kept for its second step; null when none.
   LoginInfo *getLoginInfo() const { return m_loginInfo.get(); }
   // What a login would leave, for tests that drive a session before logins
   // are served.
   void setUserForTest(uint32_t userId, uint64_t systemRights);
   // What a subscription would leave.
   void subscribeForTest(const wchar_t *channel);
   // The pace the next object update batch runs at, for a benchmark of one
   // batch of a size the adaptation reaches only after slow runs.
   void setObjectUpdatePaceForTest(uint32_t batchSize, uint32_t delayMs);
   // The client's copy of the object tree: the full or partial list, the
   // chosen objects (through a map or dashboard for delegated read), and
   // the object queries with their stored forms.
   void getObjects(const OVCPMessage &request);
   void getSelectedObjects(const OVCPMessage &request);
   // Collected values and what a device can deliver: last values and
   // summaries (delegated read through the map or dashboard that shows
   // them), pushed values, item names, thresholds and events, metric, list
   // and table queries and the SNMP walk, which streams from a pool task.
   void queryMetric(const OVCPMessage &request);
   void queryList(const OVCPMessage &request);
   void queryTable(const OVCPMessage &request);
   void getParametersList(const OVCPMessage &request);
   void getListsList(const OVCPMessage &request);
   void startSnmpWalk(const OVCPMessage &request);
   // An item's name (1024 characters), description (256) and user tag (64)
   // for the session's user: "[<id>]" for an item that is gone or hidden.
   uint32_t resolveDCIName(uint32_t objectId, uint32_t dciId, wchar_t *name, wchar_t *description, wchar_t *userTag);
   // The items the user may access whose name (matchNames) or description
   // matches itemPattern, on every readable object whose name matches
   // objectPattern, or on the one object when no pattern is given; null
   // when the search cannot run.
   std::unique_ptr<SharedObjectArray<DCObject>> resolveDCOsByRegex(uint32_t objectId, const wchar_t *objectPattern,
                                                                   const wchar_t *itemPattern, bool matchNames);
   // One batch of the changed objects as CMD_OBJECT_UPDATE, run on the
   // "CLIENT" pool after the current delay; it reschedules itself while
   // changes wait and adapts batch size and delay to the client's speed.
   void sendObjectUpdates();
   // Alarms and their helpdesk issues, incidents and server actions; the
   // alarm and action lists hold no lock of the user database or the
   // registry while they are sent.
   void getAlarms(const OVCPMessage &request);
   void getAlarm(const OVCPMessage &request);
   void getAlarmComments(const OVCPMessage &request);
   void getAlarmEvents(const OVCPMessage &request);
   void updateAlarmComment(const OVCPMessage &request);
   void deleteAlarmComment(const OVCPMessage &request);
   void acknowledgeAlarm(const OVCPMessage &request);
   void resolveAlarm(const OVCPMessage &request, bool terminate);
   void deleteAlarm(const OVCPMessage &request);
   void bulkResolveAlarms(const OVCPMessage &request, bool terminate);
   void sendAllActions(const OVCPMessage &request);
   void createAction(const OVCPMessage &request);
   void updateAction(const OVCPMessage &request);
   void deleteAction(const OVCPMessage &request);
   // The event processing policy: the chain registry or one chain with its
   // rules, a chain saved as an upload of its rules merged against edits
   // made since the client loaded it, chain management, a rule explained
   // by the assistant.
   void getEventProcessingPolicy(const OVCPMessage &request);
   void saveEventProcessingPolicy(const OVCPMessage &request);
   void processEventProcessingPolicyRecord(const OVCPMessage &request);
   void explainEventProcessingPolicyRule(const OVCPMessage &request);
   // Address and connection search; zone credential lists and the
   // persistent storage; agent packages and their deployment; server and
   // agent file downloads, and agents that register themselves.
   void getInstalledPackages(const OVCPMessage &request);
   void installPackage(const OVCPMessage &request);
   void updatePackageMetadata(const OVCPMessage &request);
   void removePackage(const OVCPMessage &request);
   void deployPackage(const OVCPMessage &request);
   void getPackageDeploymentJobs(const OVCPMessage &request);
   void cancelPackageDeploymentJob(const OVCPMessage &request);
   // Answers after the file's data.
   void getServerFile(const OVCPMessage &request);
   // The download task answers and streams the file once started.
   void getAgentFile(const OVCPMessage &request);
   void cancelFileMonitoring(const OVCPMessage &request);
   void registerAgent(const OVCPMessage &request);
   // Script compilation, macro expansion, the items that match a pattern
   // and a node agent's copy of the data collection configuration.
   void compileScript(const OVCPMessage &request);
   void expandMacros(const OVCPMessage &request);
   void getMatchingDCI(const OVCPMessage &request);
   void cleanAgentDciConfiguration(const OVCPMessage &request);
   void resyncAgentDciConfiguration(const OVCPMessage &request);
   // Configuration export (sent back as a file) and import (inline or
   // uploaded), predefined graphs.
   void exportConfiguration(const OVCPMessage &request);
   void importConfiguration(const OVCPMessage &request);
   void importConfigurationFromFile(const OVCPMessage &request);
   // Imports the UTF-8 document and writes the import's code and log text
   // into the reply, which the caller sends; server modules use it too.
   void finalizeConfigurationImport(const char *content, uint32_t flags, OVCPMessage *reply);
   void getGraphList(const OVCPMessage &request);
   void getGraph(const OVCPMessage &request);
   void saveGraph(const OVCPMessage &request);
   void deleteGraph(const OVCPMessage &request);
   // TCP proxy and SSH terminal channels through agents; a channel id the
   // client chose that is already in use in the session is refused.
   void setupTcpProxy(const OVCPMessage &request);
   void closeTcpProxy(const OVCPMessage &request);
   void setupSshTerminal(const OVCPMessage &request);
   void resizeSshTerminal(const OVCPMessage &request);
   // Terminal output of an SSH channel (size 0: its end), from the channel's
   // data callback.
   void onSshTerminalData(uint32_t clientChannelId, const void *data, size_t size, bool errorIndicator);
   // Real-time reads of one item, pushed to the client at its own interval.
   void startRealTimeDciRead(const OVCPMessage &request);
   void stopRealTimeDciRead(const OVCPMessage &request);
   // Agent policies of templates and the nodes that depend on a node.
   void getPolicyList(const OVCPMessage &request);
   void getPolicy(const OVCPMessage &request);
   void updatePolicy(const OVCPMessage &request);
   void deletePolicy(const OVCPMessage &request);
   void getPolicyFile(const OVCPMessage &request);
   void onPolicyEditorClose(const OVCPMessage &request);
   void forceApplyPolicy(const OVCPMessage &request);
   void getDependentNodes(const OVCPMessage &request);
   // The eight agent file manager commands, passed to the node's agent, and
   // a file uploaded by the client straight to the agent.
   void fileManagerControl(const OVCPMessage &request);
   void uploadUserFileToAgent(const OVCPMessage &request);
   // A screenshot of a desktop session ("Console" when unnamed) on a node.
   void getScreenshot(const OVCPMessage &request);
   // Scheduled tasks and agent tunnels.
   void getSchedulerTaskHandlers(const OVCPMessage &request);
   void getScheduledTasks(const OVCPMessage &request);
   void addScheduledTask(const OVCPMessage &request);
   void updateScheduledTask(const OVCPMessage &request);
   void removeScheduledTask(const OVCPMessage &request);
   void getAgentTunnels(const OVCPMessage &request);
   void bindAgentTunnel(const OVCPMessage &request);
   void unbindAgentTunnel(const OVCPMessage &request);
   void forwardToReportingServer(OVCPMessage *request);
   // Whether the key exchange has given the session its encryption context.
   bool isEncrypted() const;
   // Whether the user holds every right of the mask; the system user holds all.
   bool hasSystemAccessRights(uint64_t rights) const { return (getUserId() == 0) || ((m_systemAccessRights & rights) == rights); }

   // --- server information, agent configurations and file transfers
   void sendServerInfo(const OVCPMessage &request);
   void sendConfigForAgent(const OVCPMessage &request);
   void getAgentConfigurationList(const OVCPMessage &request);
   void getAgentConfiguration(const OVCPMessage &request);
   void updateAgentConfiguration(const OVCPMessage &request);
   void deleteAgentConfiguration(const OVCPMessage &request);
   void swapAgentConfigurations(const OVCPMessage &request);
   void receiveFile(const OVCPMessage &request);
   // A raw CMD_FILE_DATA or CMD_ABORT_FILE_TRANSFER of the client, run in
   // arrival order under "FT_<session id>"; owns the chunk.
   void processFileTransferMessage(OVCPMessage *chunk);
   // The chunks of that request go into the file from now on; the session
   // owns it. False (and the file closed as failed) when the request id
   // already has a transfer.
   bool registerServerFileTransfer(uint32_t requestId, ServerDownloadFileInfo *file);
   // Opens the file and registers its transfer; on a failure the file is
   // closed as failed (so a staging file made for it goes), the session owns
   // nothing more and the request is answered RCC_IO_ERROR.
   bool openServerFileTransfer(uint32_t requestId, ServerDownloadFileInfo *file);
   // The chunks of that request are relayed to the agent from now on, which
   // has accepted the transfer under the same request id.
   void registerAgentFileTransfer(uint32_t requestId, const std::shared_ptr<AgentConnection> &connection, bool reportProgress);

   // --- agent actions, object tools, client events, wake-up and trap mappings
   // A macro-expanded action is split before its words are expanded.
   void executeAction(const OVCPMessage &request);
   void getObjectTools(const OVCPMessage &request);
   // Answers at once; the table follows as CMD_TABLE_DATA under the request's id.
   void execTableTool(const OVCPMessage &request);
   void getObjectToolDetails(const OVCPMessage &request);
   void updateObjectTool(const OVCPMessage &request);
   void deleteObjectTool(const OVCPMessage &request);
   void changeObjectToolStatus(const OVCPMessage &request);
   void generateObjectToolId(const OVCPMessage &request);

   // --- server logs, server commands, the file store and the console
   // Log handles are the session's own: another session's handle number is
   // answered as unknown.
   void openServerLog(const OVCPMessage &request);
   void closeServerLog(const OVCPMessage &request);
   void queryServerLog(const OVCPMessage &request);
   // Answers first, then the page in CMD_LOG_DATA messages of at most 200 rows.
   void getServerLogQueryData(const OVCPMessage &request);
   void getServerLogRecordDetails(const OVCPMessage &request);
   void getServerLogQuerySql(const OVCPMessage &request);
   // Runs only the command of a stored server-command tool the user may use.
   void executeServerCommand(const OVCPMessage &request);
   void stopServerCommand(const OVCPMessage &request);
   // The command's output has ended; called on the executor's own thread.
   void unregisterServerCommand(uint32_t executorId);
   void listServerFileStore(const OVCPMessage &request);
   void renameFile(const OVCPMessage &request);
   void deleteFile(const OVCPMessage &request);
   void uploadFileToAgent(const OVCPMessage &request);
   void openConsole(const OVCPMessage &request);
   void closeConsole(const OVCPMessage &request);
   void processConsoleCommand(const OVCPMessage &request);
   // Extensions (without the dot) of store files any session may read.
   bool isDownloadableFileType(const wchar_t *extension) const;

   // --- the image library, categories, geo areas, report schedules and SSH
   void listLibraryImages(const OVCPMessage &request);
   void sendLibraryImage(const OVCPMessage &request);
   // Creates or changes the entry; its bytes follow as the request's file transfer.
   void updateLibraryImage(const OVCPMessage &request);
   void deleteLibraryImage(const OVCPMessage &request);
   // Queues CMD_IMAGE_LIBRARY_UPDATE for the entry (removed or changed).
   void onLibraryImageChange(const uuid &guid, bool removed);
   void getObjectCategories(const OVCPMessage &request);
   void modifyObjectCategory(const OVCPMessage &request);
   void deleteObjectCategory(const OVCPMessage &request);
   void getGeoAreas(const OVCPMessage &request);
   void modifyGeoArea(const OVCPMessage &request);
   void deleteGeoArea(const OVCPMessage &request);
   void findProxyForNode(const OVCPMessage &request);
   void getScheduledReportingTasks(const OVCPMessage &request);
   // Only "http" and "https" URLs are sent; the reply comes from the client
   // pool when the proxy's agent answers.
   void queryWebService(const OVCPMessage &request);
   void getNetconfQueries(const OVCPMessage &request);
   void modifyNetconfQuery(const OVCPMessage &request);
   void deleteNetconfQuery(const OVCPMessage &request);
   void getWebServices(const OVCPMessage &request);
   void modifyWebService(const OVCPMessage &request);
   void deleteWebService(const OVCPMessage &request);
   // The report definition goes on to the reporting server once the
   // client's file data is complete.
   void uploadReportDefinition(const OVCPMessage &request);

   // --- asset management: the attribute schema, asset properties and links
   void getAssetManagementSchema(const OVCPMessage &request);
   void createAssetAttribute(const OVCPMessage &request);
   void updateAssetAttribute(const OVCPMessage &request);
   void deleteAssetAttribute(const OVCPMessage &request);
   void setAssetProperty(const OVCPMessage &request);
   void deleteAssetProperty(const OVCPMessage &request);
   // Modify access is needed on the asset, the target and whatever either
   // is linked with now.
   void linkAsset(const OVCPMessage &request);
   void unlinkAsset(const OVCPMessage &request);

 protected:
   // What the reader's key exchange stores; a test's session without a
   // socket sets it to pass the encryption gate.
   void setEncryptionContext(const std::shared_ptr<OVCPEncryptionContext> &context);
   // Opens the file an upload is received into; virtual so that a test's
   // session can refuse it as a failing disk would.
   virtual bool openReceivedFile(ServerDownloadFileInfo *file);

   void writeAuditLogV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, va_list args) override;
   void writeAuditLogWithValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, json_t *oldValue, json_t *newValue,
                                 const wchar_t *format, va_list args) override;
   void writeAuditLogWithTextValuesV(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                     const wchar_t *newValue, char valueType, const wchar_t *format, va_list args) override;

 private:
   static void socketPollerCallback(BackgroundSocketPollResult result, SOCKET s, ClientSession *session);
   // The time-out of a wait for data that starts now: timeoutMs, cut to the
   // login deadline while the session has not logged in.
   uint32_t startIdleWait(uint32_t timeoutMs);
   // Registers the next wait for data, from a callback of this session.
   void waitForData(uint32_t timeoutMs);
   void armWait(uint32_t timeoutMs);
   // After a wait ran out: true when the session keeps waiting, because it
   // logged in while its wait was cut short by the login deadline.
   bool waitsOnAfterTimeout();
   // Why a wait ended the session, at debug level.
   void logWaitEnd(BackgroundSocketPollResult result);
   // The extension is one any session may download, or the user may read server files.
   bool mayDownloadServerFile(const wchar_t *name) const;
   int readMessage(bool allowSocketRead);
   void scheduleRequest(OVCPMessage *msg);
   void takeSessionKey(const OVCPMessage &msg);
   void handleTcpProxyData(const OVCPMessage &msg);
   void closeTcpProxies();
   // Adds the channel of the setup request under the proxy lock with the
   // client's channel id, or with the next id of the counter not in use when
   // the client asks for 0, and makes the session its connection's callback;
   // a two-phase setup gets its first reply. False, nothing added and the
   // request answered, when the client's id is in use.
   bool addTcpProxy(const OVCPMessage &request, TcpProxy *proxy, OVCPMessage *reply);
   // Takes the channel of that client id (and kind) out of the list; false
   // when there is none.
   bool removeTcpProxy(uint32_t clientChannelId, bool sshTerminal, TcpProxy *removed);
   // Whether a screenshot of the node now is audited: not when the session's
   // last audited one was of the same node within the hour.
   bool isScreenshotAuditDue(uint32_t nodeId, time_t now);
   void applyOpenDciLists();
   bool hasOpenDciList(uint32_t objectId);
   // The owner commits its item changes now, unless it defers them and
   // this session has its list open: then the list's close commits them.
   void applyDCIChangesUnlessOpen(DataCollectionOwner &owner);
   void historyRequest(const OVCPMessage &request, int dciType);
   // Whether the client follows the item changes of that object now.
   bool followsItemsOf(uint32_t objectId);
   // False also when there is no such object.
   bool mayRead(uint32_t objectId, uint64_t access) const;
   // The queued alarm change: sent, then the copy freed.
   void sendAlarmUpdate(Alarm *alarm);
   // The common reply of the script dependency requests: the names, each
   // once, with their count.
   void sendScriptNames(uint32_t requestId, const StringSet &names);
   // The running-script table: a run enters its VM before it runs, under a
   // new execution id, and leaves before the VM is deleted, so a stop
   // request never reaches a deleted VM. Entering also gives the VM the
   // object as its context and the rights of the session's user.
   uint32_t registerScript(OVSL_VM *vm, const std::shared_ptr<NetObj> &object);
   void unregisterScript(uint32_t executionId);
   // At the session's end, so that the requests running them can end.
   void stopRunningScripts();
   // The client's script compiled into a VM whose output goes out in msg,
   // and registered for the object; null, with the refusal sent in msg, for
   // an empty script or one that does not compile.
   OVSL_VM *startClientScript(const String &source, const std::shared_ptr<NetObj> &object, OVCPMessage *msg,
                              OVSL_CompilationDiagnostic *diagnostic, uint32_t *executionId);
   // The rights of the session's user, for a VM that takes it over.
   OVSL_SecurityContext *createScriptSecurityContext() const;
   void dumpMessage(const OVCPMessage &msg);
   bool sendSerialized(const OVCP_MESSAGE *msg);
   void markBroken();
   void waitForPendingRequests();
   bool dumpEnabled() const;
   void dumpRawMessage(const OVCP_MESSAGE *msg);
   // The credential of a login, by VID_AUTH_TYPE; each fills the login in
   // progress and, on success, the session's user and rights.
   uint32_t authenticateUserByPassword(const OVCPMessage &request, LoginInfo *loginInfo);
   uint32_t authenticateUserByCertificate(const OVCPMessage &request, LoginInfo *loginInfo);
   uint32_t authenticateUserBySSOTicket(const OVCPMessage &request, LoginInfo *loginInfo);
   uint32_t authenticateUserByToken(const OVCPMessage &request, LoginInfo *loginInfo);
   // AuthenticateUser into the session and the login in progress.
   uint32_t authenticateInto(const wchar_t *login, const char *credential, size_t signatureLength, X509 *certificate, bool ssoAuth,
                             LoginInfo *loginInfo);
   // Waits out the back-off of failed logins of this address and name, runs
   // the method and records its outcome.
   uint32_t authenticateWithBackoff(const OVCPMessage &request, int authType, LoginInfo *loginInfo);
   // The steps of finalizeLogin: the first module that refuses the login,
   // then the login hook's verdict over it; the login reply's fields; the
   // reconnect token.
   uint32_t checkLoginWithModules(const OVCPMessage &request);
   uint32_t runLoginHook(uint32_t rcc);
   void fillLoginReply(const OVCPMessage &request, OVCPMessage *reply);
   void addReconnectToken(OVCPMessage *reply);
   // After the first factor: the second is asked for, skipped (trusted
   // device, none configured, a two-factor grace login) or refused.
   uint32_t decideSecondFactor(const OVCPMessage &request, OVCPMessage *reply);
   // Whether a login waits for its second step: its first factor passed and named the user.
   bool isSecondStepDue() const;
   // The response to a pending RADIUS challenge, or to the prepared
   // two-factor challenge; the reply gets the login's outcome.
   uint32_t answerRadiusChallenge(const OVCPMessage &request, const wchar_t *response, OVCPMessage *reply);
   uint32_t answerTwoFactorChallenge(const OVCPMessage &request, const wchar_t *response, OVCPMessage *reply);
   // Client description, type, address and language of a login; false (the
   // reply filled) when the client's version is below "Client.MinVersion".
   bool takeClientDescription(const OVCPMessage &request, OVCPMessage *reply);
   // Counts a posted block; false (and the session closed) over "Client.MaxPostedBytes".
   bool admitPostedBytes(uint32_t size);
   // Queued on the "CLIENT" pool after the tasks of the key, the pending
   // count raised until it has run.
   void queueSerializedTask(const wchar_t *key, std::function<void()> task);
   // After the chunks that arrived before.
   void queueFileTransferTask(std::function<void()> task);
   bool receiveServerFileChunk(const OVCPMessage &chunk);
   void relayFileChunk(OVCPMessage *chunk);
   std::shared_ptr<AgentFileTransfer> findAgentFileTransfer(uint32_t requestId);
   void removeAgentFileTransfer(const AgentFileTransfer &transfer);
   // Ends the transfer as the client's abort does, relaying the abort.
   void cancelAgentFileTransfer(const std::shared_ptr<AgentFileTransfer> &transfer, OVCPMessage *abort);
   void sendAgentFileTransferMessage(const std::shared_ptr<AgentFileTransfer> &transfer, OVCPMessage *chunk);
   void agentFileTransferFromFile(const std::shared_ptr<AgentFileTransfer> &transfer);
   bool sendDataFromCacheFile(AgentFileTransfer *transfer);
   void finalizeFileTransferToAgent(const std::shared_ptr<AgentConnection> &connection, uint32_t requestId);
   void sendFileTransferProgress(AgentFileTransfer *transfer, uint64_t bytes, time_t interval);
   // Idle transfers (no chunk for 60 seconds) end; run under "FT_<session id>".
   bool checkFileTransfer(uint32_t requestId, ServerDownloadFileInfo *file, time_t now);
   void checkFileTransfers(time_t now);
   // At the session's end: relays are cancelled, files still open closed as failed.
   void cancelAgentFileTransfers();
   void closeServerFileTransfers();
   // Stores the completed policy upload and answers it under the request id;
   // the upload's rules are dropped whatever the result.
   void finishEPPSave(uint32_t requestId);
   // At the session's end: its running server commands are stopped.
   void stopServerCommands();
   // Records the object for the next update batch, scheduling one when none is.
   void queueObjectUpdate(uint32_t objectId);
   // The object as the update batch sends it: whole when the user may read
   // it (a zone always), else as deleted.
   void sendObjectUpdate(OVCPMessage *msg, uint32_t objectId);
   void adaptObjectUpdatePace(int64_t elapsedMs);
   void reportObjectsSync(bool outOfSync);
   // Whether the session wants object updates now.
   bool acceptsObjectUpdates() const;
   // Called with the subscription lock held after the channels changed.
   void noteSubscriptionsChanged();
   // The object stream of the list handlers: the object filled for the
   // user with those rights on it (essential fields only without
   // OBJECT_ACCESS_READ) and, when full, its node credentials masked; then
   // sent and the message emptied for the next.
   void sendObjectInStream(OVCPMessage *msg, NetObj *object, uint64_t userRights);

   SOCKET m_socket = INVALID_SOCKET;
   BackgroundSocketPollerHandle *m_poller = nullptr;
   AbstractMessageReceiver *m_receiver = nullptr;
   session_id_t m_id = -1;
   std::atomic<uint32_t> m_userId{0xFFFFFFFF};
   uint64_t m_systemAccessRights = 0;
   std::atomic<uint32_t> m_flags{0};
   uint32_t m_clientType = 0;
   std::shared_ptr<OVCPEncryptionContext> m_encryptionContext;
   mutable Mutex m_encryptionLock;
   uint8_t m_challenge[256];
   Mutex m_sendMutex;
   Mutex m_alarmListMutex;
   // Keeps an action list being sent and action change notices apart.
   Mutex m_actionListMutex;
   InetAddress m_clientAddress;
   wchar_t m_loginName[64] = L"";
   wchar_t m_workstation[64] = L"";
   wchar_t m_webServerAddress[64] = L"";
   wchar_t m_sessionName[256] = L"<not logged in>";
   wchar_t m_clientInfo[96] = L"n/a";
   wchar_t m_language[8] = L"en";
   std::unique_ptr<LoginInfo> m_loginInfo;
   time_t m_loginTime;
   int64_t m_loginDeadline = INT64_MAX;
   // When the idle wait now pending began, in monotonic milliseconds; a
   // wait cut short by the login deadline goes on from it.
   int64_t m_idleWaitStart = 0;
   std::atomic<int32_t> m_pendingRequests{0};
   // The one key exchange that may be pending: its request id (0 when none).
   std::atomic<uint32_t> m_encryptionRequestId{0};
   // What the key exchange's time-out reaches the session through; let go
   // of at finalize, so a session that ends is not held for the time-out.
   std::shared_ptr<KeyExchangeWatch> m_keyExchangeWatch;
   // Bytes of posted messages not yet written; over the cap the session closes.
   std::atomic<int64_t> m_postedBytes{0};
   mutable Mutex m_subscriptionLock;
   // Transparent, so that every change's lookup makes no string.
   std::set<std::wstring, std::less<>> m_subscriptions;
   // Whether m_subscriptions holds the objects channel, read by every
   // object change without the lock.
   std::atomic<bool> m_followsObjects{false};
   Mutex m_openDciListsLock;
   std::multiset<uint32_t> m_openDciLists;
   Mutex m_tcpProxyLock;
   std::vector<TcpProxy> m_tcpProxies;
   std::atomic<uint32_t> m_tcpProxyChannelCounter{0};
   Mutex m_screenshotAuditLock;
   uint32_t m_lastScreenshotNodeId = 0;
   time_t m_lastScreenshotTime = 0;
   RealTimeDciFeeds *m_realTimeFeeds = nullptr;
   Mutex m_downloadFilesLock;
   std::map<uint32_t, std::unique_ptr<ServerDownloadFileInfo>> m_downloadFiles;
   Mutex m_agentFileTransfersLock;
   std::map<uint32_t, std::shared_ptr<AgentFileTransfer>> m_agentFileTransfers;
   // Objects changed since the last update batch, and its pacing; the
   // scheduled flag is guarded by the same lock, the pacing belongs to the
   // one batch task that may run at a time.
   Mutex m_pendingObjectsLock;
   std::set<uint32_t> m_pendingObjects;
   // Nodes of ids the batches took, kept for the next changes so that a
   // burst of changes allocates nothing once the session has seen a few
   // batches.
   std::vector<std::set<uint32_t>::node_type> m_spareObjectNodes;
   bool m_objectUpdateScheduled = false;
   uint32_t m_objectUpdateDelay = 200;
   uint32_t m_objectUpdateBatchSize = 500;
   // The policy upload in progress or last finished; made by the first
   // save request and used only by the serialized policy requests.
   std::shared_ptr<EventPolicyUpload> m_eppUpload;
   // The scripts running for the client by execution id; the VMs are the
   // running requests', not the table's.
   Mutex m_scriptLock;
   std::map<uint32_t, OVSL_VM *> m_runningScripts;
   uint32_t m_scriptExecutionCounter = 0;
   // The console while open; a command holds its own reference, so a close
   // meanwhile never frees the console under it.
   Mutex m_consoleLock;
   std::shared_ptr<ClientSessionConsole> m_console;
   // Running server commands by executor id.
   Mutex m_serverCommandsLock;
   std::map<uint32_t, std::shared_ptr<ServerCommandExecutor>> m_serverCommands;
   // Extensions (without the dot) of server files any session may download.
   std::set<std::wstring> m_downloadableFileTypes = {L"wav"};

   friend class ClientListener;
};

// The registry. Register gives the session the next free identifier (and
// false when all "MaxClientSessions" are in use); the listener and tests
// register, the session's end unregisters.
bool RegisterClientSession(ClientSession *session);
void UnregisterClientSession(session_id_t id);
void UnregisterClientSession(ClientSession *session);
// Skipping closing sessions, each pinned while the callback runs after the
// registry's lock; the callback must not unregister a session it is given.
void EnumerateClientSessions(const std::function<void(ClientSession *)> &callback);
void EnumerateClientSessions(void (*callback)(ClientSession *, void *), void *context);
// Without a lock, for a notice to skip its own work when nobody listens: a
// session registered after a false answer hears the next notice.
bool AnyClientSessionRegistered();
// Sends the session the shutdown notice and ends it; false for an unknown id.
bool KillClientSession(session_id_t id);
// Whether any registered session belongs to the user, logged in or not.
bool IsLoggedIn(uint32_t userId);
// Ends every session of the user except the one given.
void CloseOtherSessions(uint32_t userId, session_id_t keepSessionId);
// The message posted to that session, logged in or not; false for an unknown id.
bool NotifyClientSession(session_id_t sessionId, const OVCPMessage &msg);

void InitClientSessionManager();
// Connects the sessions to the kernel's client notices
// (ovcore-kernel-client-notifications.h); once, early in the start-up.
void ConnectClientSessionBroadcaster();
// The client listener ("ClientListener"); the handle is joined at shutdown.
THREAD StartClientListener();
// The port the listener bound ("Client.ListenerPort" 0 binds any), 0 before
// it has bound one.
uint16_t GetClientListenerPort();

// False stops the start-up.
bool InitRestAPI();
void StartRestAPIServer();
void ActivateRestAPI();
void ShutdownRestAPI();

// A copy of the message to every authenticated session the filter accepts.
void NotifyClientSessions(const OVCPMessage &msg, const std::function<bool(ClientSession *)> &filter);
// A business service's check changed or added (CMD_MODIFY_BUSINESS_SERVICE_CHECK,
// the check from VID_LIST_BASE), or deleted, to every authenticated session
// whose user may read the service or prototype.
void NotifyClientsOnBusinessServiceCheckUpdate(const NetObj &service, const BusinessServiceCheck &check);
void NotifyClientsOnBusinessServiceCheckDelete(const NetObj &service, uint32_t checkId);
// A graph's change (CMD_GRAPH_UPDATE) to every authenticated session whose
// user may read the graph.
void NotifyClientsOnGraphUpdate(const OVCPMessage &msg, uint32_t graphId);
// The message to every session that has the server console open, skipping
// sessions that currently refuse to send.
void SendMessageToConsoleSessions(const OVCPMessage &msg);
// What a client's remote console runs lies in the server's composition
// root, above the sessions, which sets both at start-up: the interpreter of
// one command line (CONSOLE_* result codes of the server console) and the
// shutdown the console's command asks for. Until set, console commands do
// nothing.
void SetRemoteConsoleHandlers(int (*interpreter)(const wchar_t *command, ServerConsole *console), void (*shutdown)());

// All ten fields of one stored backup, its configurations included.
void WriteDeviceConfigBackupRecord(OVCPMessage *msg, const DeviceConfigBackup &backup);

// A client's recalculation of one single-value item's stored values, run on
// the main thread pool under a task named after the item and the target.
// Null when the user may not modify the target or it has no such item.
std::shared_ptr<BackgroundTask> StartDCIRecalculation(const std::shared_ptr<DataCollectionTarget> &target, uint32_t dciId, uint32_t userId);
