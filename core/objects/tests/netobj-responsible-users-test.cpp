// Responsible users of an object: the events each change posts, what the
// server modules see of it, the upward walk and the single-user changes.
#include "access-test-session.h"
#include "netobj-test-object.h"
#include "netobj-test-observers.h"

#include <ovcore-kernel-generic-client-session.h>
#include <ovcore-kernel-modules.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Puts a NetObj through changes of its responsible-user list and compares what comes out: the
// posted events, the arguments of the module hook and the list read back. Text and Describe
// flatten lists and events into strings, so one comparison covers content and order together. An
// EventRecorder has to be constructed before the changes it is to see, as it collects from its
// construction on. ListedObject looks at the list pointer itself, because the getter hands out an
// empty list even when the object holds none.
class ListedObject : public TestObject
{
 public:
   using TestObject::TestObject;
   bool hasNoList() const { return m_responsibleUsers == nullptr; }
};

// Allocates the list with new and gives the raw pointer to the caller. The tests pass it straight
// to setResponsibleUsers and never delete it, so ownership goes with that call.
StructArray<ResponsibleUser> *Users(std::initializer_list<ResponsibleUser> users)
{
   auto list = new StructArray<ResponsibleUser>();
   for (const ResponsibleUser &user : users)
      list->add(user);
   return list;
}

// Deletes the list it is given, so it must get one that the caller owns, such as a getter's
// result, and the pointer is dead afterwards. The list must not be null. Every entry ends in a
// space: {7, L1} and {9, empty} give "7:L1 9: ".
std::wstring Text(const StructArray<ResponsibleUser> *list)
{
   std::wstring text;
   for (const ResponsibleUser &user : *list)
      text += std::to_wstring(user.userId) + L":" + user.tag + L" ";
   delete list;
   return text;
}

// "code param=value ..." per event.
std::vector<std::wstring> Describe(const std::vector<PostedEvent> &events)
{
   std::vector<std::wstring> lines;
   for (const PostedEvent &event : events)
   {
      std::wstring line = std::to_wstring(event.code);
      // Names and values are parallel arrays read with one index, so the order in which the event
      // was built is part of the compared text.
      for (size_t i = 0; i < event.parameterNames.size(); i++)
         line += L" " + std::wstring(event.parameterNames[i].cstr()) + L"=" + event.parameterValues[i].cstr();
      lines.push_back(line);
   }
   return lines;
}

// The setter compares the old list with the new one by user ID. Going from {7:L1} to {7:L2, 9}
// gives a 147 with prevTag for user 7 and a 145 for user 9, and a null list gives a 146 for both.
TEST(ResponsibleUsers, EachChangePostsItsEventWithTheOperator)
{
   auto owner = std::make_shared<ListedObject>(0x123, L"router");
   ListedObject &object = *owner;
   EventRecorder recorder;
   object.setResponsibleUsers(Users({{7, L"L1"}}), nullptr);
   // Runs a save between the two changes, so that the modified bit tested below should stem from
   // the second change and not the first.
   object.endSave(object.beginSave());
   object.setResponsibleUsers(Users({{7, L"L2"}, {9, L""}}), nullptr);
   EXPECT_NE(object.getModified() & CHANGE_RESPONSIBLE_USERS, 0u);
   {
      UserSession session(5);
      object.setResponsibleUsers(nullptr, &session);
   }
   // The list is already gone here, so this call adds no event: the expected lines end with the
   // two removals by operator {5}.
   object.setResponsibleUsers(nullptr, nullptr);
   EXPECT_EQ(Describe(recorder.events()),
             (std::vector<std::wstring>{
                 L"145 userId=0x00000007 userName={7} tag=L1 objectId=0x00000123 objectName=router operator=system",
                 L"147 userId=0x00000007 userName={7} tag=L2 prevTag=L1 objectId=0x00000123 objectName=router operator=system",
                 L"145 userId=0x00000009 userName={9} tag= objectId=0x00000123 objectName=router operator=system",
                 L"146 userId=0x00000007 userName={7} tag=L2 objectId=0x00000123 objectName=router operator={5}",
                 L"146 userId=0x00000009 userName={9} tag= objectId=0x00000123 objectName=router operator={5}",
             }));
   EXPECT_TRUE(object.hasNoList());
}

// Lives at namespace scope because the hook is a lambda without captures and can't reach a local
// of the test.
std::vector<std::wstring> s_hookCalls;

TEST(ResponsibleUsers, ModulesSeeOldAndNewListsExceptAtShutdown)
{
   OVMODULE *module = g_moduleList.addPlaceholder();
   // Zeroing leaves the other hooks null, so the one set next is the only one there is to call.
   memset(module, 0, sizeof(OVMODULE));
   module->pfResponsibleUsersChanged = [](NetObj *object, StructArray<ResponsibleUser> *oldList, StructArray<ResponsibleUser> *newList,
                                          GenericClientSession *)
   {
      // A null list is written as -1, which keeps it apart from an empty list of size 0.
      s_hookCalls.push_back(std::to_wstring(object->getId()) + L" " + std::to_wstring(oldList != nullptr ? oldList->size() : -1) + L" -> " +
                            std::to_wstring(newList != nullptr ? newList->size() : -1));
   };
   auto owner = std::make_shared<TestObject>(4, L"switch");
   TestObject &object = *owner;
   object.setResponsibleUsers(Users({{7, L""}, {8, L""}}), nullptr);
   object.updateResponsibleUser(9, nullptr, nullptr);
   // The flag is global: it silences the hook for the removal below and has to be cleared again
   // before other tests run.
   SetServerFlag(AF_SHUTDOWN);
   object.setResponsibleUsers(nullptr, nullptr);
   ClearServerFlag(AF_SHUTDOWN);
   g_moduleList.clear();
   EXPECT_EQ(s_hookCalls, (std::vector<std::wstring>{L"4 -1 -> 2", L"4 2 -> 3"}));
}

TEST(ResponsibleUsers, SingleUserChangesKeepUsersUniqueAndDropAnEmptiedList)
{
   auto owner = std::make_shared<ListedObject>(5, L"server");
   ListedObject &object = *owner;
   EventRecorder recorder;
   object.updateResponsibleUser(7, L"primary", nullptr);
   object.updateResponsibleUser(8, nullptr, nullptr);
   // User 7 is already listed, so only the tag changes and the user stays in first place. The tag
   // is cut to 31 characters.
   object.updateResponsibleUser(7, L"a tag longer than thirty-one characters", nullptr);
   EXPECT_EQ(Text(object.getResponsibleUsers()), L"7:a tag longer than thirty-one ch 8: ");

   // Counted before the deletions: the refused one must leave the count alone, the two that
   // succeed add one event each.
   const size_t posted = recorder.events().size();
   EXPECT_FALSE(object.deleteResponsibleUser(9, nullptr));
   EXPECT_EQ(recorder.events().size(), posted);
   EXPECT_TRUE(object.deleteResponsibleUser(7, nullptr));
   EXPECT_TRUE(object.deleteResponsibleUser(8, nullptr));
   EXPECT_TRUE(object.hasNoList());
   EXPECT_EQ(Text(object.getResponsibleUsers()), L"");
   EXPECT_EQ(recorder.events().size(), posted + 2);
}

// A session of another kind than the client protocol's, as the web API's
// requests are.
class OtherKindOfSession : public GenericClientSession
{
 public:
   uint32_t getUserId() const override { return 6; }
};

// The session derives directly from GenericClientSession, so the operator has to come from the
// virtual getUserId: 6 appears as {6} in both events.
TEST(ResponsibleUsers, SingleUserChangesNameTheOperatorOfAnyKindOfSession)
{
   auto owner = std::make_shared<ListedObject>(0x124, L"switch");
   ListedObject &object = *owner;
   EventRecorder recorder;
   OtherKindOfSession session;
   object.updateResponsibleUser(9, L"night", &session);
   EXPECT_TRUE(object.deleteResponsibleUser(9, &session));
   EXPECT_EQ(Describe(recorder.events()),
             (std::vector<std::wstring>{
                 L"145 userId=0x00000009 userName={9} tag=night objectId=0x00000124 objectName=switch operator={6}",
                 L"146 userId=0x00000009 userName={9} tag=night objectId=0x00000124 objectName=switch operator={6}",
             }));
}

// The walk takes node's own users, then first, then first's parent top, and only then second. A
// user met again is skipped and keeps the earlier tag: user 1 stays L1 although first lists it as
// "other", and user 4 keeps the L1 from top.
TEST(ResponsibleUsers, InheritedUsersFollowOwnOnesDepthFirstOnceEach)
{
   auto top = std::make_shared<TestObject>(10, L"top", OBJECT_CONTAINER);
   auto first = std::make_shared<TestObject>(11, L"first", OBJECT_CONTAINER);
   auto second = std::make_shared<TestObject>(12, L"second", OBJECT_CONTAINER);
   auto node = std::make_shared<TestObject>(13, L"node");
   NetObj::linkObjects(top, first);
   // Linked before second, which is why the users of first and top come ahead of user 6.
   NetObj::linkObjects(first, node);
   NetObj::linkObjects(second, node);
   node->setResponsibleUsers(Users({{1, L"L1"}, {2, L"L2"}}), nullptr);
   first->setResponsibleUsers(Users({{3, L"L1"}, {1, L"other"}}), nullptr);
   top->setResponsibleUsers(Users({{4, L"L1"}, {5, L"L2"}}), nullptr);
   second->setResponsibleUsers(Users({{3, L"L1"}, {6, L"L1"}, {4, L"L2"}}), nullptr);

   EXPECT_EQ(Text(node->getAllResponsibleUsers(L"L1")), L"1:L1 3:L1 4:L1 6:L1 ");
   EXPECT_EQ(Text(node->getAllResponsibleUsers(nullptr)), L"1:L1 2:L2 3:L1 4:L1 5:L2 6:L1 ");
   EXPECT_EQ(Text(node->getAllResponsibleUsers(L"l1")), L"") << "tags compare case-sensitively";
   EXPECT_EQ(Text(node->getResponsibleUsers()), L"1:L1 2:L2 ");
   for (const auto &object : {top, first, second, node})
      object->destroy();
}
} // namespace
