// An agent's request for its configuration file on the client port, before
// any login: the first stored configuration whose filter script accepts the
// agent's address, platform and version is sent.
#include "agent-config-filters.h"
#include "agent-config-rate-limit.h"

#include "ovcore-script-env-server.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovtext.h>
#include <ovtime.h>

#include <memory>

namespace
{
constexpr int16_t AGENT_CONFIG_FOUND = 0;
constexpr int16_t AGENT_CONFIG_NOT_FOUND = 1;

struct AgentIdentity
{
   wchar_t address[64];
   wchar_t platform[256];
   uint16_t major, minor, release;
};

enum class FilterResult
{
   MATCHED,
   NOT_MATCHED,
   FAILED // reported as a script error
};

FilterResult RunAgentConfigFilter(const AgentConfigFilter &filter, const AgentIdentity &agent)
{
   auto vm = std::make_unique<OVSL_VM>(new OVSL_ServerEnv());
   wchar_t context[32];
   swprintf(context, 32, L"AgentCfg::%u", filter.id);
   if (!vm->load(filter.program.get()))
   {
      ReportScriptError(context, nullptr, 0, vm->getErrorText(), L"Agent configuration");
      return FilterResult::FAILED;
   }
   OVSL_Value *argv[] = {vm->createValue(agent.address), vm->createValue(agent.platform), vm->createValue(static_cast<int32_t>(agent.major)),
                         vm->createValue(static_cast<int32_t>(agent.minor)), vm->createValue(static_cast<int32_t>(agent.release))};
   if (!vm->run(5, argv))
   {
      ReportScriptError(context, nullptr, 0, vm->getErrorText(), L"Agent configuration");
      return FilterResult::FAILED;
   }
   return vm->getResult()->isTrue() ? FilterResult::MATCHED : FilterResult::NOT_MATCHED;
}
} // namespace

void ClientSession::sendConfigForAgent(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   AgentIdentity agent;
   wcslcpy(agent.address, m_clientAddress.toString().cstr(), 64);
   request.getFieldAsString(VID_PLATFORM_NAME, agent.platform, 256);
   agent.major = request.getFieldAsUInt16(VID_VERSION_MAJOR);
   agent.minor = request.getFieldAsUInt16(VID_VERSION_MINOR);
   agent.release = request.getFieldAsUInt16(VID_VERSION_RELEASE);
   debugPrintf(3, L"Finding config for agent at %ls: platform=\"%ls\", version=\"%d.%d.%d\"", agent.address, agent.platform, agent.major,
               agent.minor, agent.release);

   if (!isAuthenticated() && !AdmitAgentConfigRequest(m_clientAddress, GetMonotonicClockTime()))
   {
      debugPrintf(4, L"Configuration request from %ls refused: too many requests from this address", agent.address);
      response.setField(VID_RCC, AGENT_CONFIG_NOT_FOUND);
      sendMessage(response);
      return;
   }

   std::shared_ptr<const std::vector<AgentConfigFilter>> filters = GetAgentConfigFilters();
   if (filters != nullptr)
   {
      for (const AgentConfigFilter &filter : *filters)
      {
         if (filter.program == nullptr)
            continue;
         debugPrintf(3, L"Running configuration matching script %u", filter.id);
         FilterResult result = RunAgentConfigFilter(filter, agent);
         if (result == FilterResult::NOT_MATCHED)
            debugPrintf(3, L"Configuration script %u not matched for agent %ls", filter.id, agent.address);
         if (result != FilterResult::MATCHED)
            continue;
         debugPrintf(3, L"Configuration script %u matched for agent %ls, sending config", filter.id, agent.address);
         response.setField(VID_RCC, AGENT_CONFIG_FOUND);
         if (!filter.file.isNull())
            response.setField(VID_CONFIG_FILE, filter.file.cstr());
         response.setField(VID_CONFIG_ID, filter.id);
         sendMessage(response);
         return;
      }
   }
   response.setField(VID_RCC, AGENT_CONFIG_NOT_FOUND);
   sendMessage(response);
}
