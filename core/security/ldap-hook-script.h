// The library script "Hook::LDAPSynchronization" over the entries of one
// page of a synchronisation run.
#pragma once

#include "ovcore-security-ldap.h"

class LDAPHookScript
{
 public:
   // Without a script, or before the script bindings set how a VM is made,
   // every entry passes.
   LDAPHookScript();
   ~LDAPHookScript();
   LDAPHookScript(const LDAPHookScript &) = delete;
   LDAPHookScript &operator=(const LDAPHookScript &) = delete;

   // False when the script returns false for the entry, which it may have
   // changed through "$ldapObject"; a failed run is reported and keeps it.
   bool accepts(LDAP_Object *object, const std::wstring &dn);

 private:
   OVSL_VM *m_vm = nullptr;
   void (*m_reportError)(const wchar_t *errorText) = nullptr;
};
