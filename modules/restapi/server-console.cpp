// The server console's two routes: a command run once on a console that
// collects its output, and the creation of an interactive session that the
// client then connects to with the token it is given.
#include "result-answers.h"
#include "request-texts.h"
#include "server-console-session.h"
#include "server-console.h"
#include "websocket-sessions.h"

#include <ovcore-security-system-rights.h>
#include <ovcore-server-console.h>
#include <ovcore-server.h>

#include <ovjson.h>
#include <ovlog.h>
#include <ovsrvbufferconsole.h>
#include <ovthread.h>

#include <memory>
#include <string>

#define DEBUG_TAG L"restapi.console"

namespace
{
// Longer command lines are refused.
constexpr size_t CONSOLE_COMMAND_MAX_LENGTH = 255;
// What the answer tells the client of the time it has to connect.
constexpr int CONSOLE_TOKEN_EXPIRES_IN = 30;
} // namespace

const char *ConsoleCommandRefusal(const String &command)
{
   if (command.isEmpty())
      return "Command cannot be empty";
   if (command.length() > CONSOLE_COMMAND_MAX_LENGTH)
      return "Command is too long";
   return nullptr;
}

bool StartShutdownFromConsole()
{
   if (ThreadCreate([] { InitiateShutdownW(SHUTDOWN_FROM_REMOTE_CONSOLE); }))
      return true;
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot start the thread of the server shutdown asked for from a console");
   return false;
}

int H_ServerConsoleExecute(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONSOLE))
      return 403;
   json_t *request = RequireRequestDocument(context, "H_ServerConsoleExecute");
   if (request == nullptr)
   {
      context->setErrorResponse("Missing or invalid JSON body");
      return 400;
   }
   String command = GetJsonText(request, "command");
   if (const char *refusal = ConsoleCommandRefusal(command); refusal != nullptr)
   {
      context->setErrorResponse(refusal);
      return 400;
   }

   ovlog_debug_tag(DEBUG_TAG, 4, L"User %ls [%u] executing console command \"%ls\"", context->getLoginName(), context->getUserId(),
                   command.cstr());
   StringBufferConsole console;
   // "EXIT" ends nothing here: the request is over anyway.
   bool shutdownInitiated = (ProcessConsoleCommand(command.cstr(), &console) == CONSOLE_SHUTDOWN) && StartShutdownFromConsole();
   String output = console.getOutput();
   json_t *answer = json_object();
   json_object_set_new(answer, "output", output.isEmpty() ? json_null() : json_string_w(output.cstr()));
   json_object_set_new(answer, "shutdownInitiated", json_boolean(shutdownInitiated));
   return AnswerWithDocument(context, answer, 200);
}

int H_ServerConsoleSessionCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONSOLE))
      return 403;
   uuid token = g_serverConsoleSessions.add(std::make_unique<ServerConsoleWebSocketSession>(context->getUserId(), context->getLoginName()),
                                            WebSocketTokensNow());
   context->writeAuditLog(L"CONSOLE", true, 0, L"Server console session opened (WebSocket pending)");
   ovlog_debug_tag(DEBUG_TAG, 4, L"Server console session token created for user %ls [%u]", context->getLoginName(), context->getUserId());

   char text[64];
   token.toStringA(text);
   json_t *answer = json_object();
   json_object_set_new(answer, "token", json_string(text));
   json_object_set_new(answer, "expiresIn", json_integer(CONSOLE_TOKEN_EXPIRES_IN));
   json_object_set_new(answer, "wsUrl", json_string((std::string("/v1/server-console/session/") + text).c_str()));
   return AnswerWithDocument(context, answer, 201);
}
