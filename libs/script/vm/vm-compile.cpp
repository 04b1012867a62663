// Compiling a source straight into a ready VM.
#include <ovsl-compiler.h>
#include <ovsl-vm.h>
#include <ovunicode.h>

// Compiles a source and loads it into a new VM, with wide text converted to UTF-8 first. The
// environment is given away in either case: a failed compilation deletes it, so callers must not
// use it after a null result.
OVSL_VM *OVSLCompileAndCreateVM(const char *source, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag)
{
   OVSL_Program *program = OVSLCompile(source, env, diag);
   if (program == nullptr)
   {
      delete env;
      return nullptr;
   }
   auto vm = new OVSL_VM(env);
   bool loaded = vm->load(program);
   delete program;
   if (loaded)
      return vm;
   if (diag != nullptr)
      diag->errorText = vm->getErrorText();
   delete vm;
   return nullptr;
}

OVSL_VM *OVSLCompileAndCreateVM(const wchar_t *source, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag)
{
   char *utf8 = UTF8StringFromWideString(source);
   OVSL_VM *vm = OVSLCompileAndCreateVM(utf8, env, diag);
   MemFree(utf8);
   return vm;
}
