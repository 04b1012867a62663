// Inside of the local administration interface: one session per accepted
// connection, reading requests one at a time and answering each with
// CMD_REQUEST_COMPLETED. Console output of a command travels back as
// CMD_ADM_MESSAGE messages while the command runs.
//
// Thread-safety: a session belongs to its own thread. Replies and console
// output share the console's send lock, so they never interleave.
#pragma once

#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovsocket.h>
#include <ovsrvsocketconsole.h>
#include <ovstrlist.h>

#define LOCAL_ADMIN_DEBUG_TAG L"localadmin"

// Takes ownership of the connected socket and closes it when the peer is
// done or sent no request within idleTimeoutMs. Never lets an exception
// out: a request that fails that way ends its session, not the server.
void RunLocalAdminSession(SOCKET socket, uint32_t idleTimeoutMs);

// Runs the library script of that name, or else the script file of that
// name in a folder of "DebugConsole.AllowedScriptLocations", with its output
// on the console and at most the first 32 arguments. Returns the result code
// of the reply; *executionResult is the script's return value as a 32-bit
// integer (0 when it did not run).
uint32_t ExecuteServerScript(const wchar_t *name, const StringList &arguments, ServerConsole *console, int32_t *executionResult);

class LocalAdminSession
{
 public:
   LocalAdminSession(SOCKET socket, uint32_t idleTimeoutMs);
   ~LocalAdminSession();
   LocalAdminSession(const LocalAdminSession &) = delete;
   LocalAdminSession &operator=(const LocalAdminSession &) = delete;

   // Serves requests until the peer closes, a receive fails, no request
   // comes within the idle time-out, a command ends the session or the
   // server shuts down.
   void run();

 private:
   SOCKET m_socket;
   uint32_t m_idleTimeoutMs;
   SocketConsole m_console;
   SocketMessageReceiver m_receiver;
   bool m_authenticated = false;
   bool m_restrictionDecided = false;
   bool m_restricted = false;

   void reportMissingRequest(MessageReceiverResult result);
   // False when the session must end without a (further) reply.
   bool handleRequest(const OVCPMessage &request, OVCPMessage *reply);
   bool handleRequestSafely(const OVCPMessage &request, OVCPMessage *reply);
   bool isAccessRestricted();
   uint32_t login(const OVCPMessage &request);
   // False when the command closed the session or stopped the server.
   bool consoleCommand(const OVCPMessage &request, OVCPMessage *reply);
   uint32_t runScript(const OVCPMessage &request, OVCPMessage *reply);
};
