// Access lists: the edge cases of adding and deleting entries, rights through nested and looping
// groups, the cache emptied only with replaced or deleted entries, and the message and JSON forms.
#include <ovcore-objects-access-list.h>
#include <ovcore-security-users.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Entries = std::vector<std::pair<uint32_t, uint64_t>>;

Entries EntriesOf(const AccessList &list)
{
   Entries entries;
   list.enumerateElements(
       [](uint32_t userId, uint64_t rights, void *context) { static_cast<Entries *>(context)->emplace_back(userId, rights); }, &entries);
   return entries;
}

void Fill(AccessList &list, const Entries &entries)
{
   for (const auto &[userId, rights] : entries)
      list.addElement(userId, rights, false);
}

uint32_t NewGroup(const wchar_t *name)
{
   uint32_t id = 0;
   EXPECT_EQ(CreateNewUser(name, true, &id), static_cast<uint32_t>(RCC_SUCCESS)) << name;
   return id;
}

void JoinGroups(uint32_t memberId, std::vector<uint32_t> groups)
{
   UpdateUserGroupMembership(memberId, static_cast<int>(groups.size()), groups.data());
}

// Users 100 to 103 and the groups they are in: 100 directly in A and B, 101
// in Inner, which sits in Outer, 102 in none, 103 in Loop1, which holds
// Loop2, which holds Loop1.
struct Groups
{
   uint32_t a = NewGroup(L"acl-a");
   uint32_t b = NewGroup(L"acl-b");
   uint32_t outer = NewGroup(L"acl-outer");
   uint32_t inner = NewGroup(L"acl-inner");
   uint32_t loop1 = NewGroup(L"acl-loop1");
   uint32_t loop2 = NewGroup(L"acl-loop2");

   Groups()
   {
      JoinGroups(100, {a, b});
      JoinGroups(101, {inner});
      JoinGroups(inner, {outer});
      JoinGroups(103, {loop1});
      JoinGroups(loop1, {loop2});
      JoinGroups(loop2, {loop1});
   }
};

const Groups &TheGroups()
{
   static Groups groups;
   return groups;
}

void ApplyMessage(AccessList &list, int32_t count, const Entries &entries)
{
   OVCPMessage msg;
   msg.setField(VID_ACL_SIZE, count);
   for (size_t i = 0; i < entries.size(); i++)
   {
      msg.setField(VID_ACL_USER_BASE + static_cast<uint32_t>(i), entries[i].first);
      msg.setField(VID_ACL_BASE + static_cast<uint32_t>(i), entries[i].second);
   }
   list.updateFromMessage(msg);
}

void ApplyJson(AccessList &list, const char *text)
{
   json_t *array = json_loads(text, JSON_DECODE_ANY, nullptr);
   ASSERT_NE(array, nullptr) << text;
   list.updateFromJson(array);
   json_decref(array);
}

// The changes of the edge cases, each named for what it gives the list.
void MessageNaming10And20(AccessList &l)
{
   ApplyMessage(l, 2, {{10, 4}, {20, 2}});
}
void MessageNaming20Twice(AccessList &l)
{
   ApplyMessage(l, 3, {{20, 2}, {10, 4}, {20, 8}});
}
void MessageOfCount0(AccessList &l)
{
   ApplyMessage(l, 0, {{20, 2}});
}
void MessageOfCountMinus1(AccessList &l)
{
   ApplyMessage(l, -1, {{20, 2}});
}
void MessageCountingMoreThanItCarries(AccessList &l)
{
   ApplyMessage(l, INT32_MAX, {{5, 1}});
}
void JsonHexadecimalAndTrue(AccessList &l)
{
   ApplyJson(l, R"([{"userId":"0x10","access":3},{"userId":true}])");
}
void JsonOtherForms(AccessList &l)
{
   ApplyJson(l, R"([{"userId":"010","access":"12 rights"},{"userId":false,"access":null},{"userId":2.5}])");
}
void JsonNaming5Twice(AccessList &l)
{
   ApplyJson(l, R"([{"userId":5,"access":1},{"userId":6,"access":1},{"userId":5,"access":2}])");
}
void JsonObject(AccessList &l)
{
   ApplyJson(l, R"({"userId":7,"access":1})");
}
void Add5WithItsRights(AccessList &l)
{
   EXPECT_FALSE(l.addElement(5, 1, false));
}
void Add5WithNewRights(AccessList &l)
{
   EXPECT_TRUE(l.addElement(5, 4, false));
}
void NoChange(AccessList &) {}

TEST(AccessList, EdgeCases)
{
   const Groups &g = TheGroups();
   struct Case
   {
      const char *name;
      Entries before;
      void (*change)(AccessList &list);
      Entries after;
      uint32_t userId;
      bool applies;
      uint64_t rights;
   };
   const Case cases[] = {
       {"named entries keep their place, new ones follow", {{20, 1}, {30, 1}}, MessageNaming10And20, {{20, 2}, {10, 4}}, 30, false, 0},
       {"a user named twice gets the later rights", {{20, 1}}, MessageNaming20Twice, {{20, 8}, {10, 4}}, 20, true, 8},
       {"count 0 empties the list", {{20, 1}}, MessageOfCount0, {}, 20, false, 0},
       {"a negative count empties the list", {{20, 1}}, MessageOfCountMinus1, {}, 20, false, 0},
       {"a count beyond the fields gives the entries carried", {}, MessageCountingMoreThanItCarries, {{5, 1}}, 5, true, 1},
       {"JSON keys as a hexadecimal text and true", {{7, 1}}, JsonHexadecimalAndTrue, {{16, 3}, {1, 0}}, 16, true, 3},
       {"JSON keys as octal and decimal texts, false, null, a real", {}, JsonOtherForms, {{8, 12}, {0, 0}}, 8, true, 12},
       {"a user given twice in JSON keeps his place", {}, JsonNaming5Twice, {{5, 2}, {6, 1}}, 5, true, 2},
       {"JSON that is no array empties the list", {{7, 1}}, JsonObject, {}, 7, false, 0},
       {"addElement with the same rights changes nothing", {{5, 1}, {6, 2}}, Add5WithItsRights, {{5, 1}, {6, 2}}, 5, true, 1},
       {"addElement with new rights keeps the place", {{5, 1}, {6, 2}}, Add5WithNewRights, {{5, 4}, {6, 2}}, 5, true, 4},
       {"two groups of the user are ORed", {{g.a, 0x1}, {g.b, 0x4}}, NoChange, {{g.a, 0x1}, {g.b, 0x4}}, 100, true, 0x5},
       {"the user's own entry beats his groups'", {{g.b, 0x4}, {100, 0x2}}, NoChange, {{g.b, 0x4}, {100, 0x2}}, 100, true, 0x2},
       {"an own entry of 0 still beats the groups", {{g.a, 0x1}, {100, 0}}, NoChange, {{g.a, 0x1}, {100, 0}}, 100, true, 0},
       {"a group counts the members of its nested groups", {{g.outer, 0x8}}, NoChange, {{g.outer, 0x8}}, 101, true, 0x8},
       {"a nested group does not count its parent's members", {{g.inner, 0x8}}, NoChange, {{g.inner, 0x8}}, 100, false, 0},
       {"Everyone holds every user", {{GROUP_EVERYONE, 0x10}}, NoChange, {{GROUP_EVERYONE, 0x10}}, 102, true, 0x10},
       {"a loop of groups ends the search", {{g.loop2, 0x20}}, NoChange, {{g.loop2, 0x20}}, 103, true, 0x20},
       {"a loop of groups holds no outsider", {{g.loop1, 0x20}}, NoChange, {{g.loop1, 0x20}}, 102, false, 0},
       {"a user in none of the groups gets nothing", {{g.a, 0x1}, {g.b, 0x4}}, NoChange, {{g.a, 0x1}, {g.b, 0x4}}, 102, false, 0},
       {"an empty list grants nothing", {}, NoChange, {}, 100, false, 0},
   };
   for (const Case &c : cases)
   {
      AccessList list;
      Fill(list, c.before);
      c.change(list);
      EXPECT_EQ(EntriesOf(list), c.after) << c.name;
      uint64_t rights = UINT64_MAX;
      EXPECT_EQ(list.getUserRights(c.userId, &rights), c.applies) << c.name;
      EXPECT_EQ(rights, c.rights) << c.name;
   }
}

TEST(AccessList, TheCacheGoesWithReplacedOrDeletedEntriesOnly)
{
   AccessList list;
   list.addElement(5, 1, false);
   EXPECT_TRUE(list.addElement(6, 2, true));
   EXPECT_FALSE(list.addElement(6, 2, true));
   uint64_t rights;
   EXPECT_FALSE(list.getUserRights(6, &rights));
   EXPECT_TRUE(list.getCachedUserRights(6, &rights));
   EXPECT_EQ(rights, 2u);
   EXPECT_EQ(EntriesOf(list), (Entries{{5, 1}}));

   list.addElement(7, 4, false);
   EXPECT_TRUE(list.getCachedUserRights(6, &rights));
   EXPECT_FALSE(list.deleteElement(8));
   EXPECT_TRUE(list.getCachedUserRights(6, &rights));
   EXPECT_TRUE(list.deleteElement(7));
   EXPECT_FALSE(list.getCachedUserRights(6, &rights));
   EXPECT_EQ(EntriesOf(list), (Entries{{5, 1}}));

   for (void (*replace)(AccessList &) : {+[](AccessList &l) { ApplyMessage(l, 1, {{5, 1}}); }, +[](AccessList &l) { ApplyJson(l, "[]"); }})
   {
      list.addElement(6, 2, true);
      replace(list);
      EXPECT_FALSE(list.getCachedUserRights(6, &rights));
   }
}

TEST(AccessList, MessageAndJsonFormsRoundTrip)
{
   const Entries entries = {{5, UINT64_C(0x8000000100000001)}, {GROUP_EVERYONE, 2}, {TheGroups().outer, 0}};
   AccessList list;
   Fill(list, entries);

   OVCPMessage msg;
   list.fillMessage(&msg);
   EXPECT_EQ(msg.getFieldAsInt32(VID_ACL_SIZE), 3);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_ACL_USER_BASE + 1), GROUP_EVERYONE);
   EXPECT_EQ(msg.getFieldAsUInt64(VID_ACL_BASE + 1), 2u);
   AccessList fromMessage;
   Fill(fromMessage, {{9, 9}, {GROUP_EVERYONE, 7}});
   fromMessage.updateFromMessage(msg);
   EXPECT_EQ(EntriesOf(fromMessage), (Entries{{GROUP_EVERYONE, 2}, {5, UINT64_C(0x8000000100000001)}, {TheGroups().outer, 0}}));

   json_t *json = list.toJson();
   AccessList fromJson;
   fromJson.updateFromJson(json);
   json_decref(json);
   EXPECT_EQ(EntriesOf(fromJson), entries);
}
} // namespace
