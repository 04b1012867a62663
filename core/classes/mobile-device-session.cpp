// A mobile device session's life: its reader thread, which answers
// keep-alives and takes session keys itself and hands every other message
// to the "MOBILE" pool, and the sends of every thread.
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-mobilesession.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security.h"

#include <ovcp-codes.h>
#include <ovcp-dump.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrandom.h>
#include <ovrcc.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <cstdarg>

// Reads wait this long at a time, so the idle limits are measured on the
// session clock rather than by the socket.
static const uint32_t READ_SLICE_MS = 1000;
static const int64_t IDLE_LIMIT_MS = 900000;
// A socket that has not logged in holds a slot only this long, so idle
// connections cannot lock every device out.
static const int64_t LOGIN_LIMIT_MS = 30000;
static const uint32_t SEND_TIMEOUT_MS = 60000;

// Messages that carry secrets as a whole are left out; the others show with
// their secret fields masked.
static void DumpMessage(int32_t sessionId, const OVCPMessage &msg)
{
   if (ovlog_is_object_debug_enabled(MOBILE_SESSION_DEBUG_TAG, static_cast<uint32_t>(sessionId), 8) && OVCPMayDumpMessage(msg.getCode()))
      ovlog_debug_tag_object(MOBILE_SESSION_DEBUG_TAG, static_cast<uint32_t>(sessionId), 8, L"Message dump:\n%ls", OVCPDumpMessage(msg).cstr());
}

MobileDeviceSession::MobileDeviceSession(SOCKET s, const InetAddress &address) : m_socket(s), m_keyArrived(false), m_address(address)
{
   drawChallenge();
   m_address.toString(m_addressText);
}

MobileDeviceSession::~MobileDeviceSession()
{
   if (m_socket != INVALID_SOCKET)
      closesocket(m_socket);
}

void MobileDeviceSession::drawChallenge()
{
   GenerateRandomBytes(m_challenge, sizeof(m_challenge));
}

int MobileDeviceSession::getCipher() const
{
   return m_cipher;
}

void MobileDeviceSession::debugPrintf(int level, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   ovlog_debug_tag_object2(MOBILE_SESSION_DEBUG_TAG, static_cast<uint32_t>(m_id), level, format, args);
   va_end(args);
}

void MobileDeviceSession::run()
{
   std::shared_ptr<MobileDeviceSession> self = shared_from_this();
   ThreadCreate(
       [self]()
       {
          self->readThread();
          UnregisterMobileDeviceSession(self.get());
       });
}

bool MobileDeviceSession::isIdleTooLong(int64_t connectedAt, int64_t lastMessageAt) const
{
   int64_t now = MobileSessionNowMs();
   return m_authenticated ? (now - lastMessageAt >= IDLE_LIMIT_MS) : (now - connectedAt >= LOGIN_LIMIT_MS);
}

void MobileDeviceSession::readThread()
{
   SocketMessageReceiver receiver(m_socket, 4096, 65536);
   m_receiver = &receiver;
   int64_t connectedAt = MobileSessionNowMs();
   int64_t lastMessageAt = connectedAt;
   MessageReceiverResult result;
   while (true)
   {
      OVCPMessage *msg = receiver.readMessage(READ_SLICE_MS, &result);
      if (msg == nullptr)
      {
         if (result == MSGRECV_DECRYPTION_FAILURE)
         {
            debugPrintf(4, L"Unable to decrypt received message");
            continue;
         }
         if ((result == MSGRECV_TIMEOUT) && !isIdleTooLong(connectedAt, lastMessageAt))
            continue;
         break;
      }
      lastMessageAt = MobileSessionNowMs();
      wchar_t codeName[64];
      debugPrintf(6, L"Received message %ls", OVCPMessageCodeName(msg->getCode(), codeName));
      DumpMessage(m_id, *msg);
      if (!handleOnReaderThread(msg))
      {
         m_pendingRequests++;
         ThreadPoolExecute(g_mobileThreadPool, [this, msg]() { processRequest(msg); });
      }
   }

   debugPrintf(5, L"readThread: message receiving error (%ls)", AbstractMessageReceiver::resultToText(result));
   waitForPendingRequests();
   m_receiver = nullptr;
   WriteAuditLog(L"SECURITY", true, m_userId, m_addressText, static_cast<uint32_t>(m_id), 0, L"Mobile device logged out (client: %ls)",
                 m_clientInfo);
   debugPrintf(3, L"Session closed");
}

// Keep-alives and the session key are taken here, so that a slow pool never
// delays them. True when the message was handled (and deleted).
bool MobileDeviceSession::handleOnReaderThread(OVCPMessage *msg)
{
   if (msg->getCode() == CMD_KEEPALIVE)
      respondToKeepalive(msg->getId());
   else if ((msg->getCode() == CMD_SESSION_KEY) && (msg->getId() == m_encryptionRequestId) && (msg->getId() != 0))
      takeSessionKey(*msg);
   else
      return false;
   delete msg;
   return true;
}

void MobileDeviceSession::waitForPendingRequests()
{
   if (m_pendingRequests == 0)
      return;
   debugPrintf(3, L"Waiting for pending requests...");
   while (m_pendingRequests > 0)
      ThreadSleep(1);
}

void MobileDeviceSession::processRequest(OVCPMessage *msg)
{
   uint16_t code = msg->getCode();
   if (!m_authenticated && (code != CMD_LOGIN) && (code != CMD_GET_SERVER_INFO) && (code != CMD_REQUEST_ENCRYPTION))
   {
      delete msg;
      m_pendingRequests--;
      return;
   }

   bool keptByModule = false;
   switch (code)
   {
   case CMD_LOGIN:
      login(*msg);
      break;
   case CMD_GET_SERVER_INFO:
      sendServerInfo(msg->getId());
      break;
   case CMD_REQUEST_ENCRYPTION:
      setupEncryption(*msg);
      break;
   case CMD_PUSH_DCI_DATA:
      pushData(*msg);
      break;
   case CMD_REPORT_DEVICE_STATUS:
      updateDevice(*msg, ReportMobileDeviceStatus);
      break;
   case CMD_REPORT_DEVICE_INFO:
      updateDevice(*msg, ReportMobileDeviceInfo);
      break;
   default:
      keptByModule = passToModules(msg);
      break;
   }
   if (!keptByModule)
      delete msg;
   m_pendingRequests--;
}

bool MobileDeviceSession::passToModules(OVCPMessage *msg)
{
   int result = CallModulesMobileDeviceCommand(msg->getCode(), msg, this);
   if (result == -1)
      sendResult(msg->getId(), RCC_NOT_IMPLEMENTED);
   return result == 1;
}

std::shared_ptr<MobileDevice> MobileDeviceSession::sessionDevice() const
{
   return std::static_pointer_cast<MobileDevice>(FindObjectById(m_deviceObjectId, OBJECT_MOBILEDEVICE));
}

void MobileDeviceSession::updateDevice(const OVCPMessage &request, void (*report)(MobileDevice *, const OVCPMessage &))
{
   std::shared_ptr<MobileDevice> device = sessionDevice();
   if (device == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   report(device.get(), request);
   sendResult(request.getId(), RCC_SUCCESS);
}

void MobileDeviceSession::pushData(const OVCPMessage &request)
{
   std::shared_ptr<MobileDevice> device = sessionDevice();
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, (device != nullptr) ? PushMobileDeviceData(device.get(), request, &response) : RCC_INVALID_OBJECT_ID);
   sendMessage(response);
}

void MobileDeviceSession::sendResult(uint32_t requestId, uint32_t rcc)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, requestId);
   response.setField(VID_RCC, rcc);
   sendMessage(response);
}

void MobileDeviceSession::respondToKeepalive(uint32_t requestId)
{
   sendResult(requestId, RCC_SUCCESS);
}

// A message that cannot be encrypted or sent whole closes the socket, which
// ends the reader.
void MobileDeviceSession::sendMessage(const OVCPMessage &msg)
{
   wchar_t codeName[64];
   debugPrintf(6, L"Sending message %ls", OVCPMessageCodeName(msg.getCode(), codeName));
   DumpMessage(m_id, msg);
   OVCP_MESSAGE *raw = msg.serialize(false);
   LockGuard guard(m_sendLock);
   if (m_socket == INVALID_SOCKET)
   {
      MemFree(raw);
      return;
   }
   bool sent = SendOVCPMessage(m_socket, raw, m_encryptionContext.get(), nullptr, SEND_TIMEOUT_MS);
   MemFree(raw);
   if (!sent)
   {
      debugPrintf(5, L"Cannot send message, closing the session");
      shutdown(m_socket, SHUT_RDWR);
   }
}
