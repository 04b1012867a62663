// Scripts compiled and run on an object for tests, with an optional security context.
#include "object-script-run.h"

#include <ovcore-script-objects-vm.h>

#include <ovsl-compiler.h>

#include <gtest/gtest.h>

std::wstring RunObjectScript(const wchar_t *source, const std::shared_ptr<NetObj> &object, OVSL_SecurityContext *context,
                             const std::function<void(OVSL_VM *)> &prepare)
{
   // Owned from the start, so the context is freed when the function returns early.
   std::unique_ptr<OVSL_SecurityContext> owned(context);
   OVSL_CompilationDiagnostic diagnostic;
   std::unique_ptr<OVSL_Program> program(OVSLCompile(source, nullptr, &diagnostic));
   EXPECT_NE(program, nullptr) << diagnostic.errorText.cstr();
   if (program == nullptr)
      return L"";
   ScriptVMHandle handle = CreateServerScriptVM(program.get(), object, nullptr);
   EXPECT_TRUE(handle.isValid());
   // Declared after the program, so the VM is destroyed before it.
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   if (prepare)
      prepare(vm.get());
   // The VM takes over the context here, after prepare has run.
   if (owned != nullptr)
      vm->setSecurityContext(owned.release());
   if (!vm->run())
      return L"error " + std::to_wstring(vm->getErrorCode());
   OVSL_Value *result = vm->getResult();
   // The text is copied into the returned string while the VM still exists.
   return result->isNull() ? L"null" : result->getValueAsCString();
}
