// The configuration file's location: a path given wins, then the ORVANED_CONFIG variable, then
// the file in the configuration folder.
#include <gtest/gtest.h>
#include "ovdirs.h"

#include <cstdlib>

TEST(ConfigLocation, OptionThenEnvironmentThenConfigurationFolder)
{
   // The text {search} and an empty text both count as no path given, so the lookup moves on to
   // the environment.
   struct Case
   {
      const wchar_t *given;
      const char *environment;
      const wchar_t *expected;
   } cases[] = {
      { L"/opt/x.conf", "/env/ignored.conf", L"/opt/x.conf" },
      { L"{search}", "/env/orvaned.conf", L"/env/orvaned.conf" },
      { L"", "/env/orvaned.conf", L"/env/orvaned.conf" },
      { L"{search}", nullptr, L"/test-conf/orvaned.conf" },
   };
   setenv("ORVANE_CONFDIR", "/test-conf", 1);
   for (const auto &c : cases)
   {
      // The variable outlives a pass of the loop. Without the unset, the last row would still find
      // /env/orvaned.conf from the row before it.
      if (c.environment != nullptr)
         setenv("ORVANED_CONFIG", c.environment, 1);
      else
         unsetenv("ORVANED_CONFIG");
      // The buffer is both input and output: the resolved path replaces the given one.
      wchar_t path[MAX_PATH];
      wcscpy(path, c.given);
      ResolveConfigFileLocation(path, MAX_PATH);
      EXPECT_STREQ(path, c.expected) << c.given;
   }
   unsetenv("ORVANED_CONFIG");
   unsetenv("ORVANE_CONFDIR");
}
