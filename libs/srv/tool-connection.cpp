// The agent connection of a command-line tool's run: direct, or through a TLS tunnel with its
// own thread pool, and a warning when the agent's certificate was not pinned.
#include "tool-connection.h"
#include "ovsrv-outbound-tunnel.h"
#include "ovsrv-tunnel-agent-connection.h"

#include <ovlog.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <cstdio>

// How long the end of a run waits for the tunnel's reception to end, so that
// its last work still finds the pool.
#define TUNNEL_CLOSE_WAIT 5000

ToolConnection::~ToolConnection()
{
   connection.reset();
   if (tunnel != nullptr)
   {
      tunnel->shutdown();
      tunnel->waitForClose(TUNNEL_CLOSE_WAIT);
      tunnel.reset();
   }
   if (ownPool != nullptr)
   {
      g_agentConnectionThreadPool = nullptr;
      ThreadPoolDestroy(ownPool);
   }
}

static void PrintTunnelFailure(AgentTunnelEstablishmentStatus status, const wchar_t *fingerprint)
{
   switch (status)
   {
      case ATES_CONNECT_FAILED:
         WriteToTerminal(L"Cannot establish connection with agent\n");
         break;
      case ATES_TLS_FAILED:
         WriteToTerminal(L"TLS handshake failed\n");
         break;
      case ATES_FINGERPRINT_MISMATCH:
         WriteToTerminalEx(L"Agent certificate fingerprint mismatch (actual fingerprint is %ls)\n", fingerprint);
         break;
      case ATES_SETUP_TIMEOUT:
         WriteToTerminal(L"Timeout waiting for tunnel setup completion\n");
         break;
      default:
         WriteToTerminal(L"Cannot establish TLS tunnel with agent\n");
         break;
   }
}

// Without a pinned fingerprint the shared secret goes to whoever answered;
// the operator gets what is needed to pin it next time.
static void WarnUncheckedCertificate(const wchar_t *fingerprint)
{
   fprintf(stderr, "Warning: agent certificate was not checked (fingerprint is %ls); use -g to make sure it is the expected agent\n",
           fingerprint);
}

static bool OpenTunnel(const ServerToolSettings &settings, const InetAddress &address, ToolConnection *link)
{
   if (g_agentConnectionThreadPool == nullptr)
   {
      link->ownPool = ThreadPoolCreate(L"AGENT", 1, 4);
      g_agentConnectionThreadPool = link->ownPool;
   }

   uint8_t fingerprint[AGENT_CERTIFICATE_FINGERPRINT_SIZE] = {};
   AgentTunnelEstablishmentStatus status;
   link->tunnel = OutboundAgentTunnel::establish(address, settings.agentPort, 0, 0,
                                                 settings.pinFingerprint ? settings.expectedFingerprint : nullptr, fingerprint, &status,
                                                 nullptr, nullptr);
   wchar_t fingerprintText[AGENT_CERTIFICATE_FINGERPRINT_SIZE * 2 + 1];
   BinToStrW(fingerprint, AGENT_CERTIFICATE_FINGERPRINT_SIZE, fingerprintText);
   if (link->tunnel == nullptr)
   {
      PrintTunnelFailure(status, fingerprintText);
      return false;
   }

   ovlog_debug_tag(L"agent.tunnel", 2, L"Agent certificate fingerprint is %ls", fingerprintText);
   if (!settings.pinFingerprint)
      WarnUncheckedCertificate(fingerprintText);
   link->tunnel->setRequestTimeout(settings.commandTimeout);
   link->connection = std::make_shared<TunnelAgentConnection>(link->tunnel, address, settings.agentPort, settings.secret);
   return true;
}

bool OpenToolConnection(const ServerToolSettings &settings, const InetAddress &address, ToolConnection *link)
{
   if (settings.useTunnel)
      return OpenTunnel(settings, address, link);
   link->connection = std::make_shared<AgentConnection>(address, settings.agentPort, settings.secret, true);
   return true;
}
