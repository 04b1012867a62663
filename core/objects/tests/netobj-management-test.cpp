// Management status of subtrees, publishing, hook scripts from the server's
// script library, poller messages, the node and target lists a user may
// read, and the small setters, seen through a recording session, the event
// observer and the log.
#include "log-capture.h"
#include "managed-test-objects.h"
#include "netobj-test-observers.h"

#include <ovcore-datacoll-child-targets.h>
#include <ovcore-nodes-child-nodes.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-vm.h>
#include <ovcore-script-objects.h>
#include <ovsl-library.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool Contains(const std::vector<uint32_t> &ids, uint32_t id)
{
   return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// top -> middle -> {leaf, refusing -> below}; top has a parent above it.
class ManagementTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      NetObj::linkObjects(above, top);
      NetObj::linkObjects(top, middle);
      NetObj::linkObjects(middle, leaf);
      NetObj::linkObjects(middle, refusing);
      NetObj::linkObjects(refusing, below);
      refusing->refuseManagementChange = true;
      for (const auto &object : {above, top, middle, leaf, refusing, below})
         object->setStatus(STATUS_NORMAL);
   }

   std::shared_ptr<ManagedObject> above = std::make_shared<ManagedObject>(1, L"above");
   std::shared_ptr<ManagedObject> top = std::make_shared<ManagedObject>(2, L"top");
   std::shared_ptr<ManagedObject> middle = std::make_shared<ManagedObject>(3, L"middle");
   std::shared_ptr<ManagedObject> leaf = std::make_shared<ManagedObject>(4, L"leaf", OBJECT_GENERIC);
   std::shared_ptr<ManagedObject> refusing = std::make_shared<ManagedObject>(5, L"refusing");
   std::shared_ptr<ManagedObject> below = std::make_shared<ManagedObject>(6, L"below", OBJECT_GENERIC);
};

TEST_F(ManagementTest, UnmanagingTakesTheSubtreeExceptBelowARefusingChild)
{
   RecordingSession session;
   LogCapture log(5);
   EXPECT_TRUE(top->setMgmtStatus(false));

   for (const auto &object : {top, middle, leaf})
   {
      EXPECT_EQ(object->status(), STATUS_UNMANAGED) << object->getName();
      EXPECT_EQ(object->changes, 1) << object->getName();
      EXPECT_EQ(object->lastOldStatus, STATUS_NORMAL) << object->getName();
      EXPECT_EQ(object->getModified(), CHANGE_RELATIONS | CHANGE_PROPERTIES) << object->getName();
   }
   EXPECT_EQ(refusing->status(), STATUS_NORMAL);
   EXPECT_EQ(below->status(), STATUS_NORMAL);
   EXPECT_EQ(refusing->changes + below->changes, 0);
   EXPECT_TRUE(log.contains(L"Management status change to unmanaged refused for object refusing [5]")) << log.dump();
   // Each parent of the changed subtree is recalculated once.
   EXPECT_EQ(above->recalculations, 1);
   EXPECT_EQ(middle->recalculations, 1);

   // A second call changes nothing.
   std::vector<uint32_t> noticed = session.noticedIds();
   EXPECT_FALSE(top->setMgmtStatus(false));
   EXPECT_EQ(top->changes, 1);
   EXPECT_EQ(session.noticedIds(), noticed);
}

TEST_F(ManagementTest, ManagingAgainStartsFromUnknown)
{
   top->setMgmtStatus(false);
   EXPECT_TRUE(top->setMgmtStatus(true));
   for (const auto &object : {top, middle, leaf})
   {
      EXPECT_TRUE(object->lastChangeToManaged) << object->getName();
      EXPECT_EQ(object->lastOldStatus, STATUS_UNMANAGED) << object->getName();
   }
   // Not the status it had before; the containers above it are recalculated
   // from their children at once.
   EXPECT_EQ(leaf->status(), STATUS_UNKNOWN);
   EXPECT_NE(middle->status(), STATUS_UNMANAGED);
   EXPECT_FALSE(top->setMgmtStatus(true));
}

TEST_F(ManagementTest, PublishingShowsTheSubtreeAndItsParentsAtOnce)
{
   top->unpublish();
   EXPECT_TRUE(top->isUnpublished() && middle->isUnpublished() && below->isUnpublished());
   EXPECT_FALSE(above->isUnpublished());

   RecordingSession session;
   middle->setAlias(L"quiet");
   EXPECT_TRUE(session.noticedIds().empty());

   top->publish();
   std::vector<uint32_t> noticed = session.noticedIds();
   for (uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u})
      EXPECT_TRUE(Contains(noticed, id)) << id;
   EXPECT_FALSE(middle->isUnpublished());

   // Hiding marks the object; it stays published.
   top->setHidden(true);
   EXPECT_TRUE(top->isHidden());
   EXPECT_FALSE(top->isUnpublished());
   EXPECT_EQ(top->getModified(), CHANGE_RELATIONS | CHANGE_PROPERTIES);
}

TEST(NetObjSetters, AliasNameOnMapAndComments)
{
   auto object = std::make_shared<ManagedObject>(7, L"router");
   object->setAlias(L"edge");
   EXPECT_EQ(std::wstring(object->getAlias().cstr()), L"edge");
   object->setAlias(nullptr);
   EXPECT_EQ(std::wstring(object->getAlias().cstr()), L"");
   object->setNameOnMap(L"R1");
   EXPECT_EQ(std::wstring(object->nameOnMap().cstr()), L"R1");
   object->setNameOnMap(nullptr);
   EXPECT_TRUE(object->nameOnMap().isNull());
   EXPECT_EQ(object->getModified(), CHANGE_PROPERTIES);

   object->setComments(L"%n [%I] at %{site:nowhere}");
   EXPECT_EQ(std::wstring(object->getCommentsSource().cstr()), L"%n [%I] at %{site:nowhere}");
   EXPECT_EQ(std::wstring(object->getComments().cstr()), L"router [7] at nowhere");

   object->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::SET);
   LogCapture log(8);
   object->expandCommentMacros();
   EXPECT_EQ(std::wstring(object->getComments().cstr()), L"router [7] at north");
   EXPECT_TRUE(log.contains(L"Updating router comments")) << log.dump();
}

class PollerSession : public RecordingSession
{
 public:
   void sendPollerMsg(uint32_t requestId, const wchar_t *text) override { messages.push_back(std::to_wstring(requestId) + L":" + text); }

   std::vector<std::wstring> messages;
};

TEST(PollerMessages, GoToTheRequestorAndEveryAttachedBufferCutTo1023Characters)
{
   auto object = std::make_shared<ManagedObject>(8, L"polled");
   // Nothing to send to: the arguments are not even read.
   object->sendPollerMsg(L"%ls", reinterpret_cast<const wchar_t *>(1));

   PollerSession session;
   auto first = std::make_shared<PollerMessageBuffer>();
   auto second = std::make_shared<PollerMessageBuffer>();
   object->setPollRequestor(&session, 42);
   object->attachPollerMessageBuffer(first);
   object->attachPollerMessageBuffer(second);
   EXPECT_TRUE(object->hasPollerMessageBuffers());
   object->sendPollerMsg(L"Poll of %ls: %d\r\n", L"polled", 3);
   std::wstring longText(1500, L'x');
   object->sendPollerMsg(L"%ls", longText.c_str());
   object->detachPollerMessageBuffer(first.get());
   object->detachPollerMessageBuffer(first.get());
   object->sendPollerMsg(L"after\r\n");

   ASSERT_EQ(session.messages.size(), 3u);
   EXPECT_EQ(session.messages[0], L"42:Poll of polled: 3\r\n");
   EXPECT_EQ(session.messages[1], L"42:" + std::wstring(1023, L'x'));
   std::wstring both = L"Poll of polled: 3\r\n" + std::wstring(1023, L'x');
   EXPECT_EQ(std::wstring(first->messages.cstr()), both) << "nothing after its detach";
   EXPECT_EQ(std::wstring(second->messages.cstr()), both + L"after\r\n");
   object->setPollRequestor(nullptr, 0);
   object->detachPollerMessageBuffer(second.get());
   EXPECT_FALSE(object->hasPollerMessageBuffers());
}

// A buffer that its reader lets go of while a poll still writes: each write
// holds the list lock, so a detached buffer freed at once is never touched.
TEST(PollerMessages, BuffersComeAndGoWhileAPollWrites)
{
   auto object = std::make_shared<ManagedObject>(9, L"busy");
   std::atomic<bool> stop{false};
   std::thread poll([&] {
      while (!stop.load())
         object->sendPollerMsg(L"line\r\n");
   });
   for (int i = 0; i < 2000; i++)
   {
      auto buffer = std::make_shared<PollerMessageBuffer>();
      object->attachPollerMessageBuffer(buffer);
      object->detachPollerMessageBuffer(buffer.get());
   }
   stop.store(true);
   poll.join();
   EXPECT_FALSE(object->hasPollerMessageBuffers());
}

class HookScriptTest : public testing::Test
{
 protected:
   void TearDown() override
   {
      g_flags &= ~AF_SHUTDOWN;
      for (const wchar_t *name : {L"Hook::Traced", L"Hook::Empty", L"Hook::Broken"})
         GetServerScriptLibrary()->deleteScript(name);
      object->setPollRequestor(nullptr, 0);
   }

   void addHook(uint32_t id, const wchar_t *name, const wchar_t *source)
   {
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(id, uuid::generate(), name, MemCopyStringW(source), &env));
   }

   OVSL_ServerEnv env;
   std::shared_ptr<ManagedObject> object = std::make_shared<ManagedObject>(9, L"hooked");
};

TEST_F(HookScriptTest, RunsTheLibraryScriptWithTheObjectAsContext)
{
   object->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::SET);
   addHook(1, L"Hook::Traced", L"trace(0, \"hook at \" .. $object.site);");
   LogCapture log(7);
   EXPECT_TRUE(object->executeHookScript(L"Traced"));
   EXPECT_TRUE(log.contains(L"hook at north")) << log.dump();

   // Not while the server shuts down.
   g_flags |= AF_SHUTDOWN;
   log.clear();
   EXPECT_FALSE(object->executeHookScript(L"Traced"));
   EXPECT_FALSE(log.contains(L"hook at north"));
}

TEST_F(HookScriptTest, MissingAndEmptyHooksAreLoggedOnly)
{
   addHook(2, L"Hook::Empty", L"");
   EventRecorder events;
   LogCapture log(7);
   EXPECT_FALSE(object->executeHookScript(L"Missing"));
   EXPECT_FALSE(object->executeHookScript(L"Empty"));
   EXPECT_TRUE(log.contains(L"NetObj::executeHookScript(hooked [9]): hook script \"Hook::Missing\" not found")) << log.dump();
   EXPECT_TRUE(log.contains(L"NetObj::executeHookScript(hooked [9]): hook script \"Hook::Empty\" is empty")) << log.dump();
   EXPECT_TRUE(events.events().empty());
}

TEST_F(HookScriptTest, HookScriptsAreFoundUnderTheirPrefix)
{
   addHook(4, L"Hook::Traced", L"return 1;");
   LogCapture log(7);
   ScriptVMHandle found = FindHookScript(L"Traced", object);
   ASSERT_TRUE(found.isValid());
   delete found.vm;
   ScriptVMHandle missing = FindHookScript(L"Traced2", object);
   EXPECT_EQ(missing.reason, SCRIPT_IS_MISSING);
   EXPECT_EQ(missing.vm, nullptr);
   EXPECT_EQ(log.count(L"FindHookScript: cannot load hook script \"Traced2\" (Script not found)"), 1u) << log.dump();
}

TEST_F(HookScriptTest, FailingHookIsReportedToLogEventAndRequestor)
{
   addHook(3, L"Hook::Broken", L"return $object.nosuch;");
   PollerSession session;
   object->setPollRequestor(&session, 5);
   EventRecorder events;
   LogCapture log(4);
   EXPECT_TRUE(object->executeHookScript(L"Broken"));

   std::vector<std::wstring> lines =
       log.messagesStartingWith(L"D [obj.lifecycle] NetObj::executeHookScript(hooked [9]): hook script \"Hook::Broken\" execution error: ");
   ASSERT_EQ(lines.size(), 1u) << log.dump();
   std::wstring errorText = lines[0].substr(lines[0].find(L"error: ") + 7);
   ASSERT_EQ(events.events().size(), 1u);
   EXPECT_EQ(events.events()[0].code, static_cast<uint32_t>(SYS_SCRIPT_ERROR));
   EXPECT_EQ(std::wstring(events.events()[0].parameterValues[0].cstr()), L"Hook::Broken");
   ASSERT_EQ(session.messages.size(), 1u);
   EXPECT_EQ(session.messages[0], L"5:\x7F"
                                  L"eRuntime error in hook script Hook::Broken (" +
                                      errorText + L")\r\n");
}

// Lists of what user 5 may read: readable everywhere but below "closed".
class ChildListTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      root->setUserAccess(USER, ACCESS_READ);
      NetObj::linkObjects(first, shared);
      NetObj::linkObjects(second, shared);
      closed->setUserAccess(USER, 0);
      hiddenNode->setUserAccess(USER, 0);
   }

   static constexpr uint32_t USER = 5;
   std::shared_ptr<ManagedObject> root = std::make_shared<ManagedObject>(20, L"root");
   std::shared_ptr<ManagedObject> first = LinkedChild<ManagedObject>(root, 21, L"first");
   std::shared_ptr<ManagedObject> second = LinkedChild<ManagedObject>(root, 22, L"second");
   std::shared_ptr<TestNode> shared = std::make_shared<TestNode>(23, L"shared");
   std::shared_ptr<TestNode> hiddenNode = LinkedChild<TestNode>(first, 24, L"hidden node");
   std::shared_ptr<ManagedObject> closed = LinkedChild<ManagedObject>(second, 25, L"closed");
   std::shared_ptr<TestNode> behindClosed = LinkedChild<TestNode>(closed, 26, L"behind closed");
   // A target below a target: only the target walk finds it.
   std::shared_ptr<TestNode> nested = LinkedChild<TestNode>(shared, 27, L"nested");
};

template <typename T> std::vector<uint32_t> Ids(const SharedObjectArray<T> &list)
{
   std::vector<uint32_t> ids;
   for (int i = 0; i < list.size(); i++)
      ids.push_back(list.get(i)->getId());
   return ids;
}

TEST_F(ChildListTest, NodesAreListedOnceAndOnlyThroughReadableObjects)
{
   SharedObjectArray<Node> nodes;
   AddChildNodesToList(*root, &nodes, USER);
   EXPECT_EQ(Ids(nodes), std::vector<uint32_t>({23}));

   SharedObjectArray<Node> all;
   AddChildNodesToList(*root, &all, 0);
   EXPECT_EQ(Ids(all), std::vector<uint32_t>({24, 23, 26}));
}

// A loop in the links ends the walk; what the caller listed before stays once.
TEST_F(ChildListTest, ALoopInTheLinksAndAFilledListListEachObjectOnce)
{
   NetObj::linkObjects(second, root);
   SharedObjectArray<Node> nodes;
   nodes.add(shared);
   AddChildNodesToList(*root, &nodes, 0);
   EXPECT_EQ(Ids(nodes), std::vector<uint32_t>({23, 24, 26}));

   SharedObjectArray<DataCollectionTarget> targets;
   AddChildDCTargetsToList(*root, &targets, 0);
   EXPECT_EQ(Ids(targets), std::vector<uint32_t>({24, 23, 27, 26}));
   NetObj::unlinkObjects(second, root);
}

TEST_F(ChildListTest, TargetsAreCollectedBelowTargetsToo)
{
   SharedObjectArray<DataCollectionTarget> targets;
   AddChildDCTargetsToList(*root, &targets, USER);
   EXPECT_EQ(Ids(targets), std::vector<uint32_t>({23, 27}));
}
} // namespace
