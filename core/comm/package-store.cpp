// The rows of "agent_pkg".
#include "ovcore-comm-packages.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

#define DEBUG_TAG L"packages"

bool IsPackageInstalled(const wchar_t *name, const wchar_t *version, const wchar_t *platform)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool found = false;
   db_statement_t *statement = DBPrepare(hdb, L"SELECT pkg_id FROM agent_pkg WHERE pkg_name=? AND version=? AND platform=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, version, DB_BIND_STATIC);
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, platform, DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         found = DBGetNumRows(result) > 0;
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return found;
}

bool IsValidPackageId(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool found = IsDatabaseRecordExist(hdb, L"agent_pkg", L"pkg_id", id);
   DBConnectionPoolReleaseConnection(hdb);
   return found;
}

bool IsDuplicatePackageFileName(const wchar_t *fileName)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool found = IsDatabaseRecordExist(hdb, L"agent_pkg", L"pkg_file", fileName);
   DBConnectionPoolReleaseConnection(hdb);
   return found;
}

uint32_t GetPackageDetails(uint32_t id, PackageDetails *details)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t rcc = RCC_DB_FAILURE;
   db_statement_t *statement =
       DBPrepare(hdb, L"SELECT platform,pkg_file,pkg_type,pkg_name,version,command,description FROM agent_pkg WHERE pkg_id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
         {
            details->id = id;
            DBGetField(result, 0, 0, details->platform, 64);
            details->packageFile = DBGetFieldAsString(result, 0, 1);
            DBGetField(result, 0, 2, details->type, 16);
            DBGetField(result, 0, 3, details->name, 64);
            DBGetField(result, 0, 4, details->version, 32);
            details->command = DBGetFieldAsString(result, 0, 5);
            details->description = DBGetFieldAsString(result, 0, 6);
            rcc = RCC_SUCCESS;
         }
         else
         {
            ovlog_debug_tag(DEBUG_TAG, 5, L"GetPackageDetails: invalid package id %u", id);
            rcc = RCC_INVALID_PACKAGE_ID;
         }
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return rcc;
}

static PackageDetails *PackageFromRow(db_result_t *result, int row)
{
   auto package = new PackageDetails();
   package->id = DBGetFieldUInt32(result, row, 0);
   DBGetField(result, row, 1, package->type, 16);
   DBGetField(result, row, 2, package->name, 64);
   DBGetField(result, row, 3, package->version, 32);
   DBGetField(result, row, 4, package->platform, 64);
   package->packageFile = DBGetFieldAsString(result, row, 5);
   package->command = DBGetFieldAsString(result, row, 6);
   package->description = DBGetFieldAsString(result, row, 7);
   return package;
}

ObjectArray<PackageDetails> *GetAllPackages(const wchar_t *platform, const wchar_t *type)
{
   StringBuffer query(L"SELECT pkg_id,pkg_type,pkg_name,version,platform,pkg_file,command,description FROM agent_pkg");
   if (platform != nullptr)
      query.append(L" WHERE platform=?");
   if (type != nullptr)
      query.append((platform != nullptr) ? L" AND pkg_type=?" : L" WHERE pkg_type=?");

   auto packages = new ObjectArray<PackageDetails>(16, 16, Ownership::True);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, query.cstr());
   if (statement != nullptr)
   {
      int position = 1;
      if (platform != nullptr)
         DBBind(statement, position++, DB_SQLTYPE_VARCHAR, platform, DB_BIND_STATIC);
      if (type != nullptr)
         DBBind(statement, position++, DB_SQLTYPE_VARCHAR, type, DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         int count = DBGetNumRows(result);
         for (int row = 0; row < count; row++)
            packages->add(PackageFromRow(result, row));
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return packages;
}
