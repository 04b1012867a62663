// The SNMP communities and SNMPv3 users stored for each zone. Zone -1 holds
// those valid in every zone; a zone's own come first.
#include "snmp-credentials.h"

#include <ovcore-comm-snmp.h>
#include <ovcore-kernel-zone-secrets.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <string>

// Credentials are at most 255 bytes, as the client stores them.
#define CREDENTIAL_SIZE 256

namespace
{
// Returns null when the statement can't be prepared; otherwise the caller frees it. The query's
// first parameter must be the zone.
db_statement_t *PrepareZoneSelect(db_handle_t *hdb, const wchar_t *query, int32_t zoneUIN)
{
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement != nullptr)
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, zoneUIN);
   return statement;
}

// A stored secret of the row's zone, in UTF-8.
std::string SecretOf(db_result_t *result, int row, int column, int zoneColumn)
{
   // The secret is decrypted with the zone stored in its row, not the zone asked for, because the
   // queries also return rows of zone -1. For zone 3, a shared row is still decrypted with -1.
   char *utf8 =
       UTF8StringFromWideString(DecryptZoneSecret(DBGetFieldInt32(result, row, zoneColumn), DBGetFieldAsString(result, row, column)));
   // The string takes its own copy, so the converted buffer can be freed at once.
   std::string secret(utf8);
   MemFree(utf8);
   return secret;
}

// The column numbers follow the SELECT in ReadUsmCredentials: 0 user name, 1 and 2 the methods, 3
// and 4 the passwords, 5 the zone. Reordering that list means changing them here.
std::unique_ptr<SNMP_SecurityContext> UsmContextOf(db_result_t *result, int row)
{
   char user[CREDENTIAL_SIZE];
   DBGetFieldUTF8(result, row, 0, user, CREDENTIAL_SIZE);
   // The temporary strings live until the end of this statement, so their c_str() pointers stay
   // valid while the context is constructed.
   auto context = std::make_unique<SNMP_SecurityContext>(user, SecretOf(result, row, 3, 5).c_str(), SecretOf(result, row, 4, 5).c_str(),
                                                         static_cast<SNMP_AuthMethod>(DBGetFieldInt32(result, row, 1)),
                                                         static_cast<SNMP_EncryptionMethod>(DBGetFieldInt32(result, row, 2)));
   context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
   return context;
}
} // namespace

// The caller owns the list. A database error gives an empty list, the same as a zone without
// communities.
StringList *GetSnmpCommunities(int32_t zoneUIN)
{
   auto *communities = new StringList();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement =
       PrepareZoneSelect(hdb, L"SELECT community,zone FROM snmp_communities WHERE zone=? OR zone=-1 ORDER BY zone DESC,id ASC", zoneUIN);
   // A failed prepare skips the select, and both failures fall through to the common cleanup, so
   // the connection goes back to the pool on each path.
   db_result_t *result = (statement != nullptr) ? DBSelectPrepared(statement) : nullptr;
   if (result != nullptr)
   {
      for (int row = 0; row < DBGetNumRows(result); row++)
         communities->addUTF8String(SecretOf(result, row, 0, 1).c_str());
      DBFreeResult(result);
   }
   if (statement != nullptr)
      DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);
   return communities;
}

// The address text goes into the debug lines and has no part in choosing the rows. For zone 3 the
// users of zone 3 come before those of zone -1, each group by ascending id; asking for zone -1
// gives its rows once.
std::vector<std::unique_ptr<SNMP_SecurityContext>> ReadUsmCredentials(int32_t zoneUIN, const wchar_t *addressText)
{
   std::vector<std::unique_ptr<SNMP_SecurityContext>> contexts;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = PrepareZoneSelect(hdb,
                                                 L"SELECT user_name,auth_method,priv_method,auth_password,priv_password,zone FROM "
                                                 L"usm_credentials WHERE zone=? OR zone=-1 ORDER BY zone DESC,id ASC",
                                                 zoneUIN);
   if (statement == nullptr)
   {
      ovlog_debug_tag(L"snmp.discovery", 3, L"SnmpCheckV3CommSettings(%ls): DBPrepare() failed", addressText);
   }
   else
   {
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         for (int row = 0; row < DBGetNumRows(result); row++)
            contexts.push_back(UsmContextOf(result, row));
         DBFreeResult(result);
      }
      else
      {
         ovlog_debug_tag(L"snmp.discovery", 3, L"SnmpCheckV3CommSettings(%ls): DBSelect() failed", addressText);
      }
      // The statement is freed after its result and before the connection returns to the pool,
      // where another thread may acquire it.
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return contexts;
}
