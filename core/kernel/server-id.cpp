// The server's permanent identifier, kept in the metadata of the database it
// belongs to. Two servers creating it at once both end up with whatever the
// database kept.
#include "ovcore-kernel-dblock.h"
#include "ovcore-kernel-metadata.h"
#include "pooled-connection.h"

#include <ovlog.h>
#include <ovrandom.h>
#include <ovtext.h>

#include <cwchar>
#include <ctime>

uint64_t g_serverId = 0;

static const wchar_t *DEBUG_TAG = L"startup";

static void ReadStoredServerId(wchar_t *buffer, size_t size, bool fromDatabase)
{
   if (fromDatabase)
      MetaDataReadStrFromDatabase(L"ServerID", buffer, size, L"");
   else
      MetaDataReadStr(L"ServerID", buffer, size, L"");
   TrimW(buffer);
}

static uint64_t GenerateServerId()
{
   uint32_t random;
   GenerateRandomBytes(&random, sizeof(random));
   return (static_cast<uint64_t>(time(nullptr)) << 31) | (random & 0x7FFFFFFF);
}

static void StoreServerId(const wchar_t *text)
{
   PooledConnection db;
   db_statement_t *stmt = DBPrepare(db.get(), L"INSERT INTO metadata (var_name,var_value) VALUES ('ServerID',?)");
   if (stmt == nullptr)
      return;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, text, DB_BIND_STATIC);
   // A concurrent server may have inserted first; the value read back decides.
   DBExecute(stmt);
   DBFreeStatement(stmt);
}

bool InitServerId()
{
   wchar_t text[64];
   ReadStoredServerId(text, 64, false);
   if (text[0] == 0)
   {
      wchar_t generated[32];
      swprintf(generated, 32, L"%016llX", static_cast<unsigned long long>(GenerateServerId()));
      StoreServerId(generated);
      ReadStoredServerId(text, 64, true);
      if (text[0] == 0)
      {
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot store server ID in database");
         return false;
      }
      if (wcscmp(text, generated) != 0)
         ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Server ID was initialized concurrently by another server; using the stored value");
   }
   g_serverId = wcstoull(text, nullptr, 16);
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Server ID %016llX", static_cast<unsigned long long>(g_serverId));
   return true;
}
