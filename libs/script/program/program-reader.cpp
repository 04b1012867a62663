// Reading compiled files (layout in program-format.h). Nothing in the file
// is trusted: every count, length, index, opcode and address is checked
// against the bytes and instructions really present before it is used.
#include <ovsl-program.h>
#include <ovunicode.h>
#include "program-constant-codec.h"
#include "program-format.h"
#include <cstdarg>
#include <vector>

using namespace ovsl_format;

namespace
{
// A read cursor that fails instead of reading past its section's end.
class SectionCursor
{
   ConstByteStream m_stream;

 public:
   // The stream covers only the section's own bytes, so a read cannot stray into the next section.
   // ParseHeader must have accepted both offsets first, since end - start would wrap if they were
   // reversed.
   SectionCursor(const uint8_t *data, size_t start, size_t end) : m_stream(data + start, end - start) {}

   ConstByteStream &stream() { return m_stream; }
   bool atEnd() const { return m_stream.eos(); }

   bool readUInt8(uint8_t *value)
   {
      // The size is tested before the read, and on failure neither the position nor *value
      // changes; readModules relies on this for its defaults. The wider reads below work alike.
      if (m_stream.remaining() < 1)
         return false;
      *value = m_stream.readByte();
      return true;
   }
   bool readUInt16(uint16_t *value)
   {
      if (m_stream.remaining() < 2)
         return false;
      *value = m_stream.readUInt16B();
      return true;
   }
   bool readUInt32(uint32_t *value)
   {
      if (m_stream.remaining() < 4)
         return false;
      *value = m_stream.readUInt32B();
      return true;
   }
   bool readUInt64(uint64_t *value)
   {
      if (m_stream.remaining() < 8)
         return false;
      *value = m_stream.readUInt64B();
      return true;
   }

   // A length byte, then that many UTF-8 bytes; 1 to 126 bytes.
   bool readIdentifier(OVSL_Identifier *identifier)
   {
      uint8_t length;
      // The order matters: the length is limited to 126 before it is used, so it fits the name
      // buffer exactly. The buffer gets no terminator, which is why the length is passed along to
      // set.
      if (!readUInt8(&length) || (length == 0) || (length > MAX_IDENTIFIER_BYTES) || (m_stream.remaining() < length))
         return false;
      char name[MAX_IDENTIFIER_BYTES];
      m_stream.read(name, length);
      identifier->set(name, length);
      // Refuses a name that the identifier did not keep at its full length.
      return identifier->length == length;
   }
};

struct Header
{
   uint8_t version;
   size_t size;
   uint32_t code;
   uint32_t constants;
   uint32_t modules;
   uint32_t functions;
   uint32_t declarations; // end of the file for version 3
   uint32_t valueCount;
   uint32_t identifierCount;
};

uint32_t ReadUInt32At(const uint8_t *data, size_t offset)
{
   // Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 as a
   // signed int would overflow. The bytes 00 00 01 2C give 300. The caller must ensure that four
   // bytes exist at the offset.
   return (static_cast<uint32_t>(data[offset]) << 24) | (static_cast<uint32_t>(data[offset + 1]) << 16) |
          (static_cast<uint32_t>(data[offset + 2]) << 8) | static_cast<uint32_t>(data[offset + 3]);
}

// The sections must lie inside the file, after the header, in file order.
bool ParseHeader(const uint8_t *data, size_t size, Header *header)
{
   if (memcmp(data, MAGIC, sizeof(MAGIC)) != 0)
      return false;
   // Magic and version are read before the size is compared with headerSize, so the caller has to
   // guarantee at least the 32 bytes of a version 3 header.
   header->version = data[OFFSET_VERSION];
   size_t headerSize;
   if (header->version == VERSION_3)
      headerSize = HEADER_SIZE_V3;
   else if (header->version == VERSION_4)
      headerSize = HEADER_SIZE_V4;
   else
      return false;
   // A version 4 file of 32 to 35 bytes passes the caller's minimum but ends inside the
   // declarations offset; this check must precede that read.
   if (size < headerSize)
      return false;
   header->size = size;
   header->code = ReadUInt32At(data, OFFSET_CODE);
   header->constants = ReadUInt32At(data, OFFSET_CONSTANTS);
   header->modules = ReadUInt32At(data, OFFSET_MODULES);
   header->functions = ReadUInt32At(data, OFFSET_FUNCTIONS);
   header->valueCount = ReadUInt32At(data, OFFSET_VALUE_COUNT);
   header->identifierCount = ReadUInt32At(data, OFFSET_IDENTIFIER_COUNT);
   header->declarations = (header->version == VERSION_4) ? ReadUInt32At(data, OFFSET_DECLARATIONS) : static_cast<uint32_t>(size);
   // Each offset is also the end of the section before it, so the chain of comparisons keeps every
   // section length from going negative. Equal offsets are allowed and mean an empty section: code
   // 36 and constants 36 is a program without instructions.
   return (header->code >= headerSize) && (header->code <= header->constants) && (header->constants <= header->modules) &&
          (header->modules <= header->functions) && (header->functions <= header->declarations) && (header->declarations <= size);
}

// The message is cut to the caller's buffer.
void FormatErrorV(wchar_t *errorText, size_t size, const wchar_t *format, va_list args)
{
   if ((errorText == nullptr) || (size == 0))
      return;
   wchar_t message[256];
   vswprintf(message, countof(message), format, args);
   // The result of vswprintf is ignored, so the terminator is set by hand in case the message did
   // not fit.
   message[countof(message) - 1] = 0;
   wcsncpy(errorText, message, size - 1);
   errorText[size - 1] = 0;
}

void FormatError(wchar_t *errorText, size_t size, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   FormatErrorV(errorText, size, format, args);
   va_end(args);
}
} // namespace

// Fills a new program section by section; the first failure leaves its
// message in the caller's buffer and the program is discarded.
class OVSL_ProgramReader
{
   const uint8_t *m_data;
   // Held by reference: the header must outlive the reader.
   const Header &m_header;
   OVSL_Program *m_program;
   // The constants section in file order, indexed by the constant operands of instructions. The
   // values belong to m_program's manager and serve only as templates during loading.
   std::vector<OVSL_Value *> m_constants;
   wchar_t *m_errorText;
   size_t m_errorSize;

   SectionCursor section(uint32_t start, uint32_t end) const { return SectionCursor(m_data, start, end); }

   bool fail(const wchar_t *format, ...);
   void releaseConstants();
   bool readConstants();
   bool readInstruction(SectionCursor &in, OVSL_Instruction *instruction);
   bool readCode();
   bool checkCodeAddresses();
   bool readModules();
   bool readFunctions();
   bool readDeclarations();

 public:
   OVSL_ProgramReader(const uint8_t *data, const Header &header, wchar_t *errorText, size_t errorSize)
       : m_data(data), m_header(header), m_program(nullptr), m_errorText(errorText), m_errorSize(errorSize)
   {
   }
   ~OVSL_ProgramReader()
   {
      // Must come before the delete, as the values are handed back to m_program. After a
      // successful read the list is empty and m_program is null, so both steps do nothing.
      releaseConstants();
      delete m_program;
   }

   OVSL_Program *read();
};

bool OVSL_ProgramReader::fail(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   FormatErrorV(m_errorText, m_errorSize, format, args);
   va_end(args);
   // The constant result lets callers report and leave in one return statement.
   return false;
}

bool OVSL_ProgramReader::readConstants()
{
   SectionCursor in = section(m_header.constants, m_header.modules);
   // The section has no count of its own; constants are read until its last byte, and one that is
   // cut off there fails.
   while (!in.atEnd())
   {
      OVSL_Value *value = OVSLReadConstant(in.stream(), m_program, m_header.version);
      if (value == nullptr)
         return fail(L"Binary file read error (constants section)");
      m_constants.push_back(value);
   }
   return true;
}

bool OVSL_ProgramReader::readInstruction(SectionCursor &in, OVSL_Instruction *instruction)
{
   uint16_t opcode, stackItems;
   // The default stands for version 3 records, which lack this field. A record with a 32-bit
   // operand thus takes 12 bytes in version 3 (2 + 2 + 4 + 4) and 16 in version 4.
   uint32_t line, second = static_cast<uint32_t>(OVSL_NO_SECOND_OPERAND);
   if (!in.readUInt16(&opcode) || !in.readUInt16(&stackItems) || !in.readUInt32(&line))
      return false;
   if ((m_header.version >= VERSION_4) && !in.readUInt32(&second))
      return false;
   // Has to precede the two lookups by opcode below.
   if (opcode >= OVSL_OPCODE_COUNT)
      return false;
   instruction->m_opCode = static_cast<int16_t>(opcode);
   instruction->m_stackItems = static_cast<int16_t>(stackItems);
   instruction->m_sourceLine = static_cast<int32_t>(line);
   instruction->m_secondOperand = static_cast<int32_t>(second);
   // Clears all 64 bits, since a 32-bit operand fills only part of them and some opcodes have
   // none.
   instruction->m_operand.m_valueUInt64 = 0;

   if ((OVSLGetStackItemsUse(opcode) == OVSL_StackItems::TYPE_CODE) && (stackItems >= OVSL_VALUE_TYPE_COUNT))
      return false;

   switch (OVSLGetOperandKind(opcode))
   {
   case OPERAND_NONE:
      return true;
   case OPERAND_ADDRESS:
   case OPERAND_INT32:
   case OPERAND_UINT32:
      // The three kinds share the same 32 bits, so one read serves them all. An address is not
      // checked here, because the code size is still unknown.
      return in.readUInt32(&instruction->m_operand.m_valueUInt32);
   case OPERAND_INT64:
   case OPERAND_UINT64:
      return in.readUInt64(&instruction->m_operand.m_valueUInt64);
   case OPERAND_IDENTIFIER:
   {
      OVSL_Identifier name;
      if (!in.readIdentifier(&name))
         return false;
      instruction->m_operand.m_identifier = m_program->createIdentifier(name);
      return true;
   }
   case OPERAND_CONSTANT:
   {
      uint32_t index;
      if (!in.readUInt32(&index) || (index >= m_constants.size()))
         return false;
      // The instruction gets a value of its own, so several instructions can name the same index
      // and the template can be released after loading.
      instruction->m_operand.m_constant = m_program->createValue(static_cast<const OVSL_Value *>(m_constants[index]));
      return true;
   }
   default:
      // Variable references and native functions exist only inside a VM.
      return false;
   }
}

bool OVSL_ProgramReader::readCode()
{
   SectionCursor in = section(m_header.code, m_header.constants);
   while (!in.atEnd())
   {
      OVSL_Instruction instruction;
      // readInstruction takes pool cells only once nothing can fail any more.
      if (!readInstruction(in, &instruction))
         return fail(L"Binary file read error (instruction %04X)", m_program->m_instructions.size());
      m_program->m_instructions.add(instruction);
   }
   // Waits until every instruction is loaded: a forward jump may target one that comes later in
   // the section.
   return checkCodeAddresses();
}

bool OVSL_ProgramReader::checkCodeAddresses()
{
   auto codeSize = static_cast<uint32_t>(m_program->m_instructions.size());
   for (uint32_t i = 0; i < codeSize; i++)
   {
      const OVSL_Instruction *instruction = m_program->m_instructions.get(static_cast<int>(i));
      bool targetValid = (OVSLGetOperandKind(instruction->m_opCode) != OPERAND_ADDRESS) || (instruction->m_operand.m_addr < codeSize);
      int32_t second = instruction->m_secondOperand;
      // Besides the two marks, only the address of an existing instruction is accepted: with 10
      // instructions, 9 passes and 10 fails.
      bool secondValid = (second == OVSL_NO_SECOND_OPERAND) || (second == OVSL_OPTIONAL_CALL) ||
                         ((second >= 0) && (static_cast<uint32_t>(second) < codeSize));
      if (!targetValid || !secondValid)
         return fail(L"Binary file read error (instruction %04X)", i);
   }
   return true;
}

// A missing line or flags byte of the last module reads as 0.
bool OVSL_ProgramReader::readModules()
{
   SectionCursor in = section(m_header.modules, m_header.functions);
   while (!in.atEnd())
   {
      wchar_t *name = in.stream().readString();
      if (name == nullptr)
         return fail(L"Binary file read error (modules section)");
      OVSL_ModuleImport *module = m_program->m_requiredModules.addPlaceholder();
      wcsncpy(module->name, name, OVSL_MAX_MODULE_NAME_LENGTH);
      MemFree(name);
      // Both start at 0 because the results of the two reads below are ignored.
      uint32_t line = 0;
      uint8_t flags = 0;
      in.readUInt32(&line);
      in.readUInt8(&flags);
      module->lineNumber = static_cast<int32_t>(line);
      module->flags = flags;
   }
   return true;
}

bool OVSL_ProgramReader::readFunctions()
{
   // Entry points are checked against the loaded code, so readCode must have run before. With no
   // instructions at all, any function entry fails.
   auto codeSize = static_cast<uint32_t>(m_program->m_instructions.size());
   SectionCursor in = section(m_header.functions, m_header.declarations);
   while (!in.atEnd())
   {
      char *name = in.stream().readStringUtf8();
      uint32_t addr;
      // The address is compared only after it was really read; the short circuit keeps an unset
      // addr out of the test.
      bool valid = (name != nullptr) && in.readUInt32(&addr) && (addr < codeSize);
      if (valid)
         m_program->m_functions.add(OVSL_Function{OVSL_Identifier(name), addr});
      // Freed before the result is tested, so the name is released on both paths.
      MemFree(name);
      if (!valid)
         return fail(L"Binary file read error (functions section)");
   }
   return true;
}

bool OVSL_ProgramReader::readDeclarations()
{
   if (m_header.version < VERSION_4)
      return true;

   SectionCursor in = section(m_header.declarations, static_cast<uint32_t>(m_header.size));
   uint32_t count;
   // An entry takes more than one byte, so a count above the bytes left is impossible; refusing it
   // here avoids a long loop on a damaged count. The two later counts are checked the same way.
   if (!in.readUInt32(&count) || (count > in.stream().remaining()))
      return fail(L"Binary file read error (declarations section)");
   for (uint32_t i = 0; i < count; i++)
   {
      OVSL_FunctionImport import;
      uint32_t line;
      if (!in.readIdentifier(&import.module) || !in.readIdentifier(&import.name) || !in.readIdentifier(&import.alias) ||
          !in.readUInt32(&line))
         return fail(L"Binary file read error (declarations section)");
      import.lineNumber = static_cast<int32_t>(line);
      m_program->m_functionImports.add(import);
   }

   if (!in.readUInt32(&count) || (count > in.stream().remaining()))
      return fail(L"Binary file read error (declarations section)");
   for (uint32_t i = 0; i < count; i++)
   {
      OVSL_Identifier name;
      // A bad name skips the value, so one null test covers both failures. The value is created in
      // m_program, whose constant table then holds it.
      OVSL_Value *value = in.readIdentifier(&name) ? OVSLReadConstant(in.stream(), m_program, m_header.version) : nullptr;
      if (value == nullptr)
         return fail(L"Binary file read error (declarations section)");
      m_program->m_constants.add(OVSL_Constant{name, value});
   }

   if (!in.readUInt32(&count) || (count > in.stream().remaining()))
      return fail(L"Binary file read error (declarations section)");
   for (uint32_t i = 0; i < count; i++)
   {
      wchar_t *key = in.stream().readString();
      wchar_t *value = (key != nullptr) ? in.stream().readString() : nullptr;
      if (value == nullptr)
      {
         // The key may have been read when the value is missing, and nothing else holds it yet.
         MemFree(key);
         return fail(L"Binary file read error (declarations section)");
      }
      // Both strings are handed over to the map, so they are not freed here.
      m_program->m_metadata.setPreallocated(key, value);
   }
   // Bytes left after the metadata make the file invalid; fail returns false, which becomes the
   // result.
   return in.atEnd() || fail(L"Binary file read error (declarations section)");
}

void OVSL_ProgramReader::releaseConstants()
{
   for (OVSL_Value *value : m_constants)
      m_program->releaseValue(value);
   // Emptying the list makes the later call from the destructor harmless, when m_program is
   // already null.
   m_constants.clear();
}

OVSL_Program *OVSL_ProgramReader::read()
{
   m_program = new OVSL_Program(m_header.valueCount, m_header.identifierCount);
   // The order is required: instructions copy from the constants, and function addresses are
   // checked against the code. The first failure skips the rest, and the destructor then discards
   // the partial program.
   if (!readConstants() || !readCode() || !readModules() || !readFunctions() || !readDeclarations())
      return nullptr;
   releaseConstants();
   OVSL_Program *program = m_program;
   // Gives up ownership, so that the destructor does not delete the program being returned.
   m_program = nullptr;
   return program;
}

OVSL_Program *OVSL_Program::load(ConstByteStream &stream, wchar_t *errorText, size_t size)
{
   // Works on the whole buffer from its start, whatever the stream's read position, because the
   // header's offsets are absolute.
   const uint8_t *data = stream.buffer();
   Header header;
   if (stream.size() < HEADER_SIZE_V3)
   {
      FormatError(errorText, size, L"Binary file is too small");
      return nullptr;
   }
   if (!ParseHeader(data, stream.size(), &header))
   {
      FormatError(errorText, size, L"Binary file header is invalid");
      return nullptr;
   }
   // The temporary reader is destroyed at the end of this statement, after read has returned,
   // while header is still alive.
   return OVSL_ProgramReader(data, header, errorText, size).read();
}
