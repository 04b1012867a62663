// Fused steps: straight-line runs of the code that the instruction loop
// runs as one step, decoded once per load. A run of pushes of numbers and
// variables and of operators with a short path, that leaves one value,
// becomes a small program of elements evaluated without cells for what is
// in between; its result is assigned, branched on or pushed as the
// instruction after the run would. "i++;" that drops the old value at once
// is one step too.
//
// Invariants: no jump target lies inside a fused step (only its first
// address may be one), so control enters a step at its start or not at all;
// a step changes nothing until its last element, so a step that cannot take
// its short path (an operand of another kind, a variable not resolved yet,
// a division by zero, an overflow out of the short kinds) leaves everything
// as it found it and the loop runs the original instructions instead, with
// their errors, lines and results. Steps read variables through the
// instructions that name them as those run at the time, so the references
// that instructions take and give back while the code runs change nothing.
//
// Built for the code of one VM and used by that VM's thread only.
#pragma once

#include "vm-short-operators.h"
#include <cstdint>
#include <vector>

// The operands of an operator element: the step's current value on the left
// and on the right an integer of the code, another number or boolean of the
// code, or a variable's value; the value spilled last on the left and the
// current value on the right; or a variable's value, which becomes the
// current value (count > 0: the old one goes to slot count - 1), on the left
// and an integer of the code on the right ("i * 7" starting a step). Their
// order is the order of each operator's actions.
enum class OVSL_FusedOperand : uint8_t
{
   INTEGER,
   NUMBER,
   VARIABLE,
   SPILLED,
   VARIABLE_AND_INTEGER
};

#define OVSL_FUSED_OPERANDS(X, opcode)                                                                                                     \
   X(opcode, INTEGER) X(opcode, NUMBER) X(opcode, VARIABLE) X(opcode, SPILLED) X(opcode, VARIABLE_AND_INTEGER)

// The operators whose element can branch on its result itself.
#define OVSL_FUSED_COMPARISONS(X)                                                                                                          \
   X(OPCODE_EQ)                                                                                                                            \
   X(OPCODE_NE)                                                                                                                            \
   X(OPCODE_LT)                                                                                                                            \
   X(OPCODE_LE)                                                                                                                            \
   X(OPCODE_GT)                                                                                                                            \
   X(OPCODE_GE)

// The operators whose element can assign its result to the variable whose
// value is its left operand itself ("sum += x", "n = n * 2").
#define OVSL_FUSED_COMPOUNDS(X)                                                                                                            \
   X(OPCODE_ADD)                                                                                                                           \
   X(OPCODE_SUB)                                                                                                                           \
   X(OPCODE_MUL)

// What an element does. A step keeps its current value apart and spills it
// into a slot when a push starts another operand; which slot is known when
// the step is decoded.
enum OVSL_FusedAction : uint8_t
{
   FUSED_TAKE_STACK,    // count values of the data stack: the topmost is the current value, the others go to slots 0...
   FUSED_LOAD_NUMBER,   // a number or boolean of the code becomes the current value (count > 0: the old one goes to slot count - 1)
   FUSED_LOAD_VARIABLE, // the same with the value of the variable the instruction at address names
   FUSED_LOAD_ELEMENT,  // the same with the element that the pushes of a variable container and of a key at address read
   FUSED_READ_ELEMENT,  // the current value, an index, becomes the element of the array that the push of a variable container at address names
#define OVSL_FUSED_OPERATOR_ACTION(opcode, operand) FUSED_##opcode##_##operand,
#define OVSL_FUSED_OPERATOR_ACTIONS(opcode) OVSL_FUSED_OPERANDS(OVSL_FUSED_OPERATOR_ACTION, opcode)
   SHORT_OPERATORS(OVSL_FUSED_OPERATOR_ACTIONS)
#undef OVSL_FUSED_OPERATOR_ACTIONS
#undef OVSL_FUSED_OPERATOR_ACTION
   // The last element of a step drops the count values the step took from
   // the data stack, and:
   FUSED_PUSH_RESULT,    // pushes the result
   FUSED_ASSIGN,         // assigns it to the variable the instruction at address names
   FUSED_BRANCH,         // goes on where a boolean result says
   FUSED_BRANCH_KEEPING, // the same, with the result left on the data stack where kind says so
   FUSED_STEP_VARIABLE,  // "i++;": the variable the instruction at address names steps by count
   FUSED_STORE_ELEMENT,  // stores it as the element that the pushes of a variable container and of a key at address name
   // Steps of one element that copy a value with its type: the element
   // that the pushes of a variable container and of a key at address read
   // into the variable that the assignment at address + 3 names, or into
   // the element that the pushes at address name the value that the
   // pushes at address + 2 give (an element read where kind is not 0, else
   // a variable's push).
   FUSED_COPY_TO_VARIABLE,
   FUSED_COPY_TO_ELEMENT,
   // The last element of a step that computes a key: the value that the
   // pushes at address + count give (an element read where kind is not 0,
   // else a variable's push) is copied into the element that the push of
   // a variable container at address and the key name.
   FUSED_COPY_TO_KEY,
   // The last element of a step that computes a key: the element that the
   // push of a variable container at address and the key read is copied
   // into the variable that the assignment at address + count names.
   FUSED_COPY_KEYED_TO_VARIABLE,
   // FUSED_PUSH_RESULT where a call of a script function comes next, which
   // then starts without a dispatch. The next target's entry is the
   // callee's step past its first parameter, where a call whose one
   // argument binds without a cell goes on: FUSED_PUSH_INTEGER_ARGUMENT's
   // call may take an int64 result so (the result is the call's one
   // argument, the call's counter is not kept and the callee has one
   // parameter).
   FUSED_PUSH_ARGUMENT,
   FUSED_PUSH_INTEGER_ARGUMENT,
   // A comparison followed by a FUSED_BRANCH that drops nothing: the
   // comparison goes on where its outcome says, by the targets of that
   // FUSED_BRANCH, the element after it.
#define OVSL_FUSED_BRANCHING_ACTION(opcode, operand) FUSED_##opcode##_##operand##_BRANCH,
#define OVSL_FUSED_BRANCHING_ACTIONS(opcode) OVSL_FUSED_OPERANDS(OVSL_FUSED_BRANCHING_ACTION, opcode)
   OVSL_FUSED_COMPARISONS(OVSL_FUSED_BRANCHING_ACTIONS)
#undef OVSL_FUSED_BRANCHING_ACTIONS
#undef OVSL_FUSED_BRANCHING_ACTION
   // The last element of a step that pushed a variable first and assigns
   // to it last, through its operator ("sum += x"): the variable's value,
   // operator, current value, assigned to the variable the instruction at
   // address names, whose push lies count instructions before it.
#define OVSL_FUSED_COMPOUND_ACTION(opcode) FUSED_##opcode##_INTO,
   OVSL_FUSED_COMPOUNDS(OVSL_FUSED_COMPOUND_ACTION)
#undef OVSL_FUSED_COMPOUND_ACTION
   // The first element of a copy of a step that begins right after an
   // argument counter its call does not keep (the ARGV at address): the
   // copy starts at the counter, whose only work is its check for too many
   // counters.
   FUSED_COUNT_ARGUMENTS,
   // FUSED_PUSH_RESULT where a return comes next (the RET at the next
   // target), which runs without a dispatch.
   FUSED_RETURN,
   // Steps of one element: the push of a variable at address followed by
   // the RET after it, or by the CALL after it whose one argument it is
   // (the next target, with the entry of FUSED_PUSH_ARGUMENT's). An int64
   // that the variable's record holds goes on without being put into the
   // record's cell; into the call's parameter too for
   // FUSED_PASS_INTEGER_VARIABLE, as for FUSED_PUSH_INTEGER_ARGUMENT.
   FUSED_RETURN_VARIABLE,
   FUSED_PASS_VARIABLE,
   FUSED_PASS_INTEGER_VARIABLE,
   // A step of one element: the push of a variable at address followed by
   // an argument counter that its call does not keep ("sum + f(i)"): the
   // variable's cell goes on the data stack, and the loop goes on into the
   // step of the arguments at the next target.
   FUSED_PUSH_VARIABLE,
   // Element 0, no step's: a target where no step starts leads there, and
   // the loop dispatches the instruction at the target.
   FUSED_DISPATCH,
   FUSED_ACTION_COUNT
};

// Where FUSED_BRANCH_KEEPING leaves its result on the data stack (its kind):
// elsewhere the jump that would take it has been passed already.
constexpr uint8_t OVSL_FUSED_KEEPS_IF_TRUE = 1;
constexpr uint8_t OVSL_FUSED_KEEPS_IF_FALSE = 2;

// Values a fused step spills at once, at most.
constexpr int OVSL_FUSED_MAX_SPILLED = 8;

// Where the loop goes on after a step, and the first element of the step
// that starts there, as its offset in bytes from the element that holds the
// target: the loop goes on from the element it holds, without the base of
// the elements, and without a test, since a target where no step starts
// leads to element 0 (FUSED_DISPATCH).
struct OVSL_FusedTarget
{
   int32_t address;
   uint32_t entry;
};

struct OVSL_FusedElement
{
   OVSL_FusedAction action;
   uint8_t kind;    // a number of the code: the ShortResult of its kind
   int16_t count;   // values taken or dropped, a spill slot (see the actions), or the step of "i++;" (+1 or -1)
   int32_t address; // the instruction the element comes from
   // Where that instruction lies in the code, in bytes, and its frame key
   // without the loop mark (see OVSL_VM): the loop reaches the instruction
   // with one addition and looks its local up without the code's keys.
   uint32_t instructionOffset;
   uint32_t frameKey;
   union
   {
      int64_t integer;
      uint32_t keyFrameKey;  // of an element read: the frame key of its key's push, as frameKey is the container's
      OVSL_FusedTarget next; // after a result pushed or assigned, or a variable stepped
      struct
      {
         OVSL_FusedTarget ifTrue;
         OVSL_FusedTarget ifFalse;
      } branch;
   } operand;
};

// The instruction the element comes from.
[[gnu::always_inline]] inline const OVSL_Instruction &ElementInstruction(const OVSL_Instruction *code, const OVSL_FusedElement *element)
{
   return *reinterpret_cast<const OVSL_Instruction *>(reinterpret_cast<const char *>(code) + element->instructionOffset);
}

// The first element of the step at an entry (see OVSL_FusedCode::entries),
// from the elements' base; or at a target's entry, from the element that
// holds the target.
[[gnu::always_inline]] inline const OVSL_FusedElement *StepAt(const OVSL_FusedElement *from, uint32_t entry)
{
   return reinterpret_cast<const OVSL_FusedElement *>(reinterpret_cast<const char *>(from) + static_cast<int32_t>(entry));
}

class OVSL_FusedCode
{
   // Per address: the entry of the step starting there, 0 where none does
   // (element 0 is no step's). While the code is decoded an entry is the
   // index of the step's first element, then its offset in bytes, which
   // the loop adds without scaling it.
   std::vector<uint32_t> m_entries;
   std::vector<OVSL_FusedElement> m_elements;
   // Per address: where the hash map read there found its key last.
   std::vector<uint32_t> m_keyPositions;
   // Per element: its step is the copy that starts with the true a kept
   // result would have left on the data stack (see addKnownTrueSteps).
   std::vector<bool> m_startsKnownTrue;
   // While the code is decoded: per address, the instructions of the step
   // element that starts there, which the choice of steps asks for again
   // and again.
   std::vector<int32_t> m_unitLengths;
   // While the code is decoded: the step elements of the run being cut into
   // steps, one buffer for all runs.
   std::vector<int32_t> m_runUnits;

   void addRun(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t start, int32_t end);
   void addProgram(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t start, int32_t end,
                   int taken, bool withTail, bool storesElement = false);
   void addOperands(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t start, int32_t end, int taken);
   bool addCompoundAssignment(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t start, int32_t end);
   size_t addKeyedCopy(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, const std::vector<int32_t> &units);
   size_t addKeyedRead(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, const std::vector<int32_t> &units);
   bool addHandOver(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address);
   void addStep(const StructArray<OVSL_Instruction> &code, int32_t address);
   void addCountedArgumentSteps(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets);
   int32_t addCopy(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets, int32_t address);
   void addElement(const OVSL_FusedElement &element) { m_elements.push_back(element); }
   void resolveTarget(OVSL_FusedTarget *target) const;
   void resolveCallee(const StructArray<OVSL_Instruction> &code, OVSL_FusedTarget *call) const;
   void joinBranches();
   void addInstructionOffsets();
   void turnEntriesIntoOffsets();
   void addKnownTrueSteps();
   uint32_t addKnownTrueCopy(uint32_t entry);

 public:
   // targets: the code's jump targets (OVSLFindJumpTargets).
   OVSL_FusedCode(const StructArray<OVSL_Instruction> &code, const std::vector<bool> &targets);
   // The frame keys of the code, one per address, once they are assigned.
   void takeFrameKeys(const uint32_t *frameKeys);

   const uint32_t *entries() const { return m_entries.data(); }
   const OVSL_FusedElement *elements() const { return m_elements.data(); }
   uint32_t *keyPosition(int32_t address) { return &m_keyPositions[static_cast<size_t>(address)]; }
   // A step starts at the address by taking values from the data stack.
   bool takesStack(int32_t address) const
   {
      uint32_t entry = m_entries[static_cast<size_t>(address)];
      return entry != 0 && StepAt(m_elements.data(), entry)->action == FUSED_TAKE_STACK;
   }
   // The element belongs to a step that the plain instructions, where it
   // finds no short path, take over only once the true it began with is
   // pushed.
   bool pushesKnownTrue(const OVSL_FusedElement *element) const
   {
      size_t index = static_cast<size_t>(element - m_elements.data());
      return index < m_startsKnownTrue.size() && m_startsKnownTrue[index];
   }
};
