// The test agent's side of an agent tunnel.
#include "test-agent-tunnel.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-tls-receiver.h>
#include <ovsocket.h>
#include <ovsrv-agent-errors.h>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <endian.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>

static const size_t TUNNEL_MAX_MESSAGE_SIZE = 0x10000000;
// With its header a chunk fills four whole TLS records (16 KiB each).
static const size_t SOURCE_CHUNK_SIZE = 65536 - OVCP_HEADER_SIZE;

TestAgentTlsConnection::~TestAgentTlsConnection()
{
   SSL_free(m_ssl);
   SSL_CTX_free(m_context);
   if (m_socket != -1)
      close(m_socket);
}

bool TestAgentTlsConnection::connect(uint16_t port, const std::string &caFile, const std::string &certificateFile,
                                     const std::string &keyFile)
{
   m_socket = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   sa.sin_port = htons(port);
   sockaddr_in source = {};
   source.sin_family = AF_INET;
   source.sin_addr.s_addr = htonl(m_sourceAddress);
   if (m_socket == -1 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&source), sizeof(source)) != 0 ||
       ::connect(m_socket, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0)
      return false;
   int on = 1;
   setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));

   m_context = SSL_CTX_new(TLS_client_method());
   if (m_context == nullptr || SSL_CTX_load_verify_locations(m_context, caFile.c_str(), nullptr) != 1)
      return false;
   SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
   if (!certificateFile.empty() && ((SSL_CTX_use_certificate_chain_file(m_context, certificateFile.c_str()) != 1) ||
                                    (SSL_CTX_use_PrivateKey_file(m_context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)))
      return false;
   m_ssl = SSL_new(m_context);
   if (m_ssl == nullptr || SSL_set_fd(m_ssl, m_socket) != 1 || X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), "127.0.0.1") != 1 ||
       SSL_connect(m_ssl) != 1)
      return false;
   return SetSocketNonBlocking(m_socket);
}

bool TestAgentTlsConnection::write(const void *data, size_t size)
{
   LockGuard writeLock(m_writeLock);
   while (true)
   {
      m_sslLock.lock();
      int bytes = SSL_write(m_ssl, data, static_cast<int>(size));
      int error = (bytes > 0) ? SSL_ERROR_NONE : SSL_get_error(m_ssl, bytes);
      m_sslLock.unlock();
      if (bytes > 0)
         return true;
      if (error == SSL_ERROR_WANT_WRITE ? !SocketCanWrite(m_socket, 10000)
                                        : (error != SSL_ERROR_WANT_READ || !SocketCanRead(m_socket, 10000)))
         return false;
   }
}

std::unique_ptr<AbstractMessageReceiver> TestAgentTlsConnection::createReceiver()
{
   auto receiver = std::make_unique<TlsMessageReceiver>(m_socket, m_ssl, &m_sslLock, 4096, TUNNEL_MAX_MESSAGE_SIZE);
   // The server's end of a tunnel compresses what it sends.
   receiver->acceptCompressedMessages(true);
   return receiver;
}

bool TestAgentTlsConnection::readExactly(void *buffer, size_t size)
{
   auto bytes = static_cast<uint8_t *>(buffer);
   while (size > 0)
   {
      m_sslLock.lock();
      int count = SSL_read(m_ssl, bytes, static_cast<int>(std::min<size_t>(size, INT_MAX)));
      int error = (count > 0) ? SSL_ERROR_NONE : SSL_get_error(m_ssl, count);
      m_sslLock.unlock();
      if (count > 0)
      {
         bytes += count;
         size -= static_cast<size_t>(count);
      }
      else if (error != SSL_ERROR_WANT_READ || !SocketCanRead(m_socket, INFINITE))
      {
         return false;
      }
   }
   return true;
}

void TestAgentTlsConnection::drop()
{
   if (m_socket != -1)
      shutdown(m_socket, SHUT_RDWR);
}

TestAgentTunnel::TestAgentTunnel(TestAgent &agent) : m_agent(agent) {}

TestAgentTunnel::~TestAgentTunnel()
{
   m_connection.drop();
   if (m_reader.joinable())
      m_reader.join();
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_ended = true;
      m_changed.notify_all();
   }
   for (std::thread &worker : m_workers)
      worker.join();
   for (auto &entry : m_channels)
   {
      Channel &channel = *entry.second;
      channel.closed = true;
      if (channel.socket != -1)
         shutdown(channel.socket, SHUT_RDWR);
      if (channel.pump.joinable())
         channel.pump.join();
      if (channel.socket != -1)
         close(channel.socket);
   }
}

bool TestAgentTunnel::connect(uint16_t port, const std::string &caFile, const std::string &certificateFile, const std::string &keyFile)
{
   if (!m_connection.connect(port, caFile, certificateFile, keyFile))
      return false;
   m_receiver = m_connection.createReceiver();
   m_reader = std::thread(&TestAgentTunnel::read, this);
   return true;
}

void TestAgentTunnel::read()
{
   while (true)
   {
      MessageReceiverResult result;
      OVCPMessage *msg = m_receiver->readMessage(INFINITE, &result);
      if (msg == nullptr)
         break;
      dispatch(msg);
   }
   std::lock_guard<std::mutex> lock(m_lock);
   m_ended = true;
   m_changed.notify_all();
}

void TestAgentTunnel::dispatch(OVCPMessage *msg)
{
   std::unique_ptr<OVCPMessage> owned(msg);
   switch (msg->getCode())
   {
   case CMD_CREATE_CHANNEL:
      openChannel(*msg);
      break;
   case CMD_CHANNEL_DATA:
      if (msg->isBinary())
         putChannelData(*msg);
      break;
   case CMD_CLOSE_CHANNEL:
      closeChannelFromServer(msg->getFieldAsUInt32(VID_CHANNEL_ID));
      break;
   default:
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_inbox.push_back(std::move(owned));
      m_changed.notify_all();
      break;
   }
   }
}

void TestAgentTunnel::answerChannelRequest(uint32_t requestId, uint32_t rcc, uint32_t channelId)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, requestId);
   response.setField(VID_RCC, rcc);
   if (rcc == ERR_SUCCESS)
      response.setField(VID_CHANNEL_ID, channelId);
   sendMessage(response);
}

void TestAgentTunnel::openChannel(const OVCPMessage &request)
{
   const TestAgentConfig &config = m_agent.config();
   std::string refusal = config.option("tunnel.channelRefusal");
   if (!refusal.empty())
   {
      answerChannelRequest(request.getId(), static_cast<uint32_t>(std::stoul(refusal)), 0);
      return;
   }

   auto channel = std::make_shared<Channel>();
   channel->source = (config.option("tunnel.channel") == "source");
   if (!channel->source)
   {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
      {
         answerChannelRequest(request.getId(), ERR_INTERNAL_ERROR, 0);
         return;
      }
      m_agent.adoptSession(pair[0]);
      channel->socket = pair[1];
   }
   {
      std::lock_guard<std::mutex> lock(m_lock);
      channel->id = m_nextChannelId++;
      m_channels[channel->id] = channel;
   }
   if (channel->socket != -1)
      channel->pump = std::thread(&TestAgentTunnel::pumpChannel, this, channel);

   uint32_t delay = static_cast<uint32_t>(std::stoul(config.option("tunnel.channelDelay", "0")));
   if (delay == 0)
   {
      answerChannelRequest(request.getId(), ERR_SUCCESS, channel->id);
      return;
   }
   uint32_t requestId = request.getId();
   std::lock_guard<std::mutex> lock(m_lock);
   m_workers.emplace_back(
       [this, requestId, delay, channel]
       {
          std::unique_lock<std::mutex> lock(m_lock);
          if (m_changed.wait_for(lock, std::chrono::milliseconds(delay), [this] { return m_ended; }))
             return;
          lock.unlock();
          answerChannelRequest(requestId, ERR_SUCCESS, channel->id);
       });
}

void TestAgentTunnel::putChannelData(const OVCPMessage &msg)
{
   std::shared_ptr<Channel> channel;
   {
      std::lock_guard<std::mutex> lock(m_lock);
      auto it = m_channels.find(msg.getId());
      if (it == m_channels.end() || it->second->closed)
         return;
      channel = it->second;
   }
   const uint8_t *data = msg.getBinaryData();
   size_t size = msg.getBinaryDataSize();
   if (channel->source)
   {
      uint64_t count;
      if (size < sizeof(count))
         return;
      memcpy(&count, data, sizeof(count));
      std::lock_guard<std::mutex> lock(m_lock);
      m_workers.emplace_back(&TestAgentTunnel::sendSource, this, channel, be64toh(count));
      return;
   }
   while (size > 0)
   {
      ssize_t written = send(channel->socket, data, size, MSG_NOSIGNAL);
      if (written <= 0)
         return;
      data += written;
      size -= static_cast<size_t>(written);
   }
}

void TestAgentTunnel::closeChannelFromServer(uint32_t channelId)
{
   std::lock_guard<std::mutex> lock(m_lock);
   m_closedByServer.insert(channelId);
   m_changed.notify_all();
   auto it = m_channels.find(channelId);
   if (it == m_channels.end())
      return;
   it->second->closed = true;
   if (it->second->socket != -1)
      shutdown(it->second->socket, SHUT_RDWR);
}

// Carries what the session writes into the tunnel; a session that ends on
// its own closes the channel as an agent would.
void TestAgentTunnel::pumpChannel(std::shared_ptr<Channel> channel)
{
   uint8_t buffer[SOURCE_CHUNK_SIZE];
   while (true)
   {
      ssize_t count = recv(channel->socket, buffer, sizeof(buffer), 0);
      if (count <= 0 || !sendChannelData(channel->id, buffer, static_cast<size_t>(count)))
         break;
   }
   if (!channel->closed.exchange(true))
   {
      OVCPMessage msg(CMD_CLOSE_CHANNEL, nextRequestId());
      msg.setField(VID_CHANNEL_ID, channel->id);
      sendMessage(msg);
   }
}

bool TestAgentSendSourceBytes(uint64_t count, const std::function<bool(const void *, size_t)> &write)
{
   std::vector<uint8_t> chunk(SOURCE_CHUNK_SIZE, 0x5A);
   while (count > 0)
   {
      size_t size = static_cast<size_t>(std::min<uint64_t>(count, chunk.size()));
      if (!write(chunk.data(), size))
         return false;
      count -= size;
   }
   return true;
}

// Full chunks go out as one message made once, as the plain source writes
// one chunk made once.
void TestAgentTunnel::sendSource(std::shared_ptr<Channel> channel, uint64_t count)
{
   std::vector<uint8_t> chunk(SOURCE_CHUNK_SIZE, 0x5A);
   std::unique_ptr<OVCP_MESSAGE, decltype(&free)> fullChunk(
       CreateRawOVCPMessage(CMD_CHANNEL_DATA, channel->id, 0, chunk.data(), chunk.size()), free);
   TestAgentSendSourceBytes(count,
                            [&](const void *data, size_t size)
                            {
                               if (channel->closed)
                                  return false;
                               return (size == SOURCE_CHUNK_SIZE) ? sendRaw(fullChunk.get()) : sendChannelData(channel->id, data, size);
                            });
}

bool TestAgentTunnel::sendMessage(const OVCPMessage &msg)
{
   OVCP_MESSAGE *data = msg.serialize();
   bool success = sendRaw(data);
   MemFree(data);
   return success;
}

bool TestAgentTunnel::sendRaw(const OVCP_MESSAGE *msg)
{
   return m_connection.write(msg, ntohl(msg->size));
}

bool TestAgentTunnel::sendChannelData(uint32_t channelId, const void *data, size_t size)
{
   OVCP_MESSAGE *msg = CreateRawOVCPMessage(CMD_CHANNEL_DATA, channelId, 0, data, size);
   bool success = sendRaw(msg);
   MemFree(msg);
   return success;
}

std::unique_ptr<OVCPMessage> TestAgentTunnel::setup(const std::function<void(OVCPMessage &)> &fill, uint32_t timeoutMs)
{
   OVCPMessage request(CMD_SETUP_AGENT_TUNNEL, nextRequestId());
   fill(request);
   if (!sendMessage(request))
      return nullptr;
   return waitForMessage(CMD_REQUEST_COMPLETED, request.getId(), timeoutMs);
}

std::unique_ptr<OVCPMessage> TestAgentTunnel::waitForMessage(uint16_t code, uint32_t id, uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_lock);
   std::unique_ptr<OVCPMessage> found;
   m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return (found = TestAgentTakeMessage(m_inbox, code, id)) != nullptr; });
   return found;
}

std::vector<uint32_t> TestAgentTunnel::channelIds()
{
   std::lock_guard<std::mutex> lock(m_lock);
   std::vector<uint32_t> ids;
   for (auto &entry : m_channels)
      if (!entry.second->closed)
         ids.push_back(entry.first);
   return ids;
}

bool TestAgentTunnel::waitForServerClose(uint32_t channelId, uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_lock);
   return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_closedByServer.count(channelId) != 0; });
}

void TestAgentTunnel::closeChannel(uint32_t channelId)
{
   std::shared_ptr<Channel> channel;
   {
      std::lock_guard<std::mutex> lock(m_lock);
      auto it = m_channels.find(channelId);
      if (it == m_channels.end() || it->second->closed.exchange(true))
         return;
      channel = it->second;
   }
   OVCPMessage msg(CMD_CLOSE_CHANNEL, nextRequestId());
   msg.setField(VID_CHANNEL_ID, channelId);
   sendMessage(msg);
   if (channel->socket != -1)
      shutdown(channel->socket, SHUT_RDWR);
}

bool TestAgentTunnel::waitForEnd(uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_lock);
   return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_ended; });
}
