// The optimiser: each pass's listing of hand-made code, function addresses moved with the code,
// results and stack depth unchanged by optimising, and values of dropped instructions released.
#include "hand-code.h"
#include <ovsl-optimizer.h>
#include <gtest/gtest.h>
#include <functional>
#include <map>

namespace
{
std::string OptimizedListing(HandCode &code)
{
   // The optimiser rewrites the code and the function table in place; the listing is taken from
   // what remains.
   OVSLOptimizeCode(code.code(), code.functions(), code.vm());
   return Listing(OVSL_Program(code.content()));
}

struct ListingCase
{
   const char *what;
   std::function<void(HandCode &)> build;
   // Each line holds the address, the opcode in hexadecimal, the mnemonic and the operands.
   // Addresses are those after optimising, so a removed instruction shifts the ones behind it.
   const char *listing;
};

// In the first case five instructions become three: 5 and NEG fold into the literal -5, and SET x,
// 0 with the POP 1 behind it becomes SET x, 1, which pops the value itself.
const ListingCase s_listingCases[] = {
    {"negative constant becomes a literal",
     [](HandCode &c) { c.push(int32_t(5)).op(OPCODE_NEG).name(OPCODE_SET, "x", 0).op(OPCODE_POP, 1).op(OPCODE_NRET); },
     "0000  0067  PUSH    -5L\n"
     "0001  0009  SET     x, 1\n"
     "0002  001C  NRET    \n"},
    {"literal kinds",
     [](HandCode &c) {
        // Integers, booleans and null get push opcodes of their own, while 1.5 is listed as a
        // string constant. "007" must stay a string, since turning it into the number 7 would lose
        // the zeros.
        c.push(uint32_t(3000000000U))
            .push(1.5)
            .push(true)
            .constant(OPCODE_PUSH_CONSTANT, c.vm()->createValue())
            .push("007")
            .op(OPCODE_NRET);
     },
     "0000  0066  PUSH    3000000000U\n"
     "0001  0005  PUSH    \"1.5\"\n"
     "0002  0069  PUSH    true\n"
     "0003  006B  PUSH    null\n"
     "0004  0005  PUSH    \"007\"\n"
     "0005  001C  NRET    \n"},
    {"append in place",
     [](HandCode &c)
     { c.name(OPCODE_PUSH_VARIABLE, "x").push("a").op(OPCODE_CONCAT).name(OPCODE_SET, "x", 0).op(OPCODE_POP, 1).op(OPCODE_NRET); },
     "0000  0005  PUSH    \"a\"\n"
     "0001  0074  CONCAT  x, 1\n"
     "0002  001C  NRET    \n"},
    {"append of several parts",
     [](HandCode &c)
     {
        // The push of x disappears and each part is appended to x as soon as it is pushed, so no
        // intermediate string is built on the stack.
        c.name(OPCODE_PUSH_VARIABLE, "x")
            .push("a")
            .op(OPCODE_CONCAT)
            .name(OPCODE_PUSH_VARIABLE, "y")
            .op(OPCODE_CONCAT)
            .name(OPCODE_SET, "x", 1)
            .op(OPCODE_NRET);
     },
     "0000  0005  PUSH    \"a\"\n"
     "0001  0074  CONCAT  x, 1\n"
     "0002  0006  PUSH    y\n"
     "0003  0074  CONCAT  x, 1\n"
     "0004  001C  NRET    \n"},
    {"later part reads the variable",
     [](HandCode &c)
     {
        // Appending in place would change x before its second read. With x = "p" and a = "q" the
        // result must be "pqp", but appending q first and then the new x would give "pqpq". The
        // code therefore stays as it is.
        c.name(OPCODE_PUSH_VARIABLE, "x")
            .name(OPCODE_PUSH_VARIABLE, "a")
            .op(OPCODE_CONCAT)
            .name(OPCODE_PUSH_VARIABLE, "x")
            .op(OPCODE_CONCAT)
            .name(OPCODE_SET, "x", 1)
            .op(OPCODE_NRET);
     },
     "0000  0006  PUSH    x\n"
     "0001  0006  PUSH    a\n"
     "0002  001F  CONCAT  \n"
     "0003  0006  PUSH    x\n"
     "0004  001F  CONCAT  \n"
     "0005  0009  SET     x, 1\n"
     "0006  001C  NRET    \n"},
    {"jump to a jump target inside the append",
     [](HandCode &c)
     { c.jump(OPCODE_JMP, 3).name(OPCODE_PUSH_VARIABLE, "x").push("a").op(OPCODE_CONCAT).name(OPCODE_SET, "x", 1).op(OPCODE_NRET); },
     "0000  0002  JMP     0003\n"
     "0001  0006  PUSH    x\n"
     "0002  0005  PUSH    \"a\"\n"
     "0003  001F  CONCAT  \n"
     "0004  0009  SET     x, 1\n"
     "0005  001C  NRET    \n"},
    {"empty else part", [](HandCode &c) { c.name(OPCODE_PUSH_VARIABLE, "a").jump(OPCODE_JZ, 3).jump(OPCODE_JMP, 3).op(OPCODE_NRET); },
     "0000  0006  PUSH    a\n"
     "0001  001D  JZ      0002\n"
     "0002  001C  NRET    \n"},
    {"addresses behind a removal move down",
     [](HandCode &c)
     { c.jump(OPCODE_CATCH, 4).jump(OPCODE_JMP, 2).name(OPCODE_PUSH_EXPRVAR, "v", 0, 4).op(OPCODE_NOP).op(OPCODE_NRET).function("f", 3); },
     "0000  0044  CATCH   0003\n"
     "0001  005B  PUSH    (v), 0003\n"
     "0002  0000  NOP     \n"
     "0003  001C  NRET    \n"},
    {"jump chain",
     [](HandCode &c)
     { c.jump(OPCODE_JZ, 2).op(OPCODE_NOP).jump(OPCODE_JMP, 4).op(OPCODE_NOP).jump(OPCODE_JMP, 6).op(OPCODE_NOP).op(OPCODE_NRET); },
     "0000  001D  JZ      0006\n"
     "0001  0000  NOP     \n"
     "0002  0002  JMP     0006\n"
     "0003  0000  NOP     \n"
     "0004  0002  JMP     0006\n"
     "0005  0000  NOP     \n"
     "0006  001C  NRET    \n"},
    {"jump past the end returns", [](HandCode &c) { c.jump(OPCODE_JMP, 9).op(OPCODE_NOP).op(OPCODE_NRET); },
     "0000  001C  NRET    \n"
     "0001  0000  NOP     \n"
     "0002  001C  NRET    \n"},
    {"or followed by and",
     [](HandCode &c) { c.jump(OPCODE_JNZP, 2).op(OPCODE_NOP).jump(OPCODE_JZP, 5).op(OPCODE_NOP).op(OPCODE_NOP).op(OPCODE_NRET); },
     "0000  003A  JNZP    0003\n"
     "0001  0000  NOP     \n"
     "0002  0039  JZP     0005\n"
     "0003  0000  NOP     \n"
     "0004  0000  NOP     \n"
     "0005  001C  NRET    \n"},
    {"select return point", [](HandCode &c) { c.op(OPCODE_PUSHCP, 3).jump(OPCODE_JMP, 2).op(OPCODE_NOP).op(OPCODE_NOP).op(OPCODE_NRET); },
     "0000  004D  PUSHCP  2\n"
     "0001  0000  NOP     \n"
     "0002  0000  NOP     \n"
     "0003  001C  NRET    \n"},
    {"last instruction stays", [](HandCode &c) { c.name(OPCODE_SET, "x", 0).op(OPCODE_POP, 1); },
     "0000  0009  SET     x, 0\n"
     "0001  0008  POP     1\n"},
};

// The jump cases check targets as well as removals. A jump to the next instruction is dropped, and
// each address behind it goes down by one, including those held by CATCH, PUSH (v) and PUSHCP. In
// the jump chain, 2 leads to 4 and 4 to 6, so all three jumps go straight to 6. A target past the
// end, 9 in code of three instructions, turns the jump into NRET.
TEST(Optimizer, Passes)
{
   for (const ListingCase &c : s_listingCases)
   {
      HandCode code;
      c.build(code);
      EXPECT_EQ(c.listing, OptimizedListing(code)) << c.what;
   }
}

TEST(Optimizer, FunctionAddressesMove)
{
   HandCode code;
   // The jump at 0 only leads to the next instruction and is removed, so f moves from 2 to 1,
   // while $main, at the removed address itself, stays at 0.
   code.jump(OPCODE_JMP, 1).op(OPCODE_NOP).op(OPCODE_NRET).function("$main", 0).function("f", 2);
   OVSLOptimizeCode(code.code(), code.functions(), code.vm());
   EXPECT_EQ(0u, code.functions()->get(0)->m_addr);
   EXPECT_EQ(1u, code.functions()->get(1)->m_addr);
}

// Just enough of the machine to run integer code: the variables it ends with
// and the stack depth at the final return.
struct Outcome
{
   std::map<std::string, int64_t> variables;
   // Anything but zero means that some path pushed more than it popped.
   size_t depth;
};

// The variables are taken by value, so each run starts from the map the caller gave. A name
// missing from the map reads as 0. The code must reach NRET, because the program counter is not
// compared with the code size.
Outcome RunIntegerCode(const StructArray<OVSL_Instruction> &code, std::map<std::string, int64_t> variables)
{
   std::vector<int64_t> stack;
   auto pop = [&stack]
   {
      int64_t v = stack.back();
      stack.pop_back();
      return v;
   };
   // The step limit turns a jump that loops forever into a test failure instead of a hang.
   for (int pc = 0, steps = 0; steps < 1000; steps++)
   {
      // The counter moves on before the instruction runs, so a jump just overwrites it.
      const OVSL_Instruction &i = *code.get(pc++);
      switch (i.m_opCode)
      {
      case OPCODE_PUSH_VARIABLE:
         stack.push_back(variables[i.m_operand.m_identifier->value]);
         break;
      case OPCODE_PUSH_CONSTANT:
         stack.push_back(i.m_operand.m_constant->getValueAsInt64());
         break;
      // Literal pushes carry the number in the instruction, while a constant push refers to a
      // value object. Both forms are needed because the same code is run before and after
      // optimising.
      case OPCODE_PUSH_INT32:
         stack.push_back(i.m_operand.m_valueInt32);
         break;
      case OPCODE_PUSH_INT64:
         stack.push_back(i.m_operand.m_valueInt64);
         break;
      case OPCODE_NEG:
         stack.back() = -stack.back();
         break;
      case OPCODE_SET:
         variables[i.m_operand.m_identifier->value] = stack.back();
         // With 0 the value stays on the stack for a following POP; with 1 the store removes it.
         if (i.m_stackItems == 1)
            pop();
         break;
      case OPCODE_POP:
         for (int n = 0; n < i.m_stackItems; n++)
            pop();
         break;
      case OPCODE_JMP:
         pc = static_cast<int>(i.m_operand.m_addr);
         break;
      case OPCODE_JZ:
         // The condition is popped whether or not the jump is taken.
         if (pop() == 0)
            pc = static_cast<int>(i.m_operand.m_addr);
         break;
      case OPCODE_NRET:
         return Outcome{variables, stack.size()};
      default:
         ADD_FAILURE() << "opcode " << i.m_opCode << " is not run by this test";
         return Outcome{variables, stack.size()};
      }
   }
   ADD_FAILURE() << "code did not end";
   return Outcome{variables, stack.size()};
}

// x = -(c ? 1 : 2);
void NegatedChoice(HandCode &c)
{
   // NEG at address 5 is the target of the jump at 3. Folding the 2 at address 4 with it into -2
   // would leave the other path without its negation, and c = 1 would give 1 instead of -1.
   c.name(OPCODE_PUSH_VARIABLE, "c")
       .jump(OPCODE_JZ, 4)
       .push(int32_t(1))
       .jump(OPCODE_JMP, 5)
       .push(int32_t(2))
       .op(OPCODE_NEG)
       .name(OPCODE_SET, "x", 0)
       .op(OPCODE_POP, 1)
       .op(OPCODE_NRET);
}

// c ? a : (x = 2);
void ChoiceWithAssignment(HandCode &c)
{
   // Both paths meet at the POP at address 6. Merging it into the SET at 5 would make the jump
   // from 3 skip the pop, leaving the value of a on the stack.
   c.name(OPCODE_PUSH_VARIABLE, "c")
       .jump(OPCODE_JZ, 4)
       .name(OPCODE_PUSH_VARIABLE, "a")
       .jump(OPCODE_JMP, 6)
       .push(int32_t(2))
       .name(OPCODE_SET, "x", 0)
       .op(OPCODE_POP, 1)
       .op(OPCODE_NRET);
}

struct RunCase
{
   const char *what;
   void (*build)(HandCode &);
   int64_t c;
   // The expected value of x; 0 also stands for a path that never assigns it.
   int64_t x;
};

const RunCase s_runCases[] = {
    {"negated choice, true", NegatedChoice, 1, -1},
    {"negated choice, false", NegatedChoice, 0, -2},
    {"choice with assignment, true", ChoiceWithAssignment, 1, 0},
    {"choice with assignment, false", ChoiceWithAssignment, 0, 2},
};

// Optimised code computes what the code before did, with the stack balanced.
TEST(Optimizer, JumpTargetsKeepTheirMeaning)
{
   for (const RunCase &c : s_runCases)
   {
      HandCode code;
      c.build(code);
      // This run has to come first, since optimising replaces the code in place. It also shows
      // that the hand-made code was right to begin with.
      Outcome before = RunIntegerCode(*code.code(), {{"c", c.c}});
      OVSLOptimizeCode(code.code(), code.functions(), code.vm());
      Outcome after = RunIntegerCode(*code.code(), {{"c", c.c}});
      EXPECT_EQ(c.x, before.variables["x"]) << c.what;
      EXPECT_EQ(c.x, after.variables["x"]) << c.what;
      EXPECT_EQ(0u, after.depth) << c.what;
   }
}

TEST(Optimizer, ReleasesWhatItDrops)
{
   HandCode code;
   // Each of the four pushes ends up as a literal held in the instruction, and the 5 is folded
   // with NEG, so no value object may remain although the code itself is still alive.
   code.push(int32_t(1))
       .push(true)
       .constant(OPCODE_PUSH_CONSTANT, code.vm()->createValue())
       .push(int32_t(5))
       .op(OPCODE_NEG)
       .op(OPCODE_NRET);
   OVSLOptimizeCode(code.code(), code.functions(), code.vm());
   EXPECT_EQ(0, code.vm()->getLiveValueCount());
}
} // namespace
