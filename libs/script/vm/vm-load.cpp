// Loading a program into a VM: its own copy of the code, functions and
// constants, then the modules and functions it imports.
#include "value-copy.h"
#include <ovsl-vm.h>

// Appends without clearing, so loadModule can put a module's code behind what is there.
void OVSL_VM::copyCode(const StructArray<OVSL_Instruction> &code)
{
   for (const OVSL_Instruction &source : code)
      copyInstructionOperand(m_instructions.add(source), source);
}

void OVSL_VM::releaseCode()
{
   // Operands go first, while the instructions that hold them still exist.
   for (const OVSL_Instruction &instruction : m_instructions)
      releaseInstructionOperand(instruction);
   m_instructions.clear();
}

bool OVSL_VM::load(const OVSL_Program *program)
{
   m_metadata.clear();
   m_metadata.addAll(program->getMetadata());

   releaseCode();
   copyCode(program->getCode());
   // Matches no code size, so keys made for the former code cannot pass for current ones, even
   // when both programs are equally long.
   m_frameKeyCount = -1;

   m_functions.clear();
   for (const OVSL_Function &function : program->getFunctions())
      m_functions.add(function);
   m_externalFunctions.clear();

   const StructArray<OVSL_Constant> &constants = program->getConstants();
   if (constants.isEmpty())
   {
      delete m_constants;
      // Null lets loadModule create the system once a module brings constants.
      m_constants = nullptr;
   }
   else
   {
      if (m_constants != nullptr)
         m_constants->clear();
      else
         m_constants = new OVSL_VariableSystem(this, VS_TYPE_CONSTANT);
      m_constants->addAll(constants.getBuffer(), constants.size());
   }

   // A module left listed here would count as linked and be skipped, though its code was just
   // released.
   m_modules.clear();
   OVSL_ModuleImport standardLibrary;
   memset(&standardLibrary, 0, sizeof(standardLibrary));
   wcscpy(standardLibrary.name, L"stdlib");
   standardLibrary.flags = OVSL_IMPORT_FULL;
   // The result is not looked at, so load goes on without this module.
   m_env->loadModule(this, &standardLibrary);

   // Modules come first, because function imports are searched among the functions they add.
   return loadModuleImports(program) && linkFunctionImports(program);
}

// Also run by loadModule for a module's own imports. The module is recorded before that, so
// modules importing each other do not recurse forever.
bool OVSL_VM::loadModuleImports(const OVSL_Program *program)
{
   for (const OVSL_ModuleImport &import : program->getModuleImports())
   {
      if (!m_env->loadModule(this, &import) && !(import.flags & OVSL_IMPORT_OPTIONAL))
      {
         error(OVSL_ERR_MODULE_NOT_FOUND, import.lineNumber);
         return false;
      }
   }
   return true;
}

// Gives an imported function its alias as a second record: module m, name f and alias g look up
// "m::f" and add g with the same handler or address. A native function wins over a script one.
bool OVSL_VM::linkFunctionImports(const OVSL_Program *program)
{
   for (const OVSL_FunctionImport &import : program->getFunctionImports())
   {
      char qualified[OVSL_MAX_IDENTIFIER_LENGTH + 1];
      snprintf(qualified, sizeof(qualified), "%.*s::%.*s", import.module.length, import.module.value, import.name.length, import.name.value);
      OVSL_Identifier name(qualified);
      const OVSL_ExtFunction *native = findExternalFunction(name);
      if (native != nullptr)
      {
         // The new record is complete before add runs, so native may point into this same list.
         m_externalFunctions.add(OVSL_ExtFunction{import.alias, native->handler, native->argc, native->deprecated});
         continue;
      }
      uint32_t address = getFunctionAddress(name);
      // Address 0 is a valid start of code, hence the highest number as the mark for none.
      if (address == UINT32_MAX)
      {
         error(OVSL_ERR_NO_FUNCTION, import.lineNumber);
         return false;
      }
      m_functions.add(OVSL_Function{import.alias, address});
   }
   return true;
}

// The first match wins: the program's own functions were added before those of modules, so they
// hide imported ones of the same name.
uint32_t OVSL_VM::getFunctionAddress(const OVSL_Identifier &name) const
{
   for (const OVSL_Function &function : m_functions)
   {
      if (function.m_name.equals(name))
         return function.m_addr;
   }
   return UINT32_MAX;
}

const OVSL_ExtFunction *OVSL_VM::findExternalFunction(const OVSL_Identifier &name) const
{
   for (const OVSL_ExtFunction &function : m_externalFunctions)
   {
      if (function.name.equals(name))
         return &function;
   }
   return m_env->findFunction(name);
}
