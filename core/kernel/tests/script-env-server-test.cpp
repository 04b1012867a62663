// The server's script environment: no file access unless the flag allows
// it, the server's function sets as the flags and the caller ask, print only
// to a console, and every run given the persistent storage and the modules'
// VM hooks.
#include <gtest/gtest.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovsl-compiler.h>
#include <ovsl-vm.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>
#include <memory>
#include <string>
#include <vector>

static std::string Narrow(const wchar_t *text)
{
   std::string result;
   for (const wchar_t *p = text; *p != 0; p++)
      result += static_cast<char>(*p);
   return result;
}

TEST(ServerScriptEnvironment, HasNoFileModule)
{
   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM("import IO;\nreturn IO::FileAccess(\"/\", 0);\n", new OVSL_ServerEnv(), &diag));
   EXPECT_EQ(vm, nullptr);
   EXPECT_NE(Narrow(diag.errorText.cstr()).find("module not found"), std::string::npos) << Narrow(diag.errorText.cstr());

   vm.reset(OVSLCompileAndCreateVM("import Math;\nreturn Math::Abs(-2);\n", new OVSL_ServerEnv(), &diag));
   ASSERT_NE(vm, nullptr) << Narrow(diag.errorText.cstr());
   ASSERT_TRUE(vm->run());
   EXPECT_EQ(vm->getResult()->getValueAsInt32(), 2);
}

// Scripts name sensor device classes and state bits by their constants.
TEST(ServerScriptEnvironment, KnowsTheSensorConstants)
{
   struct Case
   {
      const char *constant;
      int32_t value;
   };
   const Case cases[] = {
       {"SensorDeviceClass::Other", 0},        {"SensorDeviceClass::UPS", 1},         {"SensorDeviceClass::TemperatureAndHumidity", 6},
       {"SensorDeviceClass::Smoke", 11},       {"SensorState::Unreachable", 1},       {"SensorState::NetworkPathProblem", 2},
       {"SensorState::MODBUSUnreachable", 0x800000},
   };
   for (const Case &c : cases)
   {
      OVSL_CompilationDiagnostic diag;
      std::string source = std::string("return ") + c.constant + ";\n";
      std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(source.c_str(), new OVSL_ServerEnv(), &diag));
      ASSERT_NE(vm, nullptr) << c.constant << ": " << Narrow(diag.errorText.cstr());
      ASSERT_TRUE(vm->run()) << c.constant;
      EXPECT_EQ(vm->getResult()->getValueAsInt32(), c.value) << c.constant;
   }
}

namespace
{
bool Has(const OVSL_ServerEnv &env, const char *name)
{
   return env.findFunction(OVSL_Identifier(name)) != nullptr;
}

std::string Answer(OVSL_Environment *env, const char *source)
{
   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(source, env, &diag));
   if (vm == nullptr)
      return "compile: " + Narrow(diag.errorText.cstr());
   if (!vm->run())
      return "run: " + Narrow(vm->getErrorText());
   return Narrow(vm->getResult()->getValueAsCString());
}

class ConsoleLines : public ServerConsole
{
 public:
   ConsoleLines() : ServerConsole(true) {}
   void write(const wchar_t *text) override { written += Narrow(text) + "|"; }
   std::string written;
};

int s_envHooks = 0;
int s_vmHooks = 0;
} // namespace

// The container set only while its flag is set, the file functions only
// while theirs is, the SQL set only when asked for; the flags are read when
// an environment is built, and the general set is always there.
TEST(ServerScriptEnvironment, RegistersTheServerSetsTheFlagsAndTheCallerAskFor)
{
   struct
   {
      const char *what;
      bool containerFlag;
      bool fileFlag;
      bool sql;
   } cases[] = {
       {"the defaults", true, false, false},
       {"no container functions", false, false, false},
       {"with SQL and files", false, true, true},
       {"container functions back", true, false, true},
   };
   for (const auto &c : cases)
   {
      SetServerFlag(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS, c.containerFlag);
      SetServerFlag(AF_ENABLE_OVSL_FILE_IO_FUNCTIONS, c.fileFlag);
      OVSL_ServerEnv env(c.sql);
      EXPECT_EQ(Has(env, "BindObject"), c.containerFlag) << c.what;
      EXPECT_EQ(Has(env, "SQLQuery"), c.sql) << c.what;
      EXPECT_TRUE(Has(env, "FindAlarmById")) << c.what;
      std::string io = Answer(new OVSL_ServerEnv(), "import IO;\nreturn 1;\n");
      EXPECT_EQ(io == "1", c.fileFlag) << c.what << ": " << io;
   }
   SetServerFlag(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS);
   ClearServerFlag(AF_ENABLE_OVSL_FILE_IO_FUNCTIONS);
}

TEST(ServerScriptEnvironment, PrintWritesOnlyToAConsole)
{
   OVSL_ServerEnv env;
   testing::internal::CaptureStdout();
   testing::internal::CaptureStderr();
   env.print(L"lost");
   env.print(nullptr);
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

   ConsoleLines console;
   env.setConsole(&console);
   env.print(L"one");
   env.print(nullptr);
   env.print(L"");
   EXPECT_EQ(console.written, "one|(null)||");
}

// Every run of every VM reaches the shared persistent storage and the
// modules' VM hooks; once shutdown has begun the modules are left out of
// new environments and runs, the storage is not.
TEST(ServerScriptEnvironment, EveryRunGetsThePersistentStorageAndTheModulesHooks)
{
   OVMODULE *module = g_moduleList.addPlaceholder();
   module->pfOVSLServerEnvConfig = [](OVSL_ServerEnv *) { s_envHooks++; };
   module->pfOVSLVMConfig = [](OVSL_VM *) { s_vmHooks++; };
   g_moduleList.addPlaceholder(); // a module without hooks

   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> writer(OVSLCompileAndCreateVM("#envTestKey = 41 + 1;\nreturn #envTestKey;\n", new OVSL_ServerEnv(), &diag));
   ASSERT_NE(writer, nullptr) << Narrow(diag.errorText.cstr());
   EXPECT_EQ(s_envHooks, 1);
   ASSERT_TRUE(writer->run()) << Narrow(writer->getErrorText());
   ASSERT_TRUE(writer->run()) << Narrow(writer->getErrorText());
   EXPECT_EQ(s_vmHooks, 2);
   EXPECT_EQ(Narrow(GetPersistentStorageValue(L"envTestKey").cstr()), "42");

   SetServerFlag(AF_SHUTDOWN);
   std::unique_ptr<OVSL_VM> reader(OVSLCompileAndCreateVM("v = #envTestKey;\n#envTestKey = null;\nreturn v;\n", new OVSL_ServerEnv(), &diag));
   ASSERT_NE(reader, nullptr) << Narrow(diag.errorText.cstr());
   ASSERT_TRUE(reader->run()) << Narrow(reader->getErrorText());
   ClearServerFlag(AF_SHUTDOWN);
   EXPECT_EQ(Narrow(reader->getResult()->getValueAsCString()), "42");
   EXPECT_EQ(s_envHooks, 1);
   EXPECT_EQ(s_vmHooks, 2);
   EXPECT_TRUE(GetPersistentStorageValue(L"envTestKey").isEmpty());
   g_moduleList.clear();
}
