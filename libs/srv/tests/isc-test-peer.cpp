// The other server's end of an inter-server connection for the client's tests: version query,
// key exchange, keep-alives, service requests and file data answered as the behaviour asks.
#include "isc-test-peer.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-isc.h>

#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>

ISCTestPeer::ISCTestPeer(ISCTestPeerBehaviour behaviour) : m_behaviour(std::move(behaviour))
{
   m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(sa);
   if ((bind(m_listener, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0) || (listen(m_listener, 4) != 0) ||
       (getsockname(m_listener, reinterpret_cast<sockaddr *>(&sa), &length) != 0))
      return;
   m_port = ntohs(sa.sin_port);
   m_thread = ThreadCreateEx(&ISCTestPeer::acceptLoop, this);
}

ISCTestPeer::~ISCTestPeer()
{
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_stopping = true;
      if (m_session != INVALID_SOCKET)
         shutdown(m_session, SHUT_RDWR);
   }
   shutdown(m_listener, SHUT_RDWR);
   if (m_thread != INVALID_THREAD_HANDLE)
      ThreadJoin(m_thread);
   closesocket(m_listener);
}

void ISCTestPeer::acceptLoop()
{
   while (true)
   {
      SOCKET s = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (s == INVALID_SOCKET)
      {
         if (errno == EINTR)
            continue;
         return;
      }
      {
         std::lock_guard<std::mutex> guard(m_lock);
         if (m_stopping)
         {
            closesocket(s);
            return;
         }
         m_session = s;
      }
      serve(s);
   }
}

void ISCTestPeer::serve(SOCKET s)
{
   SocketMessageReceiver receiver(s, 4096, 1 << 20);
   while (true)
   {
      MessageReceiverResult result;
      std::unique_ptr<OVCPMessage> msg(receiver.readMessage(INFINITE, &result));
      if (msg == nullptr)
      {
         if (result == MSGRECV_DECRYPTION_FAILURE)
            continue;
         break;
      }
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_codes.push_back(msg->getCode());
         m_messages.push_back(std::make_shared<OVCPMessage>(*msg));
      }
      if (!handle(*msg, receiver))
         break;
   }
   std::lock_guard<std::mutex> guard(m_lock);
   m_session = INVALID_SOCKET;
   m_context.reset();
   closesocket(s);
}

// False ends the connection.
bool ISCTestPeer::handle(const OVCPMessage &msg, AbstractMessageReceiver &receiver)
{
   if (msg.getCode() == m_behaviour.dropOnCommand)
      return false;
   switch (msg.getCode())
   {
      case CMD_GET_OVCP_CAPS:
      {
         std::unique_ptr<OVCPMessage> answer(CreateOVCPCapsAnswer(msg, m_behaviour.version, 0));
         send(*answer, false);
         break;
      }
      case CMD_REQUEST_SESSION_KEY:
      {
         if (!m_behaviour.exchangeKeys)
            break;
         std::shared_ptr<OVCPEncryptionContext> context;
         OVCPMessage *answer = nullptr;
         uint32_t result = SetupEncryptionContext(&msg, &context, &answer, nullptr, m_behaviour.version);
         std::unique_ptr<OVCPMessage> owned(answer);
         if (result != OVCP_KEY_EXCHANGE_SUCCESS)
         {
            reply(msg, ISC_ERR_INTERNAL_ERROR);
            break;
         }
         // The answer leaves in clear; only what follows it is encrypted.
         receiver.setEncryptionContext(context);
         send(*answer, false);
         std::lock_guard<std::mutex> guard(m_lock);
         m_context = context;
         m_keysExchanged = true;
         break;
      }
      case CMD_KEEPALIVE:
         reply(msg, encryptionVerdict());
         break;
      case CMD_ISC_CONNECT_TO_SERVICE:
      {
         uint32_t service = msg.getFieldAsUInt32(VID_SERVICE_ID);
         uint32_t rcc = encryptionVerdict();
         if (rcc == ISC_ERR_SUCCESS)
            rcc = m_behaviour.services.contains(service)           ? ISC_ERR_SUCCESS
                  : m_behaviour.disabledServices.contains(service) ? ISC_ERR_SERVICE_DISABLED
                                                                    : ISC_ERR_UNKNOWN_SERVICE;
         reply(msg, rcc);
         break;
      }
      case CMD_FILE_DATA:
      {
         {
            std::lock_guard<std::mutex> guard(m_lock);
            m_file.append(reinterpret_cast<const char *>(msg.getBinaryData()), msg.getBinaryDataSize());
            if (msg.isEndOfFile())
            {
               m_fileComplete = true;
               m_fileDone.notify_all();
            }
         }
         if (msg.isEndOfFile() && m_behaviour.answerReportingRequests)
            reply(msg, 0);
         break;
      }
      case CMD_REQUEST_COMPLETED:
         break; // the client's answer to a request of the peer's own
      case CMD_RS_IS_DATA_VIEW_REQUIRED:
      {
         OVCPMessage answer(CMD_REQUEST_COMPLETED, msg.getId(), m_behaviour.version);
         answer.setField(VID_RCC, static_cast<uint32_t>(0));
         answer.setField(VID_DATA_VIEW_REQUIRED, m_behaviour.dataViewRequired);
         send(answer, true);
         break;
      }
      default:
         if (m_behaviour.answerReportingRequests && ((msg.getCode() & 0xFF00) == 0x1100))
         {
            OVCPMessage answer(CMD_REQUEST_COMPLETED, msg.getId(), m_behaviour.version);
            answer.setField(VID_RCC, static_cast<uint32_t>(0));
            answer.setField(VID_USER_ID, msg.getFieldAsUInt32(VID_USER_ID));
            send(answer, true);
            break;
         }
         reply(msg, ISC_ERR_NOT_IMPLEMENTED);
         break;
   }
   return true;
}

uint32_t ISCTestPeer::encryptionVerdict()
{
   std::lock_guard<std::mutex> guard(m_lock);
   if (m_behaviour.demandEncryptionAlways || (m_behaviour.demandEncryption && (m_context == nullptr)))
      return ISC_ERR_ENCRYPTION_REQUIRED;
   return ISC_ERR_SUCCESS;
}

void ISCTestPeer::reply(const OVCPMessage &request, uint32_t rcc)
{
   OVCPMessage answer(CMD_REQUEST_COMPLETED, request.getId(), m_behaviour.version);
   answer.setField(VID_RCC, rcc);
   send(answer, true);
}

bool ISCTestPeer::push(const OVCPMessage &msg)
{
   return send(msg, true);
}

bool ISCTestPeer::send(const OVCPMessage &msg, bool encrypt)
{
   OVCP_MESSAGE *raw = msg.serialize(false);
   std::lock_guard<std::mutex> guard(m_lock);
   if (encrypt && (m_context != nullptr))
   {
      OVCP_ENCRYPTED_MESSAGE *frame = m_context->encryptMessage(raw);
      MemFree(raw);
      raw = reinterpret_cast<OVCP_MESSAGE *>(frame);
   }
   size_t size = ntohl(raw->size);
   bool sent = (m_session != INVALID_SOCKET) && (SendEx(m_session, raw, size, 0, nullptr) == static_cast<ssize_t>(size));
   MemFree(raw);
   return sent;
}

void ISCTestPeer::dropConnection()
{
   std::lock_guard<std::mutex> guard(m_lock);
   if (m_session != INVALID_SOCKET)
      shutdown(m_session, SHUT_RDWR);
}

bool ISCTestPeer::pushRaw(const void *data, size_t size)
{
   std::lock_guard<std::mutex> guard(m_lock);
   return (m_session != INVALID_SOCKET) && (SendEx(m_session, data, size, 0, nullptr) == static_cast<ssize_t>(size));
}

std::vector<uint16_t> ISCTestPeer::receivedCodes()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_codes;
}

std::vector<std::shared_ptr<OVCPMessage>> ISCTestPeer::received()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_messages;
}

bool ISCTestPeer::keysExchanged()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_keysExchanged;
}

std::string ISCTestPeer::waitForFile(uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> guard(m_lock);
   m_fileDone.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_fileComplete; });
   return m_fileComplete ? m_file : std::string();
}
