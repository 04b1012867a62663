// The program builder: instructions with their source lines, back-patched jumps, constants,
// functions, required modules, imports and metadata, turned into a program at the end.
#include "program-builder.h"

#include <ovsl-optimizer.h>
#include <ovunicode.h>

#include <cstdio>

OVSL_ProgramBuilder::OVSL_ProgramBuilder(OVSL_Environment *environment)
   : OVSL_ValueManager(256, 64), m_environment(environment), m_instructions(256, 256), m_functions(64, 64),
     m_formatStringElements(0), m_valuesCreated(0), m_identifiersCreated(0)
{
}

OVSL_ProgramBuilder::~OVSL_ProgramBuilder()
{
   for (OVSL_Instruction &instruction : m_instructions)
      releaseOperand(&instruction);
   for (OVSL_Constant &constant : m_constants)
      releaseValue(constant.value);
}

void OVSL_ProgramBuilder::releaseOperand(OVSL_Instruction *instruction)
{
   switch (OVSLGetOperandKind(instruction->m_opCode))
   {
      case OPERAND_IDENTIFIER:
         destroyIdentifier(instruction->m_operand.m_identifier);
         break;
      case OPERAND_CONSTANT:
         releaseValue(instruction->m_operand.m_constant);
         break;
      default:
         break;
   }
   instruction->m_operand.m_valueUInt64 = 0;
}

OVSL_Identifier *OVSL_ProgramBuilder::newIdentifier(const char *name)
{
   m_identifiersCreated++;
   return createIdentifier(name);
}

OVSL_Instruction *OVSL_ProgramBuilder::appendInstruction(int line, int16_t opcode, int16_t stackItems, int32_t secondOperand)
{
   OVSL_Instruction *instruction = m_instructions.addPlaceholder();
   instruction->m_opCode = opcode;
   instruction->m_stackItems = stackItems;
   instruction->m_secondOperand = secondOperand;
   instruction->m_sourceLine = line;
   return instruction;
}

uint32_t OVSL_ProgramBuilder::addInstruction(int line, int16_t opcode, int16_t stackItems)
{
   appendInstruction(line, opcode, stackItems, OVSL_NO_SECOND_OPERAND);
   return getCodeSize() - 1;
}

uint32_t OVSL_ProgramBuilder::addInstruction(int line, int16_t opcode, const char *identifier, int16_t stackItems, int32_t secondOperand)
{
   appendInstruction(line, opcode, stackItems, secondOperand)->m_operand.m_identifier = newIdentifier(identifier);
   return getCodeSize() - 1;
}

uint32_t OVSL_ProgramBuilder::addInstruction(int line, int16_t opcode, OVSL_Value *constant, int16_t stackItems)
{
   appendInstruction(line, opcode, stackItems, OVSL_NO_SECOND_OPERAND)->m_operand.m_constant = constant;
   return getCodeSize() - 1;
}

uint32_t OVSL_ProgramBuilder::addJump(int line, int16_t opcode, uint32_t addr, int16_t stackItems)
{
   appendInstruction(line, opcode, stackItems, OVSL_NO_SECOND_OPERAND)->m_operand.m_addr = addr;
   return getCodeSize() - 1;
}

void OVSL_ProgramBuilder::resolveLastJump(int16_t opcode, int offset)
{
   for (int i = m_instructions.size() - 1; i >= 0; i--)
   {
      OVSL_Instruction *instruction = m_instructions.get(i);
      if ((instruction->m_opCode == opcode) && (instruction->m_operand.m_addr == OVSL_UNRESOLVED))
      {
         instruction->m_operand.m_addr = getCodeSize() + offset;
         return;
      }
   }
}

void OVSL_ProgramBuilder::patchToJump(uint32_t position, uint32_t addr)
{
   OVSL_Instruction *instruction = m_instructions.get(static_cast<int>(position));
   if (instruction == nullptr)
      return;
   releaseOperand(instruction);
   instruction->m_opCode = OPCODE_JMP;
   instruction->m_operand.m_addr = addr;
}

bool OVSL_ProgramBuilder::addConstant(const char *name, OVSL_Value *value)
{
   OVSL_Identifier key(name);
   for (const OVSL_Constant &constant : m_constants)
   {
      if (constant.name.equals(key))
      {
         releaseValue(value);
         return false;
      }
   }
   m_constants.add(OVSL_Constant{key, value});
   return true;
}

OVSL_Value *OVSL_ProgramBuilder::getConstantValue(const char *name)
{
   OVSL_Identifier key(name);
   for (const OVSL_Constant &constant : m_constants)
   {
      if (constant.name.equals(key))
         return newValue(static_cast<const OVSL_Value *>(constant.value));
   }
   if (m_environment == nullptr)
      return nullptr;
   OVSL_Value *value = m_environment->getConstantValue(key, this);
   if (value != nullptr)
      m_valuesCreated++;
   return value;
}

bool OVSL_ProgramBuilder::addFunction(const char *name, uint32_t addr, char *errorText, size_t size)
{
   OVSL_Identifier key(name);
   for (const OVSL_Function &function : m_functions)
   {
      if (function.m_name.equals(key))
      {
         snprintf(errorText, size, "Duplicate function name: \"%s\"", key.value);
         return false;
      }
   }
   m_functions.add(OVSL_Function{key, addr});
   return true;
}

void OVSL_ProgramBuilder::addRequiredModule(const char *name, int line, bool stripLastElement, bool fullImport, bool optional)
{
   OVSL_ModuleImport module;
   memset(&module, 0, sizeof(module));
   wchar_t *wideName = WideStringFromUTF8String(name);
   if (wideName == nullptr)
      return;
   if (stripLastElement)
   {
      wchar_t *separator = nullptr;
      for (wchar_t *p = wcsstr(wideName, L"::"); p != nullptr; p = wcsstr(p + 1, L"::"))
         separator = p;
      if (separator != nullptr)
         *separator = 0;
   }
   wcsncpy(module.name, wideName, OVSL_MAX_MODULE_NAME_LENGTH);
   MemFree(wideName);

   for (OVSL_ModuleImport &existing : m_requiredModules)
   {
      if (!wcscmp(existing.name, module.name))
      {
         if (fullImport)
            existing.flags |= OVSL_IMPORT_FULL;
         if (!optional)
            existing.flags &= ~OVSL_IMPORT_OPTIONAL;
         return;
      }
   }

   module.lineNumber = line;
   module.flags = (optional ? OVSL_IMPORT_OPTIONAL : 0) | (fullImport ? OVSL_IMPORT_FULL : 0);
   size_t length = wcslen(module.name);
   if ((length > 0) && (module.name[length - 1] == L'*'))
      module.flags |= OVSL_IMPORT_WILDCARD;
   m_requiredModules.add(module);
}

void OVSL_ProgramBuilder::addImportSymbol(const char *name, const char *alias, int line)
{
   OVSL_FunctionImport symbol;
   symbol.name.set(name, strlen(name));
   symbol.alias.set(alias, strlen(alias));
   symbol.lineNumber = line;
   m_pendingImportSymbols.add(symbol);
}

void OVSL_ProgramBuilder::addFunctionImports(const char *module)
{
   OVSL_Identifier moduleName(module);
   for (OVSL_FunctionImport &symbol : m_pendingImportSymbols)
   {
      symbol.module = moduleName;
      m_functionImports.add(symbol);
   }
   m_pendingImportSymbols.clear();
}

void OVSL_ProgramBuilder::addMetadata(const char *key, OVSL_Value *value)
{
   StringBuffer fullKey;
   if (!m_lastDeclaredName.isEmpty())
   {
      fullKey.appendUtf8String(m_lastDeclaredName.value, m_lastDeclaredName.length);
      fullKey.append(L'.');
   }
   fullKey.appendUtf8String(key);
   m_metadata.set(fullKey.cstr(), value->getValueAsCString());
   releaseValue(value);
}

void OVSL_ProgramBuilder::addWithVariable(const char *name, uint32_t blockAddr)
{
   if (m_withVariables.empty())
      return;
   OVSL_IdentifierLocation location;
   location.name.set(name, strlen(name));
   location.addr = static_cast<int32_t>(blockAddr);
   m_withVariables.back().push_back(location);
}

const OVSL_IdentifierLocation *OVSL_ProgramBuilder::findWithVariable(const char *name) const
{
   if (m_withVariables.empty())
      return nullptr;
   OVSL_Identifier key(name);
   for (const OVSL_IdentifierLocation &location : m_withVariables.back())
   {
      if (location.name.equals(key))
         return &location;
   }
   return nullptr;
}

void OVSL_ProgramBuilder::resolveLocalFunctionCalls()
{
   for (OVSL_Instruction &instruction : m_instructions)
   {
      if (instruction.m_opCode != OPCODE_CALL_BY_NAME)
         continue;
      for (const OVSL_Function &function : m_functions)
      {
         if (function.m_name.equals(*instruction.m_operand.m_identifier))
         {
            destroyIdentifier(instruction.m_operand.m_identifier);
            instruction.m_opCode = OPCODE_CALL;
            instruction.m_operand.m_addr = function.m_addr;
            break;
         }
      }
   }
}

void OVSL_ProgramBuilder::optimize()
{
   OVSLOptimizeCode(&m_instructions, &m_functions, this);
}

OVSL_Program *OVSL_ProgramBuilder::createProgram() const
{
   OVSL_ProgramContent content;
   content.code = m_instructions.getBuffer();
   content.codeSize = m_instructions.size();
   content.constants = m_constants.getBuffer();
   content.constantCount = m_constants.size();
   content.functions = m_functions.getBuffer();
   content.functionCount = m_functions.size();
   content.requiredModules = m_requiredModules.getBuffer();
   content.requiredModuleCount = m_requiredModules.size();
   content.functionImports = m_functionImports.getBuffer();
   content.functionImportCount = m_functionImports.size();
   content.metadata = &m_metadata;
   content.valueCount = m_valuesCreated;
   content.identifierCount = m_identifiersCreated;
   return new OVSL_Program(content);
}
