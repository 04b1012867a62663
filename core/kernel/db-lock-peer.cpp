// Whether a server still runs on a peer host that holds the database lock.
// The host's agent is asked first, since it can tell a stopped server from
// a slow one; when no agent answers, a server that accepts connections on
// its client port counts as running.
#include "db-lock.h"
#include "ovcore-kernel-config.h"

#include <ovcp-crypto.h>
#include <ovlog.h>
#include <ovsocket.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-server-key.h>
#include <ovunicode.h>

#include <cwchar>

static const wchar_t PEER_PROBE_TAG[] = L"db.lock";
static const uint16_t PEER_AGENT_PORT = 4700;
static const uint32_t PEER_CLIENT_PORT_TIMEOUT_MS = 5000;
static const wchar_t SERVER_PROCESS_COUNT[] = L"Process.Count(orvaned)";

// Without the key file the link goes unencrypted, as far as the agent allows.
static EVP_PKEY *LoadServerKeyFile()
{
   char *path = UTF8StringFromWideString(ServerKeyFilePath(g_orvanedDataDir).cstr());
   EVP_PKEY *key = RSALoadKeyFromPEMFile(path);
   MemFree(path);
   return key;
}

// The number of server processes the agent counts; -1 when the agent cannot
// be reached or cannot answer.
static int CountServerProcesses(const InetAddress &address)
{
   EVP_PKEY *key = LoadServerKeyFile();
   auto agent = std::make_shared<AgentConnection>(address, PEER_AGENT_PORT, nullptr, true);
   int count = -1;
   if (agent->connect(key))
   {
      wchar_t value[64];
      if (agent->getParameter(SERVER_PROCESS_COUNT, value, 64) == ERR_SUCCESS)
      {
         wchar_t *end;
         long number = wcstol(value, &end, 10);
         if (end != value)
            count = static_cast<int>(number);
      }
      agent->disconnect();
   }
   if (key != nullptr)
      RSAFree(key);
   return count;
}

static bool AcceptsConnections(const InetAddress &address, uint16_t port)
{
   SOCKET s = ConnectToHost(address, port, PEER_CLIENT_PORT_TIMEOUT_MS);
   if (s == INVALID_SOCKET)
      return false;
   closesocket(s);
   return true;
}

bool IsPeerServerRunning(const InetAddress &address, uint16_t clientPort)
{
   wchar_t text[64];
   int count = CountServerProcesses(address);
   if (count >= 0)
   {
      ovlog_debug_tag(PEER_PROBE_TAG, 4, L"Agent on peer %ls counts %d server processes", address.toString(text), count);
      return count > 0;
   }
   bool running = AcceptsConnections(address, clientPort);
   ovlog_debug_tag(PEER_PROBE_TAG, 4, L"No agent answers on peer %ls; its client port %u is %ls", address.toString(text),
                   static_cast<unsigned>(clientPort), running ? L"open" : L"closed");
   return running;
}
