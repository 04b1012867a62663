// The agents' state machines over one epoll set per thread.
#include "tls-agent-swarm.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsocket.h>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
using SwarmClock = std::chrono::steady_clock;

enum class AgentState
{
   CONNECTING,
   HANDSHAKE,
   SENDING,
   WAITING
};

// An agent pauses this long, plus up to as much again, before it tries anew.
const std::chrono::milliseconds RETRY_PAUSE(250);
// A run that has not brought all its agents up by then gives up.
const std::chrono::seconds RUN_LIMIT(180);
} // namespace

struct SwarmAgent
{
   int socket = -1;
   SSL *ssl = nullptr;
   AgentState state = AgentState::CONNECTING;
   std::vector<uint8_t> outgoing;
   std::vector<uint8_t> incoming;
   uint32_t requestId = 0;

   void close()
   {
      SSL_free(ssl);
      ssl = nullptr;
      if (socket != -1)
         ::close(socket);
      socket = -1;
   }
   ~SwarmAgent() { close(); }
};

struct TlsAgentSwarm::Share
{
   uint16_t port;
   int count;
   int maxInFlight;
   bool tunnelSetup;
   uint32_t firstRequestId;
   int completed = 0;
   int retries = 0;
};

TlsAgentSwarm::TlsAgentSwarm(const std::string &caFile, int threads) : m_threads(std::max(1, threads))
{
   m_context = SSL_CTX_new(TLS_client_method());
   SSL_CTX_load_verify_locations(m_context, caFile.c_str(), nullptr);
   SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
}

TlsAgentSwarm::~TlsAgentSwarm()
{
   drop();
   SSL_CTX_free(m_context);
}

void TlsAgentSwarm::drop()
{
   std::lock_guard<std::mutex> lock(m_keptLock);
   m_kept.clear();
}

SwarmResult TlsAgentSwarm::run(uint16_t port, int count, int maxInFlight, bool tunnelSetup)
{
   std::vector<Share> shares;
   for (int i = 0; i < m_threads; i++)
   {
      int part = count / m_threads + ((i < count % m_threads) ? 1 : 0);
      int inFlight = std::max(1, maxInFlight / m_threads + ((i < maxInFlight % m_threads) ? 1 : 0));
      shares.push_back(Share{port, part, inFlight, tunnelSetup, static_cast<uint32_t>(i) << 24});
   }
   auto start = SwarmClock::now();
   std::vector<std::thread> threads;
   for (Share &share : shares)
      threads.emplace_back(&TlsAgentSwarm::runShare, this, std::ref(share));
   for (std::thread &thread : threads)
      thread.join();
   SwarmResult result;
   result.seconds = std::chrono::duration<double>(SwarmClock::now() - start).count();
   for (const Share &share : shares)
   {
      result.completed += share.completed;
      result.retries += share.retries;
   }
   return result;
}

namespace
{
bool StartConnect(SwarmAgent &agent, SSL_CTX *context, uint16_t port, int epoll)
{
   agent.socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
   if (agent.socket == -1)
      return false;
   int on = 1;
   setsockopt(agent.socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
   sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   sa.sin_port = htons(port);
   if ((connect(agent.socket, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0) && (errno != EINPROGRESS))
      return false;
   agent.ssl = SSL_new(context);
   SSL_set_fd(agent.ssl, agent.socket);
   X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(agent.ssl), "127.0.0.1");
   agent.state = AgentState::CONNECTING;
   agent.incoming.clear();
   epoll_event event = {};
   event.events = EPOLLOUT;
   event.data.ptr = &agent;
   return epoll_ctl(epoll, EPOLL_CTL_ADD, agent.socket, &event) == 0;
}

void WaitFor(SwarmAgent &agent, int epoll, uint32_t events)
{
   epoll_event event = {};
   event.events = events;
   event.data.ptr = &agent;
   epoll_ctl(epoll, EPOLL_CTL_MOD, agent.socket, &event);
}

// Waits as the TLS layer asks; false when the session failed.
bool WaitForTls(SwarmAgent &agent, int epoll, int result)
{
   int error = SSL_get_error(agent.ssl, result);
   if (error == SSL_ERROR_WANT_READ)
      WaitFor(agent, epoll, EPOLLIN);
   else if (error == SSL_ERROR_WANT_WRITE)
      WaitFor(agent, epoll, EPOLLOUT);
   else
      return false;
   return true;
}

void PrepareSetupMessage(SwarmAgent &agent, uint32_t requestId)
{
   OVCPMessage request(CMD_SETUP_AGENT_TUNNEL, requestId);
   request.setField(VID_SYS_NAME, L"bench-agent");
   request.setField(VID_HOSTNAME, L"bench-agent.example");
   request.setField(VID_AGENT_VERSION, L"7.0.0");
   OVCP_MESSAGE *data = request.serialize();
   auto bytes = reinterpret_cast<const uint8_t *>(data);
   agent.outgoing.assign(bytes, bytes + ntohl(data->size));
   MemFree(data);
   agent.requestId = requestId;
}

// Whether the server's answer to the setup message is among what came in.
bool SetupAnswered(SwarmAgent &agent)
{
   size_t offset = 0;
   bool answered = false;
   while (!answered && (agent.incoming.size() - offset >= OVCP_HEADER_SIZE))
   {
      auto header = reinterpret_cast<const OVCP_MESSAGE *>(agent.incoming.data() + offset);
      uint32_t size = ntohl(header->size);
      if ((size < OVCP_HEADER_SIZE) || (agent.incoming.size() - offset < size))
         break;
      answered = (ntohs(header->code) == CMD_REQUEST_COMPLETED) && (ntohl(header->id) == agent.requestId);
      offset += size;
   }
   agent.incoming.erase(agent.incoming.begin(), agent.incoming.begin() + static_cast<ptrdiff_t>(offset));
   return answered;
}

enum class Step
{
   PENDING,
   DONE,
   FAILED
};

Step ReadAnswer(SwarmAgent &agent, int epoll)
{
   uint8_t buffer[16384];
   while (true)
   {
      int bytes = SSL_read(agent.ssl, buffer, sizeof(buffer));
      if (bytes <= 0)
         return WaitForTls(agent, epoll, bytes) ? Step::PENDING : Step::FAILED;
      agent.incoming.insert(agent.incoming.end(), buffer, buffer + bytes);
      if (SetupAnswered(agent))
         return Step::DONE;
   }
}

// Takes the agent as far as it can go without waiting.
Step Advance(SwarmAgent &agent, int epoll, bool tunnelSetup, uint32_t requestId)
{
   if (agent.state == AgentState::CONNECTING)
   {
      int error = 0;
      socklen_t length = sizeof(error);
      if ((getsockopt(agent.socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) || (error != 0))
         return Step::FAILED;
      agent.state = AgentState::HANDSHAKE;
   }
   if (agent.state == AgentState::HANDSHAKE)
   {
      int result = SSL_connect(agent.ssl);
      if (result != 1)
         return WaitForTls(agent, epoll, result) ? Step::PENDING : Step::FAILED;
      if (!tunnelSetup)
         return Step::DONE;
      PrepareSetupMessage(agent, requestId);
      agent.state = AgentState::SENDING;
   }
   if (agent.state == AgentState::SENDING)
   {
      int result = SSL_write(agent.ssl, agent.outgoing.data(), static_cast<int>(agent.outgoing.size()));
      if (result <= 0)
         return WaitForTls(agent, epoll, result) ? Step::PENDING : Step::FAILED;
      agent.state = AgentState::WAITING;
   }
   return ReadAnswer(agent, epoll);
}
} // namespace

void TlsAgentSwarm::runShare(Share &share)
{
   int epoll = epoll_create1(0);
   std::minstd_rand random(share.firstRequestId + 1);
   std::deque<std::pair<SwarmClock::time_point, std::unique_ptr<SwarmAgent>>> paused;
   std::vector<std::unique_ptr<SwarmAgent>> fresh;
   for (int i = 0; i < share.count; i++)
      fresh.push_back(std::make_unique<SwarmAgent>());
   std::vector<std::unique_ptr<SwarmAgent>> kept;
   int inFlight = 0;
   uint32_t requestId = share.firstRequestId;
   auto deadline = SwarmClock::now() + RUN_LIMIT;

   auto finish = [&](SwarmAgent *agent, Step step)
   {
      std::unique_ptr<SwarmAgent> owned(agent);
      inFlight--;
      epoll_ctl(epoll, EPOLL_CTL_DEL, agent->socket, nullptr);
      if (step == Step::DONE)
      {
         share.completed++;
         if (share.tunnelSetup)
            kept.push_back(std::move(owned));
         return;
      }
      share.retries++;
      agent->close();
      auto pause = RETRY_PAUSE + std::chrono::milliseconds(random() % RETRY_PAUSE.count());
      paused.emplace_back(SwarmClock::now() + pause, std::move(owned));
   };
   auto launch = [&](std::unique_ptr<SwarmAgent> agent)
   {
      SwarmAgent *raw = agent.release();
      inFlight++;
      if (!StartConnect(*raw, m_context, share.port, epoll))
         finish(raw, Step::FAILED);
   };

   while ((share.completed < share.count) && (SwarmClock::now() < deadline))
   {
      while ((inFlight < share.maxInFlight) && !paused.empty() && (paused.front().first <= SwarmClock::now()))
      {
         launch(std::move(paused.front().second));
         paused.pop_front();
      }
      while ((inFlight < share.maxInFlight) && !fresh.empty())
      {
         launch(std::move(fresh.back()));
         fresh.pop_back();
      }
      epoll_event events[256];
      int ready = epoll_wait(epoll, events, 256, 5);
      for (int i = 0; i < ready; i++)
      {
         auto agent = static_cast<SwarmAgent *>(events[i].data.ptr);
         Step step = Advance(*agent, epoll, share.tunnelSetup, ++requestId);
         if (step != Step::PENDING)
            finish(agent, step);
      }
   }
   close(epoll);
   std::lock_guard<std::mutex> lock(m_keptLock);
   for (auto &agent : kept)
      m_kept.push_back(std::move(agent));
}
