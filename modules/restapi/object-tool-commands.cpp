// The parts of an object tool run that its synchronous and streaming forms
// share: expansion of the tool's words, the agent action, the SSH proxy,
// the library script's VM and the server command's executor.
#include "object-tool-runs.h"

#include <ovcore-config-tools-commandline.h>
#include <ovcore-config-tools-object-tools.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-macros.h>
#include <ovcore-script-objects-vm.h>
#include <ovcore-script-objects.h>

#include <ovsl-hashmap.h>
#include <ovsl-library.h>
#include <ovsl-vm.h>

#include <vector>

namespace
{
constexpr size_t MAX_ACTION_NAME_LENGTH = 255;
} // namespace

bool ObjectToolRun::generatesOutput() const
{
   return (flags & OBJECT_TOOL_GENERATES_OUTPUT) != 0;
}

String ObjectToolRun::expandedData() const
{
   return ExpandText(data, object, alarm.get(), nullptr, nullptr, loginName, nullptr, nullptr, &inputFields, nullptr);
}

StringList ObjectToolRun::expandedWords() const
{
   return ExpandCommandLine(data, object, alarm.get(), loginName, &inputFields);
}

AgentActionCall BuildAgentActionCall(const ObjectToolRun &run)
{
   StringList words = run.expandedWords();
   AgentActionCall call;
   call.name = String(words.get(0)).substring(0, MAX_ACTION_NAME_LENGTH);
   for (int i = 1; i < words.size(); i++)
      call.arguments.add(words.get(i));
   return call;
}

SshProxyResult ConnectToSshProxy(const Node &node, const String &command, std::shared_ptr<AgentConnectionEx> *connection,
                                 StringList *arguments)
{
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(node.getEffectiveProxy(ProxyKind::SSH), OBJECT_NODE));
   if (proxy == nullptr)
      return SshProxyResult::NoProxy;
   *connection = proxy->createAgentConnection();
   if (*connection == nullptr)
      return SshProxyResult::NoConnection;
   arguments->add(node.getPrimaryIpAddress().toString());
   arguments->add(static_cast<int32_t>(node.getSshPort()));
   arguments->add(node.getSshLogin());
   arguments->add(node.getSshPassword());
   arguments->add(command);
   arguments->add(static_cast<int32_t>(node.getSshKeyId()));
   // The node's SSH password goes only over a link no one else can read.
   if (!(*connection)->canCarryPassword(arguments->get(3), L"SSH.Command"))
   {
      (*connection)->disconnect();
      connection->reset();
      arguments->clear();
      return SshProxyResult::NoConnection;
   }
   return SshProxyResult::Connected;
}

ToolScriptResult CreateToolScriptVM(const ObjectToolRun &run, OVSL_Environment *env, OVSL_SecurityContext *securityContext, OVSL_VM **vm,
                                    String *scriptName, StringList *arguments)
{
   StringList words = run.expandedWords();
   if ((words.size() == 0) || (*words.get(0) == 0))
   {
      delete env;
      delete securityContext;
      return ToolScriptResult::EmptyName;
   }
   *scriptName = words.get(0);
   *vm = GetServerScriptLibrary()->createVM(words.get(0), env);
   if (*vm == nullptr)
   {
      delete securityContext;
      return ToolScriptResult::NotFound;
   }
   SetupServerScriptVM(*vm, run.object, nullptr);
   (*vm)->setSecurityContext(securityContext);
   (*vm)->setGlobalVariable("$INPUT", (*vm)->createValue(new OVSL_HashMap(*vm, &run.inputFields)));
   for (int i = 1; i < words.size(); i++)
      arguments->add(words.get(i));
   return ToolScriptResult::Ready;
}

bool RunToolScript(OVSL_VM *vm, const StringList &arguments)
{
   std::vector<OVSL_Value *> values;
   for (int i = 0; i < arguments.size(); i++)
      values.push_back(vm->createValue(arguments.get(i)));
   return vm->run(static_cast<int>(values.size()), values.data());
}

const wchar_t *ToolScriptResultText(OVSL_VM *vm)
{
   OVSL_Value *result = vm->getResult();
   if ((result == nullptr) || result->isNull())
      return nullptr;
   return result->getValueAsCString();
}

std::shared_ptr<ServerCommandExecutor> CreateToolServerCommand(const ObjectToolRun &run, bool relayOutput,
                                                               std::unique_ptr<ServerCommandOutput> output)
{
   return CreateServerCommandExecutor(run.data, run.object, run.alarm.get(), run.loginName, run.inputFields, run.passwordFields,
                                      relayOutput, std::move(output));
}
