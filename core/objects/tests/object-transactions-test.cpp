// Objects written in one transaction on SQLite and on the PostgreSQL test
// server: a parent's member rows written as the difference to its last
// save end as a full write of its child list leaves them, and a refused
// write leaves every object of the transaction to the next one.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "refused-writes.h"

#include "objects/object-transactions.h"

#include <ovcore-objects-indexes.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
class ObjectTransactions : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override { ResetObjectStore(); }

   static bool Write(const std::vector<NetObj *> &objects)
   {
      PooledConnection hdb;
      return WriteObjectsInTransaction(hdb, objects);
   }

   // The member rows of the container, in ascending order.
   static std::vector<uint32_t> MemberRows(const Container &container)
   {
      std::vector<uint32_t> ids;
      for (const std::shared_ptr<Container> &candidate : members)
      {
         std::wstring count = QueryValue((L"SELECT COUNT(*) FROM container_members WHERE container_id=" + std::to_wstring(container.getId()) +
                                          L" AND object_id=" + std::to_wstring(candidate->getId()))
                                             .c_str());
         if (count == L"1")
            ids.push_back(candidate->getId());
      }
      EXPECT_EQ(CountRows(L"container_members", L"container_id", container.getId()), static_cast<int>(ids.size()));
      return ids;
   }

   // What a full write of the child list leaves in the table.
   static std::vector<uint32_t> ChildIds(const Container &container)
   {
      std::unique_ptr<SharedObjectArray<NetObj>> children(container.getChildren(-1));
      std::vector<uint32_t> ids;
      for (const std::shared_ptr<NetObj> &child : *children)
         ids.push_back(child->getId());
      std::sort(ids.begin(), ids.end());
      return ids;
   }

   static std::shared_ptr<Container> Member(const wchar_t *name)
   {
      members.push_back(Insert(std::make_shared<Container>(name)));
      return members.back();
   }

   static inline std::vector<std::shared_ptr<Container>> members;
};

struct MemberChange
{
   const char *name;
   std::vector<int> unlinked; // among the members linked before
   int linked;                // new members linked
   int linkedAndUnlinked;     // new members linked and unlinked again
};

const MemberChange MEMBER_CHANGES[] = {
    {"one added", {}, 1, 0},
    {"one removed", {0}, 0, 0},
    {"added and removed in one save", {1, 2}, 2, 0},
    {"linked and unlinked before the save", {}, 0, 1},
    {"all removed and others added", {0, 1, 2}, 2, 1},
};
} // namespace

TEST_F(ObjectTransactions, MemberRowsWrittenAsTheDifferenceEqualAFullWrite)
{
   for (const MemberChange &change : MEMBER_CHANGES)
   {
      SCOPED_TRACE(change.name);
      members.clear();
      auto container = Insert(std::make_shared<Container>(L"folder"));
      std::vector<std::shared_ptr<Container>> before = {Member(L"a"), Member(L"b"), Member(L"c")};
      for (const std::shared_ptr<Container> &member : before)
         ASSERT_TRUE(NetObj::linkObjects(container, member));
      ASSERT_TRUE(Write({container.get()}));
      ASSERT_EQ(MemberRows(*container), ChildIds(*container));

      for (int index : change.unlinked)
         NetObj::unlinkObjects(container, before[index]);
      for (int i = 0; i < change.linked; i++)
         ASSERT_TRUE(NetObj::linkObjects(container, Member(L"new")));
      for (int i = 0; i < change.linkedAndUnlinked; i++)
      {
         std::shared_ptr<Container> brief = Member(L"brief");
         ASSERT_TRUE(NetObj::linkObjects(container, brief));
         NetObj::unlinkObjects(container, brief);
      }
      ASSERT_TRUE(Write({container.get()}));
      EXPECT_EQ(MemberRows(*container), ChildIds(*container));
      EXPECT_EQ(container->getModified(), 0u);
   }
}

// The new member's rows and its parent's row go together: the refusal of the
// member row takes back the member's own rows as well, and the parent's
// next save writes the row it could not write before.
TEST_F(ObjectTransactions, ARefusedWriteLeavesEveryObjectOfTheTransactionToTheNextOne)
{
   members.clear();
   auto container = Insert(std::make_shared<Container>(L"folder"));
   std::shared_ptr<Container> first = Member(L"first");
   ASSERT_TRUE(NetObj::linkObjects(container, first));
   ASSERT_TRUE(Write({first.get(), container.get()}));

   std::shared_ptr<Container> refused = Member(L"refused");
   ASSERT_TRUE(NetObj::linkObjects(container, refused));
   {
      RefusedValue guard(L"container_members", L"object_id", std::to_wstring(refused->getId()));
      EXPECT_FALSE(Write({refused.get(), container.get()}));
   }
   EXPECT_EQ(CountRows(L"object_properties", L"object_id", refused->getId()), 0);
   EXPECT_NE(refused->getModified(), 0u);
   EXPECT_NE(container->getModified() & CHANGE_RELATIONS, 0u);
   EXPECT_EQ(MemberRows(*container), std::vector<uint32_t>{first->getId()});

   NetObj::unlinkObjects(container, first);
   ASSERT_TRUE(Write({refused.get(), container.get()}));
   EXPECT_EQ(CountRows(L"object_properties", L"object_id", refused->getId()), 1);
   EXPECT_EQ(MemberRows(*container), ChildIds(*container));
}
