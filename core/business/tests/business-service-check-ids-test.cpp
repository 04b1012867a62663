// New checks of a business service, and the ticket a failing check opens,
// made while the service's save holds its transaction open, each needing a
// new block of ids, whose mark waits for the database's write turn: a
// user's check, the copies of a prototype's checks and the ticket. Each is
// made in time and has an id; the save, which reads the service's check
// list and each check inside its transaction, commits.
#include "business-service-fixture.h"
#include "save-held-open.h"

#include <ovcore-kernel-ids.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
class CheckIdsBesideSavesTest : public BusinessServiceTest
{
 public:
   std::shared_ptr<BusinessService> instance;
   std::shared_ptr<BusinessServicePrototype> prototype;

   std::shared_ptr<StatusObject> criticalObject() { return object(L"failing router", STATUS_CRITICAL); }

 protected:
   void SetUp() override
   {
      BusinessServiceTest::SetUp();
      ASSERT_TRUE(InitIdTable());
      instance = service(L"db1");
      prototype = Insert(std::make_shared<BusinessServicePrototype>(L"databases", IDM_AGENT_LIST));
   }
};

bool HasCopyOf(const BaseBusinessService &owner, uint32_t prototypeCheckId)
{
   for (const auto &check : owner.getChecks())
      if ((check->getPrototypeCheckId() == prototypeCheckId) && (check->getId() != 0))
         return true;
   return false;
}

struct NewCheckCase
{
   const char *name;
   // Sets up what the rival needs; the rival, and whether its check was made.
   std::function<std::pair<std::function<void()>, std::function<bool()>>(CheckIdsBesideSavesTest &)> prepare;
};
} // namespace

TEST_F(CheckIdsBesideSavesTest, ANewCheckNeedingABlockIsMadeWhileTheServicesSaveIsOpen)
{
   const NewCheckCase cases[] = {
       {"user's check",
        [](CheckIdsBesideSavesTest &test)
        {
           auto made = std::make_shared<uint32_t>(0);
           auto owner = test.instance;
           return std::make_pair(std::function<void()>([owner, made] { *made = addCheck(*owner, BusinessServiceCheckType::OBJECT, 0); }),
                                 std::function<bool()>([made] { return *made != 0; }));
        }},
       {"copies from the prototype",
        [](CheckIdsBesideSavesTest &test)
        {
           uint32_t source = addCheck(*test.prototype, BusinessServiceCheckType::OBJECT, 0);
           auto owner = test.instance;
           auto from = test.prototype;
           return std::make_pair(std::function<void()>([owner, from] { owner->updateFromPrototype(*from); }),
                                 std::function<bool()>([owner, source] { return HasCopyOf(*owner, source); }));
        }},
       {"copy of a new prototype check",
        [](CheckIdsBesideSavesTest &test)
        {
           uint32_t source = addCheck(*test.prototype, BusinessServiceCheckType::OBJECT, 0);
           auto owner = test.instance;
           std::shared_ptr<BusinessServiceCheck> check = test.prototype->getCheck(source);
           return std::make_pair(std::function<void()>([owner, check] { owner->updateCheckFromPrototype(check); }),
                                 std::function<bool()>([owner, source] { return HasCopyOf(*owner, source); }));
        }},
       {"ticket of a check that fails",
        [](CheckIdsBesideSavesTest &test)
        {
           auto owner = test.instance;
           std::shared_ptr<BusinessServiceCheck> check =
               owner->getCheck(addCheck(*owner, BusinessServiceCheckType::OBJECT, test.criticalObject()->getId()));
           return std::make_pair(std::function<void()>([check] { check->execute(std::make_shared<BusinessServiceTicketData>()); }),
                                 std::function<bool()>([check] { return check->getCurrentTicketId() != 0; }));
        }},
   };
   for (const NewCheckCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto [rival, made] = c.prepare(*this);
      // The next check id stores a new mark.
      ASSERT_TRUE(InitIdTable());
      instance->setModified(MODIFY_BIZSVC_CHECKS, false);
      EXPECT_TRUE(RivalFinishesBesideOpenSave(*instance, rival));
      EXPECT_TRUE(made());
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM object_properties WHERE object_id=" + std::to_wstring(instance->getId())).c_str()), L"1");
   }
}
