// The file module is the embedder's choice: an environment that did not
// register it (the server's) cannot even load a script that imports it.
#include "vm-test-helpers.h"

namespace
{
const char IMPORTING_SCRIPT[] = "import IO;\nreturn IO::FileAccess(\".\", 0);\n";

// Registers the module as a host that lets scripts touch files does.
class FileAccessEnvironment : public OVSL_Environment
{
 public:
   FileAccessEnvironment() { registerIOFunctions(); }
};
} // namespace

TEST(IOModule, IsMissingUnlessTheEmbedderRegistersIt)
{
   OVSL_CompilationDiagnostic diag;
   OVSL_VM *vm = OVSLCompileAndCreateVM(IMPORTING_SCRIPT, new OVSL_Environment(), &diag);
   EXPECT_EQ(vm, nullptr);
   EXPECT_NE(Narrow(diag.errorText.cstr()).find("module not found"), std::string::npos) << Narrow(diag.errorText.cstr());
   delete vm;

   vm = CompileVM(IMPORTING_SCRIPT, new FileAccessEnvironment());
   ASSERT_NE(vm, nullptr);
   bool success = vm->run();
   EXPECT_EQ(Outcome(vm, success), "true");
   delete vm;
}
