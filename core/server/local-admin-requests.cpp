// What a local administration session does for a login, a console command
// and a script request.
#include "console-commands.h"
#include "local-admin.h"

#include <ovcore-security-auth.h>
#include <ovcore-security-passwords.h>
#include <ovcore-server.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <cstring>

// Handles the requests of one session: login decides whether the session counts as authenticated,
// and consoleCommand runs either a script or a typed command, with output going to the session's
// console. The result code goes into the reply, and the boolean tells the caller whether the
// session goes on.
static constexpr size_t TEXT_FIELD_SIZE = 256;

uint32_t LocalAdminSession::login(const OVCPMessage &request)
{
   wchar_t loginName[64];
   request.getFieldAsString(VID_LOGIN_NAME, loginName, countof(loginName));
   char password[PASSWORD_FIELD_BUFFER_SIZE];
   request.getFieldAsUtf8String(VID_PASSWORD, password, sizeof(password));

   UserAuthentication user;
   uint32_t rcc = AuthenticateUser(loginName, password, &user);
   // Wiped before the result is looked at, so every path below leaves no password on the stack.
   explicit_bzero(password, sizeof(password));
   if (rcc == RCC_SUCCESS)
   {
      // The console right is tested before expiry, so a user without it is refused before
      // SpendGraceLogin is called.
      if ((user.systemRights & SYSTEM_ACCESS_SERVER_CONSOLE) == 0)
         rcc = RCC_ACCESS_DENIED;
      else if (user.passwordExpired)
         rcc = SpendGraceLogin(user.userId);
   }
   if (rcc == RCC_SUCCESS)
      m_authenticated = true;
   return rcc;
}

// What a standby node can sensibly do: report and control the cluster,
// change debugging, stop, leave and get help.
static bool IsStandbyCommand(const wchar_t *command)
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(command, word);
   return IsCommand(L"HA", word, 2) || IsCommand(L"DEBUG", word, 2) || IsCommand(L"DOWN", word, 4) || IsCommand(L"EXIT", word, 4) ||
          IsCommand(L"HELP", word, 2) || IsCommand(L"?", word, 1);
}

bool LocalAdminSession::consoleCommand(const OVCPMessage &request, OVCPMessage *reply)
{
   bool serverStarted = IsServerFlagSet(AF_SERVER_INITIALIZED);
   // A script field takes precedence; a command in the same request is not read.
   if (request.isFieldExist(VID_SCRIPT))
   {
      if (!serverStarted)
         reply->setField(VID_RCC, static_cast<uint32_t>(RCC_STANDBY_NODE));
      else
         reply->setField(VID_RCC, runScript(request, reply));
      return true;
   }

   wchar_t command[TEXT_FIELD_SIZE];
   request.getFieldAsString(VID_COMMAND, command, countof(command));
   if (!serverStarted && !IsStandbyCommand(command))
   {
      // The refusal is console text, and the result code still says success because the request
      // itself was handled.
      m_console.write(L"ERROR: command is not available while this cluster node is in standby role\n\n");
      reply->setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
      return true;
   }

   int result = ProcessConsoleCommand(command, &m_console);
   // Ends the session without a result code set in the reply.
   if (result == CONSOLE_CLOSE_SESSION)
      return false;
   reply->setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   if (result != CONSOLE_SHUTDOWN)
      return true;
   // The reply goes out first: in console mode the shutdown ends the
   // process on this thread.
   m_console.sendMessage(*reply);
   InitiateShutdownW(SHUTDOWN_FROM_REMOTE_CONSOLE);
   return false;
}

uint32_t LocalAdminSession::runScript(const OVCPMessage &request, OVCPMessage *reply)
{
   wchar_t name[TEXT_FIELD_SIZE];
   request.getFieldAsString(VID_SCRIPT, name, countof(name));
   StringList arguments(request, VID_LIST_BASE, VID_NUM_ARGS);
   int32_t executionResult;
   uint32_t rcc = ExecuteServerScript(name, arguments, &m_console, &executionResult);
   // Set even when the script did not run; ExecuteServerScript zeroes the value first, so a
   // failure sends 0.
   reply->setField(VID_EXECUTION_RESULT, executionResult);
   return rcc;
}
