// Building a program from a compilation result, and what a program tells
// about itself.
#include <ovsl-program.h>
#include "value-copy.h"
#include <ovstring.h>
#include <algorithm>

namespace
{
// Pools take blocks of this many cells at least; more only wastes memory.
constexpr uint64_t MIN_POOL_BLOCK = 4;
constexpr uint64_t MAX_POOL_BLOCK = 4096;

// Keeps a hint from the content within the block limits: 0 becomes 4, 100 stays 100 and 100000
// becomes 4096.
size_t PoolBlockSize(uint64_t hint)
{
   return static_cast<size_t>(std::clamp(hint, MIN_POOL_BLOCK, MAX_POOL_BLOCK));
}
} // namespace

OVSL_Program::OVSL_Program(uint64_t valueCount, uint64_t identifierCount)
    : OVSL_ValueManager(PoolBlockSize(valueCount), PoolBlockSize(identifierCount)), m_instructions(0, 256), m_requiredModules(0, 16),
      m_functionImports(0, 16), m_constants(0, 16), m_functions(0, 64)
{
}

// Sets up the pools and empty lists through the other constructor, then fills them from the
// content. Operand values and named constants are copied into this program's own value manager, so
// the caller keeps what it passed in.
OVSL_Program::OVSL_Program(const OVSL_ProgramContent &content) : OVSL_Program(content.valueCount, content.identifierCount)
{
   // The added record first shares its operand with the source; copyInstructionOperand then gives
   // it one of its own, which the destructor can release.
   for (size_t i = 0; i < content.codeSize; i++)
      copyInstructionOperand(m_instructions.add(content.code[i]), content.code[i]);
   for (size_t i = 0; i < content.constantCount; i++)
      m_constants.add(OVSL_Constant{content.constants[i].name, OVSLCopyValueInto(this, content.constants[i].value)});
   for (size_t i = 0; i < content.functionCount; i++)
      m_functions.add(content.functions[i]);
   for (size_t i = 0; i < content.requiredModuleCount; i++)
      m_requiredModules.add(content.requiredModules[i]);
   for (size_t i = 0; i < content.functionImportCount; i++)
      m_functionImports.add(content.functionImports[i]);
   // Metadata is optional; without it the map stays empty.
   if (content.metadata != nullptr)
      m_metadata.addAll(*content.metadata);
}

// Values go back to the pools here because the base class, which holds the pools, is destroyed
// only after this body has run.
OVSL_Program::~OVSL_Program()
{
   for (const OVSL_Instruction &instruction : m_instructions)
      releaseInstructionOperand(instruction);
   for (OVSL_Constant &constant : m_constants)
      releaseValue(constant.value);
}

// A lone NRET counts as empty too, since it returns without doing anything. PUSH_NULL followed by
// NRET does not.
bool OVSL_Program::isEmpty() const
{
   return m_instructions.isEmpty() || ((m_instructions.size() == 1) && (m_instructions.get(0)->m_opCode == OPCODE_NRET));
}

StringList *OVSL_Program::getRequiredModules(bool withFlags) const
{
   // The order of this table sets the order of the words in the text.
   static const struct
   {
      uint8_t flag;
      const wchar_t *word;
   } flagWords[] = {{OVSL_IMPORT_FULL, L"full"}, {OVSL_IMPORT_OPTIONAL, L"optional"}, {OVSL_IMPORT_WILDCARD, L"wildcard"}};

   // The caller takes over the list and has to delete it.
   auto list = new StringList();
   for (const OVSL_ModuleImport &module : m_requiredModules)
   {
      if (!withFlags || (module.flags == 0))
      {
         list->add(module.name);
         continue;
      }
      StringBuffer text(module.name);
      // Opens the bracket before the first word and turns into a comma after it, giving
      // "Net::Tools [optional, wildcard]".
      const wchar_t *separator = L" [";
      for (const auto &fw : flagWords)
      {
         if (module.flags & fw.flag)
         {
            text.append(separator);
            text.append(fw.word);
            separator = L", ";
         }
      }
      // Closes the bracket only if a known flag opened it; other bits alone leave the bare name.
      if (module.flags & (OVSL_IMPORT_FULL | OVSL_IMPORT_OPTIONAL | OVSL_IMPORT_WILDCARD))
         text.append(L"]");
      list->add(text);
   }
   return list;
}

uint64_t OVSL_Program::getMemoryUsage() const
{
   return OVSL_ValueManager::getMemoryUsage() + static_cast<uint64_t>(m_instructions.size()) * sizeof(OVSL_Instruction) +
          static_cast<uint64_t>(m_requiredModules.size()) * sizeof(OVSL_ModuleImport) +
          static_cast<uint64_t>(m_functions.size()) * sizeof(OVSL_Function);
}
