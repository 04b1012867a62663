// The script classes "BusinessService" and "BusinessServiceCheck" on a fixture service with
// checks made as a client makes them: each attribute with its value and type, a service made by
// a prototype, check objects that outlive their check in the service, and the related object and
// DCI hidden from a user who may not read them.
#include "netobj-script-fixture.h"

#include <ovcore-business-service.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-env-server.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <string>
#include <vector>

namespace
{
constexpr uint32_t RELATED_DCI_ID = 5150;
constexpr uint32_t PRIVATE_DCI_ID = 5151;

struct ServiceCase
{
   const wchar_t *source;
   std::wstring expected;
};

class BusinessServiceScriptTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      service = Insert(std::make_shared<BusinessService>(L"mail"));
      service->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      auto item = new DCItem(RELATED_DCI_ID, L"smtp.latency", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node);
      ASSERT_TRUE(node->addDCObject(item, false, false));
      auto hidden = new DCItem(PRIVATE_DCI_ID, L"smtp.queue", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                               DCI_RETENTION_DEFAULT, nullptr, node);
      IntegerArray<uint32_t> operatorOnly;
      operatorOnly.add(s_operator);
      hidden->setAccessList(operatorOnly);
      ASSERT_TRUE(node->addDCObject(hidden, false, false));
   }

   // A check as a client adds it; its identifier.
   uint32_t AddCheck(BusinessServiceCheckType type, uint32_t relatedObject, uint32_t relatedDci, const wchar_t *description)
   {
      OVCPMessage msg(0, 0);
      msg.setField(VID_CHECK_ID, static_cast<uint32_t>(0));
      msg.setField(VID_CHECK_TYPE, static_cast<int16_t>(type));
      msg.setField(VID_RELATED_OBJECT, relatedObject);
      msg.setField(VID_RELATED_DCI, relatedDci);
      if (description != nullptr)
         msg.setField(VID_DESCRIPTION, description);
      std::shared_ptr<BusinessServiceCheck> check;
      EXPECT_EQ(service->modifyCheckFromMessage(msg, &check), static_cast<uint32_t>(RCC_SUCCESS));
      return (check != nullptr) ? check->getId() : 0;
   }

   void ExpectCases(const std::vector<ServiceCase> &cases, ScriptUser user = ScriptUser::NONE)
   {
      for (const ServiceCase &c : cases)
         EXPECT_EQ(Run(c.source, service, user), c.expected) << c.source;
   }

   std::shared_ptr<BusinessService> service;
};
} // namespace

TEST_F(BusinessServiceScriptTest, ServicesTellTheirStatePrototypeInstanceAndChecks)
{
   ExpectCases({
       {L"return classof($object) .. ' ' .. $object->name;", L"BusinessService mail"},
       {L"return typeof($object->instance) .. '[' .. $object->instance .. ']';", L"string[]"},
       {L"return $object->prototypeId .. ' ' .. typeof($object->prototypeId);", L"0 uint32"},
       {L"return $object->serviceState .. ' ' .. typeof($object->serviceState);", L"0 int32"},
       {L"return typeof($object->checks) .. ' ' .. $object->checks->size;", L"array 0"},
   });
   service->setServiceState(BusinessServiceState::DEGRADED);
   EXPECT_EQ(Run(L"return $object->serviceState .. ' ' .. ($object->serviceState == BusinessServiceState::DEGRADED);", service), L"2 true");

   auto instance = Insert(std::make_shared<BusinessService>(L"mail on mx-2", 4711, L"mx-2"));
   EXPECT_EQ(Run(L"return $object->prototypeId .. ' ' .. $object->instance;", instance), L"4711 mx-2");
}

TEST_F(BusinessServiceScriptTest, ChecksTellTheirFieldsInTheServicesOrder)
{
   uint32_t first = AddCheck(BusinessServiceCheckType::DCI, node->getId(), RELATED_DCI_ID, L"SMTP latency");
   AddCheck(BusinessServiceCheckType::OBJECT, site->getId(), 0, nullptr);
   std::wstring id = std::to_wstring(first);
   std::wstring nodeId = std::to_wstring(node->getId());
   ExpectCases({
       {L"return $object->checks->size .. ' ' .. classof($object->checks[0]);", L"2 BusinessServiceCheck"},
       {L"c = $object->checks[0]; return c->id .. ' ' .. typeof(c->id);", id + L" uint32"},
       {L"c = $object->checks[0]; return c->type .. ' ' .. typeof(c->type) .. ' ' .. (c->type == BusinessServiceType::DCI);",
        L"2 int32 true"},
       {L"c = $object->checks[0]; return c->state .. ' ' .. typeof(c->state);", L"0 int32"},
       {L"c = $object->checks[0]; return c->currentTicketId .. ' ' .. typeof(c->currentTicketId);", L"0 uint32"},
       {L"c = $object->checks[0]; return c->description;", L"SMTP latency"},
       {L"c = $object->checks[0]; return typeof(c->failureReason) .. '[' .. c->failureReason .. ']';", L"string[]"},
       {L"c = $object->checks[0]; return c->relatedObjectId .. ' ' .. typeof(c->relatedObjectId);", nodeId + L" uint32"},
       {L"c = $object->checks[0]; return c->relatedObject->name;", L"switch"},
       {L"c = $object->checks[0]; return c->relatedDCIId .. ' ' .. typeof(c->relatedDCIId);", L"5150 uint32"},
       {L"c = $object->checks[0]; return classof(c->relatedDCI) .. ' ' .. c->relatedDCI->name;", L"DCI smtp.latency"},
       {L"c = $object->checks[1]; return c->type .. ' ' .. c->description .. ' ' .. c->relatedObject->name;", L"3 Unnamed site"},
       {L"return $object->checks[1]->relatedDCI;", L"null"},
       {L"return $object->checks[0]->__class->name;", L"BusinessServiceCheck"},
   });
}

TEST_F(BusinessServiceScriptTest, RelatedObjectsAndDCIsAreNullWhereThereIsNoneOrNoneToRead)
{
   AddCheck(BusinessServiceCheckType::SCRIPT, 0, RELATED_DCI_ID, L"none");
   AddCheck(BusinessServiceCheckType::DCI, site->getId(), RELATED_DCI_ID, L"not a target");
   AddCheck(BusinessServiceCheckType::DCI, node->getId(), 999999, L"no such item");
   AddCheck(BusinessServiceCheckType::DCI, node->getId(), PRIVATE_DCI_ID, L"operator only");
   AddCheck(BusinessServiceCheckType::DCI, node->getId(), RELATED_DCI_ID, L"visible");
   const wchar_t *source = L"s = ''; for (c : $object->checks) s = s .. c->description .. '=' .. "
                           L"((c->relatedObject == null) ? 'null' : c->relatedObject->name) .. '/' .. "
                           L"((c->relatedDCI == null) ? 'null' : c->relatedDCI->name) .. ' '; return s;";
   EXPECT_EQ(
       Run(source, service),
       L"none=null/null not a target=site/null no such item=switch/null operator only=switch/smtp.queue visible=switch/smtp.latency ");
   EXPECT_EQ(Run(source, service, ScriptUser::VIEWER),
             L"none=null/null not a target=site/null no such item=switch/null operator only=switch/null visible=switch/smtp.latency ");
   node->setUserAccess(s_viewer, 0);
   EXPECT_EQ(Run(source, service, ScriptUser::VIEWER),
             L"none=null/null not a target=site/null no such item=null/null operator only=null/null visible=null/null ");
}

TEST_F(BusinessServiceScriptTest, CheckObjectsOutliveTheirCheckInTheService)
{
   uint32_t checkId = AddCheck(BusinessServiceCheckType::OBJECT, node->getId(), 0, L"switch up");
   OVSL_VM vm(new OVSL_ServerEnv());
   OVSL_Object *serviceObject = service->createOVSLObject(&vm)->getValueAsObject();
   OVSL_Value *checks = serviceObject->getClass()->getAttr(serviceObject, OVSL_Identifier("checks"));
   ASSERT_EQ(checks->getValueAsArray()->size(), 1);
   OVSL_Object *check = checks->getValueAsArray()->get(0)->getValueAsObject();

   ASSERT_EQ(service->deleteCheck(checkId), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(service->getChecks().empty());
   EXPECT_STREQ(check->getClass()->getAttr(check, OVSL_Identifier("description"))->getValueAsCString(), L"switch up");
   EXPECT_EQ(check->getClass()->getAttr(check, OVSL_Identifier("id"))->getValueAsUInt32(), checkId);
   EXPECT_STREQ(check->getClass()->getAttr(check, OVSL_Identifier("relatedObject"))->getValueAsObject()->getClass()->getName(), L"Node");
   EXPECT_EQ(Run(L"return $object->checks->size;", service), L"0");
}
