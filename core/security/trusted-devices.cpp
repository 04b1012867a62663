// Trusted-device tokens: 32 random bytes handed to the client once, of which
// the database keeps only the SHA-256 (64 hexadecimal digits), looked up by
// the hash of the presented value.
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-security-trusted-devices.h"
#include "two-factor-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovrandom.h>
#include <ovtext.h>

#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace
{
// TokenHash reads exactly this many bytes, so a presented value of another size has to be turned
// away before it is hashed.
constexpr size_t TOKEN_SIZE = 32;

// Read anew on each call, so a changed setting applies to tokens already issued. The default of 0
// means that no tokens are issued or accepted.
int32_t TrustedDeviceTTL()
{
   return ConfigReadInt(L"Server.Security.2FA.TrustedDeviceTTL", 0);
}

// The pointer must lead to at least TOKEN_SIZE bytes. The text buffer holds 64 digits and the
// terminator, and it is copied into the returned string before it goes out of scope.
std::wstring TokenHash(const uint8_t *token)
{
   uint8_t hash[SHA256_DIGEST_LENGTH];
   SHA256(token, TOKEN_SIZE, hash);
   wchar_t text[SHA256_DIGEST_LENGTH * 2 + 1];
   return BinToStrW(hash, SHA256_DIGEST_LENGTH, text);
}

// Returns false both when the statement cannot be prepared and when it fails to run. The hash is
// bound without a copy, so the string must live until DBExecute is done, which the caller's
// argument does.
bool StoreToken(uint32_t id, uint32_t userId, const std::wstring &hash)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"INSERT INTO trusted_devices (id,user_id,token_hash,creation_time) VALUES (?,?,?,?)");
   bool stored = false;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, userId);
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, hash.c_str(), DB_BIND_STATIC);
      DBBind(statement, 4, DB_SQLTYPE_BIGINT, static_cast<int64_t>(TwoFactorNow()));
      stored = DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return stored;
}
} // namespace

// The result is empty when tokens are switched off, when no id is to be had or when the row cannot
// be stored, so a caller tests for an empty vector and needs no error code.
std::vector<uint8_t> IssueTrustedDeviceToken(uint32_t userId)
{
   if (TrustedDeviceTTL() <= 0)
      return {};
   std::vector<uint8_t> token(TOKEN_SIZE);
   GenerateRandomBytes(token.data(), TOKEN_SIZE);
   uint32_t id = CreateUniqueId(IDG_TRUSTED_DEVICE);
   // The row is written before the token is handed out, so a client does not get a token the
   // database does not know. An id of 0 skips the insert.
   if ((id == 0) || !StoreToken(id, userId, TokenHash(token.data())))
   {
      OPENSSL_cleanse(token.data(), TOKEN_SIZE);
      return {};
   }
   ovlog_debug_tag(TWO_FACTOR_DEBUG_TAG, 5, L"Trusted device token created for user %u (id=%u)", userId, id);
   return token;
}

// A token is valid up to and including the second its TTL ends, and use does
// not renew it.
bool Validate2FATrustedDeviceToken(const uint8_t *token, size_t size, uint32_t userId)
{
   int32_t ttl = TrustedDeviceTTL();
   if ((size != TOKEN_SIZE) || (token == nullptr) || (ttl <= 0))
      return false;
   std::wstring hash = TokenHash(token);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The user is part of the condition, so a token issued to one user is not found when it is
   // presented for another.
   db_statement_t *statement = DBPrepare(hdb, L"SELECT id,creation_time FROM trusted_devices WHERE token_hash=? AND user_id=?");
   bool found = false;
   uint32_t id = 0;
   time_t created = 0;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, hash.c_str(), DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, userId);
      db_result_t *result = DBSelectPrepared(statement);
      if ((result != nullptr) && (DBGetNumRows(result) > 0))
      {
         found = true;
         id = DBGetFieldUInt32(result, 0, 0);
         created = static_cast<time_t>(DBGetFieldInt64(result, 0, 1));
      }
      DBFreeResult(result);
      DBFreeStatement(statement);
   }
   // With a TTL of 3600, a token created at 1000 is valid at 4600 and expired at 4601.
   bool valid = found && (created + ttl >= TwoFactorNow());
   if (found && !valid)
   {
      ovlog_debug_tag(TWO_FACTOR_DEBUG_TAG, 5, L"Trusted device token expired for user %u (id=%u), deleting", userId, id);
      // An expired row is deleted on sight, over the connection that is still held, without
      // waiting for CleanupTrustedDevices.
      ExecuteQueryOnObject(hdb, id, L"DELETE FROM trusted_devices WHERE id=?");
   }
   else if (valid)
   {
      ovlog_debug_tag(TWO_FACTOR_DEBUG_TAG, 5, L"Trusted device token validated for user %u (id=%u)", userId, id);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return valid;
}

void RevokeTrustedDevices(uint32_t userId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ExecuteQueryOnObject(hdb, userId, L"DELETE FROM trusted_devices WHERE user_id=?");
   DBConnectionPoolReleaseConnection(hdb);
   ovlog_debug_tag(TWO_FACTOR_DEBUG_TAG, 4, L"All trusted device tokens revoked for user %u", userId);
}

// Works on the caller's connection and does not release it. A TTL of 0 deletes every token, a
// negative one deletes none, and a positive one deletes those past their time.
void CleanupTrustedDevices(db_handle_t *hdb)
{
   int32_t ttl = TrustedDeviceTTL();
   time_t now = TwoFactorNow();
   if (ttl == 0)
   {
      DBQuery(hdb, L"DELETE FROM trusted_devices");
      return;
   }
   // A TTL as large as the clock would put the cutoff at 0 or below, and no token could be older
   // than that.
   if ((ttl < 0) || (ttl >= now))
      return;
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM trusted_devices WHERE creation_time<?");
   if (statement == nullptr)
      return;
   // The strict comparison matches the validity check: at 4601 with a TTL of 3600 the cutoff is
   // 1001, so a token created at 1000 goes, while at 4600 it stays.
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(now - ttl));
   DBExecute(statement);
   DBFreeStatement(statement);
}
