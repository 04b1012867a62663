// Module imports: missing modules fail unless optional, library scripts and wildcards, native
// modules before scripts, and module files found only in the module folder, by plain names.
#include <ovsl-compiler.h>
#include <ovsl-environment.h>
#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
OVSL_ModuleImport Import(const wchar_t *name, uint8_t flags)
{
   OVSL_ModuleImport import = {};
   wcsncpy(import.name, name, OVSL_MAX_MODULE_NAME_LENGTH);
   import.lineNumber = 1;
   import.flags = flags;
   return import;
}

// A module that cannot be loaded itself: it imports one that exists nowhere.
const wchar_t BROKEN_MODULE[] = L"import NoSuchModuleAnywhere; function broken() { return 0; }";

// Every import is resolved in a fresh VM, so no module is there twice.
class ModuleImport : public testing::Test
{
protected:
   OVSL_Library m_library;
   bool m_withLibrary = false;
   std::string m_moduleFolder;

   void addLibraryScript(const wchar_t *name, const wchar_t *source)
   {
      OVSL_Environment env;
      m_library.addScript(new OVSL_LibraryScript(0, uuid::generate(), name, MemCopyStringW(source), &env));
      m_withLibrary = true;
   }

   bool load(const wchar_t *name, uint8_t flags)
   {
      auto env = new OVSL_Environment();
      if (m_withLibrary)
         env->setLibrary(&m_library);
      env->setModuleFolder(m_moduleFolder.c_str());
      OVSL_VM vm(env);
      OVSL_ModuleImport import = Import(name, flags);
      return env->loadModule(&vm, &import);
   }
};

// A folder with module files, and a working directory inside it that
// holds one too: the fallback must look only where it is told.
class ModuleFiles : public ModuleImport
{
protected:
   fs::path m_folder;
   fs::path m_savedDirectory;

   void SetUp() override
   {
      m_folder = fs::path(testing::TempDir()) / ("ovsl-modules-" + std::to_string(getpid()));
      fs::create_directories(m_folder / "cwd");
      std::ofstream(m_folder / "Helper.ovsl") << "function help() { return 1; }";
      std::ofstream(m_folder / "Broken.ovsl") << "function broken( {";
      std::ofstream(m_folder / "cwd" / "Local.ovsl") << "function fromWorkingDirectory() { return 2; }";
      m_savedDirectory = fs::current_path();
      fs::current_path(m_folder / "cwd");
   }

   void TearDown() override
   {
      fs::current_path(m_savedDirectory);
      fs::remove_all(m_folder);
   }
};
} // namespace

TEST_F(ModuleImport, MissingModuleFailsUnlessOptional)
{
   EXPECT_FALSE(load(L"NoSuchModule", 0));
   EXPECT_FALSE(load(L"NoSuchModule", OVSL_IMPORT_FULL));
   EXPECT_TRUE(load(L"NoSuchModule", OVSL_IMPORT_OPTIONAL));
   EXPECT_TRUE(load(L"Math", 0));
   EXPECT_FALSE(load(L"math", 0));
}

TEST_F(ModuleImport, WildcardWithoutLibraryFailsUnlessOptional)
{
   EXPECT_FALSE(load(L"Math*", OVSL_IMPORT_WILDCARD));
   EXPECT_TRUE(load(L"Math*", OVSL_IMPORT_WILDCARD | OVSL_IMPORT_OPTIONAL));
}

TEST_F(ModuleImport, LibraryScriptsAreModules)
{
   addLibraryScript(L"Tools", L"function tool() { return 1; }");
   addLibraryScript(L"Unloadable", BROKEN_MODULE);
   addLibraryScript(L"Uncompilable", L"function f( {");

   EXPECT_TRUE(load(L"TOOLS", 0));
   EXPECT_FALSE(load(L"Unloadable", 0));
   EXPECT_FALSE(load(L"Uncompilable", 0));
   EXPECT_TRUE(load(L"Uncompilable", OVSL_IMPORT_OPTIONAL));
}

// Which scripts a pattern reaches shows through the one that cannot load.
TEST_F(ModuleImport, WildcardMatchesLibraryNamesIgnoringCase)
{
   addLibraryScript(L"LibA", L"function a() { return 1; }");
   addLibraryScript(L"Other", BROKEN_MODULE);
   addLibraryScript(L"libB", L"function b() { return 2; }");
   EXPECT_TRUE(load(L"Lib*", OVSL_IMPORT_WILDCARD));
   EXPECT_TRUE(load(L"Nothing*", OVSL_IMPORT_WILDCARD));

   addLibraryScript(L"LIBC", BROKEN_MODULE);
   EXPECT_FALSE(load(L"Lib*", OVSL_IMPORT_WILDCARD));
   EXPECT_TRUE(load(L"Lib*", OVSL_IMPORT_WILDCARD | OVSL_IMPORT_OPTIONAL));
}

TEST_F(ModuleImport, NativeModuleHidesLibraryScriptOfTheSameName)
{
   addLibraryScript(L"Math", BROKEN_MODULE);
   EXPECT_TRUE(load(L"Math", 0));
}

TEST_F(ModuleFiles, FilesAreNotCompiledWithoutAModuleFolder)
{
   EXPECT_STREQ(OVSL_Environment().getModuleFolder(), "");
   EXPECT_FALSE(load(L"Local", 0));
   EXPECT_FALSE(load(L"Helper", 0));
}

TEST_F(ModuleFiles, ModuleFolderIsTheOnlyPlaceSearched)
{
   m_moduleFolder = m_folder.string();
   EXPECT_TRUE(load(L"Helper", 0));
   EXPECT_FALSE(load(L"Broken", 0));
   EXPECT_FALSE(load(L"Local", 0));
   EXPECT_FALSE(load(L"Helper*", OVSL_IMPORT_WILDCARD));

   m_moduleFolder = ".";
   EXPECT_TRUE(load(L"Local", 0));
   EXPECT_FALSE(load(L"Helper", 0));
}

// A module name is never a path: "../Helper" would leave the folder.
TEST_F(ModuleFiles, NamesWithPathSeparatorsAreRefused)
{
   m_moduleFolder = ".";
   EXPECT_FALSE(load(L"../Helper", 0));
   EXPECT_FALSE(load((m_folder / "Helper").wstring().c_str(), 0));
   EXPECT_TRUE(load(L"../Helper", OVSL_IMPORT_OPTIONAL));
}

// The functions of every script a pattern matched are callable afterwards.
TEST_F(ModuleImport, WildcardImportLinksEveryMatchingScript)
{
   addLibraryScript(L"Lib::A", L"function a() { return 1; }");
   addLibraryScript(L"Other", L"function a() { return 100; }");
   addLibraryScript(L"lib::B", L"function b() { return 20; }");
   auto env = new OVSL_Environment();
   env->setLibrary(&m_library);
   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM("import Lib::*; return a() + b();", env, &diag));
   ASSERT_NE(vm, nullptr) << diag.errorText.cstr();
   ASSERT_TRUE(vm->run()) << vm->getErrorText();
   EXPECT_EQ(vm->getResult()->getValueAsInt32(), 21);
}
