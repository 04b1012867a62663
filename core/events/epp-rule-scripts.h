// What the filter and action scripts of a rule share.
#pragma once

#include <ovsl-library.h>

#include <memory>
#include <vector>

class DCObjectInfo;
class EPRule;
class Event;
class NetObj;
class OVSL_Program;
class OVSL_Value;
class OVSL_VM;

// The descriptor of the data collection item that posted the event, for
// "$dci"; null when the event names none or the source no longer has it.
std::shared_ptr<DCObjectInfo> FindEventDci(const Event &event, const std::shared_ptr<NetObj> &source);
// A VM for one of the rule's programs, with "$dci" as FindEventDci finds
// it. A failure other than an empty program is reported as the rule's
// script error and logged, naming the kind of script.
ScriptVMHandle CreateRuleScriptVM(const EPRule &rule, const OVSL_Program *program, const Event &event,
                                  const std::shared_ptr<NetObj> &source, const wchar_t *scriptKind);
// The event's parameter values as string values of the VM, in order.
std::vector<OVSL_Value *> EventParameterArguments(OVSL_VM *vm, const Event &event);
