// sleep gives way to a stop request, also when it would wait without limit.
#include "vm-test-helpers.h"

TEST(NativeCoreControl, StopRequestEndsALongSleep)
{
   OVSL_VM *vm = CompileVM("sleep(2147483647);\nreturn 1;");
   ASSERT_NE(vm, nullptr);
   bool success = RunWhileStopIsRequested(vm);
   EXPECT_FALSE(success);
   EXPECT_EQ(vm->getErrorCode(), OVSL_ERR_EXECUTION_ABORTED);
   delete vm;
}
