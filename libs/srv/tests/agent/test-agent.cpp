// The test agent's sessions and listener: messages read one at a time and refused, handled or
// kept as a real agent would, pushed messages, byte relays, and a record of what was received.
#include "test-agent.h"
#include "test-agent-subagents.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovheap.h>
#include <ovsocket.h>
#include <ovsrv-agent-errors.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>

// A message may be as large as the server's own limit, so file chunks and
// bulk data of any size the server sends reach the handlers.
static const size_t TEST_AGENT_MAX_MESSAGE_SIZE = 268435456;

static std::map<uint16_t, TestAgentHandler> &TestAgentHandlers()
{
   static std::map<uint16_t, TestAgentHandler> handlers;
   return handlers;
}

TestAgentHandlerRegistration::TestAgentHandlerRegistration(uint16_t code, TestAgentHandler handler)
{
   TestAgentHandlers()[code] = std::move(handler);
}

std::string TestAgentConfig::option(const std::string &name, const std::string &fallback) const
{
   auto it = options.find(name);
   return (it != options.end()) ? it->second : fallback;
}

static bool IsTcpSocket(int socket)
{
   sockaddr_storage address{};
   socklen_t length = sizeof(address);
   return (getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0) &&
          ((address.ss_family == AF_INET) || (address.ss_family == AF_INET6));
}

TestAgentSession::TestAgentSession(TestAgent &agent, int socket)
    : m_agent(agent), m_socket(socket), m_overTcp(IsTcpSocket(socket)),
      m_receiver(std::make_unique<SocketMessageReceiver>(socket, 4096, TEST_AGENT_MAX_MESSAGE_SIZE))
{
   // A server that allows compression compresses its requests.
   m_receiver->acceptCompressedMessages(true);
}

TestAgentSession::~TestAgentSession()
{
   // A worker that holds the session (a subagent's request does) may let
   // the last reference go as it ends, and so run this on its own thread,
   // which cannot wait for itself; it has done its work by then.
   for (std::thread &worker : m_workers)
   {
      if (worker.get_id() == std::this_thread::get_id())
         worker.detach();
      else
         worker.join();
   }
   closesocket(m_socket);
   if (m_relaySocket != -1)
      closesocket(m_relaySocket);
}

const TestAgentConfig &TestAgentSession::config() const
{
   return m_agent.config();
}

void TestAgentSession::run()
{
   while (true)
   {
      MessageReceiverResult result;
      OVCPMessage *msg = m_receiver->readMessage(INFINITE, &result);
      if (msg == nullptr)
      {
         if (result == MSGRECV_DECRYPTION_FAILURE)
            continue;
         break;
      }
      m_agent.record(*msg);
      dispatch(msg);
      std::unique_lock<std::mutex> lock(m_stateLock);
      // A handler that cut the connection must not see the messages the
      // receiver had already buffered behind the one that made it cut.
      if (m_closed)
         break;
      if (m_relaySocket != -1)
      {
         lock.unlock();
         relay();
         break;
      }
   }
   close();
}

void TestAgentSession::dispatch(OVCPMessage *msg)
{
   std::unique_ptr<OVCPMessage> owned(msg);
   uint32_t refusal = refusalOf(*msg);
   if (refusal != ERR_SUCCESS)
   {
      reply(*msg, refusal);
      return;
   }

   auto handler = TestAgentHandlers().find(msg->getCode());
   if (TestAgentSubagentsTake(*this, owned, handler != TestAgentHandlers().end()))
      return;
   if (handler != TestAgentHandlers().end())
   {
      handler->second(*this, msg);
      return;
   }

   if (msg->isBinary() || msg->isControl() || msg->getCode() == CMD_REQUEST_COMPLETED)
      keepInInbox(owned.release());
   else
      reply(*msg, ERR_UNKNOWN_COMMAND);
}

// What an agent answers instead of running a request: unknown to it, not in
// clear when it demands encryption, not before the server has logged in.
uint32_t TestAgentSession::refusalOf(const OVCPMessage &msg)
{
   uint16_t code = msg.getCode();
   const TestAgentConfig &cfg = config();
   if (msg.isBinary() || code == CMD_REQUEST_COMPLETED)
      return ERR_SUCCESS;
   if (cfg.unknownCommands.count(code) != 0)
      return ERR_UNKNOWN_COMMAND;
   if (msg.isControl())
      return ERR_SUCCESS;
   if (cfg.requireTls && m_overTcp)
      return ERR_TLS_REQUIRED;
   if (code == CMD_REQUEST_SESSION_KEY)
      return ERR_SUCCESS;
   if (cfg.requireEncryption && !isEncrypted())
      return ERR_ENCRYPTION_REQUIRED;
   if (!cfg.secret.empty() && code != CMD_AUTHENTICATE && !isAuthenticated())
      return ERR_AUTH_REQUIRED;
   return ERR_SUCCESS;
}

void TestAgentSession::keepInInbox(OVCPMessage *msg)
{
   std::lock_guard<std::mutex> lock(m_stateLock);
   m_inbox.emplace_back(msg);
   m_inboxChanged.notify_all();
}

// Copies bytes one way until either side closes or fails.
static void TestAgentCopyBytes(int from, int to)
{
   uint8_t buffer[65536];
   while (true)
   {
      ssize_t bytes = recv(from, buffer, sizeof(buffer), 0);
      if (bytes <= 0 || SendEx(to, buffer, static_cast<size_t>(bytes), 0, nullptr) != bytes)
         break;
   }
   shutdown(from, SHUT_RDWR);
   shutdown(to, SHUT_RDWR);
}

void TestAgentSession::relay()
{
   int target = m_relaySocket;
   std::thread backward(TestAgentCopyBytes, target, m_socket);
   TestAgentCopyBytes(m_socket, target);
   backward.join();
}

bool TestAgentSession::sendSerialized(const OVCP_MESSAGE *msg)
{
   std::shared_ptr<OVCPEncryptionContext> context;
   {
      std::lock_guard<std::mutex> lock(m_stateLock);
      context = m_encryptionContext;
   }
   if (context == nullptr)
      return sendBytes(msg, ntohl(msg->size));

   OVCP_ENCRYPTED_MESSAGE *frame = context->encryptMessage(msg);
   if (frame == nullptr)
      return false;
   bool sent = sendBytes(frame, ntohl(frame->size));
   MemFree(frame);
   return sent;
}

bool TestAgentSession::sendMessage(OVCPMessage *msg)
{
   OVCP_MESSAGE *raw = msg->serialize(false);
   if (raw == nullptr)
      return false;
   bool sent = sendSerialized(raw);
   MemFree(raw);
   return sent;
}

bool TestAgentSession::sendRaw(OVCP_MESSAGE *msg)
{
   return sendSerialized(msg);
}

bool TestAgentSession::sendBytes(const void *data, size_t size)
{
   return SendEx(m_socket, data, size, 0, &m_sendMutex) == static_cast<ssize_t>(size);
}

bool TestAgentSession::reply(const OVCPMessage &request, uint32_t rcc, const std::function<void(OVCPMessage &)> &fill)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId(), request.getProtocolVersion());
   response.setField(VID_RCC, rcc);
   if (fill)
      fill(response);
   return sendMessage(&response);
}

uint32_t TestAgentSession::push(uint16_t code, const std::function<void(OVCPMessage &)> &fill)
{
   uint32_t id;
   {
      std::lock_guard<std::mutex> lock(m_stateLock);
      id = ++m_pushId;
   }
   OVCPMessage msg(code, id);
   if (fill)
      fill(msg);
   sendMessage(&msg);
   return id;
}

std::unique_ptr<OVCPMessage> TestAgentSession::pushAndWait(uint16_t code, const std::function<void(OVCPMessage &)> &fill, uint32_t timeoutMs)
{
   uint32_t id = push(code, fill);
   return waitForMessage(CMD_REQUEST_COMPLETED, id, timeoutMs);
}

bool TestAgentSession::sendOversizedFrameHeader()
{
   OVCP_MESSAGE header;
   header.code = htons(CMD_TRAP);
   header.flags = 0;
   header.size = htonl(0x7FFFFFF8); // a multiple of 8, far beyond 256 MiB
   header.id = htonl(1);
   header.numFields = 0;
   return sendBytes(&header, sizeof(header));
}

std::unique_ptr<OVCPMessage> TestAgentTakeMessage(std::vector<std::unique_ptr<OVCPMessage>> &inbox, uint16_t code, uint32_t id)
{
   for (auto it = inbox.begin(); it != inbox.end(); ++it)
   {
      if ((*it)->getCode() == code && (id == 0 || (*it)->getId() == id))
      {
         std::unique_ptr<OVCPMessage> found = std::move(*it);
         inbox.erase(it);
         return found;
      }
   }
   return nullptr;
}

std::unique_ptr<OVCPMessage> TestAgentSession::waitForMessage(uint16_t code, uint32_t id, uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_stateLock);
   std::unique_ptr<OVCPMessage> found;
   m_inboxChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return (found = TestAgentTakeMessage(m_inbox, code, id)) != nullptr || m_closed; });
   return found;
}

void TestAgentSession::runDetached(std::function<void()> work)
{
   std::lock_guard<std::mutex> lock(m_stateLock);
   m_workers.emplace_back(std::move(work));
}

bool TestAgentSession::isEncrypted()
{
   std::lock_guard<std::mutex> lock(m_stateLock);
   return m_encryptionContext != nullptr;
}

void TestAgentSession::setEncryptionContext(std::shared_ptr<OVCPEncryptionContext> context)
{
   m_receiver->setEncryptionContext(context);
   std::lock_guard<std::mutex> lock(m_stateLock);
   m_encryptionContext = std::move(context);
}

bool TestAgentSession::isAuthenticated()
{
   std::lock_guard<std::mutex> lock(m_stateLock);
   return m_authenticated;
}

void TestAgentSession::setAuthenticated()
{
   std::lock_guard<std::mutex> lock(m_stateLock);
   m_authenticated = true;
}

void TestAgentSession::startRelay(int targetSocket)
{
   std::lock_guard<std::mutex> lock(m_stateLock);
   m_relaySocket = targetSocket;
}

bool TestAgentSession::isClosed()
{
   std::lock_guard<std::mutex> lock(m_stateLock);
   return m_closed;
}

void TestAgentSession::close()
{
   std::lock_guard<std::mutex> lock(m_stateLock);
   m_closed = true;
   shutdown(m_socket, SHUT_RDWR);
   if (m_relaySocket != -1)
      shutdown(m_relaySocket, SHUT_RDWR);
   m_inboxChanged.notify_all();
}

TestAgent::TestAgent(TestAgentConfig config) : m_config(std::move(config))
{
}

TestAgent::~TestAgent()
{
   stop();
}

bool TestAgent::start(uint16_t port)
{
   m_listener = socket(AF_INET, SOCK_STREAM, 0);
   if (m_listener == -1)
      return false;
   int on = 1;
   setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
   sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(m_config.listenAddress);
   sa.sin_port = htons(port);
   socklen_t length = sizeof(sa);
   if (bind(m_listener, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0 || listen(m_listener, SOMAXCONN) != 0 ||
       getsockname(m_listener, reinterpret_cast<sockaddr *>(&sa), &length) != 0)
   {
      closesocket(m_listener);
      m_listener = -1;
      return false;
   }
   m_port = ntohs(sa.sin_port);
   m_acceptor = std::thread(&TestAgent::acceptConnections, this);
   return true;
}

// Sessions adopted without a listener of its own end here too.
void TestAgent::stop()
{
   if (m_listener != -1)
   {
      shutdown(m_listener, SHUT_RDWR);
      m_acceptor.join();
      closesocket(m_listener);
      m_listener = -1;
   }

   std::vector<std::shared_ptr<TestAgentSession>> sessions;
   {
      std::lock_guard<std::mutex> lock(m_lock);
      sessions.swap(m_sessions);
   }
   for (auto &session : sessions)
      session->close();
   for (auto &session : sessions)
      session->m_thread.join();
}

void TestAgent::acceptConnections()
{
   while (true)
   {
      int s = accept(m_listener, nullptr, nullptr);
      if (s == -1)
      {
         if (errno == EINTR || errno == ECONNABORTED)
            continue;
         break;
      }
      int on = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
      adoptSession(s);
   }
}

std::shared_ptr<TestAgentSession> TestAgent::adoptSession(int socket)
{
   auto session = std::make_shared<TestAgentSession>(*this, socket);
   std::lock_guard<std::mutex> lock(m_lock);
   session->m_thread = std::thread(&TestAgentSession::run, session.get());
   m_sessions.push_back(session);
   m_changed.notify_all();
   return session;
}

void TestAgent::record(const OVCPMessage &msg)
{
   std::lock_guard<std::mutex> lock(m_lock);
   m_received.push_back({msg.getCode(), msg.getId()});
   if (!msg.isBinary() && !msg.isControl())
      m_lastByCode[msg.getCode()] = std::make_shared<OVCPMessage>(msg);
   m_changed.notify_all();
}

std::vector<std::shared_ptr<TestAgentSession>> TestAgent::sessions()
{
   std::lock_guard<std::mutex> lock(m_lock);
   return m_sessions;
}

std::shared_ptr<TestAgentSession> TestAgent::lastSession()
{
   std::lock_guard<std::mutex> lock(m_lock);
   return m_sessions.empty() ? nullptr : m_sessions.back();
}

std::shared_ptr<TestAgentSession> TestAgent::waitForSession(size_t count, uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_lock);
   if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_sessions.size() >= count; }))
      return nullptr;
   return m_sessions.back();
}

std::vector<TestAgentReceived> TestAgent::received()
{
   std::lock_guard<std::mutex> lock(m_lock);
   return m_received;
}

size_t TestAgent::countReceived(uint16_t code)
{
   std::lock_guard<std::mutex> lock(m_lock);
   size_t count = 0;
   for (const TestAgentReceived &r : m_received)
      if (r.code == code)
         count++;
   return count;
}

std::shared_ptr<OVCPMessage> TestAgent::lastReceived(uint16_t code)
{
   std::lock_guard<std::mutex> lock(m_lock);
   auto it = m_lastByCode.find(code);
   return (it != m_lastByCode.end()) ? it->second : nullptr;
}

bool TestAgent::waitForReceived(uint16_t code, uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_lock);
   return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (const TestAgentReceived &r : m_received)
         if (r.code == code)
            return true;
      return false;
   });
}

void TestAgent::clearReceived()
{
   std::lock_guard<std::mutex> lock(m_lock);
   m_received.clear();
   m_lastByCode.clear();
}

std::wstring TestAgent::upgradedVersion()
{
   std::lock_guard<std::mutex> lock(m_lock);
   return m_upgradedVersion;
}

void TestAgent::setUpgradedVersion(const std::wstring &version)
{
   std::lock_guard<std::mutex> lock(m_lock);
   m_upgradedVersion = version;
}
