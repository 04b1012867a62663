// The local administration tool: runs console commands and scripts on the
// running server, opens an interactive console, hands over the database
// password a starting server waits for, and tells whether the server is up.
#include "admin-connection.h"
#include "options.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovinit.h>
#include <ovrcc.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <ovversion.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unistd.h>

static constexpr int PROTOCOL_VERSION = 5;
static constexpr size_t PASSWORD_BUFFER_SIZE = 256;
static constexpr size_t LOGIN_BUFFER_SIZE = 255;
static constexpr size_t COMMAND_BUFFER_SIZE = 1023;
// Long enough for any console command that prints as it goes; the wait
// restarts with every message. OVADM_REPLY_TIMEOUT (seconds) overrides it.
static constexpr uint32_t DEFAULT_REPLY_TIMEOUT_SECONDS = 120;

enum ExitCode
{
   EXIT_DONE = 0,
   EXIT_USAGE = 1,
   EXIT_NO_CONNECTION = 2,
   EXIT_SERVER_ERROR = 3,
   EXIT_NO_PASSWORD = 4,
   EXIT_ACCESS_PROBLEM = 5,
   EXIT_CONNECTION_LOST = 9
};

static uint32_t ReplyTimeoutMs()
{
   const char *setting = getenv("OVADM_REPLY_TIMEOUT");
   if (setting != nullptr)
   {
      char *end;
      unsigned long seconds = strtoul(setting, &end, 10);
      if (*end == 0 && seconds > 0 && seconds <= UINT32_MAX / 1000)
         return static_cast<uint32_t>(seconds) * 1000;
   }
   return DEFAULT_REPLY_TIMEOUT_SECONDS * 1000;
}

// A line of standard input without its line end; false at end of input.
static bool ReadLine(char *buffer, size_t size)
{
   if (fgets(buffer, static_cast<int>(size), stdin) == nullptr)
      return false;
   buffer[strcspn(buffer, "\r\n")] = 0;
   return true;
}

// Echo stays off while the operator types, when standard input is a terminal.
static bool ReadPassword(const char *prompt, std::wstring *password)
{
   fputs(prompt, stdout);
   fflush(stdout);
   char buffer[PASSWORD_BUFFER_SIZE];
   bool done;
   {
      TerminalInputMode mode(false);
      done = ReadLine(buffer, sizeof(buffer));
      if (mode.changed())
         fputc('\n', stdout);
   }
   if (done)
   {
      wchar_t *wide = WideStringFromMBString(buffer);
      *password = wide;
      MemFree(wide);
   }
   explicit_bzero(buffer, sizeof(buffer));
   return done;
}

// Shows console output until the final reply, which is returned; null when
// the connection closed or went silent first. The server may write before
// it closes a session (to say why), and that text is no reply.
static std::unique_ptr<OVCPMessage> ReceiveReply(AdminConnection *connection)
{
   while (true)
   {
      std::unique_ptr<OVCPMessage> message(connection->receive());
      if (message == nullptr || message->getCode() == CMD_REQUEST_COMPLETED)
         return message;
      if (message->getCode() == CMD_ADM_MESSAGE)
      {
         wchar_t *text = message->getFieldAsString(VID_MESSAGE);
         if (text != nullptr)
            WriteToTerminal(text);
         MemFree(text);
      }
   }
}

static std::unique_ptr<OVCPMessage> Exchange(AdminConnection *connection, OVCPMessage *request)
{
   if (!connection->send(request))
      return nullptr;
   return ReceiveReply(connection);
}

// Anyone may listen on the administration port before the server does, so
// a password or a login goes only to a server run by root or by the user of
// the tool.
static bool MaySendSecrets(const AdminConnection &connection)
{
   std::optional<uid_t> owner = connection.serverOwner();
   if (!owner.has_value())
   {
      WriteToTerminal(L"ERROR: cannot tell who holds the administration port; password and login not sent\n");
      return false;
   }
   if (*owner != 0 && *owner != getuid())
   {
      WriteToTerminalEx(L"ERROR: the administration port is held by a process of user %u, not by root or by you; "
                        L"password and login not sent\n",
                        static_cast<unsigned int>(*owner));
      return false;
   }
   return true;
}

static bool Login(AdminConnection *connection, const AdminOptions &options)
{
   if (!MaySendSecrets(*connection))
      return false;
   OVCPMessage request(CMD_LOGIN, 0, PROTOCOL_VERSION);
   request.setField(VID_LOGIN_NAME, options.login.c_str());
   request.setField(VID_PASSWORD, options.password.c_str());
   std::unique_ptr<OVCPMessage> reply = Exchange(connection, &request);
   if (reply == nullptr)
   {
      WriteToTerminal(L"Authentication failed (no response from server)\n");
      return false;
   }
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc != RCC_SUCCESS)
   {
      WriteToTerminalEx(L"Authentication failed (server error %u: %ls)\n", rcc, ResultCodeToText(rcc));
      return false;
   }
   return true;
}

// The final reply of a command or script; null when the connection was lost
// on the way, which is reported.
static std::unique_ptr<OVCPMessage> ReadUntilCompleted(AdminConnection *connection)
{
   std::unique_ptr<OVCPMessage> reply = ReceiveReply(connection);
   if (reply == nullptr)
      WriteToTerminal(L"Connection closed\n");
   return reply;
}

enum class CommandOutcome
{
   DONE,
   ACCESS_PROBLEM,
   REFUSED,
   CONNECTION_LOST
};

// A caller that runs ovadm from a script must see a command that did not
// run as a failure.
static int CommandExitCode(CommandOutcome outcome)
{
   switch (outcome)
   {
   case CommandOutcome::DONE:
      return EXIT_DONE;
   case CommandOutcome::ACCESS_PROBLEM:
      return EXIT_ACCESS_PROBLEM;
   case CommandOutcome::REFUSED:
      return EXIT_SERVER_ERROR;
   case CommandOutcome::CONNECTION_LOST:
      break;
   }
   return EXIT_CONNECTION_LOST;
}

static CommandOutcome ExecuteCommand(AdminConnection *connection, const wchar_t *command, const AdminOptions *loginOptions)
{
   if (loginOptions != nullptr && !Login(connection, *loginOptions))
      return CommandOutcome::ACCESS_PROBLEM;

   OVCPMessage request(CMD_CONSOLE_COMMAND, 0, PROTOCOL_VERSION);
   request.setField(VID_COMMAND, command);
   if (!connection->send(&request))
   {
      WriteToTerminal(L"Connection closed\n");
      return CommandOutcome::CONNECTION_LOST;
   }
   std::unique_ptr<OVCPMessage> reply = ReadUntilCompleted(connection);
   if (reply == nullptr)
      return CommandOutcome::CONNECTION_LOST;
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc == RCC_SUCCESS)
      return CommandOutcome::DONE;
   WriteToTerminalEx(L"Server error %u (%ls)\n", rcc, ResultCodeToText(rcc));
   return (rcc == RCC_ACCESS_DENIED) ? CommandOutcome::ACCESS_PROBLEM : CommandOutcome::REFUSED;
}

static int RunCommandAction(AdminConnection *connection, const AdminOptions &options)
{
   const AdminOptions *loginOptions = options.login.empty() ? nullptr : &options;
   return CommandExitCode(ExecuteCommand(connection, options.text.c_str(), loginOptions));
}

static int RunScriptAction(AdminConnection *connection, const AdminOptions &options)
{
   if (!options.login.empty() && !Login(connection, options))
      return EXIT_NO_CONNECTION;

   OVCPMessage request(CMD_CONSOLE_COMMAND, 0, PROTOCOL_VERSION);
   request.setField(VID_SCRIPT, options.text.c_str());
   if (!connection->send(&request))
   {
      WriteToTerminal(L"Connection closed\n");
      return EXIT_CONNECTION_LOST;
   }
   std::unique_ptr<OVCPMessage> reply = ReadUntilCompleted(connection);
   if (reply == nullptr)
      return EXIT_CONNECTION_LOST;
   int32_t rcc = reply->getFieldAsInt32(VID_RCC);
   if (rcc == RCC_SUCCESS)
      return options.scriptResultAsExitCode ? reply->getFieldAsInt32(VID_EXECUTION_RESULT) : EXIT_DONE;
   WriteToTerminalEx(L"Server error %u (%ls)\n", static_cast<uint32_t>(rcc), ResultCodeToText(static_cast<uint32_t>(rcc)));
   return rcc;
}

static int RunDatabasePasswordAction(AdminConnection *connection, const AdminOptions &options)
{
   if (!MaySendSecrets(*connection))
      return EXIT_SERVER_ERROR;
   OVCPMessage request(CMD_SET_DB_PASSWORD, 0, PROTOCOL_VERSION);
   request.setField(VID_PASSWORD, options.password.c_str());
   std::unique_ptr<OVCPMessage> reply = Exchange(connection, &request);
   if (reply == nullptr)
   {
      WriteToTerminal(L"ERROR: no response from server\n");
      return EXIT_SERVER_ERROR;
   }
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc == RCC_SUCCESS)
      return EXIT_DONE;
   WriteToTerminalEx(L"ERROR: server error %u (%ls)\n", rcc, ResultCodeToText(rcc));
   return EXIT_SERVER_ERROR;
}

static int RunStatusCheckAction(AdminConnection *connection)
{
   OVCPMessage request(CMD_GET_SERVER_INFO, 0, PROTOCOL_VERSION);
   std::unique_ptr<OVCPMessage> reply = Exchange(connection, &request);
   if (reply == nullptr)
   {
      WriteToTerminal(L"ERROR: no response from server\n");
      return EXIT_NO_CONNECTION;
   }
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc == RCC_SUCCESS)
   {
      WriteToTerminal(L"Server is running\n");
      return EXIT_DONE;
   }
   if (rcc == RCC_RESOURCE_NOT_AVAILABLE)
   {
      WriteToTerminal(L"Server is starting\n");
      return EXIT_USAGE;
   }
   WriteToTerminalEx(L"ERROR: server error %u (%ls)\n", rcc, ResultCodeToText(rcc));
   return EXIT_SERVER_ERROR;
}

// Asks for login and password when the server requires them and none was
// given; the exit code when the session cannot go on, else EXIT_DONE.
static int AuthenticateInteractively(AdminConnection *connection, const AdminOptions &options)
{
   OVCPMessage request(CMD_GET_SERVER_INFO, 0, PROTOCOL_VERSION);
   std::unique_ptr<OVCPMessage> reply = Exchange(connection, &request);
   if (reply == nullptr)
   {
      WriteToTerminal(L"Connection closed\n");
      return EXIT_CONNECTION_LOST;
   }
   if (!options.login.empty())
      return Login(connection, options) ? EXIT_DONE : EXIT_ACCESS_PROBLEM;
   if (!reply->getFieldAsBoolean(VID_AUTH_TYPE))
      return EXIT_DONE;

   WriteToTerminal(L"Server requires authentication. Please provide login and password.\n\nLogin: ");
   fflush(stdout);
   char login[LOGIN_BUFFER_SIZE];
   if (!ReadLine(login, sizeof(login)))
      return EXIT_ACCESS_PROBLEM;
   AdminOptions credentials;
   wchar_t *wideLogin = WideStringFromMBString(login);
   credentials.login = wideLogin;
   MemFree(wideLogin);
   if (!ReadPassword("Password: ", &credentials.password))
   {
      WriteToTerminal(L"Cannot read password from terminal\n");
      return EXIT_NO_PASSWORD;
   }
   return Login(connection, credentials) ? EXIT_DONE : EXIT_ACCESS_PROBLEM;
}

// Once the console is open, a closed connection is how it normally ends:
// the server's "exit" closes it without a reply.
static int RunInteractiveAction(AdminConnection *connection, const AdminOptions &options)
{
   int authentication = AuthenticateInteractively(connection, options);
   if (authentication != EXIT_DONE)
      return authentication;
   WriteToTerminal(L"\nOrvane Server Remote Console V" ORVANE_VERSION_STRING L" Ready\nEnter \"help\" for command list\n\n");
   char line[COMMAND_BUFFER_SIZE];
   while (true)
   {
      WriteToTerminal(L"\x1b[33morvaned:\x1b[0m ");
      fflush(stdout);
      if (fgets(line, sizeof(line), stdin) == nullptr)
         break;
      wchar_t *command = WideStringFromMBString(line);
      TrimW(command);
      bool lost = false;
      if (command[0] == 0 || command[0] == L'!')
         WriteToTerminal(L"\n");
      else
         lost = (ExecuteCommand(connection, command, nullptr) == CommandOutcome::CONNECTION_LOST);
      MemFree(command);
      if (lost)
         break;
   }
   return EXIT_DONE;
}

static int RunAction(AdminConnection *connection, const AdminOptions &options)
{
   switch (options.action)
   {
   case AdminAction::COMMAND:
      return RunCommandAction(connection, options);
   case AdminAction::SCRIPT:
      return RunScriptAction(connection, options);
   case AdminAction::DATABASE_PASSWORD:
      return RunDatabasePasswordAction(connection, options);
   case AdminAction::STATUS_CHECK:
      return RunStatusCheckAction(connection);
   case AdminAction::INTERACTIVE:
      return RunInteractiveAction(connection, options);
   case AdminAction::NONE:
      break;
   }
   return EXIT_USAGE;
}

int main(int argc, char *argv[])
{
   InitOrvaneProcess(true, false);
   if (argc < 2)
   {
      PrintHelp();
      return EXIT_USAGE;
   }
   AdminOptions options = ParseOptions(argc, argv);
   if (options.noAction)
      return options.pendingExitCode;
   if (options.action == AdminAction::NONE)
   {
      PrintHelp();
      return EXIT_USAGE;
   }

   AdminConnection connection(ReplyTimeoutMs());
   if (!connection.connect())
      return EXIT_NO_CONNECTION;
   if (options.passwordSource == PasswordSource::TERMINAL &&
       !ReadPassword((options.action == AdminAction::DATABASE_PASSWORD) ? "Database password: " : "Password: ", &options.password))
   {
      WriteToTerminal(L"Cannot read password from terminal\n");
      return EXIT_NO_PASSWORD;
   }
   return RunAction(&connection, options);
}
