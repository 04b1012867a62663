// Removing a package from the store: its row, its file, and the jobs still
// waiting to deploy it. The row goes in a transaction that commits only once
// the file is gone, so that neither a refused delete of the row nor a file
// that cannot be deleted leaves the row without its file.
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

static bool DeletePackageRow(db_handle_t *hdb, uint32_t id)
{
   bool success = false;
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM agent_pkg WHERE pkg_id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
      success = DBExecute(statement);
      DBFreeStatement(statement);
   }
   return success;
}

static uint32_t DeletePackage(db_handle_t *hdb, uint32_t id, const String &fileName)
{
   if (!DBBegin(hdb))
      return RCC_DB_FAILURE;
   if (!DeletePackageRow(hdb, id))
   {
      DBRollback(hdb);
      return RCC_DB_FAILURE;
   }
   if (!DeletePackageFile(fileName))
   {
      DBRollback(hdb);
      ovlog_debug_tag(DEBUG_TAG, 4, L"Cannot delete package file \"%ls\" (package ID = %u)", fileName.cstr(), id);
      return RCC_IO_ERROR;
   }
   if (DBCommit(hdb))
      return RCC_SUCCESS;
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Package file \"%ls\" was deleted, but the package's row [%u] could not be", fileName.cstr(), id);
   return RCC_DB_FAILURE;
}

uint32_t UninstallPackage(uint32_t id)
{
   PackageDetails package;
   uint32_t rcc = GetPackageDetails(id, &package);
   if (rcc != RCC_SUCCESS)
      return rcc;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   rcc = DeletePackage(hdb, id, package.packageFile);
   DBConnectionPoolReleaseConnection(hdb);
   if (rcc != RCC_SUCCESS)
      return rcc;
   ovlog_debug_tag(DEBUG_TAG, 4, L"Package [%u] \"%ls\" deleted from server", id, package.name);
   int cancelled = CancelPackageJobsOnRemoval(id);
   if (cancelled > 0)
      ovlog_debug_tag(DEBUG_TAG, 4, L"Cancelled %d pending deployment job(s) for removed package [%u]", cancelled, id);
   return RCC_SUCCESS;
}
