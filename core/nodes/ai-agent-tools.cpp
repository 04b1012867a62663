// The assistant's functions that reach a node's agent: the list of AI
// tools its configuration poll stored, and a run of one tool. Running a
// tool changes the node as an agent command does, so it asks the control
// right on the node and the right to schedule agent commands, not only
// read access.
#include "ovcore-ai-functions.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-security-users.h"

#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovunicode.h>

namespace
{
// The right that guards scheduling "Agent.ExecuteCommand".
constexpr uint64_t AGENT_COMMAND_RIGHT = UINT64_C(0x200000000);

std::string JsonError(const char *text)
{
   return std::string("{\"error\":\"") + text + "\"}";
}

std::string CompactText(json_t *value)
{
   char *text = json_dumps(value, JSON_COMPACT);
   std::string result = (text != nullptr) ? text : "{}";
   free(text);
   return result;
}

bool IsNonEmptyText(json_t *value)
{
   return json_is_string(value) && (*json_string_value(value) != 0);
}

std::string GetNodeAITools(json_t *arguments, uint32_t userId)
{
   if (!IsNonEmptyText(json_object_get(arguments, "node")))
      return JsonError("node parameter is required");
   std::shared_ptr<NetObj> node = FindObjectByNameOrId(arguments, "node", OBJECT_NODE);
   if (node == nullptr)
      return JsonError("Node not found");
   if (!node->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return JsonError("Access denied");
   String schema = static_cast<Node &>(*node).getAIToolsSchema();
   if (schema.isEmpty())
      return R"({"tools":[],"message":"No AI tools available on this agent"})";
   char *utf8 = UTF8StringFromWideString(schema.cstr());
   json_t *tools = json_loads(utf8, 0, nullptr);
   MemFree(utf8);
   if (!json_is_object(tools))
   {
      json_decref(tools);
      return JsonError("Failed to parse tool schema from agent");
   }
   json_t *result = json_object();
   json_object_set_new(result, "status", json_string("success"));
   json_object_set(result, "node", json_object_get(arguments, "node"));
   json_object_set_new(result, "instructions",
                       json_string("Tool discovery complete. To use any of these tools, call the execute-agent-tool function with: node "
                                   "(same node name), tool_name (from the tools list below), and parameters (JSON object matching the "
                                   "tool's parameter schema). Do NOT call get-node-ai-tools again - proceed directly to execute-agent-tool."));
   json_object_update(result, tools);
   json_decref(tools);
   std::string text = CompactText(result);
   json_decref(result);
   return text;
}

std::string ExecuteAgentTool(json_t *arguments, uint32_t userId)
{
   if (!IsNonEmptyText(json_object_get(arguments, "node")) || !IsNonEmptyText(json_object_get(arguments, "tool_name")))
      return JsonError("node and tool_name are required");
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "node", OBJECT_NODE);
   if (object == nullptr)
      return JsonError("Node not found");
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL) ||
       ((userId != 0) && ((GetEffectiveSystemRights(userId) & AGENT_COMMAND_RIGHT) == 0)))
      return JsonError("Access denied");
   Node &node = static_cast<Node &>(*object);
   if (node.getState() & NSF_AGENT_UNREACHABLE)
      return JsonError("Agent is currently unreachable");
   std::shared_ptr<AgentConnectionEx> connection = node.createAgentConnection();
   if (connection == nullptr)
      return JsonError("Cannot connect to agent");
   json_t *parameters = json_object_get(arguments, "parameters");
   std::string parameterText = (parameters == nullptr) ? "{}" : json_is_string(parameters) ? json_string_value(parameters) : CompactText(parameters);
   char *output = nullptr;
   uint32_t toolError = 0;
   uint32_t rcc = connection->executeAITool(json_string_value(json_object_get(arguments, "tool_name")), parameterText.c_str(), &output, &toolError);
   std::string result;
   if (rcc == ERR_SUCCESS)
   {
      result = (output != nullptr) ? output : "{}";
   }
   else
   {
      char *reason = UTF8StringFromWideString(AgentErrorCodeToText(rcc));
      result = "Error: agent tool execution failed (agent error " + std::to_string(rcc) + ": " + reason + ")";
      MemFree(reason);
      if (output != nullptr)
         result.append("\n").append(output);
   }
   MemFree(output);
   return result;
}

void RegisterAgentToolFunctions()
{
   RegisterAIAssistantFunction(
       "get-node-ai-tools",
       "Discover AI tools available on a node's agent (call this ONCE per node, then use execute-agent-tool). Returns tool names and their "
       "parameter schemas. After calling this function, immediately proceed to call execute-agent-tool with the appropriate tool_name and "
       "parameters - do NOT call get-node-ai-tools again for the same node.",
       {{"node", "Node ID or name"}}, GetNodeAITools, true);
   RegisterAIAssistantFunction(
       "execute-agent-tool",
       "Execute an AI tool on a node's agent. This is the function you use AFTER calling get-node-ai-tools to discover available tools. Pass "
       "the tool name from the discovery response and the required parameters according to the tool's schema.",
       {{"node", "Node ID or name (same node used in get-node-ai-tools)"}, {"tool_name", "Name of the tool to execute (from get-node-ai-tools response)"},
        {"parameters", "Tool parameters as JSON object matching the tool's parameter schema", "object"}},
       ExecuteAgentTool);
}

[[maybe_unused]] const bool s_agentToolFunctionsAdded = (AddAIFunctionRegistrar(RegisterAgentToolFunctions), true);
} // namespace
