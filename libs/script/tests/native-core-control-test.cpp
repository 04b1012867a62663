// sleep gives way to a stop request, also when it would wait without limit.
#include "vm-test-helpers.h"

#include <atomic>
#include <thread>

TEST(NativeCoreControl, StopRequestEndsAnEndlessSleep)
{
   OVSL_VM *vm = CompileVM("sleep(-1);\nreturn 1;");
   ASSERT_NE(vm, nullptr);
   std::atomic<bool> finished(false);
   // Asked again until the run ends: a run clears a request that came first.
   std::thread stopper([&finished]() {
      while (!finished.load())
      {
         OVSL_VM::stopAll();
         std::this_thread::yield();
      }
   });
   bool success = vm->run();
   finished = true;
   stopper.join();
   EXPECT_FALSE(success);
   EXPECT_EQ(vm->getErrorCode(), OVSL_ERR_EXECUTION_ABORTED);
   delete vm;
}
