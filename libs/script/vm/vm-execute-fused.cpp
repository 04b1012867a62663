// What the fused steps (see fused-code.h) do out of the instruction loop.
#include "ovsl-vm.h"
#include "fused-code.h"

// Before the frame keys, which mark the code linked: when memory runs out
// here, the next run links again.
void OVSL_VM::linkFusedSteps(const std::vector<bool> &targets)
{
   OVSL_FusedCode *fusedCode = new OVSL_FusedCode(m_instructions, targets);
   delete m_fusedCode;
   m_fusedCode = fusedCode;
}

