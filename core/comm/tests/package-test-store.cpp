// A stored package for the package tests: its row in `agent_pkg` and its file in the data
// folder's packages.
#include "package-test-store.h"

#include "core-db-environment.h"

#include <ovrcc.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>

PackageDetails AddStoredPackage(const std::string &dataFolder, uint32_t id, const wchar_t *type, const wchar_t *platform,
                                const wchar_t *version, const char *file)
{
   wchar_t sql[512];
   swprintf(sql, 512,
            L"INSERT INTO agent_pkg (pkg_id,pkg_name,version,description,platform,pkg_file,pkg_type,command) "
            L"VALUES (%u,'tool','%ls','a tool','%ls','%hs','%ls','install.sh')",
            id, version, platform, file, type);
   ExecuteSQL(sql);
   GetPackageFolder();
   std::ofstream(dataFolder + "/packages/" + file) << "package " << file;
   PackageDetails details;
   EXPECT_EQ(GetPackageDetails(id, &details), static_cast<uint32_t>(RCC_SUCCESS));
   return details;
}
