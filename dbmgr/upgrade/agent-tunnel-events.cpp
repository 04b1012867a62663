// The agent tunnel events and the settings for tunnels no node is bound to,
// which major 22 brings and major 30 repeats for databases without them.
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
const wchar_t *const TUNNEL_PARAMETER_LINES[] = {
    L"   1) Tunnel ID (tunnelId)",          L"   2) Remote system IP address (ipAddress)",  L"   3) Remote system name (systemName)",
    L"   4) Remote system FQDN (hostName)", L"   5) Remote system platform (platformName)", L"   6) Remote system information (systemInfo)",
    L"   7) Agent version (agentVersion)",
};
} // namespace

// A tunnel event's description: the first line, "Parameters:", the seven
// tunnel parameters and then the extra parameter lines.
String TunnelEventDescription(const wchar_t *firstLine, std::initializer_list<const wchar_t *> extraLines)
{
   StringBuffer text(firstLine);
   text.append(L"\r\nParameters:");
   for (const wchar_t *line : TUNNEL_PARAMETER_LINES)
   {
      text.append(L"\r\n");
      text.append(line);
   }
   for (const wchar_t *line : extraLines)
   {
      text.append(L"\r\n");
      text.append(line);
   }
   return text;
}

bool CreateUnboundTunnelEventAndSettings()
{
   return CreateStepEventTemplate(
              92, L"SYS_UNBOUND_TUNNEL", 0, L"7f781ec2-a8f5-4c02-ad7f-9e5b0a223b87",
              L"Unbound agent tunnel from %<systemName> (%<ipAddress>) is idle for more than %<idleTimeout> seconds",
              TunnelEventDescription(L"Generated when unbound agent tunnel is not bound or closed for more than configured threshold.",
                                     {L"   8) Configured idle timeout (idleTimeout)"})) &&
          CreateStepVariables(
              {{L"AgentTunnels.NewNodesContainer", L"", 'S', nullptr, false,
                L"Name of the container where nodes created automatically for unbound tunnels will be placed. If empty or missing, such "
                L"nodes will be created in infrastructure services root."},
               {L"AgentTunnels.UnboundTunnelTimeout", L"3600", 'I', L"seconds", false,
                L"Unbound agent tunnels inactivity timeout. If tunnel is not bound or closed after timeout, action defined by "
                L"AgentTunnels.UnboundTunnelTimeoutAction parameter will be taken."},
               {L"AgentTunnels.UnboundTunnelTimeoutAction", L"0", 'C', nullptr, false,
                L"Action to be taken when unbound agent tunnel idle timeout expires."}}) &&
          RunStepBatch(L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('AgentTunnels.UnboundTunnelTimeoutAction','0','Reset tunnel')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('AgentTunnels.UnboundTunnelTimeoutAction','1','Generate event')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('AgentTunnels.UnboundTunnelTimeoutAction','2','Bind tunnel to existing node')\n"
                       L"INSERT INTO config_values (var_name,var_value,var_description) VALUES "
                       L"('AgentTunnels.UnboundTunnelTimeoutAction','3','Bind tunnel to existing node or create new node')\n") &&
          RunStepQuery(L"UPDATE event_cfg SET description='Generated when new node object added to the database.\r\nParameters:\r\n"
                       L"   1) Node origin (0 = created manually, 1 = created by network discovery, 2 = created by tunnel auto bind)' "
                       L"WHERE event_code=1");
}

bool CreateTunnelOpenAndClosedEvents()
{
   return CreateStepEventTemplate(94, L"SYS_TUNNEL_OPEN", 0, L"2569c729-1f8c-4a13-9e75-a1d0c1995bc2",
                                  L"Agent tunnel from %<systemName> (%<ipAddress>) is open",
                                  TunnelEventDescription(L"Generated when agent tunnel is open and bound.", {})) &&
          CreateStepEventTemplate(95, L"SYS_TUNNEL_CLOSED", 1, L"50a61266-710d-48d7-b620-9eaa0f85a94f",
                                  L"Agent tunnel from %<systemName> (%<ipAddress>) is closed",
                                  TunnelEventDescription(L"Generated when agent tunnel is closed.", {}));
}

// The three tunnel events name the agent ID. The updates run through the
// database library directly, which prints nothing of its own on a failure.
bool NameAgentIdInTunnelEvents()
{
   db_statement_t *update = nullptr;
   if (!RunUnderSavepoint(
           [&update]
           { return (update = DBPrepare(g_dbHandle, L"UPDATE event_cfg SET description=? WHERE event_code=?", true)) != nullptr; },
           StatementKind::Checked))
      return false;
   if (update != nullptr)
   {
      const struct
      {
         int32_t code;
         String description;
      } events[] = {
          {94, TunnelEventDescription(L"Generated when agent tunnel is open and bound.", {L"   8) Agent ID (agentId)"})},
          {95, TunnelEventDescription(L"Generated when agent tunnel is closed.", {L"   8) Agent ID (agentId)"})},
          {92, TunnelEventDescription(L"Generated when unbound agent tunnel is not bound or closed for more than configured threshold.",
                                      {L"   8) Agent ID (agentId)", L"   9) Configured idle timeout (idleTimeout)"})},
      };
      for (const auto &event : events)
      {
         DBBind(update, 1, DB_SQLTYPE_TEXT, event.description.cstr(), DB_BIND_STATIC);
         DBBind(update, 2, DB_SQLTYPE_INTEGER, event.code);
         if (!RunUnderSavepoint([update] { return DBExecute(update); }, StatementKind::Checked))
         {
            DBFreeStatement(update);
            return false;
         }
      }
      DBFreeStatement(update);
   }
   return CreateStepEventTemplate(
              96, L"SYS_TUNNEL_AGENT_ID_MISMATCH", 1, L"30792e3d-f94a-4866-9616-457ba3ac276a",
              L"Agent ID %<nodeAgentId> on node do not match agent ID %<tunnelAgentId> on tunnel from %<systemName> (%<ipAddress>) at bind",
              TunnelEventDescription(L"Generated when agent ID mismatch detected during tunnel bind.",
                                     {L"   8) Tunnel agent ID (tunnelAgentId)", L"   9) Node agent ID (nodeAgentId)"}));
}
