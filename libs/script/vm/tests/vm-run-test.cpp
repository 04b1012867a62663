// Runs of a loaded VM: entry points, arguments, globals and constants in
// and out, nesting on one thread, and stopping from another thread.
#include "vm-test-helpers.h"
#include <atomic>
#include <thread>

TEST(VMRun, EntryPointAndResult)
{
   struct Case
   {
      const char *source;
      const char *entryPoint;
      const char *outcome;
   } cases[] = {
      {"return 7;", nullptr, "7"},
      {"function main() { return 42; }\nreturn 1;", nullptr, "42"},
      {"function other() { return 3; }\nreturn 1;", "other", "3"},
      {"return 1;", "missing", "error 7: Error 7 in line 0: main() function not presented"},
      {"", nullptr, ""},
   };
   for (const Case &c : cases)
   {
      OVSL_VM *vm = CompileVM(c.source);
      ASSERT_NE(vm, nullptr);
      bool success = vm->run(0, nullptr, nullptr, nullptr, nullptr, c.entryPoint);
      EXPECT_EQ(Outcome(vm, success), c.outcome) << c.source;
      delete vm;
   }
}

TEST(VMRun, ArgumentsBecomeLocalsAndArgsArray)
{
   OVSL_VM *vm = CompileVM("return $2;");
   ASSERT_NE(vm, nullptr);
   OVSL_Value *argv[] = {vm->createValue(static_cast<int32_t>(5)), vm->createValue(L"x")};
   OVSL_VariableSystem *globals = nullptr;
   ASSERT_TRUE(vm->run(2, argv, &globals));
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "x");

   ASSERT_NE(globals, nullptr);
   OVSL_Variable *args = globals->find(OVSL_Identifier("$ARGS"));
   ASSERT_NE(args, nullptr);
   OVSL_Array *array = args->getValue()->getValueAsArray();
   ASSERT_NE(array, nullptr);
   EXPECT_EQ(array->size(), 2);
   EXPECT_EQ(array->get(1)->getValueAsInt32(), 5);
   EXPECT_EQ(Narrow(array->get(2)->getValueAsCString()), "x");
   delete globals;
   delete vm;
}

// A run without arguments finds "$ARGS" empty and new, whatever the run
// before it did to its own.
TEST(VMRun, EveryRunWithoutArgumentsGetsANewEmptyArgsArray)
{
   const char *changes[] = {
      "",
      "$ARGS.append(1);",
      "$ARGS[10] = 1; $ARGS.remove(10);",
      "$ARGS.append(1); $ARGS.pop();",
      "global kept = $ARGS;",
      "return $ARGS;",
   };
   for (const char *change : changes)
   {
      std::string source = std::string("if (step == 0) { ") + change + " return 0; }\nreturn $ARGS.size .. \" \" .. $ARGS.append(\"x\");";
      OVSL_VM *vm = CompileVM(source.c_str());
      ASSERT_NE(vm, nullptr);
      for (int step : {0, 1, 0, 1})
      {
         vm->setGlobalVariable(OVSL_Identifier("step"), vm->createValue(static_cast<int32_t>(step)));
         bool success = vm->run();
         if (step == 1)
         {
            EXPECT_EQ(Outcome(vm, success), "0 0") << change;
         }
      }
      OVSL_Value *argv[] = {vm->createValue(static_cast<int32_t>(5))};
      ASSERT_TRUE(vm->run(1, argv));
      EXPECT_EQ(Outcome(vm, true), "1 2") << change;
      delete vm;
   }
}

TEST(VMRun, GlobalsOfARunStayWithTheRun)
{
   OVSL_VM *vm = CompileVM("global created = 3;\nreturn before;");
   ASSERT_NE(vm, nullptr);
   vm->setGlobalVariable(OVSL_Identifier("before"), vm->createValue(static_cast<int32_t>(9)));

   OVSL_VariableSystem *globals = nullptr;
   ASSERT_TRUE(vm->run(0, nullptr, &globals));
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "9");
   ASSERT_NE(globals, nullptr);
   ASSERT_NE(globals->find(OVSL_Identifier("created")), nullptr);
   EXPECT_EQ(globals->find(OVSL_Identifier("created"))->getValue()->getValueAsInt32(), 3);
   delete globals;

   // The VM's own globals are those from before the run, every time.
   EXPECT_EQ(vm->findVariable(OVSL_Identifier("created")), nullptr);
   ASSERT_TRUE(vm->run());
   EXPECT_EQ(vm->findVariable(OVSL_Identifier("created")), nullptr);
   EXPECT_NE(vm->findVariable(OVSL_Identifier("before")), nullptr);
   delete vm;
}

// number 10, text "abc" and list [4]
static void SetHostGlobals(OVSL_VM *vm)
{
   vm->setGlobalVariable(OVSL_Identifier("number"), vm->createValue(static_cast<int32_t>(10)));
   vm->setGlobalVariable(OVSL_Identifier("text"), vm->createValue(L"abc"));
   OVSL_Array *list = new OVSL_Array(vm);
   list->append(vm->createValue(static_cast<int32_t>(4)));
   vm->setGlobalVariable(OVSL_Identifier("list"), vm->createValue(list));
}

// Whatever a run does to the globals the host set, in place or by
// assignment, and however it ends, the next run finds them as they were.
TEST(VMRun, GlobalsComeBackAsTheHostSetThem)
{
   const char *changes[] = {
      "number = 5; text = 1; list = 2;",
      "number++; text .= \"x\"; list[0] = 7; list.append(3);",
      "number += 1; text = text .. text; list.insert(1, 0);",
      "global number = \"g\"; global kept = list; kept.append(9);",
      "number++; list.append(1); missing();",
   };
   for (const char *change : changes)
   {
      std::string source = std::string("if (step == 0) { ") + change + " return 0; }\nreturn number .. \" \" .. text .. \" \" .. list.size .. list[0];";
      OVSL_VM *vm = CompileVM(source.c_str());
      ASSERT_NE(vm, nullptr);
      SetHostGlobals(vm);
      // The changing run keeps its globals, then hands them over.
      for (bool handOver : {false, true})
      {
         vm->setGlobalVariable(OVSL_Identifier("step"), vm->createValue(static_cast<int32_t>(0)));
         OVSL_VariableSystem *globals = nullptr;
         vm->run(0, nullptr, handOver ? &globals : nullptr);
         delete globals;
         vm->setGlobalVariable(OVSL_Identifier("step"), vm->createValue(static_cast<int32_t>(1)));
         bool success = vm->run();
         EXPECT_EQ(Outcome(vm, success), "10 abc 14") << change << (handOver ? " (handed over)" : "");
      }
      delete vm;
   }
}

TEST(VMRun, ConstantsGivenToARunLastForThatRun)
{
   OVSL_VM *vm = CompileVM("return limit;");
   ASSERT_NE(vm, nullptr);
   auto constants = new OVSL_VariableSystem(vm, VS_TYPE_CONSTANT);
   constants->create(OVSL_Identifier("limit"), vm->createValue(static_cast<int32_t>(10)));
   ASSERT_TRUE(vm->run(0, nullptr, nullptr, nullptr, constants));
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "10");
   delete constants;

   EXPECT_FALSE(vm->isDefinedConstant(OVSL_Identifier("limit")));
   ASSERT_TRUE(vm->run());
   EXPECT_TRUE(vm->getResult()->isNull());
   delete vm;
}

// The VM's own constants stay from run to run; those a run brings beside
// them go at its end, and a name that found one of them finds nothing next.
TEST(VMRun, ConstantsGivenToARunGoWhileTheVMsOwnStay)
{
   OVSL_VM *vm = CompileVM("s = 0; for (i = 0; i < 3; i++) s += base; return s .. \"/\" .. limit;");
   ASSERT_NE(vm, nullptr);
   ASSERT_TRUE(vm->addConstant(OVSL_Identifier("base"), vm->createValue(static_cast<int32_t>(2))));
   auto constants = new OVSL_VariableSystem(vm, VS_TYPE_CONSTANT);
   constants->create(OVSL_Identifier("limit"), vm->createValue(static_cast<int32_t>(10)));
   constants->create(OVSL_Identifier("base"), vm->createValue(static_cast<int32_t>(7)));
   for (const char *expected : {"6/10", "6/10"})
   {
      ASSERT_TRUE(vm->run(0, nullptr, nullptr, nullptr, constants));
      EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), expected);
   }
   delete constants;

   ASSERT_TRUE(vm->run());
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "6/");
   EXPECT_TRUE(vm->isDefinedConstant(OVSL_Identifier("base")));
   EXPECT_FALSE(vm->isDefinedConstant(OVSL_Identifier("limit")));
   delete vm;
}

// A function's calls find its parameter through the frame slots they keep
// from one call to the next, across runs too: a constant that a later run
// brings hides the parameter there, and the run after it sees the
// parameter again.
TEST(VMRun, ConstantsGivenToARunHideParametersOfCallsBefore)
{
   OVSL_VM *vm = CompileVM("function f(limit) { return limit .. \",\" .. (limit + 1); } return f(1) .. \"|\" .. f(2);");
   ASSERT_NE(vm, nullptr);
   ASSERT_TRUE(vm->run());
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "1,2|2,3");

   auto constants = new OVSL_VariableSystem(vm, VS_TYPE_CONSTANT);
   constants->create(OVSL_Identifier("limit"), vm->createValue(static_cast<int32_t>(10)));
   ASSERT_TRUE(vm->run(0, nullptr, nullptr, nullptr, constants));
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "10,11|10,11");
   delete constants;

   ASSERT_TRUE(vm->run());
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "1,2|2,3");
   delete vm;
}

namespace
{
std::atomic<int> s_nestedRuns;
int s_innermostError;

// Runs a fresh VM of the same script, which calls this again: a chain of
// runs nested on one thread.
int NestRun(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

const OVSL_ExtFunction s_nestFunctions[] = {{OVSL_Identifier("nest"), NestRun, 0, false}};

class NestingEnvironment : public OVSL_Environment
{
 public:
   NestingEnvironment() { registerFunctionSet(1, s_nestFunctions); }
};

int NestRun(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   s_nestedRuns++;
   OVSL_VM *inner = CompileVM("return nest();", new NestingEnvironment());
   if (inner == nullptr)
      return OVSL_ERR_INTERNAL;
   if (!inner->run() && s_innermostError == 0)
      s_innermostError = inner->getErrorCode();
   delete inner;
   return 0;
}
} // namespace

namespace
{
// forget(name): removes the global of that name from the running VM.
int Forget(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   vm->removeGlobalVariable(OVSL_Identifier(argv[0]->getValueAsMBString()));
   *result = vm->createValue();
   return 0;
}

const OVSL_ExtFunction s_forgetFunctions[] = {{OVSL_Identifier("forget"), Forget, 1, false}};

class ForgettingEnvironment : public OVSL_Environment
{
 public:
   ForgettingEnvironment() { registerFunctionSet(1, s_forgetFunctions); }
};
} // namespace

// A global that native code removes during a run is back for the next
// one, in its place among the others.
// Repeated runs hold the globals from the first to the last: every other
// run changes them (the host cannot tell the runs apart, the VM's storage
// can), and each run after it finds them as the host set them.
TEST(VMRun, RepeatedRunsStartFromTheGlobalsTheHostSet)
{
   const char *changes[] = {
      "",
      "number = 5; text = 1; list = 2;",
      "number++; text .= \"x\"; list[0] = 7; list.append(3);",
      "global number = \"g\"; global kept = list; kept.append(9); global created = 1;",
      "$ARGS.append(1); global args = $ARGS;",
      "$ARGS = 4;",
      "number++; list.append(1); missing();",
   };
   for (const char *change : changes)
   {
      std::string source = std::string("if (#step == null) #step = 0; #step++; if (#step % 2 == 1) { ") + change +
                           " return 0; }\nreturn number .. \" \" .. text .. \" \" .. list.size .. list[0] .. \" \" .. $ARGS.size .. created;";
      OVSL_VM *vm = CompileVM(source.c_str());
      ASSERT_NE(vm, nullptr);
      SetHostGlobals(vm);
      vm->beginRepeatedRuns();
      for (int run = 0; run < 5; run++)
      {
         // The runs of the second half hand their globals over.
         OVSL_VariableSystem *globals = nullptr;
         bool success = vm->runRepeated((run >= 3) ? &globals : nullptr, nullptr);
         if (run % 2 == 1)
         {
            EXPECT_EQ(Outcome(vm, success), "10 abc 14 0") << change << " run " << run;
         }
         EXPECT_EQ(globals != nullptr, run >= 3) << change;
         delete globals;
      }
      vm->endRepeatedRuns();
      ASSERT_TRUE(vm->run());
      EXPECT_EQ(Outcome(vm, true), "10 abc 14 0") << change;
      for (const OVSL_Instruction &instruction : vm->getCode())
         EXPECT_NE(OVSLGetOperandKind(instruction.m_opCode), OPERAND_VARIABLE) << change;
      delete vm;
   }
}

TEST(VMRun, GlobalRemovedDuringARunIsBackAfterIt)
{
   OVSL_VM *vm = CompileVM("if (step == 0) { first = 0; forget(\"first\"); forget(\"second\"); return 0; }\nreturn first .. second;",
                           new ForgettingEnvironment());
   ASSERT_NE(vm, nullptr);
   vm->setGlobalVariable(OVSL_Identifier("first"), vm->createValue(static_cast<int32_t>(1)));
   vm->setGlobalVariable(OVSL_Identifier("second"), vm->createValue(static_cast<int32_t>(2)));
   vm->setGlobalVariable(OVSL_Identifier("step"), vm->createValue(static_cast<int32_t>(0)));
   ASSERT_TRUE(vm->run());
   vm->setGlobalVariable(OVSL_Identifier("step"), vm->createValue(static_cast<int32_t>(1)));
   OVSL_VariableSystem *globals = nullptr;
   ASSERT_TRUE(vm->run(0, nullptr, &globals));
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "12");
   std::string names;
   globals->forEach([&names](const OVSL_Identifier &name, OVSL_Value *) { names += std::string(name.value) + " "; });
   EXPECT_EQ(names, "first second step $ARGS ");
   delete globals;
   delete vm;
}

TEST(VMRun, ThirtyThirdNestedRunFails)
{
   s_nestedRuns = 0;
   s_innermostError = 0;
   OVSL_VM *vm = CompileVM("return nest();", new NestingEnvironment());
   ASSERT_NE(vm, nullptr);
   EXPECT_TRUE(vm->run());
   EXPECT_EQ(s_innermostError, OVSL_ERR_TOO_MANY_NESTED_VMS);
   EXPECT_EQ(s_nestedRuns.load(), OVSL_MAX_NESTED_VMS);
   delete vm;

   // The depth is back to zero: a new chain gets as deep again.
   s_nestedRuns = 0;
   s_innermostError = 0;
   vm = CompileVM("return nest();", new NestingEnvironment());
   ASSERT_NE(vm, nullptr);
   EXPECT_TRUE(vm->run());
   EXPECT_EQ(s_nestedRuns.load(), OVSL_MAX_NESTED_VMS);
   delete vm;
}

TEST(VMRun, StopAllEndsAnEndlessLoop)
{
   OVSL_VM *vm = CompileVM("while(true) {}\nreturn 1;");
   ASSERT_NE(vm, nullptr);
   bool success = RunWhileStopIsRequested(vm);
   EXPECT_FALSE(success);
   EXPECT_EQ(vm->getErrorCode(), OVSL_ERR_EXECUTION_ABORTED);
   EXPECT_EQ(Narrow(vm->getErrorText()), "Error 32 in line 1: Execution aborted");
   delete vm;
}

// A host may ask one VM to stop between handing out its run and starting
// it; stopAll from before a run is forgotten.
TEST(VMRun, AStopOfOneVMBeforeItsRunEndsThatRunOnly)
{
   OVSL_VM *vm = CompileVM("return 1;");
   ASSERT_NE(vm, nullptr);
   vm->stop();
   EXPECT_FALSE(vm->run());
   EXPECT_EQ(vm->getErrorCode(), OVSL_ERR_EXECUTION_ABORTED);
   EXPECT_TRUE(vm->run()) << "the next run is not stopped";
   OVSL_VM::stopAll();
   EXPECT_TRUE(vm->run());
   EXPECT_EQ(vm->getResult()->getValueAsInt32(), 1);
   delete vm;
}

TEST(VMRun, WaitForStopReturnsOnStopRequest)
{
   OVSL_VM vm;
   EXPECT_FALSE(vm.waitForStop(1));
   std::thread stopper([]() { OVSL_VM::stopAll(); });
   EXPECT_TRUE(vm.waitForStop(INFINITE));
   stopper.join();
}

// Whatever way a run ends, the code it leaves holds no reference to a
// variable: every rewritten instruction has its name back.
TEST(VMRun, RunLeavesNoVariableReferencesInTheCode)
{
   const char *sources[] = {
      "const C = 2;\nglobal g = 1;\nfor(i = 0; i < 3; i++) { g = g + i + C; }\nreturn g;",
      "function f(n) { local x = n; x++; return x + g; }\nglobal g = 1;\nfor(i = 0; i < 3; i++) f(i);\nreturn f(1);",
      "function f(n) { local x = n; x++; return missing(x); }\nfor(i = 0; i < 3; i++) f(i);",
      "function f(n) { local x = n; return missing(x); }\nfor(i = 0; i < 3; i++) { try { f(i); } catch { y = i; } }\nreturn y;",
   };
   for (const char *source : sources)
   {
      OVSL_VM *vm = CompileVM(source);
      ASSERT_NE(vm, nullptr);
      for (int run = 0; run < 2; run++)
      {
         vm->run();
         for (const OVSL_Instruction &instruction : vm->getCode())
            EXPECT_NE(OVSLGetOperandKind(instruction.m_opCode), OPERAND_VARIABLE) << source << " run " << run;
      }
      delete vm;
   }
}
