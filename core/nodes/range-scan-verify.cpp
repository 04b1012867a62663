// Phase 2 of the interactive range scan: an open TCP port says little, so
// each address that opened an agent, Modbus or EtherNet/IP port is asked
// whether that protocol really answers there, one check per job on the
// pool "DISCOVERY" while the scanning thread waits for them all.
#include "range-scan-state.h"

#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-ethernetip.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-kernel-server-key.h"
#include "ovcore-nodes-discovery-probe.h"
#include "ovcore-nodes.h"

#include <eipclient.h>
#include <ovlog.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-modbus-transport.h>
#include <ovthreadpool.h>
#include <ovtypes.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <vector>

class Node;

#define INTERACTIVE_SCAN_TAG L"topology.discovery"

static const uint16_t VERIFY_MODBUS_PORT = 502;
static const uint16_t MODBUS_ANY_UNIT = 255;
static const uint32_t ETHERNET_IP_TIMEOUT_MS = 5000;

// The checks of one scan still running, and the signal of the last one.
struct InteractiveVerifyProgress
{
   std::mutex lock;
   std::condition_variable done;
   int pending = 0;
};

// One check of phase 2.
struct InteractiveProtocolVerifyTask
{
   InteractiveScanState *state;
   std::shared_ptr<Node> proxy;                    // null for a scan from the server
   std::shared_ptr<AgentConnectionEx> connection; // to the proxy
   InetAddress address;
   uint32_t protocol; // ISP_AGENT, ISP_MODBUS or ISP_ETHERNET_IP
   uint16_t port;
   InteractiveVerifyProgress *progress;
};

namespace
{
// An agent that asks for authentication is an agent all the same.
bool AgentAnswers(const InteractiveProtocolVerifyTask &task)
{
   std::shared_ptr<AgentConnectionEx> connection = AgentProbeConnection(task.address, task.proxy);
   connection->setPort(task.port);
   uint32_t error = ERR_SUCCESS;
   bool connected = connection->connect(g_serverKey, &error, nullptr, g_serverId);
   if (connected)
      connection->disconnect();
   return connected || (error == ERR_AUTH_REQUIRED) || (error == ERR_AUTH_FAILED);
}

bool ModbusAnswers(const InteractiveProtocolVerifyTask &task)
{
   if (task.connection != nullptr)
      return ModbusProxyTransport(task.connection, task.address, VERIFY_MODBUS_PORT, MODBUS_ANY_UNIT).checkConnection() == MODBUS_STATUS_SUCCESS;
   return ModbusDirectTransport(task.address, VERIFY_MODBUS_PORT, MODBUS_ANY_UNIT).checkConnection() == MODBUS_STATUS_SUCCESS;
}

bool EtherNetIPAnswers(const InteractiveProtocolVerifyTask &task)
{
   EIP_Status status;
   CIP_Identity *identity = (task.connection != nullptr)
                                ? EIP_ListIdentityViaProxy(task.connection.get(), task.address, ETHERNET_IP_PORT, &status)
                                : EIP_ListIdentity(task.address, ETHERNET_IP_PORT, ETHERNET_IP_TIMEOUT_MS, &status);
   MemFree(identity);
   return identity != nullptr;
}

bool ProtocolAnswers(const InteractiveProtocolVerifyTask &task)
{
   switch (task.protocol)
   {
      case ISP_AGENT:
         return AgentAnswers(task);
      case ISP_MODBUS:
         return ModbusAnswers(task);
      default:
         return EtherNetIPAnswers(task);
   }
}

bool HasPort(const InteractiveScanRecord &record, uint16_t port)
{
   return std::find(record.ports.begin(), record.ports.end(), port) != record.ports.end();
}

// Under the state's mutex: at most one agent port per address (the first of
// the zone's list that is open), and Modbus and EtherNet/IP where their
// ports are open.
std::vector<InteractiveProtocolVerifyTask *> CreateTasks(InteractiveScanState *state, const std::shared_ptr<Node> &proxy,
                                                         const std::shared_ptr<AgentConnectionEx> &connection,
                                                         InteractiveVerifyProgress *progress)
{
   const uint32_t flags = state->context.flags;
   std::vector<uint16_t> agentPorts = GetWellKnownPorts(L"agent", state->context.zoneUIN);
   std::vector<InteractiveProtocolVerifyTask *> tasks;
   auto add = [&](uint32_t address, uint32_t protocol, uint16_t port)
   { tasks.push_back(new InteractiveProtocolVerifyTask{state, proxy, connection, InetAddress(address), protocol, port, progress}); };
   std::lock_guard<std::mutex> guard(state->lock);
   for (const auto &entry : state->results)
   {
      // Named, not a structured binding: lambdas cannot capture those before C++20.
      const uint32_t address = entry.first;
      const auto &record = entry.second;
      if (flags & ISF_AGENT)
      {
         auto port = std::find_if(agentPorts.begin(), agentPorts.end(), [&](uint16_t p) { return HasPort(record, p); });
         if (port != agentPorts.end())
            add(address, ISP_AGENT, *port);
      }
      if ((flags & ISF_MODBUS) && HasPort(record, VERIFY_MODBUS_PORT))
         add(address, ISP_MODBUS, VERIFY_MODBUS_PORT);
      if ((flags & ISF_ETHERNET_IP) && HasPort(record, ETHERNET_IP_PORT))
         add(address, ISP_ETHERNET_IP, ETHERNET_IP_PORT);
   }
   return tasks;
}
} // namespace

static void ExecuteInteractiveProtocolVerifyTask(InteractiveProtocolVerifyTask *task)
{
   if (!task->state->cancelled() && ProtocolAnswers(*task))
      RecordInteractiveScanResponse(task->address, task->protocol, 0, task->port, -1, task->state);
   InteractiveVerifyProgress *progress = task->progress;
   delete task;
   std::lock_guard<std::mutex> guard(progress->lock);
   if (--progress->pending == 0)
      progress->done.notify_all();
}

void VerifyInteractiveScanProtocols(InteractiveScanState *state, const std::shared_ptr<Node> &proxy,
                                    const std::shared_ptr<AgentConnectionEx> &proxyConnection)
{
   InteractiveVerifyProgress progress;
   std::vector<InteractiveProtocolVerifyTask *> tasks = CreateTasks(state, proxy, proxyConnection, &progress);
   if (tasks.empty())
      return;
   ovlog_debug_tag(INTERACTIVE_SCAN_TAG, 5, L"ScanNetworkRangeInteractive: phase 2 verifying %d protocol endpoint(s)", static_cast<int>(tasks.size()));
   progress.pending = static_cast<int>(tasks.size());
   ThreadPool *pool = ThreadPoolGetByName(L"DISCOVERY");
   for (InteractiveProtocolVerifyTask *task : tasks)
   {
      if (pool != nullptr)
         ThreadPoolExecute(pool, ExecuteInteractiveProtocolVerifyTask, task);
      else
         ExecuteInteractiveProtocolVerifyTask(task); // before activation there is no pool to wait on
   }
   std::unique_lock<std::mutex> lock(progress.lock);
   progress.done.wait(lock, [&] { return progress.pending == 0; });
}
