// What the agent methods of the script class "Node" and the agent server
// functions share: an action run on a connection of its own with its debug
// line and audit record, and a node's agent metrics, lists, tables and
// driver metrics as script values. Callers check arguments and rights
// first; a failure of the agent or driver is a null or false value.
#pragma once

#include <ovsl-vm.h>

#include <cstddef>

class Node;
class StringList;

// Arguments of the action from argv[first] on, at most max of them, or
// error 17 when one of argv[first - 1] (the action) and those after it has
// no text form.
int ScriptActionArguments(int argc, OVSL_Value **argv, int first, int max, StringList *arguments);

// Runs the action, writes the debug line "<caller>: command ..." and the
// audit record; the result is true when the agent ran it, or, with output,
// its output (null when the action failed). An agent that cannot be reached
// gives false or null, with nothing logged or audited.
OVSL_Value *RunScriptAction(OVSL_VM *vm, Node &node, const wchar_t *caller, const wchar_t *action, const StringList &arguments,
                            bool withOutput);

// The agent's or driver's value as a string, list as an array of strings,
// table as a "Table" object; null when the node cannot read it.
OVSL_Value *AgentParameterForScript(Node &node, const wchar_t *name, OVSL_VM *vm);
OVSL_Value *AgentListForScript(Node &node, const wchar_t *name, OVSL_VM *vm);
OVSL_Value *AgentTableForScript(Node &node, const wchar_t *name, OVSL_VM *vm);
OVSL_Value *DriverParameterForScript(Node &node, const wchar_t *name, OVSL_VM *vm);
