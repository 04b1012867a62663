// The compiled filters of the stored agent configurations, read and
// compiled on first use after a change.
#include "agent-config-filters.h"

#include "ovcore-script-env-server.h"
#include "ovcore-script-objects-vm.h"

#include <ovdb.h>
#include <ovsl-compiler.h>
#include <ovsl-program.h>

#include <mutex>

namespace
{
std::mutex s_agentConfigFiltersLock;
std::shared_ptr<const std::vector<AgentConfigFilter>> s_agentConfigFilters;

std::shared_ptr<OVSL_Program> CompileAgentConfigFilter(uint32_t id, const SharedString &source)
{
   OVSL_ServerEnv env;
   OVSL_CompilationDiagnostic diagnostic;
   std::shared_ptr<OVSL_Program> program(OVSLCompile(source.cstr(), &env, &diagnostic));
   if (program == nullptr)
   {
      wchar_t context[32];
      swprintf(context, 32, L"AgentCfg::%u", id);
      ReportScriptError(context, nullptr, 0, diagnostic.errorText.cstr(), L"Agent configuration");
   }
   return program;
}

std::shared_ptr<const std::vector<AgentConfigFilter>> LoadAgentConfigFilters()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT config_id,config_file,config_filter FROM agent_configs ORDER BY sequence_number");
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return nullptr;
   auto filters = std::make_shared<std::vector<AgentConfigFilter>>();
   DBReadRows(result,
              [&filters](db_result_t *rows, int row)
              {
                 uint32_t id = DBGetFieldUInt32(rows, row, 0);
                 filters->push_back({id, DBGetFieldAsSharedString(rows, row, 1),
                                     CompileAgentConfigFilter(id, DBGetFieldAsSharedString(rows, row, 2))});
              });
   return filters;
}
} // namespace

std::shared_ptr<const std::vector<AgentConfigFilter>> GetAgentConfigFilters()
{
   std::lock_guard<std::mutex> guard(s_agentConfigFiltersLock);
   if (s_agentConfigFilters == nullptr)
      s_agentConfigFilters = LoadAgentConfigFilters();
   return s_agentConfigFilters;
}

void InvalidateAgentConfigFilters()
{
   std::lock_guard<std::mutex> guard(s_agentConfigFiltersLock);
   s_agentConfigFilters.reset();
}
