// Conversion of stored certificate mappings from public keys to public key
// fingerprints. The server of a database that never had the conversion may
// already have written fingerprints, so a text of exactly 64 hexadecimal
// digits is taken as one and kept rather than decoded as a key.
#include "shared-routines.h"
#include "../dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <ovtext.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <cwctype>
#include <memory>
#include <vector>

namespace
{
const size_t FINGERPRINT_LENGTH = SHA256_DIGEST_LENGTH * 2;

bool IsFingerprint(const wchar_t *text)
{
   size_t length = wcslen(text);
   if (length != FINGERPRINT_LENGTH)
      return false;
   for (size_t i = 0; i < length; i++)
   {
      if (!iswxdigit(text[i]))
         return false;
   }
   return true;
}

// The fingerprint of the PKCS#1 RSA key the hexadecimal text holds; false when it holds none.
bool FingerprintOfKey(const wchar_t *hexKey, wchar_t (&fingerprint)[FINGERPRINT_LENGTH + 1])
{
   size_t size = wcslen(hexKey) / 2;
   if (size == 0)
      return false;
   std::vector<BYTE> der(size);
   size = StrToBinW(hexKey, der.data(), size);
   const unsigned char *in = der.data();
   std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PublicKey(EVP_PKEY_RSA, nullptr, &in, static_cast<long>(size)),
                                                            EVP_PKEY_free);
   if (key == nullptr)
      return false;
   int length = i2d_PUBKEY(key.get(), nullptr);
   if (length <= 0)
      return false;
   std::vector<unsigned char> info(static_cast<size_t>(length));
   unsigned char *out = info.data();
   if (i2d_PUBKEY(key.get(), &out) != length)
      return false;
   unsigned char hash[SHA256_DIGEST_LENGTH];
   SHA256(info.data(), info.size(), hash);
   BinToStrW(hash, sizeof(hash), fingerprint);
   return true;
}

// One row's mapping; false when its update failed and -X is not set.
bool ConvertMapping(db_result_t *rows, int row, db_statement_t *update, int sqlType, const wchar_t *kind)
{
   std::unique_ptr<wchar_t, decltype(&MemFree)> data(DBGetField(rows, row, 1, nullptr, 0), MemFree);
   if (data == nullptr)
      return true;
   TrimW(data.get());
   if ((data.get()[0] == 0) || IsFingerprint(data.get()))
      return true;
   uint32_t id = DBGetFieldUInt32(rows, row, 0);
   wchar_t fingerprint[FINGERPRINT_LENGTH + 1];
   bool converted = FingerprintOfKey(data.get(), fingerprint);
   if (!converted)
      WriteToTerminalEx(L"WARNING: public key certificate mapping for %ls [%u] cannot be converted to public key fingerprint and was removed\n",
                        kind, id);
   DBBind(update, 1, sqlType, converted ? fingerprint : nullptr, DB_BIND_STATIC);
   DBBind(update, 2, DB_SQLTYPE_INTEGER, id);
   return RunUnderSavepoint([update] { return SQLExecute(update); }, StatementKind::Checked);
}
} // namespace

bool ConvertPublicKeyMappings(const wchar_t *selectQuery, const wchar_t *updateStatement, int sqlType, const wchar_t *kind)
{
   db_result_t *rows = SQLSelect(selectQuery);
   if (rows == nullptr)
      return false;
   db_statement_t *update = DBPrepare(g_dbHandle, updateStatement, false);
   if (update == nullptr)
   {
      DBFreeResult(rows);
      return false;
   }
   bool success = true;
   int count = DBGetNumRows(rows);
   for (int row = 0; (row < count) && success; row++)
      success = ConvertMapping(rows, row, update, sqlType, kind);
   DBFreeStatement(update);
   DBFreeResult(rows);
   return success;
}
