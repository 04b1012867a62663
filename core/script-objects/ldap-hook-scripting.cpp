// The directory synchronisation's hook script, made from the server script library with the
// server environment and reported as a script error of the kind "LDAP".
#include "ovcore-script-objects-vm.h"
#include "ovcore-security-ldap.h"

static OVSL_VM *CreateLDAPHookVM(const wchar_t *name, bool *empty)
{
   ScriptVMHandle handle = CreateServerScriptVM(name, nullptr, nullptr);
   *empty = (handle.reason == SCRIPT_IS_EMPTY);
   return handle.vm;
}

static void ReportLDAPHookError(const wchar_t *errorText)
{
   ReportScriptError(L"LDAP", nullptr, 0, errorText, L"Hook::LDAPSynchronization");
}

static const bool s_scriptingRegistered = (SetLDAPHookScripting({CreateLDAPHookVM, ReportLDAPHookError}), true);
