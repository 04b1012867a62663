// The administration tool's connection: connect and send under time-outs, request ids counted
// up, replies read whole under the reply time-out, and the owner of the server end.
#include "admin-connection.h"
#include "peer-owner.h"

#include <ovterminal.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

static constexpr uint16_t LOCAL_ADMIN_PORT = 21784;
static constexpr uint32_t CONNECT_TIMEOUT_MS = 10000;
static constexpr uint32_t SEND_TIMEOUT_MS = 60000;
static constexpr size_t RECEIVER_INITIAL_SIZE = 4096;
static constexpr size_t RECEIVER_MAX_SIZE = 4194304;

AdminConnection::AdminConnection(uint32_t replyTimeoutMs) : m_replyTimeoutMs(replyTimeoutMs) {}

AdminConnection::~AdminConnection()
{
   disconnect();
}

bool AdminConnection::connect()
{
   m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (m_socket == INVALID_SOCKET)
   {
      WriteToTerminal(L"Error creating socket\n");
      return false;
   }
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   address.sin_port = htons(LOCAL_ADMIN_PORT);
   if (ConnectEx(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address), CONNECT_TIMEOUT_MS) != 0)
   {
      WriteToTerminal(L"Cannot establish connection with server\n");
      closesocket(m_socket);
      m_socket = INVALID_SOCKET;
      return false;
   }
   m_receiver = std::make_unique<SocketMessageReceiver>(m_socket, RECEIVER_INITIAL_SIZE, RECEIVER_MAX_SIZE);
   return true;
}

void AdminConnection::disconnect()
{
   m_receiver.reset();
   if (m_socket == INVALID_SOCKET)
      return;
   shutdown(m_socket, SHUT_RDWR);
   closesocket(m_socket);
   m_socket = INVALID_SOCKET;
}

bool AdminConnection::send(OVCPMessage *request)
{
   request->setId(m_requestId++);
   OVCP_MESSAGE *raw = request->serialize(false);
   if (raw == nullptr)
      return false;
   bool sent = SendEx(m_socket, raw, ntohl(raw->size), 0, nullptr, SEND_TIMEOUT_MS) > 0;
   MemFree(raw);
   return sent;
}

OVCPMessage *AdminConnection::receive()
{
   MessageReceiverResult result;
   OVCPMessage *message = m_receiver->readMessage(m_replyTimeoutMs, &result);
   if (message == nullptr && result == MSGRECV_TIMEOUT)
      WriteToTerminalEx(L"No response from server within %u seconds\n", m_replyTimeoutMs / 1000);
   return message;
}

std::optional<uid_t> AdminConnection::serverOwner() const
{
   return FindPeerSocketOwner(m_socket);
}
