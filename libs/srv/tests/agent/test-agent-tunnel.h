// The test agent's side of an agent tunnel: it connects to a listening
// server side over TLS (trusting only the given certificate, for
// 127.0.0.1), identifies itself with the setup message and serves the data
// channels the server opens. Each channel carries an agent link to a
// session of the test agent, so an agent connection through the channel
// talks to the same handlers as a direct one.
//
// Options of the agent's configuration change the channel handling:
//   tunnel.channelRefusal   agent error code answered to every channel request
//   tunnel.channelDelay     ms to wait before answering a channel request
//   tunnel.channel=source   a channel sends as many bytes as the 8-byte
//                           count (network order) it receives, in 64 KiB
//                           chunks, instead of carrying an agent link
//
// Thread-safety: any thread may use it; one reader thread dispatches what the
// server sends, and whole messages are written under one lock.
#pragma once

#include "test-agent.h"

#include <ovcp-receiver.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

// A TLS client connection that writes under a lock, shared by the tunnel
// and the benchmark's plain TLS baseline.
class TestAgentTlsConnection
{
   int m_socket = -1;
   SSL_CTX *m_context = nullptr;
   SSL *m_ssl = nullptr;
   Mutex m_sslLock;
   Mutex m_writeLock;
   uint32_t m_sourceAddress = 0x7F000001;

 public:
   TestAgentTlsConnection() = default;
   ~TestAgentTlsConnection();
   TestAgentTlsConnection(const TestAgentTlsConnection &) = delete;
   TestAgentTlsConnection &operator=(const TestAgentTlsConnection &) = delete;

   // Connects to 127.0.0.1:port and verifies the server's certificate
   // against caFile (also for the address 127.0.0.1); presents the client
   // certificate and key (PEM files) when given.
   bool connect(uint16_t port, const std::string &caFile, const std::string &certificateFile = std::string(),
                const std::string &keyFile = std::string());
   // IPv4, host order: the local address connect binds to, so that the
   // server sees a peer that is not loopback.
   void setSourceAddress(uint32_t address) { m_sourceAddress = address; }
   // The server's end of a connection the server side opened: the TLS
   // handshake on the accepted socket (owned from here on) with this
   // certificate and key (PEM files).
   bool accept(int socket, const std::string &certificateFile, const std::string &keyFile);
   bool write(const void *data, size_t size);
   // A receiver of messages on this connection, for one reader thread.
   std::unique_ptr<AbstractMessageReceiver> createReceiver();
   // Reads exactly size bytes; false when the connection ended first.
   bool readExactly(void *buffer, size_t size);
   // Ends the TCP connection without a TLS goodbye, as a lost network would.
   void drop();
};

// Sends count bytes in 64 KiB chunks through write; false when a write failed.
bool TestAgentSendSourceBytes(uint64_t count, const std::function<bool(const void *, size_t)> &write);

class TestAgentTunnel
{
   struct Channel
   {
      uint32_t id;
      int socket = -1; // the tunnel's end of the pair leading to the session
      bool source = false;
      std::atomic<bool> closed{false}; // by either side
      std::thread pump;
   };

   TestAgent &m_agent;
   TestAgentTlsConnection m_connection;
   std::unique_ptr<AbstractMessageReceiver> m_receiver;
   std::thread m_reader;
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::vector<std::unique_ptr<OVCPMessage>> m_inbox;
   std::map<uint32_t, std::shared_ptr<Channel>> m_channels;
   std::set<uint32_t> m_closedByServer;
   std::vector<std::thread> m_workers;
   uint32_t m_nextChannelId = 1;
   std::atomic<uint32_t> m_requestId{0x60000000};
   bool m_ended = false;

   void read();
   void dispatch(OVCPMessage *msg);
   void openChannel(const OVCPMessage &request);
   void answerChannelRequest(uint32_t requestId, uint32_t rcc, uint32_t channelId);
   void putChannelData(const OVCPMessage &msg);
   void closeChannelFromServer(uint32_t channelId);
   void pumpChannel(std::shared_ptr<Channel> channel);
   void sendSource(std::shared_ptr<Channel> channel, uint64_t count);

 public:
   explicit TestAgentTunnel(TestAgent &agent);
   ~TestAgentTunnel();
   TestAgentTunnel(const TestAgentTunnel &) = delete;
   TestAgentTunnel &operator=(const TestAgentTunnel &) = delete;

   bool connect(uint16_t port, const std::string &caFile, const std::string &certificateFile = std::string(),
                const std::string &keyFile = std::string());
   void setSourceAddress(uint32_t address) { m_connection.setSourceAddress(address); }
   // The same tunnel on a connection the server side opened to the agent.
   bool accept(int socket, const std::string &certificateFile, const std::string &keyFile);
   TestAgent &agent() { return m_agent; }

   uint32_t nextRequestId() { return ++m_requestId; }
   bool sendMessage(const OVCPMessage &msg);
   bool sendRaw(const OVCP_MESSAGE *msg);
   // Bytes exactly as given, in one write.
   bool sendBytes(const void *data, size_t size) { return m_connection.write(data, size); }
   bool sendChannelData(uint32_t channelId, const void *data, size_t size);
   // Sends the setup message with fill's fields; the server's reply or null.
   std::unique_ptr<OVCPMessage> setup(const std::function<void(OVCPMessage &)> &fill, uint32_t timeoutMs = 5000);
   // First message with this code (and id, unless 0) the server sent that
   // the tunnel did not handle itself; null when none came in time.
   std::unique_ptr<OVCPMessage> waitForMessage(uint16_t code, uint32_t id, uint32_t timeoutMs);

   std::vector<uint32_t> channelIds();
   // Waits until the server closed the channel; false on time-out.
   bool waitForServerClose(uint32_t channelId, uint32_t timeoutMs);
   // Closes the channel from the agent's side, as an agent whose peer ended.
   void closeChannel(uint32_t channelId);
   // Whether the server ended the tunnel (its reader saw the end).
   bool waitForEnd(uint32_t timeoutMs);
   void drop() { m_connection.drop(); }
};

// The program's tunnel (ovtestagent -t port, trusting -o tunnel.ca=file):
// connects, identifies itself, and with -o tunnel.plain=1 then opens a second,
// plain TLS connection that answers each 8-byte count with as many bytes,
// the benchmark's baseline beside a source channel of the tunnel.
class TestAgentProgramTunnel
{
   TestAgentTunnel m_tunnel;
   TestAgentTlsConnection m_plain;
   std::thread m_plainSource;

   void servePlainSource();

 public:
   explicit TestAgentProgramTunnel(TestAgent &agent) : m_tunnel(agent) {}
   ~TestAgentProgramTunnel();

   bool open(uint16_t port);
};
