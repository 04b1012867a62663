// VMs the server makes for its scripts: every reason a library script or a
// compiled program gives no VM, and the globals a VM gets for a node, a
// cluster, a network map, another object and no object.
#include "lookup-tree.h"

#include <ovcore-classes-networkmap.h>
#include <ovcore-datacoll-info.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-vm.h>
#include <ovcore-script-objects.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsl-program.h>
#include <ovsl-variable.h>
#include <ovsl-vm.h>
#include <ovtypes.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Puts scripts straight into the server's library, bypassing the table, and takes them out again
// at the end of the test.
class LibraryScripts
{
 public:
   // Runs before the members are destroyed, so the scripts are gone from the library while the
   // environment they were given still exists. The range includes identifiers a test has already
   // removed; for those the deletion is simply asked for again.
   ~LibraryScripts()
   {
      for (uint32_t id = FIRST_ID; id < m_nextId; id++)
         remove(id);
   }

   uint32_t add(const wchar_t *name, const wchar_t *source)
   {
      OVSL_Library *library = GetServerScriptLibrary();
      library->lock();
      // The library takes over the new script object, which receives its own copy of the source,
      // so the caller may pass a literal.
      library->addScript(new OVSL_LibraryScript(m_nextId, uuid::generate(), name, MemCopyStringW(source), &m_env));
      library->unlock();
      // Identifiers are given in sequence from 7100, so the destructor can find the scripts by
      // range: after seven calls it covers 7100 to 7106.
      return m_nextId++;
   }
   void remove(uint32_t id)
   {
      OVSL_Library *library = GetServerScriptLibrary();
      library->lock();
      library->deleteScript(id);
      library->unlock();
   }

 private:
   static constexpr uint32_t FIRST_ID = 7100;
   OVSL_ServerEnv m_env;
   uint32_t m_nextId = FIRST_ID;
};

// The result owns the program and may be null, so a caller that needs a program has to check it.
std::unique_ptr<OVSL_Program> Compile(const wchar_t *source)
{
   return std::unique_ptr<OVSL_Program>(CompileServerScript(source, L"Test", nullptr, 0, L"Test::VM"));
}
} // namespace

TEST(ServerScriptVM, EachReasonALibraryScriptOrProgramGivesNoVM)
{
   LibraryScripts scripts;
   scripts.add(L"Test::Works", L"return 17;");
   scripts.add(L"Test::Nothing", L"");
   scripts.add(L"Test::Broken", L"return (;");
   scripts.add(L"Test::Module", L"function f() { return 3; }");
   scripts.add(L"Test::Importer", L"import Test::Module; return Test::Module::f();");
   scripts.add(L"Test::Orphan", L"import Test::Gone; return Test::Gone::f();");
   uint32_t gone = scripts.add(L"Test::Gone", L"function f() { return 4; }");
   // Compiled while Test::Gone is still in the library. Removing the module afterwards leaves a
   // sound program whose import fails when a VM loads it, which is a load error and not a
   // validation error.
   std::unique_ptr<OVSL_Program> orphan = Compile(L"import Test::Gone; return Test::Gone::f();");
   ASSERT_NE(orphan, nullptr);
   scripts.remove(gone);

   struct
   {
      const wchar_t *name;
      ScriptVMFailureReason reason;
      const wchar_t *text;
      // Compared only when a VM was made. Test::Importer gives 3, the value returned by f() in
      // Test::Module, so the result also proves that the import was resolved.
      int32_t result;
   } byName[] = {
       {L"Test::Works", SUCCESS, L"Success", 17},
       {L"test::WORKS", SUCCESS, L"Success", 17},
       {L"Test::Importer", SUCCESS, L"Success", 3},
       {L"Test::Missing", SCRIPT_IS_MISSING, L"Script not found", 0},
       {L"Test::Nothing", SCRIPT_IS_EMPTY, L"Script is empty", 0},
       {L"Test::Orphan", SCRIPT_LOAD_ERROR, L"Script load error", 0},
       {L"Test::Broken", SCRIPT_VALIDATION_ERROR, L"Script validation error", 0},
   };
   for (const auto &c : byName)
   {
      ScriptVMHandle handle = CreateServerScriptVM(c.name, nullptr, nullptr);
      // The handle carries a plain pointer, so the VM is put under an owner before any check can
      // leave the loop.
      std::unique_ptr<OVSL_VM> vm(handle.vm);
      EXPECT_EQ(handle.reason, c.reason) << c.name;
      EXPECT_STREQ(handle.failureReasonText(), c.text) << c.name;
      // A VM comes with SUCCESS and with no other reason, so callers may test either one.
      EXPECT_EQ(vm != nullptr, c.reason == SUCCESS) << c.name;
      if (vm != nullptr)
      {
         ASSERT_TRUE(vm->run()) << vm->getErrorText();
         EXPECT_EQ(vm->getResult()->getValueAsInt32(), c.result) << c.name;
      }
   }

   std::unique_ptr<OVSL_Program> works = Compile(L"return 5;");
   std::unique_ptr<OVSL_Program> nothing = Compile(L"");
   struct
   {
      const char *what;
      const OVSL_Program *program;
      ScriptVMFailureReason reason;
   } byProgram[] = {
       {"a program", works.get(), SUCCESS},
       {"no program", nullptr, SCRIPT_IS_EMPTY},
       {"an empty program", nothing.get(), SCRIPT_IS_EMPTY},
       {"a program whose module is gone", orphan.get(), SCRIPT_LOAD_ERROR},
   };
   // The declared type of the field selects the program form of CreateServerScriptVM, also for the
   // entry whose program is null.
   for (const auto &c : byProgram)
   {
      ScriptVMHandle handle = CreateServerScriptVM(c.program, nullptr, nullptr);
      std::unique_ptr<OVSL_VM> vm(handle.vm);
      EXPECT_EQ(handle.reason, c.reason) << c.what;
      EXPECT_EQ(vm != nullptr, c.reason == SUCCESS) << c.what;
   }
}

TEST(ServerScriptVM, TheGlobalsFollowTheObjectsClassAndAnItemOnlyWithAnObject)
{
   // The item is built from message fields alone. The same item is passed in every case, so
   // whether "$dci" appears depends on the object.
   OVCPMessage request;
   request.setField(VID_DCI_ID, static_cast<uint32_t>(900));
   request.setField(VID_NAME, L"Test.Item");
   auto dci = std::make_shared<DCObjectInfo>(request, nullptr);

   // The three flags say whether "$node" and "$map" exist and what "$isCluster" holds. The
   // container is the plain case: it has "$object", but neither of the first two, and "$isCluster"
   // is false.
   struct
   {
      const char *what;
      std::shared_ptr<NetObj> object;
      const wchar_t *objectClass; // of "$object" (the object's own script object); null: no "$object"
      bool node;
      bool map;
      bool cluster;
   } cases[] = {
       {"a node", std::make_shared<Node>(L"node", Address(L"10.61.0.1"), 0), L"Node", true, false, false},
       {"a cluster", std::make_shared<Cluster>(L"cluster", 0), L"Cluster", false, false, true},
       {"a network map", std::make_shared<NetworkMap>(), L"NetworkMap", false, true, false},
       {"a container", std::make_shared<Container>(L"container"), L"Container", false, false, false},
       {"no object", nullptr, nullptr, false, false, false},
   };
   for (const auto &c : cases)
   {
      OVSL_VM vm(new OVSL_ServerEnv());
      // Setup returns the VM it was given, so a call can be chained; with a null VM it returns
      // null, as the last check shows.
      ASSERT_EQ(SetupServerScriptVM(&vm, c.object, dci), &vm);
      // Gives null when the VM has no such global, so absence can be tested directly.
      auto global = [&vm](const char *name) { return vm.findVariable(OVSL_Identifier(name)); };
      OVSL_Variable *object = global("$object");
      ASSERT_EQ(object != nullptr, c.objectClass != nullptr) << c.what;
      EXPECT_EQ(global("$node") != nullptr, c.node) << c.what;
      EXPECT_EQ(global("$map") != nullptr, c.map) << c.what;
      EXPECT_EQ(global("$dci") != nullptr, c.object != nullptr) << c.what;
      if (object == nullptr)
      {
         // With no object "$isCluster" is missing altogether, not false. The loop goes on to the
         // next case here because the checks below read the value of "$object".
         EXPECT_EQ(global("$isCluster"), nullptr) << c.what;
         continue;
      }
      EXPECT_STREQ(object->getValue()->getValueAsObject()->getClass()->getName(), c.objectClass) << c.what;
      // Fatal, because the next line reads through the pointer.
      ASSERT_NE(global("$isCluster"), nullptr) << c.what;
      EXPECT_EQ(global("$isCluster")->getValue()->isTrue(), c.cluster) << c.what;
      EXPECT_STREQ(global("$dci")->getValue()->getValueAsObject()->getClass()->getName(), L"DCI") << c.what;
   }
   EXPECT_EQ(SetupServerScriptVM(nullptr, cases[0].object, dci), nullptr);
}
