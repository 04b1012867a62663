// One session of the local administration tool: requests read from its socket and answered until
// it closes, goes idle or the server shuts down; with restricted access, console commands need a
// login first.
#include "local-admin.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-server-localadmin.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>

#include <cstring>
#include <exception>
#include <sys/socket.h>

// Requests are small; a larger message is a broken or hostile peer.
static constexpr size_t RECEIVER_INITIAL_SIZE = 4096;
static constexpr size_t RECEIVER_MAX_SIZE = 65536;

LocalAdminSession::LocalAdminSession(SOCKET socket, uint32_t idleTimeoutMs)
    : m_socket(socket), m_idleTimeoutMs(idleTimeoutMs), m_console(socket, CMD_ADM_MESSAGE),
      m_receiver(socket, RECEIVER_INITIAL_SIZE, RECEIVER_MAX_SIZE)
{
}

LocalAdminSession::~LocalAdminSession()
{
   shutdown(m_socket, SHUT_RDWR);
   closesocket(m_socket);
}

void LocalAdminSession::run()
{
   while (true)
   {
      MessageReceiverResult result;
      OVCPMessage *request = m_receiver.readMessage(m_idleTimeoutMs, &result);
      if (request == nullptr)
      {
         reportMissingRequest(result);
         return;
      }
      if (IsShutdownInProgress())
      {
         delete request;
         return;
      }

      OVCPMessage reply(CMD_REQUEST_COMPLETED, request->getId(), 5);
      bool keepSession = handleRequestSafely(*request, &reply);
      delete request;
      if (!keepSession)
         return;
      m_console.sendMessage(reply);
   }
}

// A peer that went silent is told why its session ends; the tool shows
// console output as it comes, so it tells the operator.
void LocalAdminSession::reportMissingRequest(MessageReceiverResult result)
{
   unsigned int seconds = m_idleTimeoutMs / 1000;
   switch (result)
   {
   case MSGRECV_CLOSED:
      ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 5, L"Local administration interface connection closed");
      break;
   case MSGRECV_TIMEOUT:
      m_console.printf(L"Session closed: no request within %u seconds\n", seconds);
      ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 5, L"Local administration session closed: no request within %u seconds", seconds);
      break;
   default:
      ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 5, L"Local administration interface message receiving error (%ls)",
                      AbstractMessageReceiver::resultToText(result));
      break;
   }
}

// A request that fails with an exception (a script that took all memory,
// say) is answered as an internal error and ends the session.
bool LocalAdminSession::handleRequestSafely(const OVCPMessage &request, OVCPMessage *reply)
{
   try
   {
      return handleRequest(request, reply);
   }
   catch (const std::exception &e)
   {
      ovlog_write_tag(OVLOG_ERROR, LOCAL_ADMIN_DEBUG_TAG, L"Local administration session ended: request %u failed (%s)",
                      static_cast<unsigned int>(request.getCode()), e.what());
   }
   reply->setField(VID_RCC, static_cast<uint32_t>(RCC_INTERNAL_ERROR));
   m_console.sendMessage(*reply);
   return false;
}

bool LocalAdminSession::handleRequest(const OVCPMessage &request, OVCPMessage *reply)
{
   if (request.getCode() == CMD_SET_DB_PASSWORD)
   {
      wchar_t password[256];
      request.getFieldAsString(VID_PASSWORD, password, 256);
      reply->setField(VID_RCC, SupplyDatabasePassword(password));
      explicit_bzero(password, sizeof(password));
      return true;
   }

   // A cluster standby never finishes starting, yet operators must reach it.
   if (!IsServerFlagSet(AF_SERVER_INITIALIZED) && !HAIsClusterMode())
   {
      reply->setField(VID_RCC, static_cast<uint32_t>(RCC_RESOURCE_NOT_AVAILABLE));
      return true;
   }

   bool restricted = isAccessRestricted();
   switch (request.getCode())
   {
   case CMD_LOGIN:
      reply->setField(VID_RCC, login(request));
      return true;
   case CMD_GET_SERVER_INFO:
      reply->setField(VID_AUTH_TYPE, static_cast<int16_t>(restricted ? 1 : 0));
      reply->setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
      return true;
   case CMD_CONSOLE_COMMAND:
      if (restricted && !m_authenticated)
      {
         reply->setField(VID_RCC, static_cast<uint32_t>(RCC_ACCESS_DENIED));
         return true;
      }
      return consoleCommand(request, reply);
   default:
      reply->setField(VID_RCC, static_cast<uint32_t>(RCC_NOT_IMPLEMENTED));
      return true;
   }
}

// Decided once the server runs, then kept: a session opened against a
// standby goes unrestricted only while the node stands by.
bool LocalAdminSession::isAccessRestricted()
{
   if (m_restrictionDecided)
      return m_restricted;
   if (!IsServerFlagSet(AF_SERVER_INITIALIZED))
      return false;
   m_restricted = ConfigReadBoolean(L"Server.Security.RestrictLocalConsoleAccess", true);
   m_restrictionDecided = true;
   return m_restricted;
}

void RunLocalAdminSession(SOCKET socket, uint32_t idleTimeoutMs)
{
   try
   {
      LocalAdminSession session(socket, idleTimeoutMs);
      session.run();
   }
   catch (const std::exception &e)
   {
      ovlog_write_tag(OVLOG_ERROR, LOCAL_ADMIN_DEBUG_TAG, L"Local administration session ended (%s)", e.what());
   }
}
