// The server's side of the link to one monitoring agent: connect (through a
// proxy agent if asked), negotiate version, encryption and capabilities,
// authenticate, then one synchronous method per request. What the agent
// sends on its own (events, pushed values, syslog, file and channel data)
// reaches the virtual hooks, which the server's subclass overrides.
//
// Always created as a shared object (std::make_shared): the receiver and
// queued tasks hold it by weak or strong reference.
//
// Thread-safety: any thread may run requests at once; each waits only for
// its own request id. m_mutex guards channel, receiver, connected flag and
// download state and is never held across a network wait; m_sendMutex keeps
// whole messages from interleaving on the wire. Hooks run on the agent
// thread pool, concurrently with requests.
#pragma once

#include "ovsrv-agent-errors.h"
#include "ovsrv-ssh-channel-index.h"
#include "ovsrv-web-service.h"
#include "ovsrvagent.h"

#include <ovcommchannel.h>
#include <ovcp.h>
#include <ovinetaddr.h>
#include <ovmsgwq.h>
#include <ovmutex.h>
#include <ovstreamcomp.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>

class AgentConnectionReceiver;
struct AgentListDefinition;
class AgentParameterDefinition;
class AgentTableDefinition;
struct AgentActionDefinition;
class ArpCache;
class ByteStream;
class InterfaceList;
class RoutingTable;
class OVCPEncryptionContext;
class StringList;
class StringMap;
class Table;
struct UserSession;
class uuid;
template <typename T> class ObjectArray;
typedef struct evp_pkey_st EVP_PKEY;

#define AGENT_SECRET_BUFFER_SIZE 89 // at most 88 UTF-8 bytes and a terminator
#define DEFAULT_AGENT_PROXY_PORT 4700

// One file of a file-set query; when status is not 0 only name is set.
struct RemoteFileInfo
{
   wchar_t *name;
   uint64_t size;
   time_t modificationTime;
   uint8_t hash[16]; // MD5
   uint32_t status;  // agent error code for this file
   uint32_t permissions;
   wchar_t *owner;
   wchar_t *group;

   RemoteFileInfo(const wchar_t *name);
   RemoteFileInfo(OVCPMessage *reply, uint32_t fieldBase, const wchar_t *name);
   ~RemoteFileInfo();
   RemoteFileInfo(const RemoteFileInfo &) = delete;
   RemoteFileInfo &operator=(const RemoteFileInfo &) = delete;
};

struct RemoteFileFingerprint
{
   uint64_t size;
   uint32_t crc32;
   uint8_t md5[16];
   uint8_t sha256[32];
   size_t dataSize;
   uint8_t data[64]; // the head of the file
};

// Installed policies of an agent, one column per array.
class AgentPolicyInfo
{
   bool m_newTypeFormat;
   int m_count;
   uint8_t *m_guids;
   wchar_t **m_types;
   wchar_t **m_serverInfos;
   uint64_t *m_serverIds;
   uint8_t *m_hashes;
   int32_t *m_versions;

 public:
   explicit AgentPolicyInfo(OVCPMessage *reply);
   ~AgentPolicyInfo();
   AgentPolicyInfo(const AgentPolicyInfo &) = delete;
   AgentPolicyInfo &operator=(const AgentPolicyInfo &) = delete;

   int size() const { return m_count; }
   bool isNewTypeFormat() const { return m_newTypeFormat; }
   uuid getGuid(int index) const;
   const uint8_t *getHash(int index) const;
   const wchar_t *getType(int index) const { return isValidIndex(index) ? m_types[index] : nullptr; }
   const wchar_t *getServerInfo(int index) const { return isValidIndex(index) ? m_serverInfos[index] : nullptr; }
   uint64_t getServerId(int index) const { return isValidIndex(index) ? m_serverIds[index] : 0; }
   int32_t getVersion(int index) const { return isValidIndex(index) ? m_versions[index] : -1; }

 private:
   bool isValidIndex(int index) const { return index >= 0 && index < m_count; }
};

enum ActionCallbackEvent
{
   ACE_CONNECTED = 0,   // output starts
   ACE_DATA = 1,        // one piece of output text
   ACE_DISCONNECTED = 2 // output ended
};

// Bit of the capabilities an agent answers the version request with: it
// accepts TLS tunnels that the server opens to its port.
#define AGENT_PEER_CAP_TLS_TUNNEL 0x00000001u

class AgentConnection : public std::enable_shared_from_this<AgentConnection>
{
   friend class AgentConnectionReceiver;

 public:
   AgentConnection(const InetAddress &address, uint16_t port, const wchar_t *secret, bool allowCompression);
   virtual ~AgentConnection();
   AgentConnection(const AgentConnection &) = delete;
   AgentConnection &operator=(const AgentConnection &) = delete;

   // --- link ---
   bool connect(EVP_PKEY *serverKey = nullptr, uint32_t *error = nullptr, uint32_t *socketError = nullptr, uint64_t serverId = 0);
   void disconnect();
   bool isConnected() const { return m_connected; }
   bool isProxyInUse() const { return m_useProxy; }
   // No one else can read the link: it is encrypted, runs in the agent's
   // own tunnel, or agent and proxy are on this machine.
   bool isLinkConfidential();
   // Whether a password may go into a request on this link: none is given
   // or the link is confidential. Otherwise a warning naming the request
   // (never the password) is logged.
   bool canCarryPassword(const wchar_t *password, const wchar_t *requestName);
   void setProxy(const InetAddress &address, uint16_t port, const wchar_t *secret);
   void setSharedSecret(const wchar_t *secret);
   // Takes effect at the next connect.
   void setPort(uint16_t port) { m_port = port; }
   void setCommandTimeout(uint32_t timeoutMs) { m_commandTimeout = (timeoutMs > 500) ? timeoutMs : 500; }
   void setConnectionTimeout(uint32_t timeoutMs) { m_connectionTimeout = (timeoutMs > 100) ? timeoutMs : 100; }
   void setConnectionRetries(uint32_t retries) { m_connectionRetries = (retries < 100) ? retries : 100; }
   void setEncryptionPolicy(int policy) { m_encryptionPolicy = policy; }
   uint32_t getCommandTimeout() const { return m_commandTimeout; }
   uint32_t getConnectionTimeout() const { return m_connectionTimeout; }
   uint32_t getConnectionRetries() const { return m_connectionRetries; }
   int getProtocolVersion() const { return m_protocolVersion; }
   uint32_t getPeerCapabilities() const { return m_peerCapabilities; }
   bool hasAccessBit0() const { return m_accessBit0; }
   bool isMasterAccess() const { return m_masterAccess; }
   bool isCompressionAllowed() const { return m_allowCompression; }
   bool isFileUpdateConnection() const { return m_fileUpdateConnection; }
   bool isTrapAcknowledgementEnabled() const { return m_trapAcknowledgement; }
   const InetAddress &getAddress() const { return m_address; }
   time_t getLastMessageTime() const { return m_lastMessageTime; }
   uint32_t getDebugId() const { return m_debugId; }

   bool sendMessage(OVCPMessage *msg);
   bool sendRawMessage(OVCP_MESSAGE *msg);
   void postMessage(OVCPMessage *msg);
   void postRawMessage(OVCP_MESSAGE *msg);
   OVCPMessage *waitForMessage(uint16_t code, uint32_t id, uint32_t timeoutMs) { return m_messageQueue.waitForMessage(code, id, timeoutMs); }
   uint32_t waitForRCC(uint32_t requestId, uint32_t timeoutMs);
   uint32_t generateRequestId() { return ++m_requestId; }
   uint32_t nop();
   uint32_t setServerId(uint64_t serverId);
   std::shared_ptr<AbstractCommChannel> acquireChannel();
   std::shared_ptr<OVCPEncryptionContext> acquireEncryptionContext();
   void debugPrintf(int level, const wchar_t *format, ...);

   // --- file transfer and file management ---
   uint32_t uploadFile(const wchar_t *localFile, const wchar_t *destination = nullptr, bool allowPathExpansion = false,
                       std::function<void(uint64_t)> progress = nullptr, OVCPStreamCompressionMethod compression = OVCP_COMPRESSION_NONE,
                       uint32_t bandwidthLimit = 0);
   uint32_t downloadFile(const wchar_t *remoteFile, const wchar_t *localFile, bool allowPathExpansion = false,
                         std::function<void(uint64_t)> progress = nullptr, OVCPStreamCompressionMethod compression = OVCP_COMPRESSION_NONE);
   OVCPMessage *customRequest(OVCPMessage *request, const wchar_t *receiveFile = nullptr, bool append = false,
                              std::function<void(uint64_t)> progress = nullptr, std::function<void(OVCPMessage *)> messageCallback = nullptr);
   // A request the agent works on for up to workMs of its own (a device's
   // time-out the request carries): its reply is waited for that long beyond
   // the command time-out, so the server does not give up on work it allowed.
   OVCPMessage *customRequestWithWork(OVCPMessage *request, uint64_t workMs);
   uint32_t commandTimeoutWithWork(uint64_t workMs) const;
   uint32_t prepareFileDownload(const wchar_t *fileName, uint32_t requestId, bool append, std::function<void(uint64_t)> progress,
                                std::function<void(OVCPMessage *)> messageCallback);
   void resetFileDownload();
   uint32_t cancelFileDownload();
   uint32_t changeFileOwner(const wchar_t *file, bool allowPathExpansion, const wchar_t *user, const wchar_t *group);
   uint32_t changeFilePermissions(const wchar_t *file, bool allowPathExpansion, uint32_t permissions, const wchar_t *user, const wchar_t *group);
   uint32_t getFileFingerprint(const wchar_t *file, RemoteFileFingerprint *fingerprint);
   uint32_t getFileSetInfo(const StringList &files, bool allowPathExpansion, ObjectArray<RemoteFileInfo> **info);
   uint32_t cancelFileMonitoring(const wchar_t *file);
   uint32_t uploadAgentUpgradePackage(const wchar_t *packageFile, uint32_t *uploadId, std::function<void(uint64_t)> progress = nullptr,
                                      uint32_t bandwidthLimit = 0);
   uint32_t startUpgrade(const wchar_t *packageName, uint32_t uploadId = 0, const wchar_t *packageFile = nullptr);
   uint32_t installPackage(const wchar_t *packageFile, const wchar_t *packageType, const wchar_t *command);
   void setDeleteFileOnDownloadFailure(bool enable) { m_deleteFileOnDownloadFailure = enable; }
   void setDownloadTimeout(uint32_t seconds) { m_downloadTimeout = seconds; }

   // --- TCP proxy and SSH channels ---
   uint32_t setupTcpProxy(const InetAddress &address, uint16_t port, uint32_t *channelId);
   uint32_t closeTcpProxy(uint32_t channelId);
   uint32_t openSSHChannel(const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password, uint32_t sshKeyId,
                           const char *terminalType, int width, int height, SSHChannelDataHandler handler, uint32_t *channelId);
   void setSSHChannelDataHandler(uint32_t channelId, SSHChannelDataHandler handler);
   void removeSSHChannelDataHandler(uint32_t channelId);
   uint32_t sendSSHChannelData(uint32_t channelId, const uint8_t *data, size_t size);
   uint32_t resizeSSHChannel(uint32_t channelId, int width, int height);
   uint32_t closeSSHChannel(uint32_t channelId);
   uint32_t executeSSHCommand(const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password, uint32_t sshKeyId,
                              const char *command, ByteStream *output);

   // --- management ---
   uint32_t executeCommand(const wchar_t *action, const StringList &args, bool withOutput = false,
                           void (*callback)(ActionCallbackEvent, const void *, void *) = nullptr, void *context = nullptr,
                           bool utf8Output = false);
   uint32_t readConfigFile(char **content);
   uint32_t readEffectiveConfig(char **content);
   uint32_t writeConfigFile(const char *content);
   uint32_t getRemoteSystemTime(int64_t *remoteTime, int32_t *offset = nullptr, uint32_t *rtt = nullptr, bool *syncAllowed = nullptr);
   uint32_t synchronizeTime();
   uint32_t enableTraps();
   uint32_t enableFileUpdates();
   uint32_t setEnvironmentVariables(const StringMap &variables);
   uint32_t setComponentToken(const char *component, uint32_t expiration, const char *key);
   uint32_t takeScreenshot(const wchar_t *sessionName, uint8_t **data, size_t *size);
   uint32_t getPolicyInventory(AgentPolicyInfo **inventory);
   uint32_t uninstallPolicy(const uuid &guid);
   uint32_t getAIKit(char **schema);
   uint32_t executeAITool(const char *tool, const char *parameters, char **result, uint32_t *toolError);

   // --- metrics, lists and tables ---
   // value: at most size characters including the terminator.
   uint32_t getParameter(const wchar_t *name, wchar_t *buffer, size_t size);
   // Outputs are null on failure, new objects for the caller on success.
   uint32_t getList(const wchar_t *name, StringList **list);
   uint32_t getTable(const wchar_t *name, Table **table);
   // From the table "Net.Interfaces", or the list "Net.InterfaceList" when
   // the agent cannot give the table; new for the caller, null on failure.
   InterfaceList *getInterfaceList();
   // Empty on failure; a table of more than maxRoutes routes (0: no limit)
   // is refused as a whole.
   std::shared_ptr<ArpCache> getArpCache();
   std::shared_ptr<RoutingTable> getRoutingTable(size_t maxRoutes = 0);

   // --- web services queried by the agent ---
   // result: a StringMap* for PARAMETERS (value of each query path), a
   // StringList* for LIST; the caller's object receives the values.
   uint32_t queryWebService(WebServiceRequestType type, const wchar_t *url, HttpRequestMethod method, const wchar_t *requestData,
                            uint32_t requestTimeout, uint32_t retentionTime, const wchar_t *login, const wchar_t *password,
                            WebServiceAuthType authType, const StringMap &headers, const StringList &queries, bool verifyCertificate,
                            bool verifyHost, bool followLocation, bool forcePlainTextParser, void *result);
   uint32_t queryWebServiceList(const wchar_t *url, HttpRequestMethod method, const wchar_t *requestData, uint32_t requestTimeout,
                                uint32_t retentionTime, const wchar_t *login, const wchar_t *password, WebServiceAuthType authType,
                                const StringMap &headers, const wchar_t *path, bool verifyCertificate, bool verifyHost, bool followLocation,
                                bool forcePlainTextParser, StringList *result);
   uint32_t queryWebServiceParameters(const wchar_t *url, HttpRequestMethod method, const wchar_t *requestData, uint32_t requestTimeout,
                                      uint32_t retentionTime, const wchar_t *login, const wchar_t *password, WebServiceAuthType authType,
                                      const StringMap &headers, const StringList &parameters, bool verifyCertificate, bool verifyHost,
                                      bool followLocation, bool forcePlainTextParser, StringMap *result);

   // --- what the agent supports ---
   // Outputs are null on failure, new owning arrays for the caller on success.
   uint32_t getSupportedParameters(ObjectArray<AgentParameterDefinition> **parameters, ObjectArray<AgentListDefinition> **lists,
                                   ObjectArray<AgentTableDefinition> **tables);
   // An agent without the request gives its list "Agent.ActionList" instead.
   uint32_t getActionList(ObjectArray<AgentActionDefinition> **actions);
   // The output is null on failure, a new owning array for the caller on success.
   uint32_t getUserSessions(ObjectArray<UserSession> **sessions);

   // --- checks and lookups run by the agent ---
   // port 0: the service type's usual port; proto 0: TCP. responseTime may be null.
   uint32_t checkNetworkService(uint32_t *status, const InetAddress &address, int serviceType, uint16_t port = 0, uint16_t proto = 0,
                                const wchar_t *request = nullptr, const wchar_t *response = nullptr, uint32_t *responseTime = nullptr);
   // The agent's name for the address in the buffer, or in a new string
   // (MemFree) when the buffer is null; null when it has none or on failure.
   wchar_t *getHostByAddr(const InetAddress &address, wchar_t *buffer, size_t size);

 private:
   // A standard request naming one metric, list or table (VID_PARAMETER).
   uint32_t executeNamedRequest(uint16_t code, const wchar_t *name, OVCPMessage **reply);
   uint32_t getActionListFromList(ObjectArray<AgentActionDefinition> **actions);
   uint32_t receiveCommandOutput(uint32_t requestId, void (*callback)(ActionCallbackEvent, const void *, void *), void *context,
                                 bool utf8Output);

 protected:
   // Hooks in the order the server's subclass overrides them. Hooks taking a
   // pointer never own the message: the caller deletes it afterwards.
   virtual std::shared_ptr<AbstractCommChannel> createChannel();
   virtual void onTrap(OVCPMessage *msg);
   virtual void onSyslogMessage(const OVCPMessage &msg);
   virtual void onWindowsEvent(const OVCPMessage &msg);
   virtual void onDataPush(OVCPMessage *msg);
   virtual void onFileMonitoringData(OVCPMessage *msg);
   virtual void onSnmpTrap(OVCPMessage *msg);
   virtual void onNotify(OVCPMessage *msg);
   virtual void onFileDownload(bool success);
   virtual void onDisconnect();
   virtual uint32_t processCollectedData(OVCPMessage *msg);
   virtual uint32_t processBulkCollectedData(OVCPMessage *request, OVCPMessage *response);
   virtual bool processCustomMessage(OVCPMessage *msg);
   virtual void processTcpProxyData(uint32_t channelId, const void *data, size_t size, bool errorIndicator);
   virtual void processSSHChannelData(uint32_t channelId, const void *data, size_t size, bool errorIndicator);
   virtual void getSshKeys(OVCPMessage *request, OVCPMessage *response);
   virtual void onBytesSent(uint64_t bytes);
   virtual void onBytesReceived(uint64_t bytes);

   // Standard request: sends msg (the caller keeps it) with a fresh id and
   // returns the reply's code; *reply, when given, receives the reply on
   // ERR_SUCCESS (the caller deletes it). checkConnected false skips the
   // connected test for requests that must work while connecting.
   uint32_t executeRequest(OVCPMessage *msg, OVCPMessage **reply = nullptr, bool checkConnected = true, uint32_t timeoutMs = 0);
   // The same, but the reply, when one came, goes to *reply whatever its
   // code, for requests that read fields of failed replies too.
   uint32_t executeRequestKeepingReply(OVCPMessage *msg, OVCPMessage **reply, bool checkConnected = true, uint32_t timeoutMs = 0);
   // A request message for code with a fresh id and the negotiated version.
   OVCPMessage *createRequest(uint16_t code);

   const uint8_t *sharedSecret() const { return m_sharedSecret; }

   // The receiver ends the link when the agent stays silent this long (ms)
   // unless an upload is in progress; a connect hands it to the receiver.
   uint32_t m_receiverTimeout = 420000;
   std::atomic<bool> m_fileUploadInProgress{false};

 private:
   uint32_t authenticate(bool proxySecret);
   uint32_t setServerCapabilities();
   uint32_t setupEncryption(EVP_PKEY *serverKey);
   uint32_t setupProxyConnection();
   uint32_t renegotiateProtocolVersion();
   uint32_t openLink();
   uint32_t negotiateSession(EVP_PKEY *serverKey, bool useProxySecret);
   uint32_t authenticateAndAnnounce(bool useProxySecret);
   bool sendEncodedMessage(AbstractCommChannel *channel, const OVCP_MESSAGE *msg);
   void postTask(std::function<void(AgentConnection *)> task);
   void detachReceiver();
   void closeChannel();
   void endDownload(bool success);
   void processFileData(OVCPMessage *msg);
   void processFileTransferAbort(OVCPMessage *msg);
   void writeDownloadChunk(OVCPMessage *msg);
   void removeFailedDownloadFile();
   uint32_t waitForDownload(OVCPMessage *reply);
   uint32_t downloadWaitSlice() const;
   uint32_t announceUpload(uint32_t requestId, const wchar_t *localFile, const wchar_t *destination, bool allowPathExpansion,
                           time_t modificationTime, int resumeMode, OVCPMessage **reply);
   uint32_t streamFileToAgent(const wchar_t *localFile, uint32_t requestId, off_t offset, OVCPStreamCompressionMethod compression,
                              std::function<void(uint64_t)> progress, uint32_t bandwidthLimit);
   static void setSecret(uint8_t *buffer, const wchar_t *secret);

   std::shared_ptr<AgentConnectionReceiver> m_receiver;
   uint32_t m_debugId;
   InetAddress m_address;
   int m_protocolVersion = OVCP_VERSION;
   uint32_t m_peerCapabilities = 0;
   bool m_accessBit0 = false;
   bool m_masterAccess = false;
   uint8_t m_sharedSecret[AGENT_SECRET_BUFFER_SIZE] = {};
   std::atomic<time_t> m_lastMessageTime{0};
   std::shared_ptr<AbstractCommChannel> m_channel;
   std::atomic<uint32_t> m_requestId{0};
   uint32_t m_commandTimeout = 5000;
   uint32_t m_connectionTimeout = 5000;
   uint32_t m_connectionRetries = 0;
   MsgWaitQueue m_messageQueue;
   std::atomic<bool> m_connected{false};
   Mutex m_mutex;
   Mutex m_sendMutex;
   int m_encryptionPolicy;
   bool m_useProxy = false;
   InetAddress m_proxyAddress;
   uint16_t m_port;
   uint16_t m_proxyPort = DEFAULT_AGENT_PROXY_PORT;
   uint8_t m_proxySecret[AGENT_SECRET_BUFFER_SIZE] = {};

   // Download state: one download at a time per connection.
   int m_downloadFile = -1;
   StreamCompressor *m_streamDecompressor = nullptr;
   wchar_t m_downloadFileName[260] = {};
   uint32_t m_downloadRequestId = 0;
   std::atomic<time_t> m_lastDownloadActivity{0};
   uint32_t m_downloadTimeout = 300; // seconds without data
   Condition m_downloadCompleted{true};
   bool m_downloadSuccess = false;
   std::function<void(uint64_t)> m_downloadProgressCallback;
   bool m_deleteFileOnDownloadFailure = true;
   std::function<void(OVCPMessage *)> m_downloadMessageCallback;

   bool m_fileUpdateConnection = false;
   bool m_trapAcknowledgement = false;
   bool m_allowCompression;
   std::atomic<int32_t> m_bulkDataInProgress{0};

   SSHChannelCallbackIndex m_sshChannelHandlers;
   WritePreferringRWLock m_sshChannelHandlersLock;
};

// Target and credentials of an SSH session the agent opens (SSH channels and
// commands, NETCONF sessions); a null login or password is left out.
void SetSSHTargetFields(OVCPMessage *msg, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                        uint32_t sshKeyId);
