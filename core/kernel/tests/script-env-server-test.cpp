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
