// The print functions: each piece, and each separator, reaches the environment on its own; null
// prints as empty text.
#include <ovsl-environment.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Keeps every piece the script prints, in order.
class RecordingEnvironment : public OVSL_Environment
{
public:
   std::vector<std::wstring> pieces;

   void print(const wchar_t *text) override { pieces.push_back((text != nullptr) ? text : L"<null pointer>"); }
};

std::vector<std::wstring> Printed(const char *function, const std::vector<OVSL_Value *(*)(OVSL_VM *)> &makers)
{
   auto env = new RecordingEnvironment();
   OVSL_VM vm(env);
   std::vector<OVSL_Value *> argv;
   for (auto make : makers)
      argv.push_back(make(&vm));
   OVSL_Value *result = nullptr;
   const OVSL_ExtFunction *handler = env->findFunction(OVSL_Identifier(function));
   EXPECT_EQ(handler->handler(static_cast<int>(argv.size()), argv.data(), &result, &vm), 0);
   EXPECT_EQ(result, nullptr);
   for (OVSL_Value *value : argv)
      vm.releaseValue(value);
   return env->pieces;
}

OVSL_Value *One(OVSL_VM *vm)
{
   return vm->createValue(static_cast<int32_t>(1));
}

OVSL_Value *Letter(OVSL_VM *vm)
{
   return vm->createValue("a");
}

OVSL_Value *Null(OVSL_VM *vm)
{
   return vm->createValue();
}
} // namespace

// Each piece goes to the environment on its own; null prints as empty text.
TEST(PrintFunctions, PiecesReachTheEnvironmentOneByOne)
{
   using Pieces = std::vector<std::wstring>;
   EXPECT_EQ(Printed("print", {One, Letter, Null}), (Pieces{L"1", L" ", L"a", L" ", L""}));
   EXPECT_EQ(Printed("println", {One, Letter, Null}), (Pieces{L"1", L" ", L"a", L" ", L"", L"\n"}));
   EXPECT_EQ(Printed("print", {}), Pieces{});
   EXPECT_EQ(Printed("println", {}), Pieces{L"\n"});
   EXPECT_EQ(Printed("print", {Null}), Pieces{L""});
}
