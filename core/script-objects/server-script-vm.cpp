// Compiling server scripts with their errors reported, and making the VMs that run them, with
// the object, the node or map, and the item set as the script's globals.
#include "ovcore-script-objects-vm.h"

#include "ovcore-objects-netobj.h"
#include "ovcore-script-env-dci.h"
#include "ovcore-script-env-server.h"
#include "ovcore-script-objects.h"

#include <ovlog.h>
#include <ovsl-compiler.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>

#include <cstdarg>

OVSL_Program *CompileServerScript(const wchar_t *source, const wchar_t *context, const NetObj *object, uint32_t dciId,
                                  const wchar_t *nameFormat, ...)
{
   va_list args;
   va_start(args, nameFormat);
   wchar_t scriptName[SCRIPT_NAME_SIZE];
   vswprintf(scriptName, SCRIPT_NAME_SIZE, nameFormat, args);
   va_end(args);

   OVSL_ServerEnv env;
   OVSL_CompilationDiagnostic diagnostic;
   OVSL_Program *program = OVSLCompile(source, &env, &diagnostic);
   if (program == nullptr)
   {
      ReportScriptError(context, object, dciId, diagnostic.errorText.cstr(), L"%ls", scriptName);
      return nullptr;
   }
   for (int i = 0; i < diagnostic.warnings.size(); i++)
   {
      const OVSL_CompilationWarning *warning = diagnostic.warnings.get(i);
      ovlog_debug_tag(L"scripts", 5, L"Compilation warning in script %ls line %d: %ls", scriptName, warning->lineNumber,
                      warning->message.cstr());
   }
   return program;
}

static ScriptVMFailureReason ValidateLibraryScript(OVSL_LibraryScript *script)
{
   if (script->getProgram() == nullptr)
      return SCRIPT_VALIDATION_ERROR;
   return script->getProgram()->isEmpty() ? SCRIPT_IS_EMPTY : SUCCESS;
}

ScriptVMHandle CreateServerScriptVM(const wchar_t *scriptName, const std::shared_ptr<NetObj> &object,
                                    const std::shared_ptr<DCObjectInfo> &dci)
{
   ScriptVMHandle handle =
       GetServerScriptLibrary()->createVM(scriptName, [] { return new OVSL_ServerEnv(); }, ValidateLibraryScript);
   if (handle.isValid())
      SetupServerScriptVM(handle.vm, object, dci);
   return handle;
}

ScriptVMHandle CreateServerScriptVM(const OVSL_Program *program, const std::shared_ptr<NetObj> &object,
                                    const std::shared_ptr<DCObjectInfo> &dci)
{
   if (program == nullptr || program->isEmpty())
      return ScriptVMHandle(SCRIPT_IS_EMPTY);
   auto vm = new OVSL_VM(new OVSL_ServerEnv());
   if (!vm->load(program))
   {
      delete vm;
      return ScriptVMHandle(SCRIPT_LOAD_ERROR);
   }
   SetupServerScriptVM(vm, object, dci);
   return ScriptVMHandle(vm);
}

static const OVSL_Identifier s_objectName("$object");
static const OVSL_Identifier s_nodeName("$node");
static const OVSL_Identifier s_mapName("$map");
static const OVSL_Identifier s_isClusterName("$isCluster");
static const OVSL_Identifier s_dciName("$dci");

OVSL_VM *SetupServerScriptVM(OVSL_VM *vm, const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObjectInfo> &dci)
{
   if ((vm == nullptr) || (object == nullptr))
      return vm;
   SetObjectGlobals(vm, *object, object->createOVSLObject(vm));
   if (dci != nullptr)
      vm->setGlobalVariable(s_dciName, CreateDCIScriptObject(vm, dci));
   return vm;
}

int SetObjectGlobals(OVSL_VM *vm, const NetObj &object, OVSL_Value *scriptObject)
{
   const OVSL_Identifier *alias = nullptr;
   if (object.getObjectClass() == OBJECT_NODE)
      alias = &s_nodeName;
   else if (object.getObjectClass() == OBJECT_NETWORKMAP)
      alias = &s_mapName;
   for (const OVSL_Identifier *name : {&s_nodeName, &s_mapName})
   {
      if (name != alias)
         vm->removeGlobalVariable(*name);
   }
   if (alias != nullptr)
   {
      scriptObject->incRefCount();
      vm->setGlobalVariable(*alias, scriptObject);
   }
   vm->setGlobalVariable(s_objectName, scriptObject);
   vm->setGlobalVariable(s_isClusterName, vm->createValue(object.getObjectClass() == OBJECT_CLUSTER));
   return (alias != nullptr) ? 2 : 1;
}
