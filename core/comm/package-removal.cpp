// Removing a package from the store: its file, its row, and the jobs still
// waiting to deploy it.
#include "ovcore-comm-package-jobs.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <filesystem>

#define DEBUG_TAG L"packages"

// A stored name that could leave the folder names no file of the store, so
// there is nothing of the package to delete outside the row.
static bool DeletePackageFile(const String &fileName)
{
   String path;
   if (!GetPackageFilePath(fileName.cstr(), &path))
      return true;
   std::error_code error;
   std::filesystem::remove(path.cstr(), error);
   return !error;
}

static bool DeletePackageRow(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = false;
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM agent_pkg WHERE pkg_id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
      success = DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

uint32_t UninstallPackage(uint32_t id)
{
   PackageDetails package;
   uint32_t rcc = GetPackageDetails(id, &package);
   if (rcc != RCC_SUCCESS)
      return rcc;
   const String &fileName = package.packageFile;
   if (!DeletePackageFile(fileName))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Cannot delete package file \"%ls\" (package ID = %u)", fileName.cstr(), id);
      return RCC_IO_ERROR;
   }
   if (!DeletePackageRow(id))
      return RCC_DB_FAILURE;
   ovlog_debug_tag(DEBUG_TAG, 4, L"Package [%u] \"%ls\" deleted from server", id, package.name);
   int cancelled = CancelPackageJobsOnRemoval(id);
   if (cancelled > 0)
      ovlog_debug_tag(DEBUG_TAG, 4, L"Cancelled %d pending deployment job(s) for removed package [%u]", cancelled, id);
   return RCC_SUCCESS;
}
