// Business service checks set by clients over a real connection: a check
// that runs a script asks the right to run scripts on its service or
// prototype, as it runs with the system's rights, and the object a check
// is pointed at must be one its user may read.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-business-service.h>

namespace
{
constexpr uint64_t EDIT = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY;
// Differs from EDIT in the one right that script checks ask for, so a request that passes for the
// runner and fails for the editor turns on that right alone.
constexpr uint64_t EDIT_AND_RUN = EDIT | OBJECT_ACCESS_EXECUTE_SCRIPT;
constexpr int16_t SCRIPT = static_cast<int16_t>(BusinessServiceCheckType::SCRIPT);
constexpr int16_t DCI = static_cast<int16_t>(BusinessServiceCheckType::DCI);
constexpr int16_t OBJECT = static_cast<int16_t>(BusinessServiceCheckType::OBJECT);

// The fields of a check change; a type below 0, a null script and an object id of 0 are left out.
std::function<void(OVCPMessage &)> CheckChange(uint32_t checkId, int16_t type, const wchar_t *script, uint32_t objectId)
{
   // Left out is not the same as empty: a field that is not sent keeps the check's stored value,
   // so a script check changed without a type is still treated as one.
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_CHECK_ID, checkId);
      msg.setField(VID_DESCRIPTION, L"changed");
      if (type >= 0)
         msg.setField(VID_CHECK_TYPE, type);
      if (script != nullptr)
         msg.setField(VID_SCRIPT, script);
      if (objectId != 0)
         msg.setField(VID_RELATED_OBJECT, objectId);
   };
}

class BusinessServiceCheckRightsTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      service = Insert(std::make_shared<BusinessService>(L"shop"));
      prototype = Insert(std::make_shared<BusinessServicePrototype>(L"shops", 1));
      readable = Insert(std::make_shared<Node>(L"readable", Address(L"10.31.0.1"), 0));
      hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.31.0.2"), 0));
      editorId = NewUser(L"check-editor");
      runnerId = NewUser(L"check-runner");
      // The list type is spelled out because the two pointers differ in type and share only the
      // base NetObj.
      for (const std::shared_ptr<NetObj> &owner : std::initializer_list<std::shared_ptr<NetObj>>{service, prototype})
      {
         owner->setUserAccess(editorId, EDIT);
         owner->setUserAccess(runnerId, EDIT_AND_RUN);
      }
      // The hidden node gets no such grant; requests that point a check at it must therefore be
      // refused.
      readable->setUserAccess(editorId, OBJECT_ACCESS_READ);
      readable->setUserAccess(runnerId, OBJECT_ACCESS_READ);
   }

   // The id of a check the system user adds to the owner.
   uint32_t addedCheck(LoggedInClient &admin, const std::shared_ptr<NetObj> &owner, int16_t type, const wchar_t *script)
   {
      // Check id 0 asks for a new check. It points at the readable node, so that later changes
      // which leave the object out do not fail for the object.
      EXPECT_EQ(admin.rcc(CMD_MODIFY_BUSINESS_SERVICE_CHECK, owner->getId(), CheckChange(0, type, script, readable->getId())), RCC_SUCCESS);
      // A new check is taken to be the last in its owner's list; 0 is returned when the list is
      // empty, which the caller can test for.
      std::vector<std::shared_ptr<BusinessServiceCheck>> checks = std::static_pointer_cast<BaseBusinessService>(owner)->getChecks();
      return checks.empty() ? 0 : checks.back()->getId();
   }

   std::shared_ptr<BusinessService> service;
   std::shared_ptr<BusinessServicePrototype> prototype;
   std::shared_ptr<Node> readable, hidden;
   uint32_t editorId = 0, runnerId = 0;
};
} // namespace

// The rows run over real connections in a fixed order: refusals come first, on checks that must
// still be as they were seeded, and the changes that succeed come last.
TEST_F(BusinessServiceCheckRightsTest, ScriptChecksAskTheRightToRunScriptsAndAnyCheckAReadableObject)
{
   LoggedInClient &admin = connectAs(0);
   LoggedInClient &editor = connectAs(editorId);
   LoggedInClient &runner = connectAs(runnerId);
   uint32_t objectCheck = addedCheck(admin, service, OBJECT, nullptr);
   uint32_t scriptCheck = addedCheck(admin, service, SCRIPT, L"return true;");
   uint32_t prototypeScriptCheck = addedCheck(admin, prototype, SCRIPT, L"return true;");
   ASSERT_NE(prototypeScriptCheck, 0u);

   struct Case
   {
      const char *what;
      LoggedInClient *client;
      std::shared_ptr<NetObj> owner;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
   };
   // What the check would become decides: turning the object check into a script check is refused,
   // while the editor may turn a script check into an object check. That row must stay behind
   // those that need scriptCheck to be of type SCRIPT. The right to run scripts does not replace
   // read access, so the runner too is refused on the hidden node, and a missing object is told
   // apart by RCC_INVALID_OBJECT_ID.
   const Case cases[] = {
       {"a script check added", &editor, service, CheckChange(0, SCRIPT, L"return false;", 0), RCC_ACCESS_DENIED},
       {"a script check added to a prototype", &editor, prototype, CheckChange(0, SCRIPT, L"return false;", 0), RCC_ACCESS_DENIED},
       {"a script given to a new check of no type", &editor, service, CheckChange(0, -1, L"return false;", 0), RCC_ACCESS_DENIED},
       {"an object check turned into a script check", &editor, service, CheckChange(objectCheck, SCRIPT, nullptr, 0), RCC_ACCESS_DENIED},
       {"a script check's script changed", &editor, service, CheckChange(scriptCheck, -1, L"return false;", 0), RCC_ACCESS_DENIED},
       {"a script check's description changed", &editor, service, CheckChange(scriptCheck, -1, nullptr, 0), RCC_ACCESS_DENIED},
       {"a prototype's script check changed", &editor, prototype, CheckChange(prototypeScriptCheck, -1, nullptr, 0), RCC_ACCESS_DENIED},
       {"an object check on a hidden node", &editor, service, CheckChange(0, OBJECT, nullptr, hidden->getId()), RCC_ACCESS_DENIED},
       {"an item check on a hidden node", &editor, service, CheckChange(0, DCI, nullptr, hidden->getId()), RCC_ACCESS_DENIED},
       {"an object check moved to a hidden node", &editor, service, CheckChange(objectCheck, -1, nullptr, hidden->getId()),
        RCC_ACCESS_DENIED},
       {"a script check on a hidden node by a runner", &runner, service, CheckChange(0, SCRIPT, L"return 1;", hidden->getId()),
        RCC_ACCESS_DENIED},
       {"a check on a missing object", &editor, service, CheckChange(0, OBJECT, nullptr, 999999), RCC_INVALID_OBJECT_ID},
       {"an object check on a readable node", &editor, service, CheckChange(0, OBJECT, nullptr, readable->getId()), RCC_SUCCESS},
       {"an object check changed", &editor, service, CheckChange(objectCheck, -1, nullptr, readable->getId()), RCC_SUCCESS},
       {"a script check turned into an object check", &editor, service, CheckChange(scriptCheck, OBJECT, nullptr, 0), RCC_SUCCESS},
       {"a script check added by a runner", &runner, service, CheckChange(0, SCRIPT, L"return 1;", readable->getId()), RCC_SUCCESS},
       {"a prototype's script check changed by a runner", &runner, prototype,
        CheckChange(prototypeScriptCheck, -1, L"return 2;", 0), RCC_SUCCESS},
   };
   for (const Case &c : cases)
   {
      // A fresh recorder for each row keeps a refusal audited for an earlier row from satisfying
      // this one.
      AuditRecorder recorder;
      EXPECT_EQ(c.client->rcc(CMD_MODIFY_BUSINESS_SERVICE_CHECK, c.owner->getId(), c.fill), c.rcc) << c.what;
      // Compared both ways: a refusal must be audited against the user of this connection, and a
      // success or a missing object must not leave such a record.
      EXPECT_EQ(recorder.contains(L"failure user " + std::to_wstring(c.client->userId) + L": Access denied on modifying business service check"),
                c.rcc == RCC_ACCESS_DENIED)
          << c.what << "\n"
          << recorder.dump();
   }

   // The seeded script check became an object check on the way, so of the service's script checks
   // only the one the runner added is left. The prototype's is not in this list.
   size_t scriptChecks = 0;
   for (const std::shared_ptr<BusinessServiceCheck> &check : service->getChecks())
   {
      EXPECT_NE(check->getRelatedObject(), hidden->getId());
      if (check->getType() == BusinessServiceCheckType::SCRIPT)
         scriptChecks++;
   }
   EXPECT_EQ(scriptChecks, 1u) << "only the runner's";
}
