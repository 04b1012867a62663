// Object tools run while the request waits: the agent action, the server
// command, the library script, the table read, the URL and the SSH command,
// each answering its result form and writing its audit record.
#include "object-tool-runs.h"
#include "result-answers.h"
#include "script-results.h"

#include <ovcore-config-tools-object-tools.h>
#include <ovcore-kernel-config.h>
#include <ovcore-nodes-object-tools.h>
#include <ovcore-objects-classes.h>
#include <ovcore-script-env-server.h>

#include <ovjson.h>
#include <ovlog.h>
#include <ovsl-vm.h>
#include <ovsrv-agent-errors.h>
#include <ovunicode.h>

#include <mutex>
#include <string>

namespace
{
// The longest wait for a server command, in milliseconds; a setting of the
// configuration file so that a test need not wait the whole minute.
constexpr uint32_t DEFAULT_SERVER_COMMAND_TIMEOUT = 60000;

const char *ToolStatus(uint32_t rcc)
{
   return (rcc == ERR_SUCCESS) ? "completed" : "timeout";
}

// The agent's output as one text, as it arrives.
struct CollectedOutput
{
   std::string utf8;

   static void onToolOutput(ActionCallbackEvent event, const void *text, void *context)
   {
      if ((event == ACE_DATA) && (text != nullptr))
         static_cast<CollectedOutput *>(context)->utf8.append(static_cast<const char *>(text));
   }
};

// Bytes that are no UTF-8 are replaced rather than failing the answer.
json_t *JsonTextFromUtf8(const std::string &utf8)
{
   wchar_t *text = WideStringFromUTF8String(utf8.c_str());
   json_t *json = json_string_w(text);
   MemFree(text);
   return json;
}

int ExecuteAgentActionTool(Context *context, const ObjectToolRun &run, const String &inputFieldsText)
{
   if (run.object->getObjectClass() != OBJECT_NODE)
   {
      context->setErrorResponse("Object is not a node");
      return 400;
   }
   auto &node = static_cast<Node &>(*run.object);
   AgentActionCall call = BuildAgentActionCall(run);
   if (call.name.isEmpty())
   {
      context->setErrorResponse("Empty action name");
      return 400;
   }
   std::shared_ptr<AgentConnectionEx> connection = node.createAgentConnection();
   if (connection == nullptr)
   {
      context->setErrorResponse("Cannot connect to agent");
      return 500;
   }
   CollectedOutput output;
   uint32_t rcc = run.generatesOutput()
                      ? connection->executeCommand(call.name, call.arguments, true, CollectedOutput::onToolOutput, &output, true)
                      : connection->executeCommand(call.name, call.arguments);
   connection->disconnect();
   if ((rcc != ERR_SUCCESS) && (rcc != ERR_EXECUTION_TIME_LIMIT_EXCEEDED))
   {
      context->setAgentErrorResponse(rcc);
      return 500;
   }
   json_t *result = run.generatesOutput()
                        ? json_pack("{sssoss}", "type", "text", "output", JsonTextFromUtf8(output.utf8), "status", ToolStatus(rcc))
                        : json_pack("{ssss}", "type", "none", "status", ToolStatus(rcc));
   context->writeAuditLog(L"OBJECTS", true, node.getId(), L"Executed agent action \"%ls\" on object %ls [%u]%ls%ls", call.name.cstr(),
                          node.getName(), node.getId(), inputFieldsText.cstr(),
                          (rcc == ERR_EXECUTION_TIME_LIMIT_EXCEEDED) ? L" (terminated after exceeding execution time limit)" : L"");
   return AnswerWithDocument(context, result, 200);
}

// The command's output, collected on the executor's thread while the
// request thread waits.
struct CapturedText
{
   std::mutex lock;
   StringBuffer text;
};

class CapturedCommandOutput : public ServerCommandOutput
{
 public:
   explicit CapturedCommandOutput(std::shared_ptr<CapturedText> captured) : m_captured(std::move(captured)) {}
   void onOutput(const wchar_t *text) override
   {
      std::lock_guard<std::mutex> guard(m_captured->lock);
      m_captured->text.append(text);
   }
   void onEnd(uint32_t) override {}

 private:
   std::shared_ptr<CapturedText> m_captured;
};

int ExecuteServerCommandTool(Context *context, const ObjectToolRun &run, const String &inputFieldsText)
{
   if (!IsServerCommandObjectClass(run.object->getObjectClass()))
   {
      context->setErrorResponse("Incompatible object class for server command");
      return 400;
   }
   auto captured = std::make_shared<CapturedText>();
   std::shared_ptr<ServerCommandExecutor> executor =
       CreateToolServerCommand(run, run.generatesOutput(), std::make_unique<CapturedCommandOutput>(captured));
   if (!executor->execute())
   {
      context->setErrorResponse("Failed to execute server command");
      return 500;
   }
   uint32_t timeout = g_serverConfig.getValueAsUInt(L"/RESTAPI/ServerCommandTimeout", DEFAULT_SERVER_COMMAND_TIMEOUT);
   if (!executor->waitForCompletion(timeout))
   {
      // No process is left behind a request that gave up on it.
      executor->stop();
      ovlog_debug_tag(OBJTOOLS_DEBUG_TAG, 5, L"Server command tool [%u] stopped after %u milliseconds", run.toolId, timeout);
      context->setErrorResponse("Server command execution timed out");
      return 504;
   }
   json_t *result;
   if (run.generatesOutput())
   {
      std::lock_guard<std::mutex> guard(captured->lock);
      result = json_pack("{ssso}", "type", "text", "output", json_string_w(captured->text.cstr()));
   }
   else
      result = json_pack("{ss}", "type", "none");
   context->writeAuditLog(L"OBJECTS", true, run.object->getId(), L"Executed server command tool [%u] \"%ls\" on object %ls [%u]%ls",
                          run.toolId, run.data.cstr(), run.object->getName(), run.object->getId(), inputFieldsText.cstr());
   return AnswerWithDocument(context, result, 200);
}

// What the script prints, kept for the answer.
class OVSL_RestAPIEnv : public OVSL_ServerEnv
{
 public:
   OVSL_RestAPIEnv() : OVSL_ServerEnv(false) {}
   void print(const wchar_t *text) override
   {
      if (text != nullptr)
         m_output.append(text);
   }
   const StringBuffer &output() const { return m_output; }

 private:
   StringBuffer m_output;
};

int ExecuteServerScriptTool(Context *context, const ObjectToolRun &run, const String &inputFieldsText)
{
   auto *env = new OVSL_RestAPIEnv();
   OVSL_VM *vm;
   String scriptName;
   StringList arguments;
   ToolScriptResult prepared = CreateToolScriptVM(run, env, NewRequestSecurityContext(context), &vm, &scriptName, &arguments);
   if (prepared == ToolScriptResult::EmptyName)
   {
      context->setErrorResponse("Empty script name");
      return 400;
   }
   if (prepared == ToolScriptResult::NotFound)
   {
      context->setErrorResponse("Script not found in library");
      return 404;
   }
   int status;
   if (RunToolScript(vm, arguments))
   {
      StringBuffer output = env->output();
      if (!output.isEmpty())
         output.append(L"\n");
      const wchar_t *resultText = ToolScriptResultText(vm);
      if (resultText != nullptr)
      {
         output.append(L"Result: ");
         output.append(resultText);
      }
      context->writeAuditLog(L"OBJECTS", true, run.object->getId(), L"Executed server script tool \"%ls\" on object %ls [%u]%ls",
                             scriptName.cstr(), run.object->getName(), run.object->getId(), inputFieldsText.cstr());
      json_t *result = json_pack("{ssso}", "type", "text", "output", json_string_w(output.cstr()));
      status = AnswerWithDocument(context, result, 200);
   }
   else
   {
      json_t *failure = json_pack("{ssso}", "reason", "Script execution failed", "diagnostic", vm->getErrorJson());
      status = AnswerWithDocument(context, failure, 500);
   }
   delete vm;
   return status;
}

int ExecuteTableTool(Context *context, const ObjectToolRun &run, const String &inputFieldsText)
{
   if (run.object->getObjectClass() != OBJECT_NODE)
   {
      context->setErrorResponse("Object is not a node");
      return 400;
   }
   auto node = std::static_pointer_cast<Node>(run.object);
   json_t *table = nullptr;
   if (ExecuteTableToolToJSON(run.toolId, node, &table, &run.inputFields, &run.passwordFields, run.loginName) != 0)
   {
      json_decref(table);
      context->setErrorResponse("Table tool execution failed");
      return 500;
   }
   context->writeAuditLog(L"OBJECTS", true, node->getId(), L"Executed table tool [%u] on object %ls [%u]%ls", run.toolId, node->getName(),
                          node->getId(), inputFieldsText.cstr());
   return AnswerWithDocument(context, json_pack("{ssso}", "type", "table", "table", table), 200);
}

int ExecuteUrlTool(Context *context, const ObjectToolRun &run)
{
   return AnswerWithDocument(context, json_pack("{ssso}", "type", "url", "url", json_string_w(run.expandedData())), 200);
}

int ExecuteSshCommandTool(Context *context, const ObjectToolRun &run, const String &inputFieldsText)
{
   std::shared_ptr<Node> node = GetParentNodeForObjectTool(run.object);
   if (node == nullptr)
   {
      context->setErrorResponse("SSH command not supported for this object");
      return 400;
   }
   std::shared_ptr<AgentConnectionEx> connection;
   StringList arguments;
   SshProxyResult proxy = ConnectToSshProxy(*node, run.expandedData(), &connection, &arguments);
   if (proxy != SshProxyResult::Connected)
   {
      context->setErrorResponse((proxy == SshProxyResult::NoProxy) ? "SSH proxy not available" : "Cannot connect to SSH proxy agent");
      return 500;
   }
   CollectedOutput output;
   uint32_t rcc = run.generatesOutput()
                      ? connection->executeCommand(L"SSH.Command", arguments, true, CollectedOutput::onToolOutput, &output, true)
                      : connection->executeCommand(L"SSH.Command", arguments);
   connection->disconnect();
   if (rcc != ERR_SUCCESS)
   {
      context->setAgentErrorResponse(rcc);
      return 500;
   }
   if (run.object->getId() == node->getId())
      context->writeAuditLog(L"OBJECTS", true, node->getId(), L"Executed SSH command on object %ls [%u]%ls", node->getName(), node->getId(),
                             inputFieldsText.cstr());
   else
      context->writeAuditLog(L"OBJECTS", true, node->getId(), L"Executed SSH command on node %ls [%u] (context: %ls [%u])%ls",
                             node->getName(), node->getId(), run.object->getName(), run.object->getId(), inputFieldsText.cstr());
   json_t *result = run.generatesOutput() ? json_pack("{ssso}", "type", "text", "output", JsonTextFromUtf8(output.utf8))
                                          : json_pack("{ss}", "type", "none");
   return AnswerWithDocument(context, result, 200);
}
} // namespace

int ExecuteObjectToolNow(Context *context, const ObjectToolRun &run)
{
   String inputFieldsText = BuildAuditInputFieldsString(run.inputFields, &run.passwordFields);
   switch (run.type)
   {
   case OBJECT_TOOL_ACTION:
      return ExecuteAgentActionTool(context, run, inputFieldsText);
   case OBJECT_TOOL_SERVER_COMMAND:
      return ExecuteServerCommandTool(context, run, inputFieldsText);
   case OBJECT_TOOL_SERVER_SCRIPT:
      return ExecuteServerScriptTool(context, run, inputFieldsText);
   case OBJECT_TOOL_SNMP_TABLE:
   case OBJECT_TOOL_AGENT_LIST:
   case OBJECT_TOOL_AGENT_TABLE:
      return ExecuteTableTool(context, run, inputFieldsText);
   case OBJECT_TOOL_URL:
      return ExecuteUrlTool(context, run);
   case OBJECT_TOOL_SSH_COMMAND:
      return ExecuteSshCommandTool(context, run, inputFieldsText);
   default:
      context->setErrorResponse("Unsupported tool type");
      return 400;
   }
}
