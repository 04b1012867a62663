// The built-in SNMP agent's start, when the configuration enables it, and stop, with its
// settings followed as they change.
#include "ovcore-comm.h"
#include "snmp-agent.h"

#include <ovcore-kernel-configvars.h>

#include <ovlog.h>

#include <mutex>

void StartSNMPAgent()
{
   static std::once_flag handlerRegistered;
   std::call_once(handlerRegistered, [] { RegisterConfigChangeHandler(L"SNMP.Agent.", OnSNMPAgentConfigurationChange); });
   if (!ConfigReadBoolean(L"SNMP.Agent.Enable", false))
   {
      ovlog_write_tag(OVLOG_INFO, SNMP_AGENT_DEBUG_TAG, L"Build-in SNMP agent is disabled");
      return;
   }
   InitSNMPAgentEngine();
   ReadSNMPAgentSettings();
   SetupSNMPAgentUser();
   StartSNMPAgentThread();
}

void StopSNMPAgent()
{
   StopSNMPAgentThread();
}
