// What a client over a real connection is told is done with an object (its
// creation, change or deletion) is committed when the reply arrives: read
// on a connection of the test's own, with no syncer in the program. A write
// the database refuses is answered with its failure code instead.
#include "object-session-fixture.h"
#include "refused-writes.h"

#include <ovcore-classes-roots.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

namespace
{
std::wstring StoredName(uint32_t objectId)
{
   return QueryCommittedValue((L"SELECT name FROM object_properties WHERE object_id=" + std::to_wstring(objectId)).c_str());
}

std::function<void(OVCPMessage &)> NewContainer(const wchar_t *name)
{
   return [name](OVCPMessage &msg)
   {
      msg.setField(VID_OBJECT_CLASS, static_cast<uint16_t>(OBJECT_CONTAINER));
      msg.setField(VID_OBJECT_NAME, name);
      msg.setField(VID_PARENT_ID, g_infrastructureServiceRoot->getId());
   };
}

std::function<void(OVCPMessage &)> WithNewName(const wchar_t *name)
{
   return [name](OVCPMessage &msg) { msg.setField(VID_OBJECT_NAME, name); };
}
} // namespace

class ObjectRequestsStoredTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      uint32_t userId = NewUser(L"editor");
      g_infrastructureServiceRoot->setUserAccess(userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_CREATE |
                                                             OBJECT_ACCESS_DELETE);
      editor = &connectAs(userId);
   }

   // The new object's identifier, 0 when the reply has none.
   uint32_t create(const wchar_t *name, uint32_t expectedRcc = RCC_SUCCESS)
   {
      std::unique_ptr<OVCPMessage> reply = editor->request(CMD_CREATE_OBJECT, 0, NewContainer(name));
      EXPECT_NE(reply, nullptr);
      if (reply == nullptr)
         return 0;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), expectedRcc) << "creating " << Narrow(name);
      return reply->getFieldAsUInt32(VID_OBJECT_ID);
   }

   LoggedInClient *editor = nullptr;
};

TEST_F(ObjectRequestsStoredTest, WhatTheClientIsToldIsDoneIsInTheDatabase)
{
   uint32_t id = create(L"client made");
   ASSERT_NE(id, 0u);
   EXPECT_EQ(StoredName(id), L"client made");
   EXPECT_EQ(QueryCommittedValue((L"SELECT COUNT(*) FROM container_members WHERE object_id=" + std::to_wstring(id)).c_str()), L"1");

   EXPECT_EQ(editor->rcc(CMD_MODIFY_OBJECT, id, WithNewName(L"client renamed")), RCC_SUCCESS);
   EXPECT_EQ(StoredName(id), L"client renamed");

   EXPECT_EQ(editor->rcc(CMD_DELETE_OBJECT, id), RCC_SUCCESS);
   EXPECT_EQ(StoredName(id), L"<none>");
}

// One refusal for both writes: the database refuses the name, in a new row
// and in a changed one.
TEST_F(ObjectRequestsStoredTest, AWriteTheDatabaseRefusesAnswersItsFailure)
{
   uint32_t id = create(L"kept name");
   ASSERT_NE(id, 0u);
   {
      RefusedValue refused(L"object_properties", L"name", L"'refused'");
      EXPECT_EQ(create(L"refused", RCC_DB_FAILURE), 0u) << "no identifier for an object not stored";
      EXPECT_EQ(editor->rcc(CMD_MODIFY_OBJECT, id, WithNewName(L"refused")), RCC_DB_FAILURE);
   }
   std::unique_ptr<SharedObjectArray<NetObj>> left = g_idxObjectById.getObjects([id](NetObj *object) {
      return (object->getId() != id) && !wcscmp(object->getName(), L"refused");
   });
   EXPECT_EQ(left->size(), 0);
   EXPECT_EQ(StoredName(id), L"kept name");
}
