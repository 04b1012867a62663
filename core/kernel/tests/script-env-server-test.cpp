// The server's script environment offers no file access: a script that
// imports the file module does not even load, while the language's own
// modules are there.
#include <gtest/gtest.h>
#include <ovcore-script-env-server.h>
#include <ovsl-compiler.h>
#include <ovsl-vm.h>
#include <memory>
#include <string>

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
