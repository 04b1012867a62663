// net-snmp's command-line tools keep state (their engine ID and boot count)
// in a persistent folder, by default the machine's own. Test processes
// running side by side would rewrite that one file at once, and the tools
// then fail at random; they would change the machine's state too. Each test
// process that runs the tools gives them a folder of its own, read for no
// configuration and removed at exit.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct PrivateSnmpToolFolder
{
   std::string path;

   PrivateSnmpToolFolder()
   {
      char name[] = "/tmp/ovsnmp-tools-XXXXXX";
      if (mkdtemp(name) == nullptr)
         return;
      path = name;
      setenv("SNMP_PERSISTENT_DIR", name, 1);
      setenv("SNMPCONFPATH", name, 1);
   }
   ~PrivateSnmpToolFolder()
   {
      if (!path.empty())
         std::filesystem::remove_all(path);
   }
};

inline void UsePrivateSnmpToolState()
{
   static const PrivateSnmpToolFolder folder;
   ASSERT_FALSE(folder.path.empty()) << "no private folder for the net-snmp tools' state";
}
