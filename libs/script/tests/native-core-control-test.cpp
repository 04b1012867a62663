// sleep gives way to a stop request, also when it would wait without limit.
#include "vm-test-helpers.h"

TEST(NativeCoreControl, StopRequestEndsAnEndlessSleep)
{
   OVSL_VM *vm = CompileVM("sleep(-1);\nreturn 1;");
   ASSERT_NE(vm, nullptr);
   bool success = RunWhileStopIsRequested(vm);
   EXPECT_FALSE(success);
   EXPECT_EQ(vm->getErrorCode(), OVSL_ERR_EXECUTION_ABORTED);
   delete vm;
}
