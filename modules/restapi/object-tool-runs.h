// One run of an object tool on an object for a web client, and what its
// synchronous and streaming forms share: the tool's words with each one
// expanded on its own (so no input value adds a word, a program or shell
// syntax), the SSH proxy and its arguments, the library script's VM and the
// server command's executor.
#pragma once

#include "output-websocket-session.h"
#include "restapi.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-config-tools-server-commands.h>
#include <ovcore-events-alarms.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-netobj.h>

#include <ovstrlist.h>
#include <ovstrmap.h>

#include <memory>

class OVSL_Environment;
class OVSL_SecurityContext;
class OVSL_VM;

#define OBJTOOLS_DEBUG_TAG L"restapi.objtools"

struct ObjectToolRun
{
   uint32_t toolId = 0;
   int32_t type = 0;
   // As stored, before any expansion.
   String data;
   uint32_t flags = 0;
   std::shared_ptr<NetObj> object;
   // The alarm of the alarm macros; null for none.
   std::unique_ptr<Alarm> alarm;
   StringMap inputFields;
   StringList passwordFields;
   uint32_t userId = 0;
   String loginName;

   bool generatesOutput() const;
   // The data text with the object's, the alarm's and the user's macros
   // and the input fields: the URL or an SSH command.
   String expandedData() const;
   // The data text's words, each expanded on its own.
   StringList expandedWords() const;
};

// An agent action: the first word (at most 255 characters) and the rest.
struct AgentActionCall
{
   String name;
   StringList arguments;
};
AgentActionCall BuildAgentActionCall(const ObjectToolRun &run);

enum class SshProxyResult
{
   Connected,
   NoProxy,
   NoConnection
};
// The connection to the node's SSH proxy and the six arguments of its
// "SSH.Command" action for the remote command.
SshProxyResult ConnectToSshProxy(const Node &node, const String &command, std::shared_ptr<AgentConnectionEx> *connection,
                                 StringList *arguments);

enum class ToolScriptResult
{
   Ready,
   EmptyName,
   NotFound
};
// The VM of the library script the tool names, set up for the run's object
// with $INPUT from the input fields and the tool's other words as string
// arguments; the environment and the security context are handed over.
ToolScriptResult CreateToolScriptVM(const ObjectToolRun &run, OVSL_Environment *env, OVSL_SecurityContext *securityContext, OVSL_VM **vm,
                                    String *scriptName, StringList *arguments);
// Runs the VM with the arguments as string values.
bool RunToolScript(OVSL_VM *vm, const StringList &arguments);
// The result value's text, or null when it has none; owned by the VM.
const wchar_t *ToolScriptResultText(OVSL_VM *vm);

// The server command's executor, not started: program and arguments from
// the stored command, no shell.
std::shared_ptr<ServerCommandExecutor> CreateToolServerCommand(const ObjectToolRun &run, bool relayOutput,
                                                               std::unique_ptr<ServerCommandOutput> output);

// The synchronous executor of the run's type; the status, with the body
// left in the context. Types without one answer 400.
int ExecuteObjectToolNow(Context *context, const ObjectToolRun &run);

// Enters a tool output session and queues the run's streaming worker on the
// main thread pool; the session's token.
uuid StartStreamingObjectTool(std::unique_ptr<ObjectToolRun> run);
bool CanStreamObjectTool(int32_t type);
