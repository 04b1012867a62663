// The built-in accounts that upgrades add (the anonymous account, the AI
// operator): each takes the next free id, and "$$" as its password, which no
// password matches, so none can log in with one.
#include "../dbmgr.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

bool InsertPasswordlessAccount(const PasswordlessAccount &account, int32_t *id)
{
   *id = 0;
   db_result_t *result = SelectForStep(L"SELECT max(id) FROM users");
   if (result == nullptr)
      return g_ignoreErrors;
   int32_t nextId = DBGetFieldInt32(result, 0, 0) + 1;
   DBFreeResult(result);
   String guid = GuidToString(uuid::generate());
   bool withTfaGraceLogins = account.tfaGraceLogins >= 0;
   String insert = String::format(
       L"INSERT INTO users (id,name,password,system_access,flags,full_name,description,grace_logins,auth_method,guid,cert_mapping_method,"
       L"cert_mapping_data,auth_failures,last_passwd_change,min_passwd_length,disabled_until,last_login,created%ls) "
       L"VALUES (%d,'%ls','$$',%ls,%d,'','%ls',5,0,'%ls',0,'',0,0,0,0,0,0%ls)",
       withTfaGraceLogins ? L",tfa_grace_logins" : L"", nextId, account.name, account.systemAccess, account.flags, account.description,
       guid.cstr(), withTfaGraceLogins ? String::format(L",%d", account.tfaGraceLogins).cstr() : L"");
   if (!RunStepQuery(insert.cstr()))
      return false;
   *id = nextId;
   return true;
}
