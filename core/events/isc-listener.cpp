// The inter-server listener: the accept thread, peers limited to the allowed addresses, and a
// session per peer that picks a service (event forwarding) and passes its requests on.
#include "isc-listener.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-events.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsocket.h>
#include <ovsrv-isc.h>
#include <ovstring.h>
#include <ovstrlist.h>

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace
{
constexpr int SESSION_PROTOCOL_VERSION = 5;
constexpr uint32_t READ_TIMEOUT = 300000;
constexpr uint32_t SEND_TIMEOUT = 60000;
constexpr size_t RECEIVER_INITIAL_BUFFER = 4096;
constexpr size_t RECEIVER_MAX_BUFFER = 262144;
constexpr int MAX_CONSECUTIVE_ACCEPT_ERRORS = 1000;
constexpr uint32_t ACCEPT_ERROR_PAUSE_MS = 500;
constexpr int SHUTDOWN_CHECK_INTERVAL = 1000;

void (*s_acceptErrorPause)(uint32_t ms) = nullptr;

struct ISCService
{
   uint32_t id;
   const wchar_t *enableVariable;
   bool (*acceptsSession)(const InetAddress &peer);
   void (*close)();
   bool (*handleRequest)(uint16_t code, const OVCPMessage &request, OVCPMessage *reply, const InetAddress &peer);
};

const ISCService s_services[] = {
    {ISC_SERVICE_EVENT_FORWARDER, L"Events.ReceiveForwardedEvents", [](const InetAddress &) { return true; }, [] {},
     ProcessEventForwardingRequest},
};

const ISCService *FindService(uint32_t id)
{
   for (const ISCService &service : s_services)
   {
      if (service.id == id)
         return &service;
   }
   return nullptr;
}

class ISCSession
{
   SOCKET m_socket;
   InetAddress m_peer;
   String m_label;
   const ISCService *m_service = nullptr;
   OVCPMessage m_reply{SESSION_PROTOCOL_VERSION};

 public:
   ISCSession(SOCKET s, const InetAddress &peer) : m_socket(s), m_peer(peer), m_label(String(L"ISC<") + peer.toString() + L">:") {}

   void run()
   {
      SocketMessageReceiver receiver(m_socket, RECEIVER_INITIAL_BUFFER, RECEIVER_MAX_BUFFER);
      bool ending = false;
      while (!ending)
      {
         MessageReceiverResult result;
         OVCPMessage *msg = receiver.readMessage(READ_TIMEOUT, &result);
         if (msg == nullptr)
         {
            if (result == MSGRECV_CLOSED)
            {
               ovlog_debug_tag(ISC_DEBUG_TAG, 5, L"%ls connection closed", m_label.cstr());
               break;
            }
            if ((result == MSGRECV_TIMEOUT) || (result == MSGRECV_COMM_FAILURE) || (result == MSGRECV_PROTOCOL_ERROR) ||
                (result == MSGRECV_MESSAGE_TOO_LARGE))
            {
               ovlog_debug_tag(ISC_DEBUG_TAG, 5, L"%ls message read failed: %ls", m_label.cstr(),
                               AbstractMessageReceiver::resultToText(result));
               break;
            }
            continue;
         }
         ending = process(*msg);
         delete msg;
      }
      if (m_service != nullptr)
         m_service->close();
      ovlog_debug_tag(ISC_DEBUG_TAG, 3, L"%ls session closed", m_label.cstr());
      shutdown(m_socket, SHUT_RDWR);
      closesocket(m_socket);
   }

 private:
   // True ends the session.
   bool process(const OVCPMessage &msg)
   {
      wchar_t codeName[256];
      if (msg.isControl())
      {
         ovlog_debug_tag(ISC_DEBUG_TAG, 5, L"%ls received control message %ls", m_label.cstr(),
                         OVCPMessageCodeName(msg.getCode(), codeName));
         if (msg.getCode() == CMD_GET_OVCP_CAPS)
            answerCapabilities(msg);
         return false;
      }
      ovlog_debug_tag(ISC_DEBUG_TAG, 5, L"%ls message %ls received", m_label.cstr(), OVCPMessageCodeName(msg.getCode(), codeName));
      if (msg.getCode() == CMD_KEEPALIVE)
      {
         m_reply.setField(VID_RCC, static_cast<uint32_t>(ISC_ERR_SUCCESS));
      }
      else if (m_service != nullptr)
      {
         if (m_service->handleRequest(msg.getCode(), msg, &m_reply, m_peer))
            return true;
      }
      else if (msg.getCode() == CMD_ISC_CONNECT_TO_SERVICE)
      {
         m_reply.setField(VID_RCC, connectToService(msg.getFieldAsUInt32(VID_SERVICE_ID)));
      }
      else
      {
         ovlog_debug_tag(ISC_DEBUG_TAG, 4, L"%ls out of state request", m_label.cstr());
         m_reply.setField(VID_RCC, static_cast<uint32_t>(ISC_ERR_REQUEST_OUT_OF_STATE));
      }
      sendReply(msg);
      return false;
   }

   uint32_t connectToService(uint32_t id)
   {
      ovlog_debug_tag(ISC_DEBUG_TAG, 4, L"%ls attempt to connect to service %d", m_label.cstr(), static_cast<int>(id));
      const ISCService *service = FindService(id);
      if (service == nullptr)
         return ISC_ERR_UNKNOWN_SERVICE;
      if (!ConfigReadBoolean(service->enableVariable, false))
         return ISC_ERR_SERVICE_DISABLED;
      if (!service->acceptsSession(m_peer))
         return ISC_ERR_SESSION_SETUP_FAILED;
      m_service = service;
      ovlog_debug_tag(ISC_DEBUG_TAG, 4, L"%ls connected to service %d", m_label.cstr(), static_cast<int>(id));
      return ISC_ERR_SUCCESS;
   }

   void answerCapabilities(const OVCPMessage &request)
   {
      OVCPMessage *answer = CreateOVCPCapsAnswer(request, SESSION_PROTOCOL_VERSION, 0);
      OVCP_MESSAGE *raw = answer->serialize(false);
      if (raw != nullptr)
         SendOVCPMessage(m_socket, raw, nullptr, nullptr, SEND_TIMEOUT);
      MemFree(raw);
      delete answer;
   }

   void sendReply(const OVCPMessage &request)
   {
      m_reply.setCode(CMD_REQUEST_COMPLETED);
      m_reply.setId(request.getId());
      wchar_t codeName[256];
      ovlog_debug_tag(ISC_DEBUG_TAG, 5, L"%ls sending message %ls", m_label.cstr(), OVCPMessageCodeName(m_reply.getCode(), codeName));
      OVCP_MESSAGE *raw = m_reply.serialize(false);
      if ((raw == nullptr) || !SendOVCPMessage(m_socket, raw, nullptr, nullptr, SEND_TIMEOUT))
      {
         wchar_t error[256];
         ovlog_debug_tag(ISC_DEBUG_TAG, 5, L"%ls SendEx() failed in ProcessingThread(): %ls", m_label.cstr(),
                         GetLastSocketErrorText(error, 256));
      }
      MemFree(raw);
      m_reply.deleteAllFields();
   }
};

void RunSession(SOCKET s, InetAddress peer)
{
   ISCSession session(s, peer);
   session.run();
}

// Waits for a connection while checking for shutdown; INVALID_SOCKET with
// errno set on failure, and with errno EINTR when nothing came yet.
SOCKET AcceptConnection(SOCKET listener, SockAddrBuffer *sa)
{
   struct pollfd pfd = {listener, POLLIN, 0};
   int ready = poll(&pfd, 1, SHUTDOWN_CHECK_INTERVAL);
   if (ready <= 0)
   {
      if (ready == 0)
         errno = EINTR;
      return INVALID_SOCKET;
   }
   socklen_t length = sizeof(*sa);
   SOCKET s;
   do
   {
      s = accept4(listener, &sa->sa, &length, SOCK_CLOEXEC);
   } while ((s == INVALID_SOCKET) && (errno == EINTR) && !IsShutdownInProgress());
   return s;
}

void HandleConnection(SOCKET s, const InetAddress &peer)
{
   if (!IsAllowedISCPeer(peer))
   {
      ovlog_write_tag(OVLOG_WARNING, ISC_DEBUG_TAG, L"ISC connection from %ls refused (address not in \"ISC.AllowedPeers\")",
                      peer.toString().cstr());
      closesocket(s);
      return;
   }
   ovlog_debug_tag(ISC_DEBUG_TAG, 3, L"New ISC connection from %ls", peer.toString().cstr());
   if (!ThreadCreate(RunSession, s, peer))
      closesocket(s);
}

void ListenerThread(SOCKET listener)
{
   int errorCount = 0;
   while (!IsShutdownInProgress())
   {
      SockAddrBuffer sa;
      SOCKET s = AcceptConnection(listener, &sa);
      if (s != INVALID_SOCKET)
      {
         errorCount = 0;
         HandleConnection(s, InetAddress::createFromSockaddr(&sa.sa));
         continue;
      }
      if (errno == EINTR)
         continue;
      if (errorCount >= MAX_CONSECUTIVE_ACCEPT_ERRORS)
      {
         ovlog_write_tag(OVLOG_WARNING, ISC_DEBUG_TAG, L"Too many consecutive errors on accept() call in ISC listener");
         errorCount = 0;
      }
      else
      {
         wchar_t error[256];
         ovlog_write_tag(OVLOG_ERROR, ISC_DEBUG_TAG, L"Unable to accept incoming ISC connection (%ls)", GetLastSocketErrorText(error, 256));
         errorCount++;
      }
      if (s_acceptErrorPause != nullptr)
         s_acceptErrorPause(ACCEPT_ERROR_PAUSE_MS);
      else
         ThreadSleepMs(ACCEPT_ERROR_PAUSE_MS);
   }
   closesocket(listener);
   ovlog_debug_tag(ISC_DEBUG_TAG, 1, L"ISC listener stopped");
}
} // namespace

void SetISCAcceptErrorPause(void (*pause)(uint32_t ms))
{
   s_acceptErrorPause = pause;
}

bool IsAllowedISCPeer(const InetAddress &peer)
{
   wchar_t *text = ConfigReadStr(L"ISC.AllowedPeers", L"");
   StringList entries = String(text).split(L",", true);
   MemFree(text);
   for (int i = 0; i < entries.size(); i++)
   {
      InetAddress address = InetAddress::parse(entries.get(i));
      if (address.isValid() && address.equals(peer))
         return true;
   }
   return false;
}

bool StartISCListenerOnPort(uint16_t port, uint16_t *boundPort)
{
   wchar_t error[256];
   SOCKET s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   if (s == INVALID_SOCKET)
   {
      ovlog_write_tag(OVLOG_ERROR, ISC_DEBUG_TAG, L"Unable to create socket for ISC listener (%ls)", GetLastSocketErrorText(error, 256));
      return false;
   }
   int on = 1;
   setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));

   struct sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(INADDR_ANY);
   sa.sin_port = htons(port);
   socklen_t length = sizeof(sa);
   if ((bind(s, reinterpret_cast<struct sockaddr *>(&sa), sizeof(sa)) != 0) ||
       (getsockname(s, reinterpret_cast<struct sockaddr *>(&sa), &length) != 0) || (listen(s, SOMAXCONN) != 0))
   {
      ovlog_write_tag(OVLOG_ERROR, ISC_DEBUG_TAG, L"Unable to bind socket for ISC listener (%ls)", GetLastSocketErrorText(error, 256));
      closesocket(s);
      return false;
   }
   if (boundPort != nullptr)
      *boundPort = ntohs(sa.sin_port);
   ovlog_debug_tag(ISC_DEBUG_TAG, 1, L"ISC listener started");
   if (!ThreadCreate(ListenerThread, s))
   {
      closesocket(s);
      return false;
   }
   return true;
}

void StartISCListener()
{
   StartISCListenerOnPort(ISC_DEFAULT_PORT, nullptr);
}
