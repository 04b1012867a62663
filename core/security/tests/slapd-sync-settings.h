// The "LDAP." settings that synchronise from the tests' slapd: its people
// (inetOrgPerson, uid, employeeNumber as unique id) and groups
// (groupOfNames, cn), bound as its sync account, disabling vanished users,
// pages of 1,000 and certificates verified.
#pragma once

#include "slapd-peer.h"

#include <ovcore-kernel-configvars.h>

#include <string>

inline std::wstring WideAscii(const std::string &text)
{
   return std::wstring(text.begin(), text.end());
}

inline void WriteSlapdSyncSettings(const std::string &servers, const std::string &searchBase)
{
   ConfigWriteStr(L"LDAP.ConnectionString", WideAscii(servers).c_str(), true);
   ConfigWriteStr(L"LDAP.SearchBase", WideAscii(searchBase).c_str(), true);
   ConfigWriteStr(L"LDAP.SyncUser", WideAscii(SlapdPeer::SYNC_DN).c_str(), true);
   ConfigWriteStr(L"LDAP.SyncUserPassword", WideAscii(SlapdPeer::SYNC_PASSWORD).c_str(), true);
   ConfigWriteStr(L"LDAP.UserClass", L"inetOrgPerson", true);
   ConfigWriteStr(L"LDAP.GroupClass", L"groupOfNames", true);
   ConfigWriteStr(L"LDAP.Mapping.UserName", L"uid", true);
   ConfigWriteStr(L"LDAP.Mapping.GroupName", L"cn", true);
   ConfigWriteStr(L"LDAP.Mapping.FullName", L"cn", true);
   ConfigWriteStr(L"LDAP.Mapping.Description", L"description", true);
   ConfigWriteStr(L"LDAP.Mapping.Email", L"mail", true);
   ConfigWriteStr(L"LDAP.UserUniqueId", L"employeeNumber", true);
   ConfigWriteStr(L"LDAP.GroupUniqueId", L"", true);
   ConfigWriteInt(L"LDAP.UserDeleteAction", 1, true);
   ConfigWriteInt(L"LDAP.PageSize", 1000, true);
   ConfigWriteStr(L"LDAP.VerifyServerCertificate", L"1", true);
}
