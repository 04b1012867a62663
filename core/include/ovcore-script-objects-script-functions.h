// The server's script functions that stand with the script classes of
// server objects: maintenance, scheduled tasks by key, downtime, user
// support notifications and the AI operators, questions and tasks.
//
// Thread-safety: the handlers run on the thread of the VM that calls them.
#pragma once

class OVSL_Value;
class OVSL_VM;

// Maintenance, scheduled tasks by key, downtime and user support
// notifications.
int F_EnterMaintenance(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CancelScheduledTasksByKey(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CountScheduledTasksByKey(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CalculateDowntime(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_CreateUserAgentNotification(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetAIOperator(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetAIOperators(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_QueryAIAssistant(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_RegisterAITask(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
