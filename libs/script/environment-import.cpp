// Resolving a module import of a program being loaded.
#include <ovsl-environment.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>

bool OVSL_Environment::loadModule(OVSL_VM *vm, const OVSL_ModuleImport *import)
{
   const OVSL_ExtModule *module = findModule(OVSL_Identifier(import->name));
   return (module != nullptr) && vm->loadExternalModule(module, import);
}
