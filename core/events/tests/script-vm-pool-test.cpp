// The pool of filter script VMs: what comes back is taken again, unless
// the pool was cleared for a new program while it was out.
#include "../script-vm-pool.h"

#include <ovcore-script-objects-vm.h>

#include <ovsl-program.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
std::unique_ptr<OVSL_Program> Compile(const wchar_t *source)
{
   return std::unique_ptr<OVSL_Program>(CompileServerScript(source, L"Test", nullptr, 0, L"Test::Pool"));
}

int32_t RunResult(PooledScriptVM &pooled)
{
   EXPECT_TRUE(pooled.vm->run()) << pooled.vm->getErrorText();
   return pooled.vm->getResult()->getValueAsInt32();
}
} // namespace

TEST(ScriptVMPool, AReleasedVMIsTakenAgainButNotOneOutDuringAClear)
{
   std::unique_ptr<OVSL_Program> first = Compile(L"return 1;");
   std::unique_ptr<OVSL_Program> second = Compile(L"return 2;");
   ScriptVMPool pool;
   ScriptVMFailureReason reason;

   std::unique_ptr<PooledScriptVM> taken = pool.take(first.get(), &reason);
   ASSERT_NE(taken, nullptr);
   EXPECT_EQ(RunResult(*taken), 1);
   OVSL_VM *vm = taken->vm.get();
   pool.release(std::move(taken));
   taken = pool.take(first.get(), &reason);
   EXPECT_EQ(taken->vm.get(), vm);

   pool.clear();
   pool.release(std::move(taken));
   taken = pool.take(second.get(), &reason);
   ASSERT_NE(taken, nullptr);
   EXPECT_EQ(RunResult(*taken), 2);
   pool.release(std::move(taken));

   OVSL_Program empty(4, 4);
   pool.clear();
   EXPECT_EQ(pool.take(&empty, &reason), nullptr);
   EXPECT_EQ(reason, SCRIPT_IS_EMPTY);
}
