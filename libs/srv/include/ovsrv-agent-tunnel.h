// Agent tunnels: one TLS connection to an agent that first identifies itself
// (the setup message) and then carries OVCP requests, replies and any number
// of multiplexed byte channels. An agent connection uses a channel of the
// tunnel instead of a TCP socket of its own.
//
// AgentTunnel is the shared base: the server's listener subclasses it for
// tunnels that agents open, the outbound tunnel for tunnels opened towards
// an agent. A tunnel is always owned through std::shared_ptr. Its channels
// hold only weak references to it; the watch on its socket and the work it
// queues hold strong ones, so a started tunnel lives until its connection
// ends (shutdown, the agent leaving, or silence) even if its owner let go.
//
// Threads: a background poller's thread reads the socket and hands channel
// data straight to the channels; everything else runs on
// g_agentConnectionThreadPool, serialised per tunnel under its key, so setup
// and the agent's own messages are handled one at a time in arrival order.
// Lock order: write lock, then TLS lock. The channel lock is never held
// while calling into a channel, except in finalize, which shuts channels
// down under it (a channel's shutdown never calls back into the tunnel).
#pragma once

#include "ovsrvagent.h"

#include <ovcommchannel.h>
#include <ovcp.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>
#include <ovmsgwq.h>
#include <ovmutex.h>
#include <ovcp-receiver.h>
#include <ovringbuf.h>
#include <ovuuid.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

typedef struct json_t json_t;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

class AgentTunnel;

#define AGENT_TUNNEL_STATE_INITIAL 0 // no setup yet
#define AGENT_TUNNEL_STATE_UNBOUND 1
#define AGENT_TUNNEL_STATE_BOUND 2
#define AGENT_TUNNEL_STATE_SHUTDOWN 3

// A byte stream multiplexed inside a tunnel. Bytes the agent sends wait in a
// ring buffer until read; sends go through the tunnel at once. Made only by
// AgentTunnel::createChannel.
class AgentTunnelCommChannel : public AbstractCommChannel
{
   friend class AgentTunnel;

   struct PendingPoll
   {
      PollCallback callback;
      void *context;
   };

   static const int MAX_PENDING_POLLS = 16;

   std::weak_ptr<AgentTunnel> m_tunnel;
   uint32_t m_id;
   bool m_active = true;
   RingBuffer m_buffer;
   // Guards the tunnel reference, the active flag, the buffer and the pending polls.
   std::mutex m_lock;
   std::condition_variable m_dataCondition;
   PendingPoll m_pendingPolls[MAX_PENDING_POLLS];
   int m_pendingPollCount = 0;

   void runPendingPolls(BackgroundSocketPollResult result);
   // The tunnel while the channel is open; null once either has closed.
   std::shared_ptr<AgentTunnel> activeTunnel();
   void detachTunnel();

 public:
   AgentTunnelCommChannel(const std::shared_ptr<AgentTunnel> &tunnel, uint32_t id);
   ~AgentTunnelCommChannel() override;

   // The mutex is not needed: the tunnel writes each message whole.
   ssize_t send(const void *data, size_t size, Mutex *mutex = nullptr) override;
   ssize_t recv(void *buffer, size_t size, uint32_t timeout = INFINITE) override;
   int poll(uint32_t timeout, bool write = false) override;
   int shutdown() override;
   void close() override;
   // The callback always runs on the agent thread pool; the timeout is not used.
   void backgroundPoll(uint32_t timeout, PollCallback callback, void *context) override;

   // Bytes the agent sent on this channel.
   void putData(const uint8_t *data, size_t size);

   uint32_t getId() const { return m_id; }
};

class AgentTunnel : public std::enable_shared_from_this<AgentTunnel>
{
 protected:
   uint32_t m_id;
   uuid m_guid;
   InetAddress m_address;
   SOCKET m_socket;
   BackgroundSocketPollerHandle *m_socketPoller;
   AbstractMessageReceiver *m_messageReceiver = nullptr;
   wchar_t m_threadPoolKey[12];
   SSL_CTX *m_context;
   SSL *m_ssl;
   Mutex m_sslLock;
   Mutex m_writeLock;
   MsgWaitQueue m_queue;
   std::atomic<uint32_t> m_requestId{0};
   uint32_t m_requestTimeout = 10000;
   uint32_t m_nodeId;
   int32_t m_zoneUIN;
   wchar_t *m_certificateSubject = nullptr;
   wchar_t *m_certificateIssuer = nullptr;
   wchar_t *m_certificateCommonName = nullptr;
   wchar_t *m_certificateTemplateId = nullptr;
   wchar_t *m_certificateKeyFingerprint = nullptr;
   int64_t m_certificateExpirationTime = 0;
   int64_t m_certificateIssueTime = 0;
   std::atomic<int32_t> m_state{AGENT_TUNNEL_STATE_INITIAL};
   int64_t m_connectionTime;
   uint8_t m_hardwareId[20] = {};
   wchar_t *m_serialNumber = nullptr;
   wchar_t *m_systemName = nullptr;
   wchar_t m_hostname[256] = {};
   wchar_t *m_platformName = nullptr;
   wchar_t *m_systemInfo = nullptr;
   wchar_t *m_agentVersion = nullptr;
   wchar_t *m_agentBuildTag = nullptr;
   uuid m_agentId;
   bool m_userAgentInstalled = false;
   bool m_agentProxy = false;
   bool m_snmpProxy = false;
   bool m_snmpTrapProxy = false;
   bool m_syslogProxy = false;
   bool m_extProvCertificate = false;
   std::vector<MacAddress> m_macAddressList;
   std::unordered_map<uint32_t, std::shared_ptr<AgentTunnelCommChannel>> m_channels;
   std::vector<uint32_t> m_abandonedRequests;
   mutable Mutex m_channelLock;
   std::atomic<uint32_t> m_receivedMessages{0};
   // Silence after which the tunnel is closed, in ms; a subclass may set it before start.
   uint32_t m_idleTimeout = 60000;

   // Offered every message the tunnel does not handle itself; true when the
   // handler took the message (and owns it).
   virtual bool processCustomMessage(OVCPMessage *msg);
   virtual void onSetupComplete();
   virtual void onTunnelClose();

   MessageReceiverResult readMessage(bool allowSocketRead);
   bool readSocket();
   bool hasPendingTlsData();
   void watchSocket();
   void dispatchMessage(OVCPMessage *msg);
   void processMessage(OVCPMessage *msg);
   void setup(const OVCPMessage *request);
   void readSetupFields(const OVCPMessage &request);
   void logSetup() const;
   json_t *hardwareIdToJson() const;
   void processChannelClose(uint32_t channelId);
   void closeAbandonedChannel(OVCPMessage *reply);
   void finalize();
   static void socketPollerCallback(BackgroundSocketPollResult result, SOCKET s, AgentTunnel *tunnel);

   uint32_t nextRequestId() { return ++m_requestId; }

 public:
   // Takes ownership of context, session and socket. poller's usage count
   // must already include this tunnel; it is lowered at destruction.
   AgentTunnel(SSL_CTX *context, SSL *ssl, SOCKET socket, const InetAddress &address, uint32_t nodeId, int32_t zoneUIN,
               BackgroundSocketPollerHandle *poller);
   virtual ~AgentTunnel();
   AgentTunnel(const AgentTunnel &) = delete;
   AgentTunnel &operator=(const AgentTunnel &) = delete;

   // True for tunnels the agent opened.
   virtual bool isInbound() const = 0;

   void start();
   void shutdown();

   bool sendMessage(const OVCPMessage &msg);
   int sslWrite(const void *data, size_t size);
   ssize_t sendChannelData(uint32_t channelId, const void *data, size_t size);

   // An open channel, or empty when the tunnel is not bound or the agent refused.
   std::shared_ptr<AbstractCommChannel> createChannel();
   void closeChannel(AgentTunnelCommChannel *channel);

   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   json_t *toJson() const;

   void debugPrintf(int level, const wchar_t *format, ...) const;

   uint32_t getId() const { return m_id; }
   const uuid &getGuid() const { return m_guid; }
   const InetAddress &getAddress() const { return m_address; }
   int32_t getState() const { return m_state; }
   bool isBound() const { return m_nodeId != 0; }
   uint32_t getNodeId() const { return m_nodeId; }
   int32_t getZoneUIN() const { return m_zoneUIN; }
   const uuid &getAgentId() const { return m_agentId; }
   const uint8_t *getHardwareId() const { return m_hardwareId; }
   const wchar_t *getSystemName() const { return m_systemName; }
   const wchar_t *getHostname() const { return m_hostname; }
   const wchar_t *getSystemInfo() const { return m_systemInfo; }
   const wchar_t *getPlatformName() const { return m_platformName; }
   const wchar_t *getAgentVersion() const { return m_agentVersion; }
   const wchar_t *getAgentBuildTag() const { return m_agentBuildTag; }
   const wchar_t *getSerialNumber() const { return m_serialNumber; }
   const std::vector<MacAddress> &getMacAddressList() const { return m_macAddressList; }
   // Seconds since 1970.
   int64_t getCertificateExpirationTime() const { return m_certificateExpirationTime; }
   int64_t getStartTime() const { return m_connectionTime; }
   bool isUserAgentInstalled() const { return m_userAgentInstalled; }
   bool isAgentProxy() const { return m_agentProxy; }
   bool isSnmpProxy() const { return m_snmpProxy; }
   bool isSnmpTrapProxy() const { return m_snmpTrapProxy; }
   bool isSyslogProxy() const { return m_syslogProxy; }
   bool isExtProvCertificate() const { return m_extProvCertificate; }
   uint32_t getReceivedMessageCount() const { return m_receivedMessages; }
   int getChannelCount() const;
   uint32_t getRequestTimeout() const { return m_requestTimeout; }
   void setRequestTimeout(uint32_t timeout) { m_requestTimeout = timeout; }
};
