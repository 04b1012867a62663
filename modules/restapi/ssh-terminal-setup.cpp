// The set-up of an SSH terminal: rights, terminal size, credentials and
// terminal type, the node's SSH proxy and a connection to its agent made
// for the session, the agent's SSH channel opened at once and the session
// entered under a one-time token.
#include "object-requests.h"
#include "result-answers.h"
#include "ssh-terminal-session.h"
#include "ssh-terminal.h"
#include "websocket-sessions.h"

#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-system-rights.h>

#include <ovlog.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvndd.h>
#include <ovunicode.h>

#include <string>

#define DEBUG_TAG L"restapi.ssh"

namespace
{
constexpr size_t MAX_TERMINAL_TYPE_BYTES = 31;
constexpr int TERMINAL_TOKEN_LIFETIME = 30;

struct SshCredentials
{
   String login;
   String password;
   uint32_t keyId;
};

String WideFromUtf8(const char *text)
{
   wchar_t *wide = WideStringFromUTF8String(text);
   String result(wide);
   MemFree(wide);
   return result;
}

// The request's own credentials when it names a login; else the node's.
SshCredentials ChooseCredentials(json_t *request, const Node &node)
{
   const char *login = json_string_value(json_object_get(request, "login"));
   if (login == nullptr)
      return SshCredentials{node.getSshLogin(), node.getSshPassword(), node.getSshKeyId()};
   const char *password = json_string_value(json_object_get(request, "password"));
   return SshCredentials{WideFromUtf8(login), WideFromUtf8((password != nullptr) ? password : ""),
                         static_cast<uint32_t>(GetJsonInteger(request, "keyId"))};
}

// The request's type, cut to its limit on a character boundary; else the
// one the node's driver declares.
std::string ChooseTerminalType(json_t *request, const Node &node)
{
   const char *requested = json_string_value(json_object_get(request, "terminalType"));
   if ((requested != nullptr) && (*requested != 0))
   {
      std::string type(requested);
      if (type.size() > MAX_TERMINAL_TYPE_BYTES)
      {
         size_t end = MAX_TERMINAL_TYPE_BYTES;
         while ((end > 0) && ((static_cast<unsigned char>(type[end]) & 0xC0) == 0x80))
            end--;
         type.resize(end);
      }
      return type;
   }
   SSHDriverHints hints;
   NetworkDeviceDriver *driver = node.getDriver();
   if (driver != nullptr)
      driver->getSSHDriverHints(&hints);
   return (hints.terminalType != nullptr) ? hints.terminalType : "vt100";
}

int RefuseAccess(Context *context, uint32_t objectId, const char *reason)
{
   context->writeAuditLog(L"SYSCFG", false, objectId, L"Access denied on setting up SSH terminal");
   context->setErrorResponse(reason);
   return 403;
}

int AnswerToken(Context *context, const uuid &token)
{
   char text[64];
   token.toStringA(text);
   std::string url = std::string("/v1/ssh-terminal/") + text;
   return AnswerWithDocument(context, json_pack("{sssiss}", "token", text, "expiresIn", TERMINAL_TOKEN_LIFETIME, "wsUrl", url.c_str()), 201);
}
} // namespace

int H_ObjectSshTerminalCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SETUP_TCP_PROXY))
      return RefuseAccess(context, 0, "Access denied - no TCP proxy permission");
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, 0, 0, &status);
   if (object == nullptr)
   {
      context->setErrorResponse("Invalid object ID");
      return 404;
   }
   if (object->getObjectClass() != OBJECT_NODE)
   {
      context->setErrorResponse("SSH terminal is only supported for nodes");
      return 400;
   }
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_CONTROL))
      return RefuseAccess(context, object->getId(), "Access denied - no control access to object");
   json_t *request = RequireRequestDocument(context, "H_ObjectSshTerminalCreate");
   if (request == nullptr)
   {
      context->setErrorResponse("Missing or invalid JSON body");
      return 400;
   }
   int64_t columns = GetJsonInteger(request, "columns");
   int64_t rows = GetJsonInteger(request, "rows");
   if (!SshTerminalWebSocketSession::isValidTerminalSize(columns, rows))
   {
      context->setErrorResponse("Invalid terminal size (columns and rows must be in range 1..1024)");
      return 400;
   }

   auto node = std::static_pointer_cast<Node>(object);
   SshCredentials credentials = ChooseCredentials(request, *node);
   std::string terminalType = ChooseTerminalType(request, *node);
   uint32_t proxyId = node->getEffectiveProxy(ProxyKind::SSH);
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"SSH terminal to node %ls [%u] requested but its SSH proxy [%u] is not available", node->getName(),
                      node->getId(), proxyId);
      context->setErrorResponse("SSH proxy not available");
      return 503;
   }
   std::shared_ptr<AgentConnectionEx> connection = proxy->createAgentConnection();
   if (connection == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"SSH terminal to node %ls [%u] via %ls [%u] setup failed (no connection to agent)", node->getName(),
                      node->getId(), proxy->getName(), proxy->getId());
      context->setErrorResponse("Cannot connect to SSH proxy agent");
      return 502;
   }

   InetAddress address = node->getPrimaryIpAddress();
   String addressText = address.toString();
   uint16_t port = node->getSshPort();
   ovlog_debug_tag(DEBUG_TAG, 4, L"Setting up SSH terminal to %ls [%u] (%ls:%u, user \"%ls\", key %u, term %hs, size %dx%d) via node %ls [%u]",
                   node->getName(), node->getId(), addressText.cstr(), port, credentials.login.cstr(), credentials.keyId,
                   terminalType.c_str(), static_cast<int>(columns), static_cast<int>(rows), proxy->getName(), proxy->getId());
   auto session = std::make_unique<SshTerminalWebSocketSession>(connection, node->getId(), context->getUserId(), context->getWorkstation());
   // The connection refuses to send a password over a link others could read.
   uint32_t channelId = 0;
   uint32_t rcc = connection->openSSHChannel(address, port, credentials.login, credentials.password, credentials.keyId, terminalType.c_str(),
                                             static_cast<int>(columns), static_cast<int>(rows), session->channelDataHandler(), &channelId);
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"SSH terminal to node %ls [%u] via %ls [%u] setup failed (%ls)", node->getName(), node->getId(),
                      proxy->getName(), proxy->getId(), AgentErrorCodeToText(rcc));
      session.reset();
      return AnswerFormattedReason(context, (rcc == ERR_REQUEST_TIMEOUT) ? 504 : 502, L"%ls", AgentErrorCodeToText(rcc));
   }

   session->setChannelId(channelId);
   time_t creationTime = session->creationTime();
   uuid token = g_sshTerminalSessions.add(std::move(session), creationTime);
   context->writeAuditLog(L"SYSCFG", true, node->getId(), L"Created SSH terminal session to %ls port %u as user \"%ls\" via %ls [%u] (agent channel %u)",
                          addressText.cstr(), port, credentials.login.cstr(), proxy->getName(), proxy->getId(), channelId);
   ovlog_debug_tag(DEBUG_TAG, 3, L"SSH terminal session token created for node %ls [%u] via %ls [%u] (channel %u)", node->getName(),
                   node->getId(), proxy->getName(), proxy->getId(), channelId);
   return AnswerToken(context, token);
}
