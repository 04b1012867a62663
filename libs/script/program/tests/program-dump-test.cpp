// The program listing: each operand form as it is printed and addresses that count instructions;
// what makes a program empty, and its required modules with their flags.
#include "hand-code.h"
#include <ovsl-array.h>
#include <ovsl-hashmap.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace
{
// Checks how a program is printed and what it reports about itself. A table pairs short
// hand-written code with the listing line it must produce, and one test builds a fresh program for
// each row and compares the whole text. The other tests look at addresses in a longer listing, at
// which programs count as empty, and at the text made from module import flags. Programs are built
// from a HandCode builder through its content, with no compiler involved.
struct ListingCase
{
   const char *what;
   // Adds the code of the case to an empty builder, so its instruction has address 0000.
   std::function<void(HandCode &)> build;
   // The complete expected listing including the line end, not just a part of it; trailing spaces
   // count.
   const char *line;
};

// A line holds the instruction address, the opcode number, the mnemonic and the operand, the first
// two as four hex digits. The mnemonic is padded to six characters and followed by two spaces, so
// NRET ends in four spaces while the seven letters of FOREACH push the column one place to the
// right. Jump targets are hex (0x1A gives 001A), but stack item counts are decimal. Opcodes may
// share a mnemonic: 0005, 0006 and 0065 all print as PUSH, so the number is what tells them apart.
const ListingCase s_listingCases[] = {
    {"jump", [](HandCode &c) { c.jump(OPCODE_JMP, 0x1A); }, "0000  0002  JMP     001A\n"},
    {"try frame", [](HandCode &c) { c.jump(OPCODE_CATCH, 3); }, "0000  0044  CATCH   0003\n"},
    {"local call", [](HandCode &c) { c.jump(OPCODE_CALL, 5, 2); }, "0000  0003  CALL    0005, 2\n"},
    {"call by name", [](HandCode &c) { c.name(OPCODE_CALL_BY_NAME, "f", 1); }, "0000  0004  CALL    f, 1\n"},
    {"optional call", [](HandCode &c) { c.name(OPCODE_CALL_BY_NAME, "f", 0, OVSL_OPTIONAL_CALL); },
     "0000  0004  CALL    [optional] f, 0\n"},
    {"string constant", [](HandCode &c) { c.push("abc"); }, "0000  0005  PUSH    \"abc\"\n"},
    {"number text kept", [](HandCode &c) { c.push("007"); }, "0000  0005  PUSH    \"007\"\n"},
    {"real constant", [](HandCode &c) { c.push(1.5); }, "0000  0005  PUSH    \"1.5\"\n"},
    {"null constant", [](HandCode &c) { c.constant(OPCODE_PUSH_CONSTANT, c.vm()->createValue()); }, "0000  0005  PUSH    <null>\n"},
    {"array constant", [](HandCode &c) { c.constant(OPCODE_PUSH_CONSTANT, c.vm()->createValue(new OVSL_Array(c.vm()))); },
     "0000  0005  PUSH    <array>\n"},
    {"hash map constant", [](HandCode &c) { c.constant(OPCODE_CASE, c.vm()->createValue(new OVSL_HashMap(c.vm()))); },
     "0000  002F  CASE    <hash map>\n"},
    {"range case", [](HandCode &c) { c.constant(OPCODE_CASELT, c.vm()->createValue(int32_t(3))); }, "0000  0060  CASELT  \"3\"\n"},
    {"variable", [](HandCode &c) { c.name(OPCODE_PUSH_VARIABLE, "x"); }, "0000  0006  PUSH    x\n"},
    {"named constant case", [](HandCode &c) { c.name(OPCODE_CASEGT_CONSTREF, "K"); }, "0000  0063  CASEGT  K\n"},
    {"property", [](HandCode &c) { c.name(OPCODE_PUSH_PROPERTY, "OVSL::Classes"); }, "0000  0064  PUSH    OVSL::Classes\n"},
    {"pop count", [](HandCode &c) { c.op(OPCODE_POP, 2); }, "0000  0008  POP     2\n"},
    {"format string", [](HandCode &c) { c.op(OPCODE_FSTR, 3); }, "0000  006F  FSTR    3\n"},
    {"store", [](HandCode &c) { c.name(OPCODE_SET, "x", 1); }, "0000  0009  SET     x, 1\n"},
    {"local", [](HandCode &c) { c.name(OPCODE_LOCAL, "y", 0); }, "0000  0073  LOCAL   y, 0\n"},
    {"append in place", [](HandCode &c) { c.name(OPCODE_CONCAT_ASSIGN, "s", 1); }, "0000  0074  CONCAT  s, 1\n"},
    {"cast", [](HandCode &c) { c.op(OPCODE_CAST, OVSL_VALUE_INT32); }, "0000  0026  CAST    [int32]\n"},
    {"append", [](HandCode &c) { c.op(OPCODE_APPEND); }, "0000  003B  APPEND  ELEMENT\n"},
    {"append all", [](HandCode &c) { c.op(OPCODE_APPEND_ALL); }, "0000  006E  APPEND  ALL\n"},
    {"method", [](HandCode &c) { c.name(OPCODE_CALL_METHOD, "m", 2); }, "0000  003D  CALL    @m, 2\n"},
    {"null-safe method", [](HandCode &c) { c.name(OPCODE_CALLS, "m", 0); }, "0000  0071  CALLS   @m, 0\n"},
    {"with variable", [](HandCode &c) { c.name(OPCODE_PUSH_EXPRVAR, "v", 0, 7); }, "0000  005B  PUSH    (v), 0007\n"},
    {"with update", [](HandCode &c) { c.name(OPCODE_UPDATE, "v", 0, 0x12); }, "0000  005D  UPDATE  (v), 0012\n"},
    {"with store", [](HandCode &c) { c.name(OPCODE_SET_EXPRVAR, "v", 1); }, "0000  005C  SET     (v), 1\n"},
    {"int32", [](HandCode &c) { c.literal(OPCODE_PUSH_INT32, static_cast<uint32_t>(-5)); }, "0000  0065  PUSH    -5\n"},
    {"uint32", [](HandCode &c) { c.literal(OPCODE_PUSH_UINT32, 3000000000U); }, "0000  0066  PUSH    3000000000U\n"},
    {"int64", [](HandCode &c) { c.literal(OPCODE_PUSH_INT64, static_cast<uint64_t>(-5LL)); }, "0000  0067  PUSH    -5L\n"},
    {"uint64", [](HandCode &c) { c.literal(OPCODE_PUSH_UINT64, UINT64_MAX); }, "0000  0068  PUSH    18446744073709551615UL\n"},
    {"true", [](HandCode &c) { c.op(OPCODE_PUSH_TRUE); }, "0000  0069  PUSH    true\n"},
    {"null", [](HandCode &c) { c.op(OPCODE_PUSH_NULL); }, "0000  006B  PUSH    null\n"},
    {"indirect call", [](HandCode &c) { c.op(OPCODE_CALL_INDIRECT, 2); }, "0000  0070  CALL    (2)\n"},
    {"no operand", [](HandCode &c) { c.op(OPCODE_NRET); }, "0000  001C  NRET    \n"},
    {"long mnemonic", [](HandCode &c) { c.op(OPCODE_FOREACH); }, "0000  0035  FOREACH  \n"},
    {"selector", [](HandCode &c) { c.name(OPCODE_SELECT, "Sel", 2); }, "0000  004C  SELECT  Sel, 2\n"},
};

TEST(ProgramListing, EachOperandForm)
{
   for (const ListingCase &c : s_listingCases)
   {
      // A new builder for each row keeps code and constants of earlier rows out of the listing.
      HandCode code;
      c.build(code);
      OVSL_Program program(code.content());
      // EXPECT lets the remaining rows run after a mismatch, and the case name tells which row
      // failed.
      EXPECT_EQ(c.line, Listing(program)) << c.what;
   }
}

TEST(ProgramListing, AddressesCountInstructions)
{
   HandCode code;
   code.op(OPCODE_NOP);
   // With the NOP before the loop this makes 17 instructions, at addresses 0 to 16.
   for (int i = 0; i < 16; i++)
      code.op(OPCODE_NOP);
   code.op(OPCODE_NRET);
   OVSL_Program program(code.content());
   std::string listing = Listing(program);
   // NRET is therefore instruction 17, printed as hex 0011. An address counted in bytes would be
   // larger, as each record takes more than one byte.
   EXPECT_NE(std::string::npos, listing.find("0011  001C  NRET    \n"));
}

TEST(Program, EmptyMeansNothingToRun)
{
   // Three builders for the three outcomes: no instructions at all, a single NRET, and a NRET with
   // something before it.
   HandCode none, nret, more;
   nret.op(OPCODE_NRET);
   more.op(OPCODE_PUSH_NULL).op(OPCODE_NRET);
   EXPECT_TRUE(OVSL_Program(none.content()).isEmpty());
   EXPECT_TRUE(OVSL_Program(nret.content()).isEmpty());
   // Ending in NRET is not enough to be empty; the size must be one as well.
   EXPECT_FALSE(OVSL_Program(more.content()).isEmpty());
}

TEST(Program, RequiredModulesWithFlags)
{
   HandCode code;
   OVSL_ModuleImport modules[] = {{L"Net::Tools", 3, OVSL_IMPORT_OPTIONAL | OVSL_IMPORT_WILDCARD},
                                  {L"Plain", 4, 0},
                                  {L"All", 5, OVSL_IMPORT_FULL | OVSL_IMPORT_OPTIONAL}};
   // The builder supplies code and constants; the modules are attached by hand before the program
   // is made from the content.
   OVSL_ProgramContent content = code.content();
   content.requiredModules = modules;
   content.requiredModuleCount = countof(modules);
   OVSL_Program program(content);

   // Each call returns a new list that the caller owns, hence the smart pointers.
   std::unique_ptr<StringList> plain(program.getRequiredModules(false));
   std::unique_ptr<StringList> flagged(program.getRequiredModules(true));
   // Stops the test here if the count is off, before the list is read by index.
   ASSERT_EQ(3, flagged->size());
   // Without the request for flags the name stands alone, although this import has two.
   EXPECT_STREQ(L"Net::Tools", plain->get(0));
   EXPECT_STREQ(L"Net::Tools [optional, wildcard]", flagged->get(0));
   // A module without flags gets no brackets even when flags are asked for.
   EXPECT_STREQ(L"Plain", flagged->get(1));
   // Words follow the order full, optional, wildcard, whatever order the flags were combined in.
   EXPECT_STREQ(L"All [full, optional]", flagged->get(2));
}
} // namespace
