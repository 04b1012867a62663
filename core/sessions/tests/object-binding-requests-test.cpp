// Binding and unbinding objects, cluster members and wireless domain
// controllers: the rights on both ends (a template needs only reading),
// the exclusion group conflict and its forced removal, and the membership
// answers that change nothing.
#include "object-request-fixture.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-template.h>
#include <ovcore-classes-wirelessdomain.h>

namespace
{
// The field ids are parameters because wireless domains name their two ends with other fields than
// bindings and clusters do. Everything is captured by value, so the closure can outlive the
// arguments. The force flag is written even when it is false.
std::function<void(OVCPMessage &)> Pair(uint32_t parentField, uint32_t parentId, uint32_t childField, uint32_t childId, bool force = false)
{
   return [=](OVCPMessage &msg) {
      msg.setField(parentField, parentId);
      msg.setField(childField, childId);
      msg.setField(VID_FORCE_BINDING, force);
   };
}
// Reads both ids at once, so the closure keeps no reference to the objects. The parent comes
// first; swapping the two is how the tests below produce a wrong class.
std::function<void(OVCPMessage &)> ParentChild(const NetObj &parent, const NetObj &child, bool force = false)
{
   return Pair(VID_PARENT_ID, parent.getId(), VID_CHILD_ID, child.getId(), force);
}
} // namespace

class ObjectBindingRequestTest : public ObjectRequestTest
{
 protected:
   // Zone 0 is the default and matches the zone of the clusters below; only a test about zones
   // needs to pass another.
   std::shared_ptr<Node> node(const wchar_t *name, const wchar_t *address, int32_t zone = 0)
   {
      return Insert(std::make_shared<Node>(name, Address(address), zone));
   }
};

TEST_F(ObjectBindingRequestTest, BindingNeedsModifyOnBothEndsButOnlyReadOnATemplate)
{
   auto user = userSession();
   auto target = node(L"target", L"10.20.0.1");
   auto tmpl = Insert(std::make_shared<Template>(L"template"));
   auto container = Insert(std::make_shared<Container>(L"container"));
   // The target already has the modify right and both parents have reading only. What differs
   // between the two bindings that follow is therefore the class of the parent, not the rights.
   target->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   tmpl->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   container->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);

   EXPECT_EQ(result(*user, CMD_BIND_OBJECT, ParentChild(*container, *target)), RCC_ACCESS_DENIED);
   // Each result is followed by a look at the link itself, so a refusal that still bound the
   // objects, or a success that did not, would be noticed.
   EXPECT_FALSE(container->isDirectChild(target->getId()));
   EXPECT_EQ(result(*user, CMD_BIND_OBJECT, ParentChild(*tmpl, *target)), RCC_SUCCESS);
   EXPECT_TRUE(tmpl->isDirectChild(target->getId()));
   EXPECT_EQ(result(*user, CMD_UNBIND_OBJECT, ParentChild(*tmpl, *target)), RCC_SUCCESS);
   EXPECT_FALSE(tmpl->isDirectChild(target->getId()));

   // Adding the modify right on the container is the only change, and it turns the binding refused
   // above into a success.
   container->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   EXPECT_EQ(result(*user, CMD_BIND_OBJECT, ParentChild(*container, *target)), RCC_SUCCESS);
   EXPECT_TRUE(container->isDirectChild(target->getId()));
   EXPECT_EQ(result(*user, CMD_UNBIND_OBJECT, ParentChild(*container, *target)), RCC_SUCCESS);
   EXPECT_FALSE(container->isDirectChild(target->getId()));
   // The user still holds modify on both ends, so this refusal comes from the missing link and not
   // from a right.
   EXPECT_EQ(result(*user, CMD_UNBIND_OBJECT, ParentChild(*container, *target)), RCC_INVALID_ARGUMENT) << "no longer its parent";
   EXPECT_EQ(result(CMD_BIND_OBJECT, Pair(VID_PARENT_ID, container->getId(), VID_CHILD_ID, 999999)), RCC_INVALID_OBJECT_ID);
}

TEST_F(ObjectBindingRequestTest, AnExclusionGroupConflictIsNamedUnlessForced)
{
   auto target = node(L"target", L"10.20.0.2");
   auto first = Insert(std::make_shared<Template>(L"first"));
   auto second = Insert(std::make_shared<Template>(L"second"));
   // Both templates must be in the same group before the first is bound, or the second binding
   // would meet no conflict.
   first->setExclusionGroup(L"os");
   second->setExclusionGroup(L"os");
   ASSERT_EQ(result(CMD_BIND_OBJECT, ParentChild(*first, *target)), RCC_SUCCESS);

   auto refused = request(CMD_BIND_OBJECT, 0, ParentChild(*second, *target));
   EXPECT_EQ(refused->getFieldAsUInt32(VID_RCC), RCC_EXCLUSION_GROUP_CONFLICT);
   wchar_t text[256];
   // The error text holds the name of the template already bound, so the client can tell what
   // stands in the way.
   EXPECT_STREQ(refused->getFieldAsString(VID_ERROR_TEXT, text, 256), L"first");
   EXPECT_FALSE(second->isDirectChild(target->getId()));

   // Forcing replaces instead of adding: the first template is unbound from the node, so the group
   // still has one member there.
   EXPECT_EQ(result(CMD_BIND_OBJECT, ParentChild(*second, *target, true)), RCC_SUCCESS);
   EXPECT_TRUE(second->isDirectChild(target->getId()));
   EXPECT_FALSE(first->isDirectChild(target->getId()));
}

TEST_F(ObjectBindingRequestTest, ClusterMembership)
{
   auto user = userSession();
   auto cluster = Insert(std::make_shared<Cluster>(L"cluster", 0));
   auto other = Insert(std::make_shared<Cluster>(L"other", 0));
   auto member = node(L"member", L"10.21.0.1");
   auto elsewhere = node(L"elsewhere", L"10.21.0.2");
   auto candidate = node(L"candidate", L"10.21.0.3");
   auto foreign = node(L"foreign", L"10.21.0.4", 5);
   // These memberships are made directly and not by requests, so the rights of the sessions play
   // no part in them.
   ASSERT_TRUE(cluster->addNode(member));
   ASSERT_TRUE(other->addNode(elsewhere));
   auto add = [&](RecordingClientSession &s, const NetObj &parent, const NetObj &child) {
      return result(s, CMD_ADD_CLUSTER_NODE, ParentChild(parent, child));
   };

   // The user has no right on anything yet, so this success and the next refusal show that
   // membership is looked at before access. Checking rights first would turn both into
   // RCC_ACCESS_DENIED.
   EXPECT_EQ(add(*user, *cluster, *member), RCC_SUCCESS) << "its own member needs no right";
   EXPECT_EQ(add(*user, *cluster, *elsewhere), RCC_CLUSTER_MEMBER_ALREADY);
   EXPECT_EQ(add(session, *candidate, *cluster), RCC_INCOMPATIBLE_OPERATION) << "ids swapped";
   EXPECT_EQ(result(CMD_ADD_CLUSTER_NODE, Pair(VID_PARENT_ID, cluster->getId(), VID_CHILD_ID, 999999)), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(add(session, *cluster, *foreign), RCC_CLUSTER_NODE_NOT_ADDED) << "another zone";
   // Wrong class, unknown id and wrong zone leave no audit entry in this session, unlike the
   // denied access below.
   EXPECT_TRUE(session.audit().empty());

   // The right is given on one end at a time. With the cluster alone the request is still denied,
   // and the right on the node added further down completes it.
   cluster->setUserAccess(user->getUserId(), OBJECT_ACCESS_MODIFY);
   EXPECT_EQ(add(*user, *cluster, *candidate), RCC_ACCESS_DENIED) << "no right on the node";
   // A count of one also proves that the user's two earlier requests, answered from membership
   // alone, wrote nothing.
   ASSERT_EQ(user->audit().size(), 1u);
   EXPECT_FALSE(user->audit()[0].success);
   EXPECT_EQ(user->audit()[0].text, L"Access denied on adding node candidate [" + std::to_wstring(candidate->getId()) +
                                        L"] to cluster cluster [" + std::to_wstring(cluster->getId()) + L"]");

   candidate->setUserAccess(user->getUserId(), OBJECT_ACCESS_MODIFY);
   EXPECT_EQ(add(*user, *cluster, *candidate), RCC_SUCCESS);
   EXPECT_EQ(candidate->getCluster(), cluster);
   ASSERT_EQ(user->audit().size(), 2u);
   EXPECT_TRUE(user->audit()[1].success);
   // Position 0 means that the entry begins with these words; the rest of the text is left open.
   EXPECT_EQ(user->audit()[1].text.find(L"Node candidate ["), 0u);
}

TEST_F(ObjectBindingRequestTest, WirelessDomainControllers)
{
   auto user = userSession();
   auto domain = Insert(std::make_shared<WirelessDomain>(L"domain"));
   auto other = Insert(std::make_shared<WirelessDomain>(L"other"));
   auto controller = node(L"controller", L"10.22.0.1");
   auto taken = node(L"taken", L"10.22.0.2");
   // The node becomes a controller of the other domain by a direct link, which sets up both
   // membership answers below.
   NetObj::linkObjects(other, taken);
   auto add = [&](RecordingClientSession &s, const NetObj &d, const NetObj &n) {
      return result(s, CMD_ADD_WIRELESS_DOMAIN_CONTROLLER, Pair(VID_WIRELESS_DOMAIN_ID, d.getId(), VID_NODE_ID, n.getId()));
   };

   // The node's id goes into the domain field and the domain's id into the node field, so both ids
   // exist but neither has the class its field calls for.
   EXPECT_EQ(add(session, *controller, *domain), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(add(session, *domain, *taken), RCC_WIRELESS_DOMAIN_MEMBER_ALREADY);
   // The same node gives two answers: a conflict for a new domain, and success for the one it is
   // already in, even for a user without rights.
   EXPECT_EQ(add(*user, *other, *taken), RCC_SUCCESS) << "already its controller: nothing to check";
   EXPECT_EQ(add(*user, *domain, *controller), RCC_ACCESS_DENIED);
   ASSERT_EQ(user->audit().size(), 1u);
   EXPECT_EQ(user->audit()[0].text.find(L"Access denied on adding node controller ["), 0u);

   EXPECT_EQ(add(session, *domain, *controller), RCC_SUCCESS);
   EXPECT_EQ(controller->getWirelessDomain(), domain);
   // The two refusals this session met before left no entry, so the first one belongs to the node
   // that was really added.
   ASSERT_EQ(session.audit().size(), 1u);
   EXPECT_EQ(session.audit()[0].text, L"Node controller [" + std::to_wstring(controller->getId()) + L"] added to wireless domain domain [" +
                                          std::to_wstring(domain->getId()) + L"]");
}
