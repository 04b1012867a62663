// Driver loading: a bare name or one with ".ddr" is found in the library folder, or beside the
// libraries without that setting; unknown drivers fail, and a failed connect gives its reason.
#include "db-test-backend.h"

TEST(DriverLoaderTest, NamesResolveInTheLibraryFolder)
{
   ASSERT_TRUE(DBInit());
   for (const wchar_t *name : {L"sqlite", L"sqlite.ddr"})
   {
      db_driver_t *driver = DBLoadDriver(name, nullptr, nullptr, nullptr);
      ASSERT_NE(driver, nullptr) << Narrow(name);
      EXPECT_STREQ(DBGetDriverName(driver), "SQLITE");
      DBUnloadDriver(driver);
   }
   EXPECT_EQ(DBLoadDriver(L"no-such-driver", nullptr, nullptr, nullptr), nullptr);
   EXPECT_EQ(DBLoadDriver(L"/nonexistent/folder/sqlite.ddr", nullptr, nullptr, nullptr), nullptr);
}

TEST(DriverLoaderTest, ConnectFailureGivesReason)
{
   db_driver_t *driver = DBLoadDriver(L"pgsql", nullptr, nullptr, nullptr);
   ASSERT_NE(driver, nullptr);
   EXPECT_STREQ(DBGetDriverName(driver), "PGSQL");
   wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
   // Port 1 on loopback refuses at once.
   EXPECT_EQ(DBConnect(driver, L"127.0.0.1:1", L"x", L"x", L"", nullptr, error), nullptr);
   EXPECT_NE(error[0], 0);
   DBUnloadDriver(driver);
}

TEST(DriverLoaderTest, WithoutLibraryFolderSettingDriversAreFoundBesideTheLibraries)
{
   const char *setting = getenv("ORVANE_LIBDIR");
   std::string saved = (setting != nullptr) ? setting : "";
   unsetenv("ORVANE_LIBDIR");
   db_driver_t *driver = DBLoadDriver(L"sqlite", nullptr, nullptr, nullptr);
   if (!saved.empty())
      setenv("ORVANE_LIBDIR", saved.c_str(), 1);
   ASSERT_NE(driver, nullptr);
   DBUnloadDriver(driver);
}
