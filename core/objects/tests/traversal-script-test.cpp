// What scripts see of the tree: parents and children as script objects,
// filtered by the VM's security context (and, for a node's parents, by
// trust); module-computed attributes; and the server's preparation of
// library scripts, their read-only security context and their error reports.
#include "dump-tree.h"
#include "log-capture.h"
#include "netobj-test-observers.h"

#include <ovcore-kernel-modules.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-netobj.h>
#include <ovcore-script-objects.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-script-objects-vm.h>

#include <ovsl-array.h>
#include <ovsl-library.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
// Refuses the object whose identifier it was given.
class RefusingContext : public OVSL_SecurityContext
{
 public:
   explicit RefusingContext(uint32_t refusedId) : m_refusedId(refusedId) {}
   // The class and the requested rights are ignored, so an object is refused for every kind of
   // access or for none.
   bool validateAccess(int32_t, uint64_t, const void *object) override
   {
      // The cast from void needs the caller to pass a NetObj pointer, and the object is
      // dereferenced, so null must not reach this context.
      return static_cast<const NetObj *>(object)->getId() != m_refusedId;
   }

 private:
   uint32_t m_refusedId;
};

// Gives each test node 20 with two parents, template 11 and container 10, and three interfaces, 30
// to 32. The tests name objects by these numbers, so a changed number here must be changed there
// too.
class ScriptAccessTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      servers = Place(std::make_shared<Container>(L"Servers"), 10);
      auto linux = Place(std::make_shared<TestTemplate>(L"Linux"), 11);
      node = Place(std::make_shared<Node>(L"core-router", Address(L"10.0.0.1"), 0), 20);
      // Names follow the identifiers (eth30, eth31, eth32), and the order of linking is the order
      // in which the tests expect the interfaces back.
      for (uint32_t id : {30, 31, 32})
         NetObj::linkObjects(node, Place(std::make_shared<Interface>((L"eth" + std::to_wstring(id)).c_str(), 20, 0), id));
      // The template is linked before the container, so a parent list that leaves the template out
      // has to close the gap at its front.
      NetObj::linkObjects(linux, node);
      NetObj::linkObjects(servers, node);
      node->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::SET);
      node->setCustomAttribute(L"$$hidden", SharedString(L"x"), 0, StateChange::SET);
   }

   // Library scripts live in the server's script library, not in the fixture, and must be removed
   // by name. The list is walked after every test, whether or not it added a script; a test that
   // adds one under a new name has to extend it.
   void TearDown() override
   {
      ResetObjectStore();
      for (const wchar_t *name : {L"Probe", L"Empty", L"Broken"})
         GetServerScriptLibrary()->deleteScript(name);
   }

   // The identifiers of the objects of a script array, in index order.
   std::vector<uint32_t> ids(OVSL_Value *value)
   {
      std::vector<uint32_t> result;
      OVSL_Array *array = value->getValueAsArray();
      for (int i = 0; i < array->size(); i++)
         result.push_back(OVSL_NetObjClass::objectOf(array->get(i)->getValueAsObject())->getId());
      // The value is used up here: a caller passes a freshly made one and must not touch it
      // afterwards. It has to come from this vm, which takes it back.
      vm.releaseValue(value);
      return result;
   }

   void addLibraryScript(uint32_t id, const wchar_t *name, const wchar_t *source)
   {
      // The source is passed as a heap copy because callers give literals. The script also gets
      // the address of the fixture's env, and TearDown deletes the script while env still exists.
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(id, uuid::generate(), name, MemCopyStringW(source), &env));
   }

   OVSL_VM vm;
   OVSL_ServerEnv env;
   std::shared_ptr<Container> servers;
   std::shared_ptr<Node> node;
};
} // namespace

TEST_F(ScriptAccessTest, ParentsLeaveOutTemplatesAndRefusedObjectsWithoutHoles)
{
   // Of the parents 11 and 10 only the container comes back, at index 0. A hole left for the
   // template would break the helper, which uses each element as an object.
   EXPECT_EQ(ids(node->getParentsForOVSL(&vm)), std::vector<uint32_t>{10});
   EXPECT_EQ(ids(node->getChildrenForOVSL(&vm)), (std::vector<uint32_t>{30, 31, 32}));
   // The list above was read without this context and held all three interfaces. Refusing the
   // middle one shows that 32 moves up to index 1.
   vm.setSecurityContext(new RefusingContext(31));
   EXPECT_EQ(ids(node->getChildrenForOVSL(&vm)), (std::vector<uint32_t>{30, 32}));
}

TEST_F(ScriptAccessTest, ANodeListsOnlyParentsThatTrustItAndInterfacesTheScriptMayRead)
{
   // With the flag set, a parent is listed only if its own trusted list names the node. The list
   // of the container is still empty, so even container 10 drops out.
   SetServerFlag(AF_CHECK_TRUSTED_OBJECTS);
   EXPECT_TRUE(ids(node->getParentsForOVSL(&vm)).empty()) << "the container trusts no one";
   IntegerArray<uint32_t> trusted;
   trusted.add(node->getId());
   servers->setTrustedObjects(trusted);
   EXPECT_EQ(ids(node->getParentsForOVSL(&vm)), std::vector<uint32_t>{10});
   // Trust checking goes off again so that the interface list below depends on the security
   // context alone.
   ClearServerFlag(AF_CHECK_TRUSTED_OBJECTS);
   vm.setSecurityContext(new RefusingContext(30));
   EXPECT_EQ(ids(node->getInterfacesForOVSL(&vm)), (std::vector<uint32_t>{31, 32}));
}

TEST_F(ScriptAccessTest, ScriptObjectShowsCustomAttributesButHiddenOnes)
{
   OVSL_Value *value = node->createOVSLObject(&vm);
   OVSL_Object *object = value->getValueAsObject();
   EXPECT_STREQ(object->getClass()->getName(), L"Node");
   EXPECT_EQ(OVSL_NetObjClass::objectOf(object), node);
   OVSL_Value *site = g_ovslNetObjClass.getAttr(object, "site");
   // An assertion that stops the test, since the next line dereferences the value.
   ASSERT_NE(site, nullptr);
   EXPECT_STREQ(site->getValueAsCString(), L"north");
   vm.releaseValue(site);
   // A hidden attribute and one that does not exist give the same null, so the caller cannot tell
   // them apart.
   EXPECT_EQ(g_ovslNetObjClass.getAttr(object, "$$hidden"), nullptr);
   EXPECT_EQ(g_ovslNetObjClass.getAttr(object, "missing"), nullptr);
   // Counted while the script object still holds its reference; releasing the value must lower the
   // count by exactly one.
   long references = node.use_count();
   vm.releaseValue(value);
   EXPECT_EQ(node.use_count(), references - 1) << "the script object's reference goes with it";
}

TEST_F(ScriptAccessTest, ModulesAnswerObjectAttributesExceptDuringShutdown)
{
   OVMODULE module = {};
   // Returning false means that the module has no answer. A true result with allocated set to
   // false hands out a literal, which the caller must not free. The lambda captures nothing, so it
   // converts to the plain function pointer the module structure needs.
   module.pfGetObjectAttribute = [](const NetObj *object, const wchar_t *attribute, wchar_t **value, bool *allocated) {
      if (wcscmp(attribute, L"rack") != 0)
         return false;
      *value = const_cast<wchar_t *>(object->getId() == 20 ? L"R12" : L"R0");
      *allocated = false;
      return true;
   };
   g_moduleList.add(module);
   EXPECT_EQ(node->getCustomAttribute(L"rack").str(), String(L"R12"));
   // The module declines this name and the node has no such attribute of its own, so the result is
   // null.
   EXPECT_TRUE(node->getCustomAttribute(L"shelf").isNull());
   // The same question that gave R12 above must now give null, although the module is still
   // registered.
   SetServerFlag(AF_SHUTDOWN);
   EXPECT_TRUE(node->getCustomAttribute(L"rack").isNull());
}

TEST_F(ScriptAccessTest, LibraryScriptRunsWithTheObjectGlobals)
{
   addLibraryScript(1, L"Probe", L"return $object.site .. \"/\" .. $node.site .. \"/\" .. $isCluster;");
   // The script was added as "Probe", so this also checks that names are matched without regard to
   // case.
   ScriptVMHandle handle = CreateServerScriptVM(L"PROBE", node, nullptr);
   ASSERT_TRUE(handle.isValid());
   ASSERT_TRUE(handle.vm->run()) << handle.vm->getErrorText();
   EXPECT_STREQ(handle.vm->getResult()->getValueAsCString(), L"north/north/false");
   // The handle does not delete its VM here; the test does, and only then reuses the handle for
   // the next one.
   delete handle.vm;

   // Creating the VM works for a container as well. The missing global shows only when the script
   // runs and reads it.
   handle = CreateServerScriptVM(L"Probe", servers, nullptr);
   ASSERT_TRUE(handle.isValid());
   EXPECT_FALSE(handle.vm->run()) << "a container has no $node";
   delete handle.vm;
}

TEST_F(ScriptAccessTest, LibraryScriptsThatCannotRunGiveTheirReason)
{
   addLibraryScript(2, L"Empty", L"");
   // The library takes a script with a syntax error; the error comes back as a reason once a VM is
   // asked for.
   addLibraryScript(3, L"Broken", L"return (;");
   struct Case
   {
      const wchar_t *name;
      ScriptVMFailureReason reason;
   } cases[] = {{L"Missing", SCRIPT_IS_MISSING}, {L"empty", SCRIPT_IS_EMPTY}, {L"Broken", SCRIPT_VALIDATION_ERROR}};
   for (const Case &c : cases)
   {
      ScriptVMHandle handle = CreateServerScriptVM(c.name, node, nullptr);
      EXPECT_EQ(handle.reason, c.reason) << c.name;
      EXPECT_EQ(handle.vm, nullptr) << c.name;
   }
}

TEST(ReadOnlySecurityContext, AllowsReadingRightsOnlyAndLogsObjectRefusals)
{
   // The node is never placed in the tree, so its identifier stays 0, which is the [0] in the
   // expected message.
   auto node = std::make_shared<Node>(L"core-router", Address(L"10.0.0.1"), 0);
   OVSL_ReadOnlySecurityContext context;
   LogCapture log(7);
   EXPECT_TRUE(context.validateAccess(0, 0x1 | 0x20000, node.get()));
   // Several rights may be asked for at once. One right outside the readable ones is enough for a
   // refusal: 0x30011 passes, while 0x30012, with 0x2 in place of 0x1, does not.
   EXPECT_TRUE(context.validateAccess(0, 0x30011, nullptr));
   // The first argument alone decides here, as 0x1 is granted above when it is 0.
   EXPECT_FALSE(context.validateAccess(1, 0x1, nullptr));
   EXPECT_FALSE(context.validateAccess(0, 0x2, node.get()));
   EXPECT_FALSE(context.validateAccess(0, 0x30012, nullptr));
   // Three calls were refused but two messages are expected: the refusal with first argument 1
   // writes none with this prefix. A null object is written as (null) with identifier 0.
   EXPECT_EQ(log.messagesStartingWith(L"D [ovsl.security] Read-only script access denied"),
             (std::vector<std::wstring>{
                 L"D [ovsl.security] Read-only script access denied: object core-router [0], required access 0x0000000000000002",
                 L"D [ovsl.security] Read-only script access denied: object (null) [0], required access 0x0000000000030012"}));
}

TEST(ScriptErrors, CompilationErrorIsLoggedAndPostedUnderTheFormattedName)
{
   auto node = std::make_shared<Node>(L"core-router", Address(L"10.0.0.1"), 0);
   LogCapture log(0);
   EventRecorder events;
   // The name is built from the format and its arguments: core-router and 7 give
   // DCI::core-router::7::Filter. The failed compilation reports itself, so the first log line
   // needs no further call.
   EXPECT_EQ(CompileServerScript(L"return (;", L"DCI", node.get(), 7, L"DCI::%ls::%d::Filter", L"core-router", 7), nullptr);
   ReportScriptError(L"Hook", nullptr, 0, L"boom", L"Hook::%ls", L"Test");

   std::vector<std::wstring> lines = log.messagesStartingWith(L"W [scripts] Script error");
   ASSERT_EQ(lines.size(), 2u);
   // A search that may match only at position 0 is a prefix test; the compiler's own wording after
   // the colon is left open.
   EXPECT_EQ(lines[0].rfind(L"W [scripts] Script error (object=core-router objectId=0 dciId=7 context=DCI name=DCI::core-router::7::Filter): ", 0), 0u);
   EXPECT_EQ(lines[1], L"W [scripts] Script error (object=NONE objectId=0 dciId=0 context=Hook name=Hook::Test): boom");

   std::vector<PostedEvent> posted = events.events();
   ASSERT_EQ(posted.size(), 2u);
   EXPECT_EQ(posted[1].code, 33u);
   // Names and values match by index, and numbers are posted as text. Without an object the
   // identifier is "0", as in the log line.
   EXPECT_EQ(posted[1].parameterNames, (std::vector<String>{L"scriptName", L"errorText", L"dciId", L"objectId", L"context"}));
   EXPECT_EQ(posted[1].parameterValues, (std::vector<String>{L"Hook::Test", L"boom", L"0", L"0", L"Hook"}));
}
