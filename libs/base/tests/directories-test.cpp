// Installation folders: the defaults follow where the executable and the library lie, and the
// environment variables and the data folder setting move them.
#include <gtest/gtest.h>
#include "ovdirs.h"

#include <climits>
#include <string>
#include <unistd.h>

namespace
{
// Passes no size, so the buffer must have the MAX_PATH characters the function then counts on.
std::wstring Folder(OrvaneDirectoryType type)
{
   wchar_t buffer[MAX_PATH];
   GetOrvaneDirectory(type, buffer);
   return buffer;
}

// Widens byte by byte, which is right for ASCII paths only.
std::wstring Wide(const std::string &s)
{
   return std::wstring(s.begin(), s.end());
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv
{
   std::string m_name;
   std::string m_old;
   // Kept apart from m_old, because a variable set to an empty text must be restored as empty, not
   // removed.
   bool m_had;

public:
   ScopedEnv(const char *name, const char *value) : m_name(name)
   {
      const char *old = getenv(name);
      m_had = (old != nullptr);
      // The old text is copied before the change below, as setenv and unsetenv may invalidate the
      // pointer getenv returned.
      if (m_had)
         m_old = old;
      if (value != nullptr)
         setenv(name, value, 1);
      else
         unsetenv(name);
   }
   ~ScopedEnv()
   {
      if (m_had)
         setenv(m_name.c_str(), m_old.c_str(), 1);
      else
         unsetenv(m_name.c_str());
   }
};
} // namespace

TEST(Directories, DefaultsFollowTheBuildOrInstallTree)
{
   // All five overrides are removed first, or a variable in the tester's own shell would hide the
   // defaults.
   ScopedEnv bin("ORVANE_BINDIR", nullptr), lib("ORVANE_LIBDIR", nullptr), share("ORVANE_SHAREDIR", nullptr),
      data("ORVANE_DATADIR", nullptr), conf("ORVANE_CONFDIR", nullptr);

   char exe[PATH_MAX];
   // readlink adds no terminator, so one byte is held back for the zero written after the length
   // check.
   ssize_t len = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
   ASSERT_GT(len, 0);
   exe[len] = 0;
   std::string exeFolder(exe, strrchr(exe, '/'));
   EXPECT_EQ(Folder(ovDirBinaries), Wide(exeFolder));

   std::wstring libFolder = Folder(ovDirLibraries);
   std::string narrowLib(libFolder.begin(), libFolder.end());
   EXPECT_EQ(access((narrowLib + "/liborvane.so").c_str(), F_OK), 0) << narrowLib << ": drivers are looked up beside the library";
   // The shared folder is derived from the library's parent: a library in /usr/lib would give
   // /usr/share/orvane.
   std::wstring prefix = libFolder.substr(0, libFolder.rfind(L'/'));
   EXPECT_EQ(Folder(ovDirShared), prefix + L"/share/orvane");

   EXPECT_EQ(Folder(ovDirData), L"/var/lib/orvane");
   EXPECT_EQ(Folder(ovDirConfiguration), L"/etc");
}

TEST(Directories, EnvironmentAndDataOverrides)
{
   struct Case
   {
      const char *variable;
      OrvaneDirectoryType type;
   } cases[] = {
      {"ORVANE_BINDIR", ovDirBinaries}, {"ORVANE_DATADIR", ovDirData},   {"ORVANE_CONFDIR", ovDirConfiguration},
      {"ORVANE_LIBDIR", ovDirLibraries}, {"ORVANE_SHAREDIR", ovDirShared},
   };
   for (const auto &c : cases)
   {
      // Any number of trailing slashes is dropped, so callers can append a slash and a name. The
      // object ends with each pass, so only one variable is overridden at a time.
      ScopedEnv env(c.variable, "/opt/orvane/x//");
      EXPECT_EQ(Folder(c.type), L"/opt/orvane/x") << c.variable;
   }

   // The folder set by the program wins over the variable while both exist.
   ScopedEnv env("ORVANE_DATADIR", "/srv/from-env");
   SetOrvaneDataDirectory(L"/srv/from-config");
   EXPECT_EQ(Folder(ovDirData), L"/srv/from-config");
   // Null withdraws the setting, which brings the variable back into force and keeps the override
   // from reaching later tests in this process.
   SetOrvaneDataDirectory(nullptr);
   EXPECT_EQ(Folder(ovDirData), L"/srv/from-env");

   // Five places hold four characters and the terminator, so /srv/from-env is cut to /srv without
   // writing past the end.
   wchar_t small[5];
   GetOrvaneDirectory(ovDirData, small, countof(small));
   EXPECT_STREQ(small, L"/srv");
}
