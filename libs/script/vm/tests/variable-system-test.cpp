// Scopes: lookup in small and indexed scopes, creation order, copies,
// merging, constants from another manager, restore points, and the lookup
// order of a VM.
#include "vm-test-helpers.h"
#include <vector>

namespace
{
// Lists the names in the order forEach visits them. The text is taken by length, so the result
// does not depend on a terminator.
std::vector<std::string> Names(const OVSL_VariableSystem &scope)
{
   std::vector<std::string> names;
   scope.forEach([&names](const OVSL_Identifier &name, OVSL_Value *) { names.emplace_back(name.value, name.length); });
   return names;
}

// Fixes the int32 overload of createValue. The new value goes straight into a scope or VM call,
// which takes it over; the tests do not release it.
OVSL_Value *Int(OVSL_VM *vm, int32_t value)
{
   return vm->createValue(value);
}
} // namespace

TEST(VariableSystem, FindsAndKeepsCreationOrderInSmallAndLargeScopes)
{
   // Sizes on both sides of OVSL_SMALL_SCOPE_SIZE, so that the plain search, the step to the index
   // and a well-filled index are all run through.
   for (int count : {3, OVSL_SMALL_SCOPE_SIZE, OVSL_SMALL_SCOPE_SIZE + 1, 200})
   {
      OVSL_VM vm;
      OVSL_VariableSystem scope(&vm, VS_TYPE_GLOBAL);
      std::vector<std::string> expected;
      for (int i = 0; i < count; i++)
      {
         // The suffix makes each name unique while the prefix keeps creation order apart from
         // alphabetical order: with 200 names, i = 1 gives "v7_1" and i = 29 gives "v3_29".
         std::string name = "v" + std::to_string(i * 7 % count) + "_" + std::to_string(i);
         scope.create(OVSL_Identifier(name.c_str()), Int(&vm, i));
         expected.push_back(name);
      }
      EXPECT_EQ(Names(scope), expected);
      for (int i = 0; i < count; i++)
      {
         OVSL_Variable *variable = scope.find(OVSL_Identifier(expected[i].c_str()));
         ASSERT_NE(variable, nullptr) << expected[i];
         EXPECT_EQ(variable->getValue()->getValueAsInt32(), i);
      }
      EXPECT_EQ(scope.find(OVSL_Identifier("absent")), nullptr);

      // Removing one keeps the others findable and in order.
      scope.remove(OVSL_Identifier(expected[count / 2].c_str()));
      expected.erase(expected.begin() + count / 2);
      // The record taken out is from the middle, so both the earlier and the later ones have to
      // keep their places.
      EXPECT_EQ(Names(scope), expected);
      for (const std::string &name : expected)
         EXPECT_NE(scope.find(OVSL_Identifier(name.c_str())), nullptr) << name;
      // The removed variable's value was released with it, and the scope holds the only other live
      // values of this VM.
      EXPECT_EQ(vm.getLiveValueCount(), count - 1);
   }
}

// A recycled local scope gives its records to the next activation that
// creates the same names in the same order, and drops them as soon as the
// order differs.
TEST(VMScopes, RecycledLocalScopeTakesBackItsRecords)
{
   OVSL_VM vm;
   OVSL_VariableSystem *scope = vm.acquireLocalScope();
   OVSL_Variable *first = scope->create(OVSL_Identifier("$1"), Int(&vm, 1));
   scope->create(OVSL_Identifier("n"), Int(&vm, 2));
   scope->create(OVSL_Identifier("gone"), Int(&vm, 3));
   // "gone" releases its value here, before the count is taken, so live covers just "$1" and "n";
   // that is why releasing the scope lowers it by 2.
   scope->remove(OVSL_Identifier("gone"));
   int64_t live = vm.getLiveValueCount();
   vm.releaseLocalScope(scope);
   EXPECT_EQ(vm.getLiveValueCount(), live - 2);

   // The same scope object comes back, and it must look empty although it still keeps its old
   // records.
   ASSERT_EQ(vm.acquireLocalScope(), scope);
   EXPECT_EQ(scope->size(), 0);
   EXPECT_EQ(scope->find(OVSL_Identifier("n")), nullptr);
   // Same name in the same position: the old record is reused, which the equal pointer shows, but
   // with the new value.
   EXPECT_EQ(scope->create(OVSL_Identifier("$1"), Int(&vm, 10)), first);
   EXPECT_EQ(first->getValue()->getValueAsInt32(), 10);
   // The second record belonged to "n", so the order differs here and the leftover records are
   // dropped. "n" must not turn up again through one of them.
   scope->create(OVSL_Identifier("other"), Int(&vm, 11));
   EXPECT_EQ(Names(*scope), (std::vector<std::string>{"$1", "other"}));
   EXPECT_EQ(scope->find(OVSL_Identifier("n")), nullptr);
   vm.releaseLocalScope(scope);

   // Each round starts the same 20 names one step further on, so the kept records do not fit from
   // the first name on. "v7" is created when (i + round) % 20 is 7, so its value is 7, 6 and then
   // 5.
   for (int round = 0; round < 3; round++)
   {
      ASSERT_EQ(vm.acquireLocalScope(), scope);
      for (int i = 0; i < 20; i++)
         scope->create(OVSL_Identifier(("v" + std::to_string((i + round) % 20)).c_str()), Int(&vm, i));
      EXPECT_EQ(scope->size(), 20);
      EXPECT_EQ(scope->find(OVSL_Identifier("v7"))->getValue()->getValueAsInt32(), (7 - round + 20) % 20);
      vm.releaseLocalScope(scope);
   }
}

// Held arguments are "$1".."$n" without records: parameters read them by
// number, a name beginning with "$" turns them into variables ("$n" first,
// as a call creates them), other names leave them held, and a released
// scope releases them.
TEST(VMScopes, HeldArgumentsBecomeVariablesWhenADollarNameIsLookedUp)
{
   OVSL_VM vm;
   int64_t before = vm.getLiveValueCount();
   OVSL_VariableSystem *scope = vm.acquireLocalScope();
   OVSL_Value *arguments[] = {Int(&vm, 1), Int(&vm, 2)};
   scope->holdArguments(arguments, 2);
   // Numbers start at 1, as in "$1", and a number past the last argument gives null.
   EXPECT_EQ(scope->heldArgument(1), arguments[0]);
   EXPECT_EQ(scope->heldArgument(2), arguments[1]);
   EXPECT_EQ(scope->heldArgument(3), nullptr);
   EXPECT_EQ(scope->find(OVSL_Identifier("a")), nullptr);
   // Held arguments are not variables yet: the lookup of "a" did not convert them, and the size
   // does not count them.
   EXPECT_EQ(scope->size(), 0);

   // One lookup of a "$" name converts all the held arguments, not just the one asked for. The
   // values move into the variables without being copied, so the pointer stays the same.
   OVSL_Variable *second = scope->find(OVSL_Identifier("$2"));
   ASSERT_NE(second, nullptr);
   EXPECT_EQ(second->getValue(), arguments[1]);
   EXPECT_EQ(Names(*scope), (std::vector<std::string>{"$2", "$1"}));
   // After the conversion the arguments can be reached only as variables.
   EXPECT_EQ(scope->heldArgument(1), nullptr);
   vm.releaseLocalScope(scope);
   EXPECT_EQ(vm.getLiveValueCount(), before);

   // This time no "$" name is looked up, so the release itself has to free the value still held.
   ASSERT_EQ(vm.acquireLocalScope(), scope);
   OVSL_Value *third[] = {Int(&vm, 3)};
   scope->holdArguments(third, 1);
   vm.releaseLocalScope(scope);
   EXPECT_EQ(vm.getLiveValueCount(), before);
}

TEST(VariableSystem, CopyAndMergeCopyValues)
{
   OVSL_VM vm;
   OVSL_VariableSystem source(&vm, VS_TYPE_LOCAL);
   source.create(OVSL_Identifier("a"), Int(&vm, 1));
   source.create(OVSL_Identifier("b"), Int(&vm, 2));

   // The copy takes the type and the creation order from its source but has values of its own, so
   // setting "a" in it leaves the source at 1.
   OVSL_VariableSystem copy(&vm, &source);
   EXPECT_EQ(copy.getType(), VS_TYPE_LOCAL);
   EXPECT_EQ(Names(copy), Names(source));
   copy.find(OVSL_Identifier("a"))->setValue(Int(&vm, 10));
   EXPECT_EQ(source.find(OVSL_Identifier("a"))->getValue()->getValueAsInt32(), 1);

   OVSL_VariableSystem target(&vm, VS_TYPE_GLOBAL);
   target.create(OVSL_Identifier("b"), Int(&vm, 20));
   // Without overwriting, "b" keeps 20 and only the missing "a" is added, behind it. Merging again
   // with true replaces the 20 with 2.
   target.merge(&source, false);
   EXPECT_EQ(Names(target), (std::vector<std::string>{"b", "a"}));
   EXPECT_EQ(target.find(OVSL_Identifier("b"))->getValue()->getValueAsInt32(), 20);
   target.merge(&source, true);
   EXPECT_EQ(target.find(OVSL_Identifier("b"))->getValue()->getValueAsInt32(), 2);
   // Equal numbers but different objects: merge copies and does not share.
   EXPECT_NE(target.find(OVSL_Identifier("b"))->getValue(), source.find(OVSL_Identifier("b"))->getValue());
}

TEST(VariableSystem, ConstantsOutliveTheManagerTheyCameFrom)
{
   OVSL_VM vm;
   OVSL_VariableSystem constants(&vm, VS_TYPE_CONSTANT);
   constants.create(OVSL_Identifier("N"), Int(&vm, 99));
   {
      // This manager ends with the block, so anything the scope still needs must have been copied
      // into the VM before then.
      OVSL_ValueManager program;
      auto array = new OVSL_Array(&program);
      array->set(0, program.createValue(static_cast<int32_t>(1)));
      array->set(1, program.createValue(L"two"));
      OVSL_Constant table[] = {{OVSL_Identifier("LIST"), program.createValue(array)},
                               {OVSL_Identifier("N"), program.createValue(static_cast<int32_t>(5))}};
      // "N" exists already and keeps 99; the table's 5 is not taken.
      constants.addAll(table, 2);
      // addAll does not take the table's values over, so they are released here, which also proves
      // that the scope does not lean on them.
      for (OVSL_Constant &constant : table)
         program.releaseValue(constant.value);
   }
   EXPECT_EQ(constants.find(OVSL_Identifier("N"))->getValue()->getValueAsInt32(), 99);
   OVSL_Variable *list = constants.find(OVSL_Identifier("LIST"));
   ASSERT_NE(list, nullptr);
   EXPECT_TRUE(list->isConstant());
   // Container and elements were rebuilt in the VM's manager; an array still tied to the program's
   // manager would refer to one that is gone.
   EXPECT_EQ(list->getValue()->getValueAsArray()->getValueManager(), &vm);
   EXPECT_EQ(Narrow(list->getValue()->getValueAsCString()), "[1, two]");
}

TEST(VariableSystem, SharedContainerStoredInAVariableIsCopied)
{
   OVSL_VM vm;
   OVSL_VariableSystem scope(&vm, VS_TYPE_LOCAL);
   OVSL_Value *array = vm.createValue(new OVSL_Array(&vm));
   array->incRefCount(); // still held on the stack, say
   OVSL_Variable *variable = scope.create(OVSL_Identifier("a"), array);
   EXPECT_NE(variable->getValue(), array);
   // Two references before the call; create copies the array for the variable and gives up the one
   // it was handed, so 2 - 1 = 1 is left for the other holder. Without the copy, a change through
   // the variable would show up there too.
   EXPECT_EQ(array->getRefCount(), 1u);
   vm.releaseValue(array);
}

TEST(VariableSystem, RestorePointsGiveInstructionsTheirNamesBack)
{
   // An instruction rewritten to point at a variable, and the by-name form it must return to.
   // OPCODE_PUSH_VARREF has two origins, told apart by the second operand: none means
   // OPCODE_PUSH_VARIABLE, a value such as 12 means OPCODE_PUSH_EXPRVAR. That is why the second
   // operand has to survive the rewriting.
   struct Case
   {
      int16_t rewritten;
      int32_t secondOperand;
      int16_t byName;
   } cases[] = {
      {OPCODE_PUSH_VARREF, OVSL_NO_SECOND_OPERAND, OPCODE_PUSH_VARIABLE},
      {OPCODE_PUSH_VARREF, 12, OPCODE_PUSH_EXPRVAR},
      {OPCODE_SET_VARREF, OVSL_NO_SECOND_OPERAND, OPCODE_SET},
      {OPCODE_INC_VARREF, OVSL_NO_SECOND_OPERAND, OPCODE_INC},
      {OPCODE_DEC_VARREF, OVSL_NO_SECOND_OPERAND, OPCODE_DEC},
      {OPCODE_INCP_VARREF, OVSL_NO_SECOND_OPERAND, OPCODE_INCP},
      {OPCODE_DECP_VARREF, OVSL_NO_SECOND_OPERAND, OPCODE_DECP},
      {OPCODE_CONCAT_ASSIGN_VARREF, OVSL_NO_SECOND_OPERAND, OPCODE_CONCAT_ASSIGN},
   };
   OVSL_VM vm;
   OVSL_VariableSystem scope(&vm, VS_TYPE_GLOBAL);
   OVSL_Variable *variable = scope.create(OVSL_Identifier("x"));
   // The scope keeps the pointer and puts it back into the code, so the identifier must live as
   // long as the restore points do.
   OVSL_Identifier name("x");
   std::vector<OVSL_Instruction> code(sizeof(cases) / sizeof(cases[0]));
   for (size_t i = 0; i < code.size(); i++)
   {
      code[i].m_opCode = cases[i].rewritten;
      code[i].m_secondOperand = cases[i].secondOperand;
      code[i].m_operand.m_variable = variable;
      // A restore point pairs the instruction's index in the code with the name to put back.
      EXPECT_TRUE(scope.createVariableReferenceRestorePoint(static_cast<uint32_t>(i), &name));
   }
   scope.restoreVariableReferences(code.data());
   // Restoring uses the points up, so the scope can register new ones.
   EXPECT_FALSE(scope.hasRestorePoints());
   for (size_t i = 0; i < code.size(); i++)
   {
      EXPECT_EQ(code[i].m_opCode, cases[i].byName) << i;
      EXPECT_EQ(code[i].m_operand.m_identifier, &name) << i;
      EXPECT_EQ(code[i].m_secondOperand, cases[i].secondOperand) << i;
   }
}

// Names compare word by word: a difference in the last byte of a name of
// any length, or in the length alone, tells them apart.
TEST(VariableSystem, NamesOfEveryLengthCompareWhole)
{
   // Most of these lengths lie on or beside a multiple of eight, where a word-wise comparison
   // could skip the tail or read too far; 126 is the longest name an identifier keeps.
   for (size_t length : {1, 7, 8, 9, 15, 16, 119, 120, 126})
   {
      std::string name(length, 'n');
      std::string other = name;
      other.back() = 'o';
      OVSL_Identifier a(name.c_str()), same(name.c_str()), differing(other.c_str()), longer((name + "n").c_str());
      EXPECT_TRUE(OVSLSameIdentifier(a, same)) << length;
      EXPECT_FALSE(OVSLSameIdentifier(a, differing)) << length;
      // Up to 120 the extra letter makes the names differ. At 126 it is cut off, both names become
      // the same 126 letters, and they must compare equal.
      EXPECT_EQ(OVSLSameIdentifier(a, longer), length == 126) << length; // 127 is cut to 126
   }
}

// A call suspends its caller's references and its return resumes them as
// they were; a scope that goes away while suspended only gives names back.
TEST(VariableSystem, SuspendedReferencesComeBackAsTheyWere)
{
   OVSL_VM vm;
   OVSL_VariableSystem scope(&vm, VS_TYPE_LOCAL);
   OVSL_Variable *x = scope.create(OVSL_Identifier("x"));
   OVSL_Variable *y = scope.create(OVSL_Identifier("y"));
   OVSL_Identifier nameX("x"), nameY("y");
   std::vector<OVSL_Instruction> code(2);
   code[0].m_opCode = OPCODE_PUSH_VARREF;
   // Set because the second operand decides which by-name form a push goes back to.
   code[0].m_secondOperand = OVSL_NO_SECOND_OPERAND;
   code[0].m_operand.m_variable = x;
   code[1].m_opCode = OPCODE_INC_VARREF;
   code[1].m_operand.m_variable = y;
   ASSERT_TRUE(scope.createVariableReferenceRestorePoint(0, &nameX));
   ASSERT_TRUE(scope.createVariableReferenceRestorePoint(1, &nameY));

   // Two rounds, because suspending must keep the restore points: a second call from the same
   // place needs them again.
   for (int call = 0; call < 2; call++)
   {
      scope.suspendVariableReferences(code.data());
      EXPECT_TRUE(scope.hasSuspendedReferences());
      EXPECT_EQ(code[0].m_opCode, OPCODE_PUSH_VARIABLE);
      EXPECT_EQ(code[0].m_operand.m_identifier, &nameX);
      EXPECT_EQ(code[1].m_opCode, OPCODE_INC);
      EXPECT_EQ(code[1].m_operand.m_identifier, &nameY);
      scope.resumeVariableReferences(code.data());
      EXPECT_FALSE(scope.hasSuspendedReferences());
      EXPECT_EQ(code[0].m_opCode, OPCODE_PUSH_VARREF);
      EXPECT_EQ(code[0].m_operand.m_variable, x);
      EXPECT_EQ(code[1].m_opCode, OPCODE_INC_VARREF);
      EXPECT_EQ(code[1].m_operand.m_variable, y);
   }

   // Restoring while suspended finds the names already in the code. It must leave them there and
   // drop the suspended state and the points, so that nothing can bring the variable pointers
   // back.
   scope.suspendVariableReferences(code.data());
   scope.restoreVariableReferences(code.data());
   EXPECT_FALSE(scope.hasSuspendedReferences());
   EXPECT_FALSE(scope.hasRestorePoints());
   EXPECT_EQ(code[0].m_opCode, OPCODE_PUSH_VARIABLE);
   EXPECT_EQ(code[1].m_opCode, OPCODE_INC);
}

TEST(VariableSystem, RestorePointsAreLimitedAndRefusedForTheContextScope)
{
   OVSL_VM vm;
   OVSL_Identifier name("x");
   OVSL_VariableSystem scope(&vm, VS_TYPE_GLOBAL);
   // No instruction is touched while points are registered, so none is needed yet. The first
   // OVSL_MAX_RESTORE_POINTS succeed and the next one is refused; a caller has to check the result
   // and leave the instruction by name then.
   for (uint32_t i = 0; i < OVSL_MAX_RESTORE_POINTS; i++)
      EXPECT_TRUE(scope.createVariableReferenceRestorePoint(i, &name));
   EXPECT_FALSE(scope.createVariableReferenceRestorePoint(OVSL_MAX_RESTORE_POINTS, &name));

   OVSL_VariableSystem context(&vm, VS_TYPE_CONTEXT);
   // A context scope refuses even its first point, so references to its variables stay by name.
   EXPECT_FALSE(context.createVariableReferenceRestorePoint(0, &name));

   // Restoring writes to the code at each registered index, 0 to OVSL_MAX_RESTORE_POINTS - 1, so
   // the vector has to be this long.
   std::vector<OVSL_Instruction> code(OVSL_MAX_RESTORE_POINTS);
   scope.restoreVariableReferences(code.data());
   // The points were used up by restoring, so there is room again.
   EXPECT_TRUE(scope.createVariableReferenceRestorePoint(0, &name));
   // Uses up the last point, so the scope is destroyed holding none.
   scope.restoreVariableReferences(code.data());
}

// A variable that goes away must not stay behind in rewritten code.
TEST(VariableSystem, RemovingOrClearingGivesNamesBack)
{
   // The first round removes the one variable, the second clears the whole scope.
   for (bool clear : {false, true})
   {
      // Compiled code is needed because remove and clear take no code argument: the scope has to
      // find the instructions through its VM.
      OVSL_VM *vm = CompileVM("return x;");
      ASSERT_NE(vm, nullptr);
      OVSL_Instruction *code = vm->getCodeBuffer();
      ASSERT_EQ(code[0].m_opCode, OPCODE_PUSH_VARIABLE);
      OVSL_Identifier *name = code[0].m_operand.m_identifier;
      {
         // The inner block destroys the scope before the VM that it refers to is deleted.
         OVSL_VariableSystem scope(vm, VS_TYPE_GLOBAL);
         OVSL_Variable *variable = scope.create(OVSL_Identifier("x"));
         ASSERT_TRUE(scope.createVariableReferenceRestorePoint(0, name));
         // Rewrites the instruction by hand after its restore point was accepted, the order that
         // makes sure there is a way back to the name.
         code[0].m_opCode = OPCODE_PUSH_VARREF;
         code[0].m_operand.m_variable = variable;
         if (clear)
            scope.clear();
         else
            scope.remove(OVSL_Identifier("x"));
         EXPECT_EQ(code[0].m_opCode, OPCODE_PUSH_VARIABLE);
         EXPECT_EQ(code[0].m_operand.m_identifier, name);
      }
      delete vm;
   }
}

TEST(VariableSystem, DumpListsNameAndValue)
{
   OVSL_VM vm;
   OVSL_VariableSystem scope(&vm, VS_TYPE_GLOBAL);
   scope.create(OVSL_Identifier("count"), Int(&vm, 3));
   scope.create(OVSL_Identifier("name"), vm.createValue(L"abc"));
   char *text = nullptr;
   size_t size = 0;
   // The stream allocates the buffer itself. Text and size can be relied on once fclose has
   // flushed it, and the buffer is then freed by the caller.
   FILE *fp = open_memstream(&text, &size);
   scope.dump(fp);
   fclose(fp);
   // Names are padded to 16 characters, and values are written as quoted text whatever their type,
   // so the integer 3 appears as "3".
   EXPECT_STREQ(text, "   count            = \"3\"\n   name             = \"abc\"\n");
   free(text);
}

namespace
{
// Answers the attribute "size" with 12, from the VM it is given.
class SizedClass : public OVSL_Class
{
 public:
   // getAttr needs a VM to create its value in, so the test has to set this before a lookup can
   // reach the class.
   OVSL_VM *vm = nullptr;
   SizedClass() { setName(L"Sized"); }
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override
   {
      // A new value on every call. Null for any other name says that the object has no such
      // attribute.
      return name.equals(OVSL_Identifier("size")) ? vm->createValue(static_cast<int32_t>(12)) : nullptr;
   }
};
} // namespace

TEST(VMScopes, LookupOrderConstantsContextGlobals)
{
   // Static, so that the class outlives the VM and the object in it that refers to the class.
   static SizedClass sizedClass;
   OVSL_VM vm;
   sizedClass.vm = &vm;
   OVSL_Identifier size("size");
   vm.setGlobalVariable(size, Int(&vm, 1));
   OVSL_VariableSystem *scope = nullptr;
   // With no context object and no constant yet, the name falls through to the global.
   EXPECT_EQ(vm.findVariable(size, &scope)->getValue()->getValueAsInt32(), 1);

   vm.setContextObject(vm.createValue(new OVSL_Object(nullptr, &sizedClass, nullptr)));
   OVSL_Variable *variable = vm.findVariable(size, &scope);
   // The attribute now hides the global of the same name, whose value 1 is still there.
   EXPECT_EQ(variable->getValue()->getValueAsInt32(), 12);
   EXPECT_EQ(scope->getType(), VS_TYPE_CONTEXT);
   EXPECT_EQ(vm.findVariable(size), variable); // read again into the same variable

   EXPECT_TRUE(vm.addConstant(size, Int(&vm, 100)));
   // A constant cannot be redefined: the second call fails and the first value, 100, stays.
   EXPECT_FALSE(vm.addConstant(size, Int(&vm, 200)));
   // The constant comes before both the context attribute 12 and the global 1.
   EXPECT_EQ(vm.findVariable(size, &scope)->getValue()->getValueAsInt32(), 100);
   EXPECT_TRUE(vm.findVariable(size)->isConstant());

   // The name is taken already, so no variable is created and the caller gets null.
   EXPECT_EQ(vm.createVariable(size), nullptr);
   // Null takes the context object away again.
   vm.setContextObject(nullptr);
   EXPECT_EQ(vm.getContextObject(), nullptr);
}
