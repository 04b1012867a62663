// Linking modules into a loaded VM: script modules append their code
// behind what is there (so calls into them are plain jumps), native modules
// add function records only.
#include "value-copy.h"
#include "argument-counters.h"
#include "vm-short-operators.h"
#include <ovsl-vm.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

// A qualified name "module::name", or false when it does not fit an identifier.
static bool QualifiedName(const char *module, const OVSL_Identifier &name, OVSL_Identifier *qualified)
{
   char text[OVSL_MAX_IDENTIFIER_LENGTH * 2 + 8];
   int length = snprintf(text, sizeof(text), "%s::%.*s", module, name.length, name.value);
   if (length < 0 || length > OVSL_MAX_IDENTIFIER_LENGTH)
      return false;
   qualified->set(text, static_cast<size_t>(length));
   return true;
}

static bool IsEntryPoint(const OVSL_Identifier &name)
{
   return name.equals(OVSL_Identifier("main")) || name.equals(OVSL_Identifier("$main"));
}

static bool IsLinked(const StructArray<OVSL_Module> &modules, const wchar_t *name)
{
   for (const OVSL_Module &module : modules)
   {
      if (wcscasecmp(module.name, name) == 0)
         return true;
   }
   return false;
}

static OVSL_Module *AddModuleRecord(StructArray<OVSL_Module> &modules, const wchar_t *name)
{
   OVSL_Module *module = modules.addPlaceholder();
   wcslcpy(module->name, name, sizeof(module->name) / sizeof(wchar_t));
   return module;
}

// The module's code names its own constants by their plain names, which
// the VM knows only under a full import and only while the program or an
// earlier module defines none of the same name: those references take the
// qualified name, so the module always reads its own constants.
static void QualifyOwnConstants(OVSL_Instruction *code, uint32_t length, const StructArray<OVSL_Constant> &constants, const char *moduleName)
{
   for (uint32_t i = 0; i < length; i++)
   {
      switch (code[i].m_opCode)
      {
      case OPCODE_PUSH_VARIABLE:
      case OPCODE_PUSH_CONSTREF:
      case OPCODE_CASE_CONSTREF:
      case OPCODE_CASELT_CONSTREF:
      case OPCODE_CASEGT_CONSTREF:
         break;
      default:
         continue;
      }
      OVSL_Identifier *name = code[i].m_operand.m_identifier;
      for (const OVSL_Constant &constant : constants)
      {
         OVSL_Identifier qualified;
         if (constant.name.equals(*name) && QualifiedName(moduleName, constant.name, &qualified))
         {
            *name = qualified;
            break;
         }
      }
   }
}

bool OVSL_VM::loadModule(const OVSL_Program *module, const OVSL_ModuleImport *import)
{
   if (IsLinked(m_modules, import->name))
      return true;

   uint32_t base = static_cast<uint32_t>(m_instructions.size());
   uint32_t length = static_cast<uint32_t>(module->getCode().size());
   copyCode(module->getCode());
   relocateCode(base, length, base);

   char *moduleName = UTF8StringFromWideString(import->name);
   bool fullImport = (import->flags & OVSL_IMPORT_FULL) != 0;
   int32_t functionStart = m_functions.size();
   for (const OVSL_Function &function : module->getFunctions())
   {
      OVSL_Identifier qualified;
      if (QualifiedName(moduleName, function.m_name, &qualified))
         m_functions.add(OVSL_Function{qualified, function.m_addr + base});
      if (fullImport && !IsEntryPoint(function.m_name))
         m_functions.add(OVSL_Function{function.m_name, function.m_addr + base});
   }

   const StructArray<OVSL_Constant> &constants = module->getConstants();
   if (!constants.isEmpty())
   {
      if (m_constants == nullptr)
         m_constants = new OVSL_VariableSystem(this, VS_TYPE_CONSTANT);
      if (fullImport)
         m_constants->addAll(constants.getBuffer(), constants.size());
      for (const OVSL_Constant &constant : constants)
      {
         OVSL_Identifier qualified;
         if (QualifiedName(moduleName, constant.name, &qualified) && m_constants->find(qualified) == nullptr)
            m_constants->create(qualified, OVSLCopyValueInto(this, constant.value));
      }
      QualifyOwnConstants(m_instructions.getBuffer() + base, length, constants, moduleName);
   }
   MemFree(moduleName);

   OVSL_Module *record = AddModuleRecord(m_modules, import->name);
   record->codeStart = base;
   record->codeLength = length;
   record->functionStart = functionStart;
   record->functionCount = m_functions.size() - functionStart;

   return loadModuleImports(module);
}

bool OVSL_VM::loadExternalModule(const OVSL_ExtModule *module, const OVSL_ModuleImport *import)
{
   if (IsLinked(m_modules, import->name))
      return true;

   char moduleName[OVSL_MAX_IDENTIFIER_LENGTH + 1];
   memcpy(moduleName, module->name.value, module->name.length);
   moduleName[module->name.length] = 0;
   for (int32_t i = 0; i < module->functionCount; i++)
   {
      const OVSL_ExtFunction &function = module->functions[i];
      OVSL_Identifier qualified;
      if (QualifiedName(moduleName, function.name, &qualified))
         m_externalFunctions.add(OVSL_ExtFunction{qualified, function.handler, function.argc, function.deprecated});
      if (import->flags & OVSL_IMPORT_FULL)
         m_externalFunctions.add(function);
   }

   OVSL_Module *record = AddModuleRecord(m_modules, import->name);
   record->functionStart = m_functions.size();
   return true;
}

void OVSL_VM::relocateCode(uint32_t start, uint32_t length, uint32_t shift)
{
   uint32_t end = std::min(start + length, static_cast<uint32_t>(m_instructions.size()));
   for (uint32_t i = start; i < end; i++)
   {
      OVSL_Instruction *instruction = m_instructions.get(static_cast<int>(i));
      switch (instruction->m_opCode)
      {
      case OPCODE_JMP:
      case OPCODE_CALL:
      case OPCODE_JZ:
      case OPCODE_JNZ:
      case OPCODE_JZP:
      case OPCODE_JNZP:
      case OPCODE_CATCH:
         instruction->m_operand.m_addr += shift;
         break;
      case OPCODE_PUSH_EXPRVAR:
      case OPCODE_UPDATE:
         if (instruction->m_secondOperand != OVSL_NO_SECOND_OPERAND)
            instruction->m_secondOperand += static_cast<int32_t>(shift);
         break;
      default:
         break;
      }
   }
}

// The by-name opcodes whose variable may be a local of the running
// activation (a push of a named constant comes back from its reference as a
// variable push).
static bool NamesLocalVariable(int16_t opcode)
{
   switch (opcode)
   {
   case OPCODE_BIND:
   case OPCODE_PUSH_VARIABLE:
   case OPCODE_PUSH_CONSTREF:
   case OPCODE_SET:
   case OPCODE_INC:
   case OPCODE_DEC:
   case OPCODE_INCP:
   case OPCODE_DECP:
   case OPCODE_CONCAT_ASSIGN:
      return true;
   default:
      return false;
   }
}

static bool IsJump(int16_t opcode)
{
   switch (opcode)
   {
   case OPCODE_JMP:
   case OPCODE_JZ:
   case OPCODE_JNZ:
   case OPCODE_JZP:
   case OPCODE_JNZP:
      return true;
   default:
      return false;
   }
}

static bool CallsScriptFunction(int16_t opcode)
{
   return opcode == OPCODE_CALL || opcode == OPCODE_CALL_INDIRECT;
}

struct BackwardJump
{
   int32_t target;
   int32_t address;
   bool callsInside;
};

// Two jumps whose ranges overlap without one holding the other are one loop
// (a for loop jumps back from its step to its condition and from its body to
// its step): a call in either range comes round on every turn of both. A
// loop inside one that calls is entered again after every such call, which
// gave its references back: a recursive sort's partition loops would take
// them and give them back once per call, more than their turns save.
// The jumps come in order of address, so only the ranges starting inside a
// range are compared with it.
static void SpreadCallsAcrossLoops(std::vector<BackwardJump> &jumps)
{
   std::sort(jumps.begin(), jumps.end(), [](const BackwardJump &a, const BackwardJump &b) { return a.target < b.target; });
   bool changed = true;
   while (changed)
   {
      changed = false;
      for (size_t i = 0; i < jumps.size(); i++)
      {
         for (size_t j = i + 1; j < jumps.size() && jumps[j].target <= jumps[i].address; j++)
         {
            BackwardJump &a = jumps[i];
            BackwardJump &b = jumps[j];
            if (a.callsInside == b.callsInside)
               continue;
            bool overlap = a.target < b.target && a.address < b.address;
            bool aHoldsB = b.address <= a.address;
            bool bHoldsA = a.target == b.target && a.address < b.address;
            if (overlap || (aHoldsB && a.callsInside) || (bHoldsA && b.callsInside))
            {
               a.callsInside = b.callsInside = true;
               changed = true;
            }
         }
      }
   }
}

// Marks with OVSL_FRAME_KEY_IN_LOOP every instruction inside a loop that
// calls no script function and lies in none that does: such a call gives
// every reference back on each round.
static void MarkLoops(const StructArray<OVSL_Instruction> &code, uint32_t *keys)
{
   int32_t size = code.size();
   std::vector<int32_t> callsBefore(static_cast<size_t>(size) + 1, 0);
   for (int32_t address = 0; address < size; address++)
      callsBefore[static_cast<size_t>(address) + 1] = callsBefore[static_cast<size_t>(address)] + (CallsScriptFunction(code.get(address)->m_opCode) ? 1 : 0);
   std::vector<BackwardJump> jumps;
   for (int32_t address = 0; address < size; address++)
   {
      const OVSL_Instruction *instruction = code.get(address);
      uint32_t target = instruction->m_operand.m_addr;
      if (IsJump(instruction->m_opCode) && target <= static_cast<uint32_t>(address))
         jumps.push_back(BackwardJump{static_cast<int32_t>(target), address,
                                      callsBefore[static_cast<size_t>(address) + 1] != callsBefore[target]});
   }
   SpreadCallsAcrossLoops(jumps);
   std::vector<int32_t> depthChange(static_cast<size_t>(size) + 1, 0);
   for (const BackwardJump &jump : jumps)
   {
      if (!jump.callsInside)
      {
         depthChange[static_cast<size_t>(jump.target)]++;
         depthChange[static_cast<size_t>(jump.address) + 1]--;
      }
   }
   int32_t depth = 0;
   for (int32_t address = 0; address < size; address++)
   {
      depth += depthChange[static_cast<size_t>(address)];
      if (depth > 0 && keys[address] != 0)
         keys[address] |= OVSL_FRAME_KEY_IN_LOOP;
   }
}

// A frame key is a number for the name, the same all over the code, and a
// frame slot in its low bits. Slots are handed out per function in order of
// first use, so the names of one function take distinct slots while there
// are slots enough. Where a function's code lies is not known exactly (the
// main program's code surrounds the functions): a name reached with another
// key than the one it was remembered under only looks itself up again.
void OVSL_VM::assignFrameKeys(const std::vector<bool> &targets)
{
   int32_t size = m_instructions.size();
   m_frameKeys = MemReallocArray(m_frameKeys, static_cast<size_t>(std::max(size, 1)));
   if (m_frameKeys == nullptr)
      throw std::bad_alloc();
   std::vector<uint32_t> functionStarts;
   for (const OVSL_Function &function : m_functions)
      functionStarts.push_back(function.m_addr);
   std::sort(functionStarts.begin(), functionStarts.end());

   std::unordered_map<std::string, uint32_t> nameNumbers;
   std::unordered_map<uint32_t, uint32_t> functionSlots;
   size_t nextStart = 0;
   for (int32_t address = 0; address < size; address++)
   {
      if (nextStart < functionStarts.size() && functionStarts[nextStart] <= static_cast<uint32_t>(address))
      {
         functionSlots.clear();
         while (nextStart < functionStarts.size() && functionStarts[nextStart] <= static_cast<uint32_t>(address))
            nextStart++;
      }
      OVSL_Instruction *instruction = m_instructions.get(address);
      if (!NamesLocalVariable(instruction->m_opCode))
      {
         m_frameKeys[address] = 0;
         instruction->m_frameKey = 0;
         continue;
      }
      const OVSL_Identifier *name = instruction->m_operand.m_identifier;
      uint32_t number = nameNumbers.emplace(std::string(name->value, name->length), static_cast<uint32_t>(nameNumbers.size() + 1)).first->second;
      uint32_t slot = functionSlots.emplace(number, static_cast<uint32_t>(functionSlots.size() % OVSL_FRAME_SLOTS)).first->second;
      m_frameKeys[address] = number * OVSL_FRAME_SLOTS + slot;
      instruction->m_frameKey = m_frameKeys[address];
   }
   MarkLoops(m_instructions, m_frameKeys);
   m_fusedCode->takeFrameKeys(m_frameKeys);
   findCallFacts(targets);
   m_frameKeyCount = size;
}

// Leading binds are counted from the end, so that each address adds one to
// the count of the next; a count past the held arguments only says there
// are more binds. Scopes recycled under the code linked before know
// nothing of this code's functions.
void OVSL_VM::findCallFacts(const std::vector<bool> &targets)
{
   for (OVSL_VariableSystem *scope = m_freeScopes; scope != nullptr; scope = scope->m_nextFree)
      scope->forgetBoundEntry();
   int32_t size = m_instructions.size();
   m_callFacts = MemReallocArray(m_callFacts, static_cast<size_t>(size) + 1);
   if (m_callFacts == nullptr)
      throw std::bad_alloc();
   m_callFacts[size] = 0;
   for (int32_t address = size - 1; address >= 0; address--)
   {
      int count = (m_instructions.get(address)->m_opCode == OPCODE_BIND) ? m_callFacts[address + 1] + 1 : 0;
      m_callFacts[address] = static_cast<uint8_t>(std::min(count, OVSL_HELD_ARGUMENTS + 1));
   }
   for (int32_t address = 0; address < size; address++)
   {
      if (m_instructions.get(address)->m_opCode != OPCODE_ARGV)
         continue;
      int32_t call = PlainArgumentsCall(m_instructions, targets, address);
      if (call >= 0)
      {
         m_callFacts[address] |= OVSL_CALL_PLAIN_ARGUMENTS;
         m_callFacts[call] |= OVSL_CALL_PLAIN_ARGUMENTS;
      }
   }
   for (int32_t address = 0; address + 1 < size; address++)
   {
      if (m_instructions.get(address)->m_opCode == OPCODE_CALL && m_fusedCode->takesStack(address + 1))
         m_callFacts[address] |= OVSL_CALL_RESULT_TAKEN;
   }
}
