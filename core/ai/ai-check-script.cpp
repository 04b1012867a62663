// A standing check's script: compiled once when its source is set, and run
// in a fresh VM of the server environment, with the owner's rights and the
// watchdog holding the time limit.
#include "ai-operator-instance.h"
#include "ovcore-ai-checks.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-env-server.h"

#include <ovsl-compiler.h>
#include <ovsl-errors.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>

#include <algorithm>
#include <atomic>

namespace
{
constexpr uint64_t MILLISECONDS_PER_SECOND = 1000;

std::atomic<AICheckVMPreparer> s_preparer{nullptr};

// Runs the loaded VM under the limit; true when the script ended by itself.
bool RunWatched(OVSL_VM *vm, uint32_t timeLimit)
{
   auto token = std::make_shared<AICheckRunToken>();
   token->vm = vm;
   if (timeLimit != 0)
      WatchAICheckRun(token, static_cast<uint32_t>(std::min<uint64_t>(timeLimit * MILLISECONDS_PER_SECOND, UINT32_MAX)));
   bool success = vm->run();
   std::lock_guard<std::mutex> lock(token->lock);
   token->vm = nullptr;
   return success;
}
} // namespace

void SetAICheckVMPreparer(AICheckVMPreparer preparer)
{
   s_preparer = preparer;
}

std::shared_ptr<OVSL_Program> CompileAICheckScript(const std::string &source, std::string *errorText)
{
   OVSL_CompilationDiagnostic diagnostic;
   std::shared_ptr<OVSL_Program> program(OVSLCompile(source.c_str(), nullptr, &diagnostic));
   if ((program == nullptr) && (errorText != nullptr))
      *errorText = AIUtf8Text(diagnostic.errorText.cstr());
   return program;
}

AICheckResult ExecuteAICheckScript(const std::shared_ptr<OVSL_Program> &program, uint32_t objectId, const wchar_t *defaultTitle,
                                   uint32_t timeLimit, uint32_t userId, AICheckRights rights)
{
   std::shared_ptr<NetObj> object;
   if (objectId != 0)
   {
      object = FindObjectById(objectId);
      if (object == nullptr)
         return AICheckError("bound object [" + std::to_string(objectId) + "] does not exist");
   }
   AICheckVMPreparer preparer = s_preparer;
   if (preparer == nullptr)
      return AICheckError("cannot load script: script bindings are not available");

   auto vm = new OVSL_VM(new OVSL_ServerEnv());
   if (!vm->load(program.get()))
   {
      AICheckResult result = AICheckError("cannot load script: " + AIUtf8Text(vm->getErrorText()));
      delete vm;
      return result;
   }
   preparer(vm, object, userId, rights);
   AICheckResult result;
   if (RunWatched(vm, timeLimit))
      result = EvaluateAICheckResult(vm->getResult(), defaultTitle);
   else if (vm->getErrorCode() == OVSL_ERR_EXECUTION_ABORTED)
      result = AICheckError("execution time limit exceeded");
   else
      result = AICheckError(AIUtf8Text(vm->getErrorText()));
   delete vm;
   return result;
}
