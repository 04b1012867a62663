// Peephole optimiser of the compiler: improves finished code in place before
// it becomes a program. Constant pushes become literal pushes, jump chains
// are shortened, needless jumps and pops disappear and "x = x .. y" becomes
// an append in place.
//
// Invariants kept: every code address (jump and call operands, try frames,
// expression block addresses, relative PUSHCP offsets and the function
// table) still names the instruction it meant; an instruction that is a jump
// target is never dropped or folded into the one before it; the last
// instruction is never dropped. Not thread-safe: works on the caller's data.
#pragma once

#include "ovsl-program.h"

// Constants the code no longer uses and identifiers of dropped instructions
// go back to owner, the manager their pools belong to.
void OVSLOptimizeCode(StructArray<OVSL_Instruction> *code, StructArray<OVSL_Function> *functions, OVSL_ValueManager *owner);
