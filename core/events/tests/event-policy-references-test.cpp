// What the rules of every chain refer to: server actions (also from an
// inactive entry), alarm categories, event codes and library scripts.
#include "event-policy-edit-support.h"

#include <ovcore-events-reference.h>

#include <ovrcc.h>
#include <ovstrset.h>

namespace
{
// A rule of the given number naming the action (inactive), the category,
// the event codes and a root cause script.
std::shared_ptr<EPRule> ReferringRule(int number, uint32_t actionId, uint32_t categoryId, std::vector<uint32_t> events)
{
   // Builds the rule through the message constructor, as for a client's rule. The GUID comes from
   // ClientRule, so a test can find the rule again by its number alone.
   OVCPMessage msg;
   msg.setField(VID_GUID, ClientRule(number, 0, false)->getGuid());
   msg.setField(VID_COMMENTS, String::format(L"rule %d", number).cstr());
   msg.setField(VID_NUM_ACTIONS, 1u);
   msg.setField(VID_LIST_BASE_5, actionId);
   // This zero is what makes the action entry inactive.
   msg.setField(VID_LIST_BASE_5 + 5, static_cast<uint16_t>(0));
   msg.setFieldFromInt32Array(VID_ALARM_CATEGORIES, 1, &categoryId);
   msg.setFieldFromInt32Array(VID_RULE_EVENTS, events.size(), events.data());
   msg.setField(VID_RCA_SCRIPT_NAME, String::format(L"Rca%d", number).cstr());
   return std::make_shared<EPRule>(msg, L"");
}
} // namespace

using PolicyReferences = PolicyEdit;

TEST_F(PolicyReferences, EveryChainsRulesAreSearched)
{
   // Rule 1 goes to the main chain and rules 2 and 3 to a second one, so a search that stops at
   // the main chain fails. Actions are numbered from 501 and categories from 601, so mixing up the
   // two kinds shows as well.
   uint32_t side = 0;
   uuid guid;
   ASSERT_EQ(m_policy->createChain(L"Side", L"", StructArray<AccessListElement>(), &side, &guid), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t version = 0;
   ASSERT_EQ(m_policy->replaceAllRules(0, Rules({ReferringRule(1, 501, 601, {})}), false, 0, uuid(), L"test", &version),
             static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(m_policy->replaceAllRules(side, Rules({ReferringRule(2, 502, 602, {7}), ReferringRule(3, 503, 603, {7, 8})}), false, 0, uuid(),
                                       L"test", &version),
             static_cast<uint32_t>(RCC_SUCCESS));

   EXPECT_TRUE(m_policy->isActionInUse(501)) << "an inactive action entry counts";
   EXPECT_TRUE(m_policy->isActionInUse(503));
   EXPECT_FALSE(m_policy->isActionInUse(601));
   EXPECT_TRUE(m_policy->isCategoryInUse(602));
   EXPECT_FALSE(m_policy->isCategoryInUse(501));

   ObjectArray<EventReference> references(0, 16, Ownership::True);
   // Code 7 is named by rules 2 and 3, both in the side chain. Rule 1 has an empty event list and
   // must not be reported.
   m_policy->getEventReferences(7, &references);
   ASSERT_EQ(references.size(), 2) << "a rule without events refers to no code";
   // The id counts from 1 within the chain: rule 3 stands at position 1, so its reference has id
   // 2. The name is the rule's comment.
   EXPECT_EQ(references.get(1)->id, 2u);
   EXPECT_STREQ(references.get(1)->name.cstr(), L"rule 3");

   // Rule 3 is asked for twice and the last GUID belongs to no rule. The result is still the one
   // script name, without those of rules 1 and 2.
   uuid wanted[] = {ClientRule(3, 0, false)->getGuid(), ClientRule(3, 0, false)->getGuid(), uuid::generate()};
   StringSet scripts;
   m_policy->getScriptDependencies(3, wanted, &scripts);
   EXPECT_EQ(scripts.size(), 1);
   EXPECT_TRUE(scripts.contains(L"Rca3"));
}
