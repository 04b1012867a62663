// Settings whose values are secrets: the lines that trace reads and changes
// of variables, and the audit records of their changes, show them masked.
#include "config-internal.h"

#include <ovcore-kernel-configvars.h>

#include <cwchar>

static const wchar_t *const SECRET_VARIABLES[] = {
    L"Jira.Password",
    L"Jira.Webhook.Secret",
    L"LDAP.SyncUserPassword",
    L"RADIUS.SecondarySecret",
    L"RADIUS.Secret",
    L"Redmine.ApiKey",
    L"SNMP.Agent.CommunityString",
    L"SNMP.Agent.V3.AuthenticationPassword",
    L"SNMP.Agent.V3.EncryptionPassword",
    L"SNMP.DefaultCommunity",
    L"Server.Security.DefaultPassword",
};

bool IsSecretConfigVariable(const wchar_t *name)
{
   for (const wchar_t *secret : SECRET_VARIABLES)
   {
      if (!wcscmp(name, secret))
         return true;
   }
   return false;
}

const wchar_t *LoggedConfigValue(const wchar_t *name, const wchar_t *value)
{
   return IsSecretConfigVariable(name) ? L"********" : value;
}
