// The users of an event code across the server: the registered collectors of the objects before
// the policy's rules and those of the receivers after them, each run once per lookup.
#include "event-policy-edit-support.h"

#include <ovcore-events-reference.h>
#include <ovcore-server.h>

#include <ovrcc.h>

namespace
{
void MarkObjectUser(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   references->add(new EventReference(EVENT_REFERENCE_DCI, eventCode, uuid(), L"object user", nullptr, 0, uuid(), nullptr));
}

void MarkReceiver(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   references->add(new EventReference(EVENT_REFERENCE_SNMP_TRAP, eventCode, uuid(), L"receiver", nullptr, 0, uuid(), nullptr));
}

std::shared_ptr<EPRule> RuleOf(int number, uint32_t eventCode)
{
   OVCPMessage msg;
   msg.setField(VID_GUID, ClientRule(number, 0, false)->getGuid());
   msg.setField(VID_COMMENTS, String::format(L"rule %d", number).cstr());
   msg.setFieldFromInt32Array(VID_RULE_EVENTS, 1, &eventCode);
   return std::make_shared<EPRule>(msg, L"");
}
} // namespace

using EventReferences = PolicyEdit;

TEST_F(EventReferences, ObjectsComeBeforeThePolicysRulesAndReceiversAfter)
{
   // The server's own collectors find nothing here: no objects, mappings or parsers.
   RegisterEventReferenceCollectors();
   RegisterEventReferenceCollector(MarkReceiver, true);
   RegisterEventReferenceCollector(MarkObjectUser, false);
   uint32_t version = 0;
   ASSERT_EQ(m_policy->replaceAllRules(0, Rules({RuleOf(1, 4242), RuleOf(2, 17)}), false, 0, uuid(), L"test", &version),
             static_cast<uint32_t>(RCC_SUCCESS));

   std::unique_ptr<ObjectArray<EventReference>> references(GetEventReferences(4242));
   ASSERT_EQ(references->size(), 3);
   EXPECT_STREQ(references->get(0)->name.cstr(), L"object user");
   EXPECT_STREQ(references->get(1)->name.cstr(), L"rule 1");
   EXPECT_STREQ(references->get(2)->name.cstr(), L"receiver");
   EXPECT_EQ(references->get(2)->id, 4242u) << "each collector is asked for the code looked up";
}
