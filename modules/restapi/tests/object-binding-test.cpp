// Binding and unbinding children through the web API: the rights on the
// parent (read suffices on a template) and on the child, the core's
// refusals as statuses, template exclusion groups with and without force,
// and the items a template gives its targets, kept or removed on unbind.
#include "object-change-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-ids.h>

// Holds no state of its own. What the tests insert goes into the object store that the base's
// TearDown resets, so each test builds its own small tree and users.
class ObjectBindingTest : public ObjectChangeTest
{
 protected:
   static void AddTemplateItem(const std::shared_ptr<Template> &owner, const wchar_t *name)
   {
      // The new item is handed to the template as a raw pointer. The ASSERT that follows leaves
      // only this helper when it fails; the calling test goes on.
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), name, DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, owner);
      ASSERT_TRUE(owner->addDCObject(item, false, false));
   }
   // The query is appended as it stands, so a caller passes its own question mark: parent 100,
   // child 200 and "?force=true" give /v1/objects/100/children/200?force=true.
   static std::string ChildPath(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, const char *query = "")
   {
      return PathOf(parent, "/children/" + std::to_string(child->getId()) + query);
   }
   // The whole text of the audit record, compared for equality, so both the name and the
   // identifier must be those of the object that refused.
   static std::wstring Refusal(const NetObj &object)
   {
      return L"Access denied on modification of object " + std::wstring(object.getName()) + L" [" + std::to_wstring(object.getId()) + L"]";
   }
};

TEST_F(ObjectBindingTest, AContainerParentAndTheChildNeedModify)
{
   auto site = Insert(std::make_shared<Container>(L"site"));
   auto shelf = Insert(std::make_shared<Container>(L"shelf"));
   auto node = Insert(std::make_shared<Node>(L"bound", Address(L"10.81.0.1"), 0));
   // The binder may modify all three objects, so the refusals in the table of cases below come
   // from the hierarchy or the identifier and not from missing rights.
   ApiUser binder = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {site, shelf, node});
   // Each of the next two users lacks modify on exactly one end of the link, which lets a 403 be
   // pinned on that end.
   ApiUser parentReader = NewUser();
   site->setUserAccess(parentReader.id, OBJECT_ACCESS_READ);
   node->setUserAccess(parentReader.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   ApiUser childReader = NewUser();
   site->setUserAccess(childReader.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   node->setUserAccess(childReader.id, OBJECT_ACCESS_READ);

   // The members are references to locals of the test, which outlive the loop.
   struct Refused
   {
      const char *who;
      const ApiUser &user;
      const NetObj &audited;
   };
   for (const Refused &r : {Refused{"read on the parent", parentReader, *site}, Refused{"read on the child", childReader, *node}})
   {
      // Taken anew for each request, so the single row expected belongs to this refusal alone.
      int32_t mark = AuditMark();
      EXPECT_EQ(Put(r.user, ChildPath(site, node), "").status, 403) << r.who;
      std::vector<AuditRow> rows = AuditSince(mark);
      ASSERT_EQ(rows.size(), 1u) << r.who;
      // The record is filed under the object whose right was missing: the site for the first user,
      // the node for the second.
      EXPECT_EQ(rows[0].objectId, r.audited.getId()) << r.who;
      EXPECT_EQ(rows[0].message, Refusal(r.audited)) << r.who;
   }
   // Has to stand before the accepted binding, which creates this very link.
   EXPECT_FALSE(site->isDirectChild(node->getId()));

   ApiReply reply = Put(binder, ChildPath(site, node), "");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "id")), node->getId());
   EXPECT_TRUE(json_is_true(json_object_get(json_object_get(reply.json.get(), "effectiveRights"), "modify")));
   EXPECT_TRUE(site->isDirectChild(node->getId()));
   // Sets up the loop case: with shelf below site, binding site below shelf would close the ring
   // site, shelf, site.
   ASSERT_EQ(Put(binder, ChildPath(site, shelf), "").status, 200);

   std::string shelfText = "shelf [" + std::to_string(shelf->getId()) + "]";
   struct Case
   {
      const char *what;
      const char *method;
      std::string path;
      int status;
      std::string reason;
   };
   // Zero is rejected as an identifier with 400, while a nonzero number that finds no object gives
   // 404.
   const Case cases[] = {
       {"unbind from a parent it is not below", "DELETE", ChildPath(shelf, node), 400,
        "Object bound [" + std::to_string(node->getId()) + "] is not a direct child of object " + shelfText},
       {"a loop", "PUT", ChildPath(shelf, site), 409, "Binding would create a loop in the object hierarchy"},
       {"a class that takes no such child", "PUT", ChildPath(node, shelf), 400,
        "Object of class Container cannot be bound as a child of object of class Node"},
       {"no child identifier", "PUT", PathOf(site, "/children/0"), 400, ""},
       {"a child that does not exist", "PUT", PathOf(site, "/children/4000000000"), 404, ""},
   };
   for (const Case &c : cases)
   {
      reply = Request(binder, c.method, c.path);
      EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.what;
   }

   // The cases above left the first binding in place, so there is still a link to remove.
   EXPECT_EQ(Delete(binder, ChildPath(site, node)).status, 204);
   EXPECT_FALSE(site->isDirectChild(node->getId()));
}

TEST_F(ObjectBindingTest, ATemplateIsAppliedByWhoMayReadItAndItsItemsGoOnlyWithRemoveDci)
{
   auto applied = Insert(std::make_shared<Template>(L"linux"));
   AddTemplateItem(applied, L"cpu.load");
   auto kept = Insert(std::make_shared<Node>(L"keeps items", Address(L"10.81.1.1"), 0));
   auto cleaned = Insert(std::make_shared<Node>(L"loses items", Address(L"10.81.1.2"), 0));
   ApiUser user = NewUser();
   // Read alone on the template is the point here; the nodes get modify because they are the
   // children being bound.
   applied->setUserAccess(user.id, OBJECT_ACCESS_READ);
   kept->setUserAccess(user.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   cleaned->setUserAccess(user.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);

   for (const std::shared_ptr<Node> &node : {kept, cleaned})
   {
      ApiReply reply = Put(user, ChildPath(applied, node), "");
      ASSERT_EQ(reply.status, 200) << reply.body;
   }
   // The bindings only queue the work; the items reach the nodes when the updater runs.
   RunTemplateUpdates();
   // Without these two checks the last expectation would also pass if the item had never arrived
   // on the node.
   ASSERT_NE(kept->getDCObjectByName(L"cpu.load", 0), nullptr);
   ASSERT_NE(cleaned->getDCObjectByName(L"cpu.load", 0), nullptr);

   EXPECT_EQ(Delete(user, ChildPath(applied, kept)).status, 204);
   EXPECT_EQ(Delete(user, ChildPath(applied, cleaned, "?remove-dci=true")).status, 204);
   // Removing items is queued as well, so the outcome for both nodes is read only after this
   // second run.
   RunTemplateUpdates();
   EXPECT_FALSE(applied->isDirectChild(kept->getId()));
   EXPECT_NE(kept->getDCObjectByName(L"cpu.load", 0), nullptr);
   EXPECT_EQ(cleaned->getDCObjectByName(L"cpu.load", 0), nullptr);
}

TEST_F(ObjectBindingTest, ATemplateOfAnotherTemplatesExclusionGroupIsRefusedUnlessForced)
{
   auto first = Insert(std::make_shared<Template>(L"os-a"));
   auto second = Insert(std::make_shared<Template>(L"os-b"));
   // The equal group name is what sets the two templates against each other.
   first->setExclusionGroup(L"os");
   second->setExclusionGroup(L"os");
   auto node = Insert(std::make_shared<Node>(L"one os", Address(L"10.81.2.1"), 0));
   ApiUser user = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {first, second, node});

   ASSERT_EQ(Put(user, ChildPath(first, node), "").status, 200);
   ApiReply reply = Put(user, ChildPath(second, node), "");
   EXPECT_EQ(reply.status, 409);
   EXPECT_EQ(Reason(reply), "Template conflicts with already applied template \"os-a\" from the same exclusion group");
   EXPECT_FALSE(second->isDirectChild(node->getId()));

   // Force replaces instead of adding: the second template is bound and the first unbound by the
   // time the answer arrives, before the updater has run.
   reply = Put(user, ChildPath(second, node, "?force=true"), "");
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_TRUE(second->isDirectChild(node->getId()));
   EXPECT_FALSE(first->isDirectChild(node->getId()));
   // Works off what the bindings queued, so that it does not outlast the objects of this test.
   RunTemplateUpdates();
}
