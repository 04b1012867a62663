// The server's script functions that stand with the object classes: object
// properties and state (rename, manage, unmanage, end maintenance, an
// interface's expected state, custom attributes), event names and codes,
// event parameters and text expansion.
//
// Thread-safety: the handlers run on the thread of the VM that calls them.
#pragma once

class OVSL_Value;
class OVSL_VM;

// The object property and state functions: rename, manage, unmanage, end
// maintenance, an interface's expected state and a custom attribute.
int F_RenameObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_ManageObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_UnmanageObject(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_LeaveMaintenance(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SetInterfaceExpectedState(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SetCustomAttribute(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// Event names and codes, event parameters and text expansion.
int F_EventNameFromCode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_EventCodeFromName(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_GetEventParameter(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_ExpandString(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
