// Loading and linking: modules appended behind the program, names they
// add, imports that fail, and function imports.
#include "vm-test-helpers.h"

namespace
{
// The caller owns the returned program and deletes it. A failed compilation is reported here but
// still returns null, so callers assert the pointer before using it.
OVSL_Program *Compile(const char *source)
{
   OVSL_CompilationDiagnostic diag;
   OVSL_Program *program = OVSLCompile(source, nullptr, &diag);
   EXPECT_NE(program, nullptr) << Narrow(diag.errorText.cstr());
   return program;
}

OVSL_ModuleImport Import(const wchar_t *name, uint8_t flags)
{
   OVSL_ModuleImport import;
   // Clears every field, so that only the name and the flags carry information.
   memset(&import, 0, sizeof(import));
   wcscpy(import.name, name);
   import.flags = flags;
   return import;
}

// One constant, one ordinary function and one main(), because main() is treated differently from
// other names when linked.
const char *s_moduleSource = "const K = 3;\nfunction f() { return 2; }\nfunction main() { return 0; }\n";
} // namespace

TEST(VMLoad, ScriptModuleIsAppendedAndNamed)
{
   OVSL_VM *vm = CompileVM("return 1;");
   ASSERT_NE(vm, nullptr);
   OVSL_Program *module = Compile(s_moduleSource);
   ASSERT_NE(module, nullptr);
   // Taken before loading: the module's code starts at this index, and every address inside the
   // module moves up by it.
   uint32_t base = static_cast<uint32_t>(vm->getCode().size());

   OVSL_ModuleImport full = Import(L"lib", OVSL_IMPORT_FULL);
   ASSERT_TRUE(vm->loadModule(module, &full));
   EXPECT_EQ(vm->getCode().size(), static_cast<int>(base) + module->getCode().size());

   // The same value getFunctionAddress() gives for an unknown name. If "f" were not found, adding
   // base would wrap around to base - 1, and the comparisons below would fail.
   uint32_t moduleAddress = UINT32_MAX;
   for (const OVSL_Function &function : module->getFunctions())
   {
      if (function.m_name.equals(OVSL_Identifier("f")))
         moduleAddress = function.m_addr;
   }
   EXPECT_EQ(vm->getFunctionAddress(OVSL_Identifier("lib::f")), moduleAddress + base);
   EXPECT_EQ(vm->getFunctionAddress(OVSL_Identifier("f")), moduleAddress + base);
   EXPECT_NE(vm->getFunctionAddress(OVSL_Identifier("lib::main")), UINT32_MAX);
   EXPECT_NE(vm->getFunctionAddress(OVSL_Identifier("lib::$main")), UINT32_MAX);
   // Even a full import leaves main() qualified. A run without an entry point prefers a function
   // called main, so a plain one here would take over from the program's own code.
   EXPECT_EQ(vm->getFunctionAddress(OVSL_Identifier("main")), UINT32_MAX);
   EXPECT_TRUE(vm->isDefinedConstant(OVSL_Identifier("lib::K")));
   EXPECT_TRUE(vm->isDefinedConstant(OVSL_Identifier("K")));

   // Jumps inside the module point into its own code.
   for (int i = 0; i < module->getCode().size(); i++)
   {
      const OVSL_Instruction *source = module->getCode().get(i);
      if (source->m_opCode == OPCODE_JMP)
      {
         // With a base of 2, for example, a module jump to 5 must lead to 7 in the combined code.
         EXPECT_EQ(vm->getCode().get(static_cast<int>(base) + i)->m_operand.m_addr, source->m_operand.m_addr + base);
      }
   }

   // A second import of the same module, in any case, links nothing more.
   OVSL_ModuleImport again = Import(L"LIB", 0);
   // The name is matched without regard to case, so "LIB" counts as the loaded "lib". The call
   // succeeds and leaves the code size as it was.
   ASSERT_TRUE(vm->loadModule(module, &again));
   EXPECT_EQ(vm->getCode().size(), static_cast<int>(base) + module->getCode().size());
   delete module;
   delete vm;
}

TEST(VMLoad, PlainImportAddsQualifiedNamesOnly)
{
   OVSL_VM *vm = CompileVM("return 1;");
   ASSERT_NE(vm, nullptr);
   OVSL_Program *module = Compile(s_moduleSource);
   ASSERT_NE(module, nullptr);
   // Without OVSL_IMPORT_FULL the names f and K stay free for the program itself.
   OVSL_ModuleImport plain = Import(L"lib", 0);
   ASSERT_TRUE(vm->loadModule(module, &plain));
   EXPECT_NE(vm->getFunctionAddress(OVSL_Identifier("lib::f")), UINT32_MAX);
   EXPECT_EQ(vm->getFunctionAddress(OVSL_Identifier("f")), UINT32_MAX);
   EXPECT_FALSE(vm->isDefinedConstant(OVSL_Identifier("K")));
   EXPECT_TRUE(vm->isDefinedConstant(OVSL_Identifier("lib::K")));
   delete module;
   delete vm;
}

TEST(VMLoad, NativeModuleImports)
{
   OVSL_VM *vm = CompileVM("import Sqrt as root from Math;\nreturn 1;");
   ASSERT_NE(vm, nullptr);
   EXPECT_NE(vm->findExternalFunction(OVSL_Identifier("root")), nullptr);
   EXPECT_NE(vm->findExternalFunction(OVSL_Identifier("Math::Sqrt")), nullptr);
   // An alias replaces the plain name: the function is known as "root" and "Math::Sqrt", but not
   // as "Sqrt".
   EXPECT_EQ(vm->findExternalFunction(OVSL_Identifier("Sqrt")), nullptr);
   delete vm;

   // Importing the whole module in a script does add the plain names, unlike the import with flags
   // 0 above.
   vm = CompileVM("import Math;\nreturn 1;");
   ASSERT_NE(vm, nullptr);
   EXPECT_NE(vm->findExternalFunction(OVSL_Identifier("Sqrt")), nullptr);
   delete vm;
}

TEST(VMLoad, FailedImportsRefuseTheProgram)
{
   struct Case
   {
      const char *source;
      const char *error;
   } cases[] = {
      {"return 1;\nimport Missing;", "Error 16 in line 2: Requested module not found or cannot be loaded"},
      {"\n\nimport Nothing from Math;", "Error 11 in line 3: Function not found"},
   };
   for (const Case &c : cases)
   {
      OVSL_CompilationDiagnostic diag;
      // A marker value: a failed import names its line inside the error text and leaves this field
      // alone, so 77 must survive.
      diag.errorLineNumber = 77;
      EXPECT_EQ(OVSLCompileAndCreateVM(c.source, new OVSL_Environment(), &diag), nullptr);
      EXPECT_EQ(Narrow(diag.errorText.cstr()), c.error);
      EXPECT_EQ(diag.errorLineNumber, 77);
   }
}

TEST(VMLoad, CompileFailureGivesNoVM)
{
   OVSL_CompilationDiagnostic diag;
   EXPECT_EQ(OVSLCompileAndCreateVM(L"return (;", new OVSL_Environment(), &diag), nullptr);
   // Compile errors carry no number after "Error", unlike the import errors above. rfind() with
   // position 0 matches only at the start, so this tests a prefix.
   EXPECT_EQ(Narrow(diag.errorText.cstr()).rfind("Error in line 1: ", 0), 0u);
}

TEST(VMLoad, DumpListsCodeAndFunctions)
{
   OVSL_VM *vm = CompileVM("function f() { return 1; }");
   ASSERT_NE(vm, nullptr);
   char *text = nullptr;
   size_t size = 0;
   FILE *fp = open_memstream(&text, &size);
   vm->dump(fp);
   // Closing completes the text and its terminating null, which the string constructor below
   // relies on.
   fclose(fp);
   std::string listing(text);
   free(text);
   // The code opens with a jump at address 0, where $main starts; the body of f follows at address
   // 1.
   EXPECT_EQ(listing.rfind("0000  0002  JMP", 0), 0u) << listing;
   EXPECT_NE(listing.find("\nFunctions:\n  0000 $main\n  0001 f\n"), std::string::npos) << listing;
   delete vm;
}

TEST(VMLoad, LoadAgainReplacesTheProgram)
{
   OVSL_VM *vm = CompileVM("import Math;\nconst A = 1;\nfunction f() { return A; }\nreturn f();");
   ASSERT_NE(vm, nullptr);
   ASSERT_TRUE(vm->run());
   EXPECT_EQ(vm->getResult()->getValueAsInt32(), 1);

   OVSL_Program *second = Compile("function g() { return 2; }\nreturn g();");
   ASSERT_NE(second, nullptr);
   ASSERT_TRUE(vm->load(second));
   // The program may go before the run, as the VM does not need it once load() has returned.
   delete second;
   // The function, the constant and the imported native functions of the first program must all be
   // gone, or the new program could resolve names it never declared.
   EXPECT_EQ(vm->getFunctionAddress(OVSL_Identifier("f")), UINT32_MAX);
   EXPECT_FALSE(vm->isDefinedConstant(OVSL_Identifier("A")));
   EXPECT_EQ(vm->findExternalFunction(OVSL_Identifier("Sqrt")), nullptr);
   ASSERT_TRUE(vm->run());
   EXPECT_EQ(vm->getResult()->getValueAsInt32(), 2);
   delete vm;
}

// A program loaded in place of another may have a function where the old
// one had one, with other parameters: its calls bind them afresh, not into
// what the old function's calls left in the recycled scopes.
TEST(VMLoad, LoadAgainBindsTheNewFunctionsParameters)
{
   // Two calls of a function with one parameter leave scopes behind that the next program's calls
   // can reuse.
   OVSL_VM *vm = CompileVM("function f(a) { return a; }\nreturn f(1) .. f(2);");
   ASSERT_NE(vm, nullptr);
   ASSERT_TRUE(vm->run());
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "12");

   OVSL_Program *second = Compile("function g(b, c) { return b .. c .. $1; }\nreturn g(3, 4) .. \"|\" .. g(5, 6);");
   ASSERT_NE(second, nullptr);
   ASSERT_TRUE(vm->load(second));
   delete second;
   ASSERT_TRUE(vm->run());
   // g(3, 4) joins b, c and $1 to "343", and g(5, 6) gives "565". A parameter still bound to an
   // old scope would change one of these digits.
   EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), "343|565");
   delete vm;
}
