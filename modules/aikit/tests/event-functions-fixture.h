// The AI tools module's fixture (aikit-fixture.h) with the event side of
// the core loaded once per process: templates and the processing policy
// as the creation script leaves them, and the server actions. Each test
// starts with an empty main chain, since a rule a test leaves there may
// name an object that the reset after the test removed.
//
//    class FooTest : public EventFunctionTest {};
//    TEST_F(FooTest, X)
//    {
//       uint32_t chain = NewChain(L"Web rules");
//       ... Call(F_CreateEppRule, R"({"chain": "web rules"})", admin) ...
//       EXPECT_EQ(Comments(chain), ...);
//    }
#pragma once

#include "aikit-fixture.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-policy.h>
#include <ovcore-events.h>

class EventSide : public testing::Environment
{
 public:
   EventSide()
   {
      EXPECT_TRUE(InitEventSubsystem());
      EXPECT_TRUE(InitActions());
      LoadAlarmCategories();
   }
   void TearDown() override
   {
      ShutdownActions();
      ShutdownEventSubsystem();
   }
};

class EventFunctionTest : public AIKitTest
{
 protected:
   static void SetUpTestSuite()
   {
      AIKitTest::SetUpTestSuite();
      static bool started = false;
      if (!started)
      {
         started = true;
         // Torn down before the module's world, which was added first.
         testing::AddGlobalTestEnvironment(new EventSide());
      }
   }
   void SetUp() override
   {
      AIKitTest::SetUp();
      uint32_t version;
      ASSERT_EQ(Policy()->replaceAllRules(0, SharedObjectArray<EPRule>(), false, 0, uuid::NULL_UUID, L"test", &version), RCC_SUCCESS);
   }

   static EventProcessingPolicy *Policy() { return GetEventProcessingPolicy(); }

   // A new chain whose access list gives each user the rights.
   static uint32_t NewChain(const wchar_t *name, const std::vector<std::pair<uint32_t, uint32_t>> &access = {})
   {
      StructArray<AccessListElement> acl;
      for (const auto &entry : access)
         acl.add(AccessListElement{entry.first, entry.second});
      uint32_t chainId = 0;
      uuid guid;
      EXPECT_EQ(Policy()->createChain(name, L"", acl, &chainId, &guid), RCC_SUCCESS);
      return chainId;
   }

   // The chain as the system user reads it.
   static JsonDocument Chain(uint32_t chainId)
   {
      uint32_t rcc;
      return JsonDocument(Policy()->getChainAsJson(chainId, 0, &rcc));
   }
   static uint32_t Version(uint32_t chainId)
   {
      return static_cast<uint32_t>(json_integer_value(json_object_get(Chain(chainId).get(), "version")));
   }
   static size_t RuleCount(uint32_t chainId) { return json_array_size(json_object_get(Chain(chainId).get(), "rules")); }
   // A member of each rule of the chain, in order.
   static std::vector<std::string> RuleTexts(uint32_t chainId, const char *member)
   {
      JsonDocument chain = Chain(chainId);
      std::vector<std::string> texts;
      size_t i;
      json_t *rule;
      json_array_foreach(json_object_get(chain.get(), "rules"), i, rule) texts.push_back(Text(rule, member));
      return texts;
   }
   static std::vector<std::string> Comments(uint32_t chainId) { return RuleTexts(chainId, "comments"); }
   static std::string GuidAt(uint32_t chainId, size_t index) { return RuleTexts(chainId, "guid").at(index); }
   // The rule's stored JSON.
   static JsonDocument Rule(const std::string &guid)
   {
      uint32_t rcc;
      return JsonDocument(Policy()->getRuleAsJson(uuid::parseA(guid.c_str()), 0, &rcc));
   }
   static int64_t Number(json_t *object, const char *member) { return json_integer_value(json_object_get(object, member)); }
};
