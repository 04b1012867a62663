// Server modules: the path a module name gives, loading with and without metadata, refused modules
// reported once and unloaded, and hooks reaching the modules in list order.
#include "capturing-console.h"
#include "log-capture.h"

#include "ovcore-kernel-config.h"
#include "ovcore-kernel-modules.h"

#include <ovdirs.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace
{
const wchar_t *const TEST_MODULE_DIR = L"" SERVER_MODULE_TEST_DIR;

bool IsLibraryLoaded(const char *name)
{
   std::string path = std::string(SERVER_MODULE_TEST_DIR "/") + name;
   void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
   if (handle != nullptr)
      dlclose(handle);
   return handle != nullptr;
}

template <typename T> T *ModuleVariable(const OVMODULE &module, const char *name)
{
   return static_cast<T *>(dlsym(module.handle, name));
}

// The module list only grows, so each test looks at what its own load added.
class ModuleLoaderTest : public testing::Test
{
 protected:
   LogCapture m_log{0};
   int m_listSizeBefore = 0;

   void SetUp() override
   {
      wcslcpy(g_orvanedLibDir, TEST_MODULE_DIR, MAX_PATH);
      m_listSizeBefore = g_moduleList.size();
   }

   static bool load(std::initializer_list<const wchar_t *> entries)
   {
      g_moduleLoadList.clear();
      for (const wchar_t *entry : entries)
         g_moduleLoadList.add(entry);
      return LoadServerModules();
   }

   int added() const { return g_moduleList.size() - m_listSizeBefore; }
   const OVMODULE &lastModule() const { return *g_moduleList.get(g_moduleList.size() - 1); }
};
} // namespace

TEST(ModulePath, NameRules)
{
   wcslcpy(g_orvanedLibDir, L"/opt/orvane/lib", MAX_PATH);
   struct Case
   {
      const wchar_t *name;
      const wchar_t *path;
   } cases[] = {
       {L"RESTAPI", L"/opt/orvane/lib/RESTAPI.ovm"},
       {L"x.dll", L"/opt/orvane/lib/x.dll"},
       {L"ab", L"/opt/orvane/lib/ab.ovm"},
       {L"Upper.OVM", L"/opt/orvane/lib/Upper.OVM"},
       {L"X.DLL", L"/opt/orvane/lib/X.DLL"},
       {L"lib.so", L"/opt/orvane/lib/lib.so.ovm"},
       {L".ovm", L"/opt/orvane/lib/.ovm"},
       {L"./mods/aikit", L"./mods/aikit.ovm"},
       {L"/usr/lib/x/otlp.ovm", L"/usr/lib/x/otlp.ovm"},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(GetServerModulePath(c.name).cstr(), c.path) << c.name;

   g_orvanedLibDir[0] = 0;
   wchar_t installed[MAX_PATH];
   GetOrvaneDirectory(ovDirLibraries, installed);
   EXPECT_EQ(GetServerModulePath(L"RESTAPI"), String(installed) + L"/RESTAPI.ovm");
}

TEST_F(ModuleLoaderTest, LoadsModuleWithDescriptorAndMetadata)
{
   ASSERT_TRUE(load({L"", L"   ", L"  TESTMOD  "}));
   ASSERT_EQ(added(), 1);
   const OVMODULE &module = lastModule();
   EXPECT_EQ(module.size, sizeof(OVMODULE));
   EXPECT_STREQ(module.name, L"TESTMOD");
   EXPECT_NE(module.handle, nullptr);
   EXPECT_TRUE(IsLibraryLoaded("TESTMOD.ovm"));
   ASSERT_NE(module.metadata, nullptr);
   EXPECT_STREQ(module.metadata->name, "TESTMOD");
   EXPECT_EQ(*ModuleVariable<const Config *>(module, "testModuleConfig"), &g_serverConfig);
   EXPECT_EQ(m_log.messages(), std::vector<std::wstring>{L"I [modules] Server module TESTMOD loaded successfully"});
}

TEST_F(ModuleLoaderTest, ModuleWithoutMetadataLoads)
{
   ASSERT_TRUE(load({L"NOMETA,0"}));
   ASSERT_EQ(added(), 1);
   EXPECT_STREQ(lastModule().name, L"NOMETA");
   EXPECT_EQ(lastModule().metadata, nullptr);
}

// The server prints and compares module names, so one that fills the whole
// field is cut to leave room for the terminator.
TEST_F(ModuleLoaderTest, NameWithoutTerminatorIsCut)
{
   ASSERT_TRUE(load({L"LONGNAME"}));
   ASSERT_EQ(added(), 1);
   std::wstring name(MAX_MODULE_NAME - 1, L'X');
   EXPECT_EQ(lastModule().name, name);
   EXPECT_EQ(m_log.messages(), std::vector<std::wstring>{L"I [modules] Server module " + name + L" loaded successfully"});
}

// Each refused module is reported once and unloaded. An optional one lets
// the loader go on to the next entry; a required one ends the load.
TEST_F(ModuleLoaderTest, RefusedModules)
{
   struct Case
   {
      const wchar_t *entry;
      const char *library; // null when it never loaded
      bool required;
      std::wstring error;
   } cases[] = {
       {L"MISSING,0", nullptr, false, L"E [modules] Unable to load module \"MISSING\" (" SERVER_MODULE_TEST_DIR "/MISSING.ovm"},
       {L"MISSING", nullptr, true, L"E [modules] Unable to load module \"MISSING\" ("},
       {L"MISSING,1", nullptr, true, L"E [modules] Unable to load module \"MISSING\" ("},
       {L"MISSING, ", nullptr, true, L"E [modules] Unable to load module \"MISSING\" ("},
       {L"NOREG,n", "NOREG.ovm", false, L"E [modules] Unable to find entry point in server module \"NOREG\""},
       {L"REGFAIL , N", "REGFAIL.ovm", false, L"E [modules] Registration of server module \"REGFAIL\" failed"},
       {L"REGFAIL,yes", "REGFAIL.ovm", true, L"E [modules] Registration of server module \"REGFAIL\" failed"},
       {L"NOSIZE,0", "NOSIZE.ovm", false,
        L"E [modules] Module \"NOSIZE\" has invalid magic number - probably it was compiled for different Orvane server version"},
       {L"INITFAIL,0", "INITFAIL.ovm", false, L"E [modules] Initialization of server module \"INITFAIL\" failed"},
       {L"INITFAIL", "INITFAIL.ovm", true, L"E [modules] Initialization of server module \"INITFAIL\" failed"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.entry)));
      m_log.clear();
      int sizeBefore = g_moduleList.size();

      EXPECT_EQ(load({c.entry, L"TESTMOD"}), !c.required);

      std::vector<std::wstring> lines = m_log.messages();
      ASSERT_GE(lines.size(), 1u);
      EXPECT_EQ(lines[0].substr(0, c.error.size()), c.error) << lines[0];
      if (c.required)
      {
         EXPECT_EQ(lines.size(), 1u);
         EXPECT_EQ(g_moduleList.size(), sizeBefore);
      }
      else
      {
         EXPECT_EQ(lines, (std::vector<std::wstring>{lines[0], L"I [modules] Server module TESTMOD loaded successfully"}));
         EXPECT_EQ(g_moduleList.size(), sizeBefore + 1);
      }
      if (c.library != nullptr)
      {
         EXPECT_FALSE(IsLibraryLoaded(c.library));
      }
   }
}

TEST_F(ModuleLoaderTest, HooksReachModulesInListOrder)
{
   ASSERT_TRUE(load({L"TESTMOD", L"NOMETA", L"TESTMOD"}));
   int entriesOfTestModule = 0;
   for (const OVMODULE &module : g_moduleList)
      entriesOfTestModule += (module.handle == lastModule().handle) ? 1 : 0;
   int *started = ModuleVariable<int>(lastModule(), "testModuleServerStartedCalls");
   int *shutdown = ModuleVariable<int>(lastModule(), "testModuleShutdownCalls");
   int startedBefore = *started;
   int shutdownBefore = *shutdown;

   CallModulesServerStarted();
   EXPECT_EQ(*started, startedBefore + entriesOfTestModule);

   CapturingConsole console;
   EXPECT_TRUE(CallModulesConsoleCommand(L"testmod ping", &console));
   EXPECT_EQ(console.output, L"pong from TESTMOD\n");
   console.output.clear();
   EXPECT_TRUE(CallModulesConsoleCommand(L"nometa ping", &console));
   EXPECT_EQ(console.output, L"pong from NOMETA\n");
   console.output.clear();
   EXPECT_FALSE(CallModulesConsoleCommand(L"nobody ping", &console));
   EXPECT_EQ(console.output, L"");

   SetServerFlag(AF_SHUTDOWN);
   CallModulesServerStarted();
   EXPECT_FALSE(CallModulesConsoleCommand(L"testmod ping", &console));
   CallModulesShutdown();
   ClearServerFlag(AF_SHUTDOWN);
   EXPECT_EQ(*started, startedBefore + entriesOfTestModule);
   EXPECT_EQ(console.output, L"");
   EXPECT_EQ(*shutdown, shutdownBefore + entriesOfTestModule);
}

namespace
{
std::vector<std::string> s_commandCalls;

// Handlers that note their call and answer as their names say.
int Declines(uint32_t, OVCPMessage *, MobileDeviceSession *)
{
   s_commandCalls.push_back("declines");
   return -1;
}
int KeepsRequest(uint32_t, OVCPMessage *, MobileDeviceSession *)
{
   s_commandCalls.push_back("keeps");
   return 1;
}
int Answers(uint32_t command, OVCPMessage *, MobileDeviceSession *)
{
   s_commandCalls.push_back("answers " + std::to_string(command));
   return 0;
}
} // namespace

TEST(MobileDeviceCommandHook, TheFirstModuleInLoadOrderThatTakesTheCommandWins)
{
   using Handler = int (*)(uint32_t, OVCPMessage *, MobileDeviceSession *);
   struct Case
   {
      const char *description;
      std::vector<Handler> handlers; // null: a module without the hook
      int result;
      std::vector<std::string> calls;
   };
   const Case cases[] = {
       {"no module has the hook", {nullptr}, -1, {}},
       {"every module declines", {Declines, nullptr, Declines}, -1, {"declines", "declines"}},
       {"an answer stops the walk", {Declines, Answers, KeepsRequest}, 0, {"declines", "answers 9000"}},
       {"the taker keeps the request", {KeepsRequest, Answers}, 1, {"keeps"}},
   };
   int listSizeBefore = g_moduleList.size();
   for (const Case &c : cases)
   {
      for (Handler handler : c.handlers)
         g_moduleList.addPlaceholder()->pfMobileDeviceCommandHandler = handler;
      s_commandCalls.clear();
      EXPECT_EQ(CallModulesMobileDeviceCommand(9000, nullptr, nullptr), c.result) << c.description;
      EXPECT_EQ(s_commandCalls, c.calls) << c.description;

      SetServerFlag(AF_SHUTDOWN);
      s_commandCalls.clear();
      EXPECT_EQ(CallModulesMobileDeviceCommand(9000, nullptr, nullptr), -1) << c.description << ", shutting down";
      EXPECT_TRUE(s_commandCalls.empty()) << c.description << ", shutting down";
      ClearServerFlag(AF_SHUTDOWN);
      while (g_moduleList.size() > listSizeBefore)
         g_moduleList.remove(g_moduleList.size() - 1);
   }
}
