// The numbers of KPI computation methods in kpi_methods and the registry of the providers that
// modules supply.
#include "ovcore-config-tools-kpi.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>

#include <ctime>
#include <map>

// Gives each pair of method id and version a lasting number in kpi_methods and keeps the providers
// of such methods in memory by name. RegisterComputationMethod looks the pair up and inserts a row
// with the next free number only when there is none. RegisterComputationProvider builds a
// descriptor from the provider, obtains its number that way and then adds it to the map, where
// FindComputationProvider finds it. Throughout, 0 means that there is no number.
#define KPI_DEBUG_TAG L"kpi"

namespace
{
// The number is kept beside the provider so that a lookup by name needs no database query.
struct RegisteredProvider
{
   std::shared_ptr<ComputationProvider> provider;
   uint32_t methodNumber;
};

Mutex s_kpiRegistryLock;
std::map<std::wstring, RegisteredProvider> s_kpiProviders;

// A text shorter than length comes back whole, since substr stops at its end.
std::wstring Cut(const std::wstring &text, size_t length)
{
   return text.substr(0, length);
}

constexpr size_t METHOD_ID_LENGTH = 63;
constexpr size_t VERSION_LENGTH = 31;

// Looked up as stored, cut to the columns. False when the table cannot be
// read, which is no "not found": a new row then would number the method anew.
bool FindMethodNumber(db_handle_t *hdb, const MethodDescriptor &descriptor, uint32_t *id)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT id FROM kpi_methods WHERE method_id=? AND version=?");
   if (stmt == nullptr)
      return false;
   // The cut must match the one in InsertMethod: a 70-character id is stored as its first 63, and
   // searching for all 70 would miss the row and number the method again. The named locals keep
   // the bound pointers valid until the statement is freed.
   std::wstring methodId = Cut(descriptor.methodId, METHOD_ID_LENGTH);
   std::wstring version = Cut(descriptor.version, VERSION_LENGTH);
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, methodId.c_str(), DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, version.c_str(), DB_BIND_STATIC);
   *id = 0;
   db_result_t *result = DBSelectPrepared(stmt);
   if (result != nullptr)
   {
      // No row leaves *id at 0 while the function still returns true, which is how the caller
      // tells "not registered yet" from a failed read.
      if (DBGetNumRows(result) > 0)
         *id = DBGetFieldUInt32(result, 0, 0);
      DBFreeResult(result);
   }
   DBFreeStatement(stmt);
   return result != nullptr;
}

// 0 when the highest number cannot be read.
uint32_t NextMethodNumber(db_handle_t *hdb)
{
   db_result_t *result = DBSelect(hdb, L"SELECT max(id) FROM kpi_methods");
   if (result == nullptr)
      return 0;
   // With 41 as the highest number the next is 42; in an empty table max(id) is NULL, read as 0,
   // and numbering starts at 1.
   uint32_t next = ((DBGetNumRows(result) > 0) ? DBGetFieldUInt32(result, 0, 0) : 0) + 1;
   DBFreeResult(result);
   return next;
}

bool InsertMethod(db_handle_t *hdb, uint32_t id, const MethodDescriptor &descriptor)
{
   db_statement_t *stmt = DBPrepare(
       hdb, L"INSERT INTO kpi_methods (id,method_id,version,engine,display_name,tier,coverage_level,registered_at) VALUES (?,?,?,?,?,?,?,?)");
   if (stmt == nullptr)
      return false;
   std::wstring methodId = Cut(descriptor.methodId, METHOD_ID_LENGTH);
   std::wstring version = Cut(descriptor.version, VERSION_LENGTH);
   std::wstring engine = Cut(descriptor.engine, 63);
   std::wstring displayName = Cut(descriptor.displayName, 255);
   // Going through unsigned char keeps a character above 127 from being sign-extended into a wrong
   // wide character.
   wchar_t tier[2] = {static_cast<wchar_t>(static_cast<unsigned char>(descriptor.tier)), 0};
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, id);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, methodId.c_str(), DB_BIND_STATIC);
   DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, version.c_str(), DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, engine.c_str(), DB_BIND_STATIC);
   DBBind(stmt, 5, DB_SQLTYPE_VARCHAR, displayName.c_str(), DB_BIND_STATIC);
   DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, tier, DB_BIND_STATIC);
   DBBind(stmt, 7, DB_SQLTYPE_DOUBLE, descriptor.coverageLevel);
   DBBind(stmt, 8, DB_SQLTYPE_BIGINT, static_cast<int64_t>(time(nullptr)));
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}
} // namespace

// For a known id and version the existing number is returned and the stored row stays as it is,
// even if the engine, display name, tier or coverage level differ now.
uint32_t RegisterComputationMethod(const MethodDescriptor &descriptor)
{
   // The lock spans the search, the choice of the number and the insert; without it two threads
   // could both read 41 as the highest number and both try to insert 42.
   LockGuard lock(s_kpiRegistryLock);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t id = 0;
   bool readable = FindMethodNumber(hdb, descriptor, &id);
   if (!readable)
      ovlog_write_tag(OVLOG_ERROR, KPI_DEBUG_TAG, L"Cannot register computation method %ls version %ls", descriptor.methodId.c_str(),
                      descriptor.version.c_str());
   // Inserting only after a successful read keeps a database error from giving a known method a
   // second number.
   if (readable && (id == 0))
   {
      id = NextMethodNumber(hdb);
      // A failed insert resets id, so a number that has no row in the table is not handed out.
      if ((id != 0) && !InsertMethod(hdb, id, descriptor))
         id = 0;
      if (id != 0)
         ovlog_write_tag(OVLOG_INFO, KPI_DEBUG_TAG, L"Computation method %ls version %ls registered with ID %u", descriptor.methodId.c_str(),
                         descriptor.version.c_str(), id);
      else
         ovlog_write_tag(OVLOG_ERROR, KPI_DEBUG_TAG, L"Cannot register computation method %ls version %ls", descriptor.methodId.c_str(),
                         descriptor.version.c_str());
   }
   DBConnectionPoolReleaseConnection(hdb);
   return id;
}

bool RegisterComputationProvider(const std::shared_ptr<ComputationProvider> &provider)
{
   // OR with 0x30 turns a tier from 0 to 9 into its digit character: 2 becomes 0x32, which is '2'.
   MethodDescriptor descriptor{provider->getName(),        provider->getVersion(),
                               L"kpi",                     provider->getDisplayName(),
                               static_cast<char>(provider->getTier() | 0x30), provider->getCoverageLevel()};
   LockGuard lock(s_kpiRegistryLock);
   uint32_t methodNumber = RegisterComputationMethod(descriptor);
   if (methodNumber == 0)
      return false;
   // The key is the name alone, so a second version of a registered provider is refused as well.
   // It is the full name, not the text cut for the database.
   if (s_kpiProviders.count(descriptor.methodId) != 0)
   {
      ovlog_write_tag(OVLOG_ERROR, KPI_DEBUG_TAG, L"Computation provider %ls is already registered", descriptor.methodId.c_str());
      return false;
   }
   s_kpiProviders[descriptor.methodId] = RegisteredProvider{provider, methodNumber};
   ovlog_write_tag(OVLOG_INFO, KPI_DEBUG_TAG, L"Computation provider %ls version %ls registered", descriptor.methodId.c_str(),
                   descriptor.version.c_str());
   return true;
}

// When the name is unknown, *methodNumber is left untouched, so the caller must test the returned
// pointer first. The shared pointer is copied under the lock and keeps the provider alive for the
// caller afterwards.
std::shared_ptr<ComputationProvider> FindComputationProvider(const wchar_t *name, uint32_t *methodNumber)
{
   LockGuard lock(s_kpiRegistryLock);
   auto entry = s_kpiProviders.find(name);
   if (entry == s_kpiProviders.end())
      return nullptr;
   if (methodNumber != nullptr)
      *methodNumber = entry->second.methodNumber;
   return entry->second.provider;
}
