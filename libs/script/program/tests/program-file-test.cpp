// Compiled program files: everything a program holds survives the round trip, constants are
// shared and keep their text, older versions are read, and damaged or truncated files are refused.
#include "hand-code.h"
#include <ovsl-array.h>
#include <ovsl-hashmap.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Checks the compiled file format from both sides. Programs made with a builder are written to
// bytes, loaded again and compared field by field, while other files are put together byte by byte
// to reach older versions and damage that the writer would not produce. Serialize and Load are the
// two ends that the tests share, and Load also hands back the error text. EveryKindProgram
// supplies a program that fills every section, and the table of damaged files pairs each defect
// with the exact message expected for it.
std::vector<uint8_t> Serialize(const OVSL_Program &program)
{
   ByteStream stream;
   program.serialize(stream);
   return std::vector<uint8_t>(stream.buffer(), stream.buffer() + stream.size());
}

// Loads from memory the way a caller would, with a fixed buffer for the error. The result is null
// on refusal, and the unique pointer takes over the program otherwise.
std::unique_ptr<OVSL_Program> Load(const std::vector<uint8_t> &bytes, std::wstring *error = nullptr)
{
   ConstByteStream stream(bytes.data(), bytes.size());
   // Starts out empty, so a successful load that writes no message gives an empty string to the
   // caller.
   wchar_t text[256] = L"";
   std::unique_ptr<OVSL_Program> program(OVSL_Program::load(stream, text, countof(text)));
   if (error != nullptr)
      *error = text;
   return program;
}

// A program that uses every operand kind, every kind of constant and every
// part of a program that a file carries.
void BuildEveryKind(HandCode &c)
{
   // A new value on each run, so tests compare it with the copy from the file and not with a fixed
   // text.
   uuid guid = uuid::generate();
   auto array = new OVSL_Array(c.vm());
   array->set(0, c.vm()->createValue(int32_t(1)));
   array->set(1, c.vm()->createValue("text"));
   auto map = new OVSL_HashMap(c.vm());
   map->set(L"key", c.vm()->createValue(int64_t(9)));
   // A container inside a container, so that copying, writing and reading all have to go below the
   // first level.
   auto nested = new OVSL_Array(c.vm());
   nested->set(0, c.vm()->createValue(true));
   map->set(L"list", c.vm()->createValue(nested));
   // The order matters: the array must stay at index 5 and the filled hash map at index 7, where
   // another test looks them up. The jump to 3, the block address 1 and the function at 3 must lie
   // within the 25 instructions, or the loader would refuse the file. "a string" occurs twice to
   // use a shared table entry, and the number texts "007" and "1.50" have to keep their digits.
   c.jump(OPCODE_JMP, 3)
       .name(OPCODE_CALL_BY_NAME, "maybe", 0, OVSL_OPTIONAL_CALL)
       .name(OPCODE_PUSH_EXPRVAR, "v", 0, 1)
       .name(OPCODE_SET_EXPRVAR, "v", 1)
       .constant(OPCODE_PUSH_CONSTANT, c.vm()->createValue())
       .constant(OPCODE_PUSH_CONSTANT, c.vm()->createValue(array))
       .constant(OPCODE_PUSH_CONSTANT, c.vm()->createValue(new OVSL_HashMap(c.vm())))
       .constant(OPCODE_PUSH_CONSTANT, c.vm()->createValue(map))
       .constant(OPCODE_PUSH_CONSTANT, c.vm()->createValue(guid))
       .push("a string")
       .push("007")
       .push("1.50")
       .push(true)
       .push(2.25)
       .push(int32_t(-7))
       .push(int64_t(INT64_MIN))
       .push(uint32_t(4000000000U))
       .push(uint64_t(UINT64_MAX))
       .push("a string")
       .literal(OPCODE_PUSH_INT32, static_cast<uint32_t>(-1))
       .literal(OPCODE_PUSH_UINT32, 0xFFFFFFFFU)
       .literal(OPCODE_PUSH_INT64, 0x8000000000000000ULL)
       .literal(OPCODE_PUSH_UINT64, 0x0123456789ABCDEFULL)
       .op(OPCODE_CAST, OVSL_VALUE_UINT64)
       .op(OPCODE_NRET)
       .function("$main", 0)
       .function("helper", 3);
}

// Keeps the builder next to the finished program, so a test can use both for its whole run. The
// program is declared last and so is destroyed before the builder.
struct EveryKindProgram
{
   HandCode code;
   // Belongs to this struct, not to the program, which makes a copy of its own.
   OVSL_Value *constantValue;
   std::unique_ptr<OVSL_Program> program;

   // Takes the builder's content and attaches what the builder does not supply here: modules, a
   // function import, a named constant and metadata.
   EveryKindProgram()
   {
      BuildEveryKind(code);
      static const OVSL_ModuleImport modules[] = {{L"Net::Tools", 4, OVSL_IMPORT_OPTIONAL}, {L"Full", 5, OVSL_IMPORT_FULL}};
      static const OVSL_FunctionImport imports[] = {{OVSL_Identifier("M"), OVSL_Identifier("f"), OVSL_Identifier("g"), 6}};
      constantValue = code.vm()->createValue("constant text");
      // This array and the metadata map are locals, which works because the program copies both
      // before the constructor returns.
      OVSL_Constant constants[] = {{OVSL_Identifier("K"), constantValue}};
      StringMap metadata;
      // One entry is enough to make the metadata list of the declarations section non-empty.
      metadata.set(L"description", L"every kind");
      OVSL_ProgramContent content = code.content();
      content.requiredModules = modules;
      content.requiredModuleCount = countof(modules);
      content.functionImports = imports;
      content.functionImportCount = countof(imports);
      content.constants = constants;
      content.constantCount = countof(constants);
      content.metadata = &metadata;
      program = std::make_unique<OVSL_Program>(content);
   }
   // Runs before the members are destroyed, so the builder and its vm are still there to take the
   // value back.
   ~EveryKindProgram() { code.vm()->releaseValue(constantValue); }
};

// Compares type first, then content. The position goes into each message, since one call is made
// per instruction or named constant.
void ExpectSameValue(OVSL_Value *expected, OVSL_Value *actual, int at)
{
   EXPECT_EQ(expected->getDataType(), actual->getDataType()) << "at " << at;
   // Hash maps compare equal only when both are empty; their text shows
   // every entry.
   if (expected->isHashMap())
      EXPECT_STREQ(expected->getValueAsCString(), actual->getValueAsCString()) << "at " << at;
   else
      EXPECT_TRUE(expected->equals(actual)) << "at " << at;
   // Equality alone might pass for a number whose written form has changed, so the text must match
   // too.
   if (expected->isString())
   {
      EXPECT_STREQ(expected->getValueAsCString(), actual->getValueAsCString()) << "at " << at;
   }
}

// Walks through each list that the two programs expose. A failed ASSERT leaves only this helper,
// and the calling test goes on with its next line.
void ExpectSamePrograms(const OVSL_Program &expected, const OVSL_Program &actual)
{
   // Comes first because a difference here shows the affected instructions in readable form. It
   // also covers operands that are not compared one by one below.
   EXPECT_EQ(Listing(expected), Listing(actual));
   // Equal sizes are required before the loop, which uses one index for both programs.
   ASSERT_EQ(expected.getCode().size(), actual.getCode().size());
   for (int i = 0; i < expected.getCode().size(); i++)
   {
      const OVSL_Instruction *e = expected.getCode().get(i);
      const OVSL_Instruction *a = actual.getCode().get(i);
      EXPECT_EQ(e->m_opCode, a->m_opCode) << "at " << i;
      EXPECT_EQ(e->m_stackItems, a->m_stackItems) << "at " << i;
      EXPECT_EQ(e->m_secondOperand, a->m_secondOperand) << "at " << i;
      EXPECT_EQ(e->m_sourceLine, a->m_sourceLine) << "at " << i;
      // The listing prints containers only as <array> or <hash map>, so constants need a
      // comparison of their own. The union member may be read as a constant only for this operand
      // kind.
      if (OVSLGetOperandKind(e->m_opCode) == OPERAND_CONSTANT)
      {
         ExpectSameValue(e->m_operand.m_constant, a->m_operand.m_constant, i);
      }
   }
   ASSERT_EQ(expected.getFunctions().size(), actual.getFunctions().size());
   for (int i = 0; i < expected.getFunctions().size(); i++)
   {
      EXPECT_EQ(expected.getFunctions().get(i)->m_name, actual.getFunctions().get(i)->m_name);
      EXPECT_EQ(expected.getFunctions().get(i)->m_addr, actual.getFunctions().get(i)->m_addr);
   }
   ASSERT_EQ(expected.getModuleImports().size(), actual.getModuleImports().size());
   for (int i = 0; i < expected.getModuleImports().size(); i++)
   {
      EXPECT_STREQ(expected.getModuleImports().get(i)->name, actual.getModuleImports().get(i)->name);
      // Line numbers do not appear in the listing, so they are checked here.
      EXPECT_EQ(expected.getModuleImports().get(i)->lineNumber, actual.getModuleImports().get(i)->lineNumber);
      EXPECT_EQ(expected.getModuleImports().get(i)->flags, actual.getModuleImports().get(i)->flags);
   }
   ASSERT_EQ(expected.getFunctionImports().size(), actual.getFunctionImports().size());
   for (int i = 0; i < expected.getFunctionImports().size(); i++)
   {
      EXPECT_EQ(expected.getFunctionImports().get(i)->alias, actual.getFunctionImports().get(i)->alias);
      EXPECT_EQ(expected.getFunctionImports().get(i)->lineNumber, actual.getFunctionImports().get(i)->lineNumber);
   }
   ASSERT_EQ(expected.getConstants().size(), actual.getConstants().size());
   for (int i = 0; i < expected.getConstants().size(); i++)
   {
      EXPECT_EQ(expected.getConstants().get(i)->name, actual.getConstants().get(i)->name);
      // Named constants are separate from the constant operands in the code, so they get the same
      // full comparison.
      ExpectSameValue(expected.getConstants().get(i)->value, actual.getConstants().get(i)->value, i);
   }
   // Equal sizes plus a match for each expected key leave no room for extra entries in the loaded
   // map.
   EXPECT_EQ(expected.getMetadata().size(), actual.getMetadata().size());
   for (const auto &entry : expected.getMetadata())
      EXPECT_STREQ(entry.value, actual.getMetadata().get(entry.key));
}

// The program holds copies of its own, not the builder's containers.
TEST(Program, ContainerConstantsAreCopiedWhole)
{
   // Looks at the program as built, before any file is involved, so a failure here points to the
   // copying and not to the file format.
   EveryKindProgram source;
   // Index 5 is the array of an int32 and a string, the sixth instruction from the builder.
   EXPECT_STREQ(L"[1, text]", source.program->getCode().get(5)->m_operand.m_constant->getValueAsCString());
   // Index 7 is the hash map with the nested array; index 6 holds the empty one.
   EXPECT_STREQ(L"{key=9, list=[true]}", source.program->getCode().get(7)->m_operand.m_constant->getValueAsCString());
}

TEST(ProgramFile, RoundTripRestoresEverything)
{
   EveryKindProgram source;
   std::vector<uint8_t> bytes = Serialize(*source.program);
   std::wstring error;
   std::unique_ptr<OVSL_Program> loaded = Load(bytes, &error);
   // The program is dereferenced next, so a refused file must end the test here, with the loader's
   // message.
   ASSERT_NE(nullptr, loaded) << error.c_str();
   ExpectSamePrograms(*source.program, *loaded);
   // Writing the loaded program must give identical bytes. This also holds for the pool hints in
   // the header, as they are counted from the content and not carried over from the file.
   EXPECT_EQ(bytes, Serialize(*loaded));
}

TEST(ProgramFile, EqualConstantsShareOneEntry)
{
   HandCode code;
   // The first two pushes are separate values with equal content, so only a comparison by content
   // can merge them.
   code.push("shared").push("shared").push("other").op(OPCODE_NRET);
   std::vector<uint8_t> bytes = Serialize(OVSL_Program(code.content()));
   std::string text(bytes.begin(), bytes.end());
   // The first and the last occurrence are at the same place when the text is stored just once.
   EXPECT_EQ(text.find("shared"), text.rfind("shared"));
   // A different constant must still get its own entry.
   EXPECT_NE(std::string::npos, text.find("other"));
}

// A number written as "007" and the number 7 are different constants.
TEST(ProgramFile, NumbersKeepTheirWrittenText)
{
   HandCode code;
   // The two would share an entry if only the numeric value were compared, and both pushes would
   // then load with the same text.
   code.push("007").push(int32_t(7)).op(OPCODE_NRET);
   std::unique_ptr<OVSL_Program> loaded = Load(Serialize(OVSL_Program(code.content())));
   ASSERT_NE(nullptr, loaded);
   EXPECT_STREQ(L"007", loaded->getCode().get(0)->m_operand.m_constant->getValueAsCString());
   EXPECT_STREQ(L"7", loaded->getCode().get(1)->m_operand.m_constant->getValueAsCString());
   // The text "007" is typed as int32 although it was pushed as a string; loading must restore the
   // type and the digits together.
   EXPECT_EQ(OVSL_VALUE_INT32, loaded->getCode().get(0)->m_operand.m_constant->getDataType());
}

TEST(ProgramFile, LiteralPushesNeedNoConstants)
{
   HandCode code;
   // The value 1 is stored in the instruction record itself.
   code.literal(OPCODE_PUSH_INT32, 1).op(OPCODE_RET);
   std::vector<uint8_t> bytes = Serialize(OVSL_Program(code.content()));
   // Header bytes 12 to 15 hold the start of the constants and 16 to 19 the start of the modules,
   // high byte first.
   uint32_t constants = (bytes[12] << 24) | (bytes[13] << 16) | (bytes[14] << 8) | bytes[15];
   uint32_t modules = (bytes[16] << 24) | (bytes[17] << 16) | (bytes[18] << 8) | bytes[19];
   // Sections lie back to back, so equal starts mean that the constants section has no bytes.
   EXPECT_EQ(constants, modules);
}

// Bytes of a compiled file, put together field by field.
struct Bytes
{
   std::vector<uint8_t> data;

   // All larger fields are built from this one. Returning the object lets a record be written as
   // one chain of calls.
   Bytes &u8(uint8_t v)
   {
      data.push_back(v);
      return *this;
   }
   // The high byte goes first, so 0x1234 becomes 12 34. The wider calls split their value the same
   // way, which makes the whole format big-endian.
   Bytes &u16(uint16_t v) { return u8(v >> 8).u8(v & 0xFF); }
   Bytes &u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
   Bytes &u64(uint64_t v) { return u32(v >> 32).u32(v & 0xFFFFFFFF); }
   // A string with a two-byte length: "Mod" becomes 00 03 4D 6F 64.
   Bytes &text(const char *s) { return u16(static_cast<uint16_t>(strlen(s))).raw(s); }
   // An identifier with a one-byte length: "f" becomes 01 66. Mixing this up with text() shifts
   // everything that follows.
   Bytes &id(const char *s) { return u8(static_cast<uint8_t>(strlen(s))).raw(s); }
   // Adds the characters alone, with neither length nor terminator. Damaged cases use it after a
   // false length.
   Bytes &raw(const char *s)
   {
      data.insert(data.end(), s, s + strlen(s));
      return *this;
   }
   // One version 4 instruction record without its operand.
   Bytes &instruction(uint16_t opcode, uint16_t stackItems = 0, int32_t second = -1)
   {
      // Two bytes each for opcode and stack items, four each for source line and second operand,
      // 12 in all. The line is fixed at 1, and a second operand of -1 becomes FFFFFFFF.
      return u16(opcode).u16(stackItems).u32(1).u32(second);
   }
};

// The contents of a file without its header. A test fills only the sections it is about and leaves
// the rest as they are.
struct Sections
{
   Bytes code, constants, modules, functions;
   // The counts of function imports, named constants and metadata entries. They must be present
   // even when all three are zero, so the default is 12 zero bytes and not an empty section.
   Bytes declarations = Bytes().u32(0).u32(0).u32(0);
};

// Puts a header with matching offsets in front of the sections. The files are well formed apart
// from what the test put into a section, so a refusal can be traced to that one defect.
std::vector<uint8_t> File(const Sections &s, uint8_t version = 4)
{
   // Version 3 has no declarations offset, which makes its header four bytes shorter.
   uint32_t header = (version == 3) ? 32 : 36;
   uint32_t code = header;
   // Each section starts where the one before it ends. With one 12-byte instruction, code is at 36
   // and constants at 48.
   uint32_t constants = code + s.code.data.size();
   uint32_t modules = constants + s.constants.data.size();
   uint32_t functions = modules + s.modules.data.size();
   uint32_t declarations = functions + s.functions.data.size();
   Bytes file;
   // The two values of 16 are the pool hints; they need not match the number of constants or
   // identifiers.
   file.raw("OVSL").u8(version).u8(0).u8(0).u8(0).u32(code).u32(constants).u32(modules).u32(functions).u32(16).u32(16);
   if (version != 3)
      file.u32(declarations);
   // The order has to be the one used for the offsets above.
   for (const Bytes *b : {&s.code, &s.constants, &s.modules, &s.functions})
      file.data.insert(file.data.end(), b->data.begin(), b->data.end());
   // For version 3 the declarations are dropped, even if a test has filled them.
   if (version != 3)
      file.data.insert(file.data.end(), s.declarations.data.begin(), s.declarations.data.end());
   return file.data;
}

TEST(ProgramFile, VersionThreeFilesAreRead)
{
   Sections s;
   // Version 3 records are written by hand because they lack the second operand: 8 bytes, then the
   // operand, here constant index 0.
   s.code.u16(OPCODE_PUSH_CONSTANT).u16(0).u32(1).u32(0);
   s.code.u16(OPCODE_CALL_BY_NAME).u16(0).u32(2).id("f");
   s.code.u16(OPCODE_NRET).u16(0).u32(3);
   // A hash map with a count of 5 and no entries after it. Version 3 accepts this, while in
   // version 4 a count without its entries is refused.
   s.constants.u8(OVSL_VALUE_HASHMAP).u16(5);
   s.modules.text("Mod").u32(7).u8(OVSL_IMPORT_FULL);
   s.functions.text("$main").u32(0);
   std::wstring error;
   std::unique_ptr<OVSL_Program> program = Load(File(s, 3), &error);
   ASSERT_NE(nullptr, program) << error.c_str();
   EXPECT_EQ("0000  0005  PUSH    <hash map>\n0001  0004  CALL    f, 0\n0002  001C  NRET    \n", Listing(*program));
   // The field absent from the record must load as no operand and not as 0, which would be an
   // address.
   EXPECT_EQ(OVSL_NO_SECOND_OPERAND, program->getCode().get(1)->m_secondOperand);
   EXPECT_STREQ(L"Mod", program->getModuleImports().get(0)->name);
   EXPECT_EQ(0u, program->getFunctions().get(0)->m_addr);
}

// Equal constants that a file keeps apart merge when the program is written
// again; from then on the bytes stay the same.
TEST(ProgramFile, RewritingIsStable)
{
   Sections s;
   // Two instructions refer to entries 0 and 1, which hold the same array.
   s.code.instruction(OPCODE_PUSH_CONSTANT).u32(0).instruction(OPCODE_PUSH_CONSTANT).u32(1).instruction(OPCODE_NRET);
   s.constants.u8(OVSL_VALUE_ARRAY).u16(1).u8(OVSL_VALUE_INT32).u32(1);
   s.constants.u8(OVSL_VALUE_ARRAY).u16(1).u8(OVSL_VALUE_INT32).u32(1);
   std::unique_ptr<OVSL_Program> first = Load(File(s));
   ASSERT_NE(nullptr, first);
   // The first rewrite may differ from the hand-made file, because the equal arrays now share an
   // entry.
   std::vector<uint8_t> once = Serialize(*first);
   std::unique_ptr<OVSL_Program> second = Load(once);
   ASSERT_NE(nullptr, second);
   // So the comparison is between the first and the second rewrite.
   EXPECT_EQ(once, Serialize(*second));
}

TEST(ProgramFile, HeaderOnlyIsAnEmptyProgram)
{
   // A version 3 file with no section content is just its 32-byte header, the smallest size that
   // loads.
   std::unique_ptr<OVSL_Program> program = Load(File(Sections(), 3));
   ASSERT_NE(nullptr, program);
   EXPECT_TRUE(program->isEmpty());
}

// A missing line or flags byte of the last module reads as 0.
TEST(ProgramFile, ModuleWithoutLineReadsAsZero)
{
   Sections s;
   // Only the name is there; the section and the file end right after it.
   s.modules.text("Short");
   std::unique_ptr<OVSL_Program> program = Load(File(s, 3));
   ASSERT_NE(nullptr, program);
   EXPECT_EQ(0, program->getModuleImports().get(0)->lineNumber);
   EXPECT_EQ(0, program->getModuleImports().get(0)->flags);
}

struct CorruptCase
{
   const char *what;
   // A function and not ready bytes, so that a file is built only when its case runs.
   std::function<std::vector<uint8_t>()> file;
   // The exact message, which also names the instruction or section where reading stopped.
   const wchar_t *error;
};

// Builds a file around the given code. It holds a single constant, so index 0 is valid and index 1
// is the first one out of range.
std::vector<uint8_t> WithCode(std::function<void(Bytes &)> code)
{
   Sections s;
   s.constants.u8(OVSL_VALUE_INT32).u32(5);
   code(s.code);
   return File(s);
}

// Works on its own copy of the bytes. Offset 4 is the version, 11 the low byte of the code offset
// and 15 the low byte of the constants offset.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint8_t value)
{
   bytes[offset] = value;
   return bytes;
}

// The cases follow the order of the file: header, instructions, constants, modules, functions,
// declarations. Limits are tested at the first bad value where possible: 31 bytes against a header
// of 32, constant index 1 with one constant, a jump to 2 in two instructions. The instruction
// number in a message counts from zero, so damage in the second record reports 0001.
const CorruptCase s_corruptCases[] = {
    {"empty", [] { return std::vector<uint8_t>(); }, L"Binary file is too small"},
    {"short header", [] { return std::vector<uint8_t>(31, 0); }, L"Binary file is too small"},
    {"bad magic", [] { return Patched(File(Sections()), 0, 'X'); }, L"Binary file header is invalid"},
    {"version 2", [] { return Patched(File(Sections()), 4, 2); }, L"Binary file header is invalid"},
    {"version 5", [] { return Patched(File(Sections()), 4, 5); }, L"Binary file header is invalid"},
    {"version 4 cut in its header",
     []
     {
        std::vector<uint8_t> f = File(Sections());
        // 33 bytes pass the minimum of 32 but not the 36 that version 4 needs, so the message
        // differs from that of a short file.
        f.resize(33);
        return f;
     },
     L"Binary file header is invalid"},
    {"section beyond the end", [] { return Patched(File(Sections()), 15, 0xFF); }, L"Binary file header is invalid"},
    {"code inside the header", [] { return Patched(File(Sections()), 11, 8); }, L"Binary file header is invalid"},
    {"sections out of order",
     []
     {
        // Code runs from 36 to 48 and the one constant byte puts the modules at 49. The patch
        // moves the constants to 50, still inside the file but behind the modules.
        Sections s;
        s.code.instruction(OPCODE_NOP);
        s.constants.u8(OVSL_VALUE_NULL);
        return Patched(File(s), 15, 36 + 12 + 2);
     },
     L"Binary file header is invalid"},
    {"unknown opcode", [] { return WithCode([](Bytes &b) { b.instruction(OVSL_OPCODE_COUNT); }); },
     L"Binary file read error (instruction 0000)"},
    {"negative opcode", [] { return WithCode([](Bytes &b) { b.instruction(0xFFFF); }); }, L"Binary file read error (instruction 0000)"},
    {"variable reference", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_NOP).instruction(OPCODE_PUSH_VARREF).u64(0); }); },
     L"Binary file read error (instruction 0001)"},
    {"native function", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_CALL_EXTERNAL).u64(0); }); },
     L"Binary file read error (instruction 0000)"},
    {"record cut short", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_NOP).u16(OPCODE_NOP); }); },
     L"Binary file read error (instruction 0001)"},
    {"missing constant index", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_PUSH_CONSTANT).u16(0); }); },
     L"Binary file read error (instruction 0000)"},
    {"constant index too big", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_PUSH_CONSTANT).u32(1); }); },
     L"Binary file read error (instruction 0000)"},
    {"constant index top bit", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_PUSH_CONSTANT).u32(0x80000000); }); },
     L"Binary file read error (instruction 0000)"},
    {"empty identifier", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_PUSH_VARIABLE).u8(0); }); },
     L"Binary file read error (instruction 0000)"},
    {"identifier of 127 bytes",
     [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_PUSH_VARIABLE).id(std::string(127, 'x').c_str()); }); },
     L"Binary file read error (instruction 0000)"},
    {"identifier cut short", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_PUSH_VARIABLE).u8(5).raw("ab"); }); },
     L"Binary file read error (instruction 0000)"},
    {"jump beyond the code", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_NOP).instruction(OPCODE_JMP).u32(2); }); },
     L"Binary file read error (instruction 0001)"},
    {"try frame beyond the code", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_CATCH).u32(0xFFFFFFFF); }); },
     L"Binary file read error (instruction 0000)"},
    {"block address beyond the code", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_UPDATE, 0, 9).id("v"); }); },
     L"Binary file read error (instruction 0000)"},
    {"negative second operand", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_NOP, 0, -3); }); },
     L"Binary file read error (instruction 0000)"},
    {"cast to no type", [] { return WithCode([](Bytes &b) { b.instruction(OPCODE_CAST, OVSL_VALUE_TYPE_COUNT); }); },
     L"Binary file read error (instruction 0000)"},
    {"unknown value type",
     []
     {
        Sections s;
        // The type count is the first number that no value type uses.
        s.constants.u8(OVSL_VALUE_TYPE_COUNT);
        return File(s);
     },
     L"Binary file read error (constants section)"},
    {"object constant",
     []
     {
        Sections s;
        // An object is a known type, but one that cannot be stored as a constant.
        s.constants.u8(OVSL_VALUE_OBJECT);
        return File(s);
     },
     L"Binary file read error (constants section)"},
    {"value cut short",
     []
     {
        Sections s;
        // The type calls for eight bytes and only four follow.
        s.constants.u8(OVSL_VALUE_INT64).u32(1);
        return File(s);
     },
     L"Binary file read error (constants section)"},
    {"string longer than the file",
     []
     {
        Sections s;
        // The length says 200 and three characters follow.
        s.constants.u8(OVSL_VALUE_STRING).u16(200).raw("abc");
        return File(s);
     },
     L"Binary file read error (constants section)"},
    {"array count beyond the bytes",
     []
     {
        Sections s;
        // The count claims 65535 elements where a single byte is left.
        s.constants.u8(OVSL_VALUE_ARRAY).u16(0xFFFF).u8(OVSL_VALUE_NULL);
        return File(s);
     },
     L"Binary file read error (constants section)"},
    {"hash map count beyond the bytes",
     []
     {
        Sections s;
        // Three entries are announced, but the data ends after the first key, before its value.
        s.constants.u8(OVSL_VALUE_HASHMAP).u16(3).text("k");
        return File(s);
     },
     L"Binary file read error (constants section)"},
    {"arrays nested too deep",
     []
     {
        Sections s;
        // Each array holds just the next one, so 300 levels take only 900 bytes. The nesting has
        // to be limited by depth, as the file size would not stop it.
        for (int i = 0; i < 300; i++)
           s.constants.u8(OVSL_VALUE_ARRAY).u16(1);
        s.constants.u8(OVSL_VALUE_NULL);
        return File(s);
     },
     L"Binary file read error (constants section)"},
    {"module name cut short",
     []
     {
        Sections s;
        // The name should have 10 characters and has three. Unlike a line number left out at the
        // end, a partial name is an error.
        s.modules.u16(10).raw("abc");
        return File(s);
     },
     L"Binary file read error (modules section)"},
    {"function name cut short",
     []
     {
        Sections s;
        s.functions.u16(10).raw("abc");
        return File(s);
     },
     L"Binary file read error (functions section)"},
    {"function without address",
     []
     {
        Sections s;
        // One instruction makes address 0 valid, so only the absent address can cause the refusal.
        s.code.instruction(OPCODE_NRET);
        s.functions.text("$main");
        return File(s);
     },
     L"Binary file read error (functions section)"},
    {"function beyond the code",
     []
     {
        Sections s;
        s.code.instruction(OPCODE_NRET);
        // With one instruction the only valid address is 0.
        s.functions.text("$main").u32(1);
        return File(s);
     },
     L"Binary file read error (functions section)"},
    {"import count beyond the bytes",
     []
     {
        Sections s;
        // A count far larger than the remaining eight bytes could hold; it must be refused and not
        // used to read on.
        s.declarations = Bytes().u32(0x7FFFFFFF).u32(0).u32(0);
        return File(s);
     },
     L"Binary file read error (declarations section)"},
    {"declarations cut short",
     []
     {
        Sections s;
        // The third count, for the metadata, is left out.
        s.declarations = Bytes().u32(0).u32(0);
        return File(s);
     },
     L"Binary file read error (declarations section)"},
    {"bytes after the declarations",
     []
     {
        Sections s;
        // One byte more than the three counts account for. The declarations have to end exactly at
        // the end of the file.
        s.declarations.u8(0);
        return File(s);
     },
     L"Binary file read error (declarations section)"},
    {"metadata value missing",
     []
     {
        Sections s;
        // One metadata entry is announced and its key is complete, but no value string follows.
        s.declarations = Bytes().u32(0).u32(0).u32(1).text("key");
        return File(s);
     },
     L"Binary file read error (declarations section)"},
};

TEST(ProgramFile, DamagedFilesAreRefused)
{
   for (const CorruptCase &c : s_corruptCases)
   {
      std::wstring error;
      std::unique_ptr<OVSL_Program> program = Load(c.file(), &error);
      // Both checks let the loop go on, so one run shows all failing cases by name.
      EXPECT_EQ(nullptr, program) << c.what;
      // A refusal for another reason fails as well, which shows that the case reached the check it
      // was made for.
      EXPECT_EQ(std::wstring(c.error), error) << c.what;
   }
}

// Every prefix of a valid file is a damaged file.
TEST(ProgramFile, EveryTruncationIsRefused)
{
   // This program has content in all sections, so the cuts fall inside each kind of record.
   EveryKindProgram source;
   std::vector<uint8_t> bytes = Serialize(*source.program);
   // Runs from the empty file up to one byte less than the whole; the full length is left out
   // because it loads.
   for (size_t length = 0; length < bytes.size(); length++)
   {
      std::wstring error;
      std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + length);
      EXPECT_EQ(nullptr, Load(prefix, &error)) << "length " << length;
      // A refusal must also give its reason, whatever the place of the cut.
      EXPECT_FALSE(error.empty()) << "length " << length;
   }
}

TEST(ProgramFile, ErrorTextIsCutToTheBuffer)
{
   // Four bytes are less than any header, so the message is "Binary file is too small".
   std::vector<uint8_t> bytes(4, 0);
   ConstByteStream stream(bytes.data(), bytes.size());
   // Room for seven characters and the terminator, which cuts the message right after "Binary" and
   // its space.
   wchar_t text[8];
   EXPECT_EQ(nullptr, OVSL_Program::load(stream, text, countof(text)));
   EXPECT_STREQ(L"Binary ", text);
}
} // namespace
