// A stand-in monitoring agent for the tests of the agent link: it listens on
// 127.0.0.1, speaks the link's messages (capabilities, key exchange,
// authentication, server capabilities, proxy hop, ...) and lets a test push
// unsolicited messages and read what the server sent.
//
// Each accepted connection is a TestAgentSession served by a thread of its
// own, which reads one message at a time (decrypting once the key exchange
// has run) and hands it to the handler registered for its code. Handlers
// live in the files of their request family and register themselves with a
// static TestAgentHandlerRegistration, so adding one touches one file. A
// handler runs on the session's reading thread; work that must go on while
// more messages arrive (a streamed download, a command's output) goes to
// TestAgentSession::runDetached.
//
// Before any handler runs, requests other than the key exchange are refused
// as a real agent would: ERR_UNKNOWN_COMMAND for the configured unknown
// commands, ERR_ENCRYPTION_REQUIRED in clear when encryption is required,
// ERR_AUTH_REQUIRED before the server has logged in to an agent with a
// secret. Messages without a handler: a request is answered with ERR_UNKNOWN_COMMAND,
// a reply (CMD_REQUEST_COMPLETED), binary or control message goes to the
// session's inbox, where TestAgentSession::waitForMessage finds it.
//
// Thread-safety: TestAgent and TestAgentSession may be used from any thread;
// sends are serialised per session so whole messages never interleave.
#pragma once

#include <ovcp.h>
#include <ovmutex.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class OVCPEncryptionContext;
class SocketMessageReceiver;
class StringList;
class TestAgent;

struct TestAgentConfig
{
   std::string secret;              // UTF-8; empty: no authentication needed
   bool requireEncryption = false;  // refuse authentication and capabilities in clear
   int protocolVersion = 5;         // answered in CMD_OVCP_CAPS
   bool answerCapabilities = true;  // false: an old agent without CMD_SET_SERVER_CAPABILITIES
   std::optional<uint32_t> capabilityFlags; // VID_FLAGS of the capabilities reply
   uint32_t versionCapabilities = 0;        // capability bits of the version answer (bit 0: TLS tunnels)
   bool requireTls = false;                 // links straight over TCP are refused with ERR_TLS_REQUIRED
   int64_t clockOffsetMs = 0;
   std::string fileRoot;            // folder of the file handlers
   std::set<uint16_t> unknownCommands; // answered with ERR_UNKNOWN_COMMAND
   std::map<std::string, std::string> options; // for feature handlers
   // IPv4, host order: another local interface's address gives a link that
   // is not loopback.
   uint32_t listenAddress = 0x7F000001;

   // The option's value, or fallback when it is not set.
   std::string option(const std::string &name, const std::string &fallback = std::string()) const;
};

struct TestAgentReceived
{
   uint16_t code;
   uint32_t id;
};

class TestAgentSession : public std::enable_shared_from_this<TestAgentSession>
{
   friend class TestAgent;

   TestAgent &m_agent;
   int m_socket;
   bool m_overTcp; // not a tunnel's channel
   std::unique_ptr<SocketMessageReceiver> m_receiver;
   std::shared_ptr<OVCPEncryptionContext> m_encryptionContext;
   Mutex m_sendMutex;
   std::mutex m_stateLock;
   std::condition_variable m_inboxChanged;
   std::vector<std::unique_ptr<OVCPMessage>> m_inbox;
   std::vector<std::thread> m_workers;
   bool m_authenticated = false;
   bool m_closed = false;
   int m_relaySocket = -1;
   uint32_t m_pushId = 0x70000000; // apart from the server's request ids
   std::thread m_thread;

   void run();
   void dispatch(OVCPMessage *msg);
   void keepInInbox(OVCPMessage *msg);
   uint32_t refusalOf(const OVCPMessage &msg);
   void relay();
   bool sendSerialized(const OVCP_MESSAGE *msg);

 public:
   TestAgentSession(TestAgent &agent, int socket);
   ~TestAgentSession();
   TestAgentSession(const TestAgentSession &) = delete;
   TestAgentSession &operator=(const TestAgentSession &) = delete;

   const TestAgentConfig &config() const;
   TestAgent &agent() { return m_agent; }

   // Sends a message (encrypted when the session is); the caller keeps it.
   bool sendMessage(OVCPMessage *msg);
   // Sends an encoded message (encrypted when the session is); the caller keeps it.
   bool sendRaw(OVCP_MESSAGE *msg);
   // Bytes exactly as given, never encrypted: garbage, broken frames.
   bool sendBytes(const void *data, size_t size);
   // Answers a request with CMD_REQUEST_COMPLETED carrying rcc; fill adds fields.
   bool reply(const OVCPMessage &request, uint32_t rcc, const std::function<void(OVCPMessage &)> &fill = {});

   // Sends an unsolicited message with a fresh request id and returns that id.
   uint32_t push(uint16_t code, const std::function<void(OVCPMessage &)> &fill = {});
   // Pushes and waits for the server's CMD_REQUEST_COMPLETED with the same id
   // (null when none came in time).
   std::unique_ptr<OVCPMessage> pushAndWait(uint16_t code, const std::function<void(OVCPMessage &)> &fill, uint32_t timeoutMs);
   // A frame header announcing a message far above any receiver's limit.
   bool sendOversizedFrameHeader();

   // First message with this code (and id, unless id is 0) that reached the
   // inbox, taken out of it; null when none arrives in time.
   std::unique_ptr<OVCPMessage> waitForMessage(uint16_t code, uint32_t id, uint32_t timeoutMs);

   // Runs work on a thread of the session, joined when the session is
   // destroyed: work that waits must end once isClosed() turns true.
   void runDetached(std::function<void()> work);

   bool isEncrypted();
   void setEncryptionContext(std::shared_ptr<OVCPEncryptionContext> context);
   bool isAuthenticated();
   void setAuthenticated();
   // From now on every byte goes unchanged between the server and this
   // socket (owned by the session from here on), as through a proxy agent.
   void startRelay(int targetSocket);
   bool isClosed();
   // Closes the connection as an agent dropping it would.
   void close();
};

// Takes the first message with this code (and id, unless id is 0) out of
// the inbox; null when there is none.
std::unique_ptr<OVCPMessage> TestAgentTakeMessage(std::vector<std::unique_ptr<OVCPMessage>> &inbox, uint16_t code, uint32_t id);

// The handler does not own the message: it is deleted when the handler returns.
typedef std::function<void(TestAgentSession &, OVCPMessage *)> TestAgentHandler;

// Registers the handler of one command code at static initialisation.
struct TestAgentHandlerRegistration
{
   TestAgentHandlerRegistration(uint16_t code, TestAgentHandler handler);
};

// Metrics and lists whose names start with one prefix and carry their own
// arguments (a device address, ...), answered by code instead of from the
// canned tables; each gives the agent error code of its answer.
struct TestAgentMetricFamily
{
   std::function<uint32_t(TestAgentSession &, const std::wstring &name, std::wstring *value)> metric;
   std::function<uint32_t(TestAgentSession &, const std::wstring &name, StringList *lines)> list;
};

// Registers a family by its name prefix at static initialisation.
struct TestAgentMetricFamilyRegistration
{
   TestAgentMetricFamilyRegistration(const wchar_t *prefix, TestAgentMetricFamily family);
};

class TestAgent
{
   friend class TestAgentSession;

   TestAgentConfig m_config;
   int m_listener = -1;
   uint16_t m_port = 0;
   std::thread m_acceptor;
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::vector<std::shared_ptr<TestAgentSession>> m_sessions;
   std::vector<TestAgentReceived> m_received;
   std::map<uint16_t, std::shared_ptr<OVCPMessage>> m_lastByCode;
   std::wstring m_upgradedVersion;

   void acceptConnections();
   void record(const OVCPMessage &msg);

 public:
   explicit TestAgent(TestAgentConfig config = TestAgentConfig());
   ~TestAgent();
   TestAgent(const TestAgent &) = delete;
   TestAgent &operator=(const TestAgent &) = delete;

   // Listens on the configured address (127.0.0.1 unless set) at port (0:
   // any free one). False when it cannot.
   bool start(uint16_t port = 0);
   // Closes the listener and every session and waits for their threads.
   void stop();
   uint16_t port() const { return m_port; }
   const TestAgentConfig &config() const { return m_config; }
   TestAgentConfig &config() { return m_config; }

   // Serves the agent link on a connected socket (owned from here on), as
   // for an accepted connection; stop closes it with the others.
   std::shared_ptr<TestAgentSession> adoptSession(int socket);

   std::vector<std::shared_ptr<TestAgentSession>> sessions();
   std::shared_ptr<TestAgentSession> lastSession();
   // Waits until at least count sessions were accepted; the last one, or
   // null when time ran out.
   std::shared_ptr<TestAgentSession> waitForSession(size_t count, uint32_t timeoutMs);

   // Every message the sessions received, in arrival order.
   std::vector<TestAgentReceived> received();
   size_t countReceived(uint16_t code);
   // Copy of the last field message received with this code (null when none).
   std::shared_ptr<OVCPMessage> lastReceived(uint16_t code);
   // Waits until a message with this code was received; false on time-out.
   bool waitForReceived(uint16_t code, uint32_t timeoutMs);
   void clearReceived();

   // The "Agent.Version" an upgrade left behind (empty: none ran).
   std::wstring upgradedVersion();
   void setUpgradedVersion(const std::wstring &version);
};
