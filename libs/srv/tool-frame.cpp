// The main routine of the agent command-line tools: options, server key,
// connection, then the tool's own work.
#include "ovsrv-agent-connection.h"
#include "ovsrv-server-key.h"
#include "tool-connection.h"
#include "tool-settings.h"

#include <ovcp-crypto.h>
#include <ovinit.h>
#include <ovterminal.h>
#include <ovunicode.h>

#include <cstdio>

#define TOOL_GENERATED_KEY_BITS 2048
#define ALL_CIPHERS 0xFFFF

// Missing arguments and a proxy asked for with a tunnel are both reported
// before the run ends. False when it ends.
static bool CheckArguments(ServerCommandLineTool *tool, const ServerToolSettings &settings)
{
   bool missing = tool->argumentsMissing(tool->argc - settings.firstArgument);
   if (missing)
      WriteToTerminal(L"Required argument(s) missing.\nRun with -h option to get complete command line syntax.\n");
   if (settings.useTunnel && settings.useProxy)
   {
      WriteToTerminal(L"Proxy agent cannot be used together with TLS connection\n");
      return false;
   }
   return !missing;
}

// Null when there is no key; the run may go on without one unless the
// policy demands encryption.
static EVP_PKEY *LoadToolServerKey(const ServerToolSettings &settings)
{
   if (!InitCryptoLib(ALL_CIPHERS))
   {
      WriteToTerminal(L"Error initializing cryptography module\n");
      return nullptr;
   }
   EVP_PKEY *key = LoadOrCreateServerKey(settings.keyFile, TOOL_GENERATED_KEY_BITS, ServerKeySaving::Discard, nullptr);
   if (key == nullptr)
      WriteToTerminalEx(L"Cannot load server RSA key from \"%ls\" or generate new key\n", settings.keyFile);
   return key;
}

static bool ResolveAddress(const wchar_t *text, InetAddress *address)
{
   *address = InetAddress::resolveHostName(text);
   if (address->isValid())
      return true;
   char *utf8 = UTF8StringFromWideString(text);
   fprintf(stderr, "Invalid host name or address \"%s\"\n", utf8);
   MemFree(utf8);
   return false;
}

static void ConfigureConnection(AgentConnection *connection, const ServerToolSettings &settings, const InetAddress &proxyAddress)
{
   connection->setConnectionTimeout(settings.connectionTimeout);
   connection->setConnectionRetries(settings.connectionRetries);
   connection->setCommandTimeout(settings.commandTimeout);
   connection->setEncryptionPolicy(settings.encryptionPolicy);
   if (settings.useProxy)
      connection->setProxy(proxyAddress, settings.proxyPort, settings.proxySecret);
}

static int ConnectAndExecute(ServerCommandLineTool *tool, const ServerToolSettings &settings, EVP_PKEY *serverKey)
{
   const wchar_t *host = (settings.firstArgument < tool->argc) ? tool->argv[settings.firstArgument] : L"";
   InetAddress address, proxyAddress;
   if (!ResolveAddress(host, &address) || (settings.useProxy && !ResolveAddress(settings.proxyAddress, &proxyAddress)))
      return 3;

   ToolConnection link;
   if (!OpenToolConnection(settings, address, &link))
      return 2;
   ConfigureConnection(link.connection.get(), settings, proxyAddress);

   uint32_t error;
   if (!link.connection->connect(serverKey, &error))
   {
      WriteToTerminalEx(L"%d: %ls\n", static_cast<int>(error), AgentErrorCodeToText(error));
      return 2;
   }
   return tool->execute(link.connection.get(), tool->argc, tool->argv, settings.firstArgument, serverKey);
}

int ExecuteServerCommandLineTool(ServerCommandLineTool *tool)
{
   InitOrvaneProcess(true, false);
   ServerToolSettings settings;
   if (!ReadServerToolOptions(tool, &settings) || !CheckArguments(tool, settings) || !ReadServerToolSecretsFromEnvironment(&settings))
      return 3;

   EVP_PKEY *serverKey = nullptr;
   if (settings.encryptionPolicy != 0)
   {
      serverKey = LoadToolServerKey(settings);
      if ((serverKey == nullptr) && (settings.encryptionPolicy == 3))
         return 3;
   }

   int exitCode = ConnectAndExecute(tool, settings, serverKey);
   RSAFree(serverKey);
   return exitCode;
}
