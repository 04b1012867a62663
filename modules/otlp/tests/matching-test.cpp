// Resource matching with rules read from otlp_matching_rules: each node
// property, transforms with and without a group, an invalid pattern, an
// array of addresses, a custom attribute, an empty attribute value, rule
// order, and the match cache's time to live on the module's clock.
#include "otlp-fixture.h"
#include "otlp-clock.h"

#include <ovcore-kernel-configvars.h>
#include <ovunicode-string.h>

#include <atomic>

namespace
{
// Tests only add to this value and TearDown does not wind it back, so a test may rely on
// differences between two readings but not on the absolute time. It is atomic so that a thread
// other than the test's may read it through TestClock.
std::atomic<time_t> s_now{1767225600};
time_t TestClock()
{
   return s_now.load();
}

class OtlpMatchingTest : public OtlpTest
{
 protected:
   void SetUp() override
   {
      OtlpTest::SetUp();
      ExecuteSQL(L"DELETE FROM otlp_matching_rules");
      ReloadMatchingRules();
      // From here the age of a cached match follows s_now, so a test can cross the time to live
      // without waiting.
      SetOtlpClock(TestClock);
   }
   void TearDown() override
   {
      SetOtlpClock(nullptr);
      // The cache test sets this to 0, and the setting is stored, so without putting 300 back the
      // later tests would run with another lifetime.
      ConfigWriteStr(L"OTLP.MatchCacheTTL", L"300", true);
      OtlpTest::TearDown();
   }

   // The texts are pasted between single quotes without escaping, so an argument must not contain
   // one. The row alone changes nothing in memory: a test must load the rules afterwards.
   static void AddRule(int id, int sequence, const char *attribute, const char *transform, int property, const char *customAttribute = "")
   {
      std::wstring sql = L"INSERT INTO otlp_matching_rules (id,sequence_number,otel_attribute,regex_transform,node_property,custom_attr_name) "
                         L"VALUES (" +
                         std::to_wstring(id) + L"," + std::to_wstring(sequence) + L",'" + UTF8ToWide(attribute) + L"','" +
                         UTF8ToWide(transform) + L"'," + std::to_wstring(property) + L",'" + UTF8ToWide(customAttribute) + L"')";
      ExecuteSQL(sql.c_str());
   }
   // Attributes are added in the order of the list, and that order counts, because the cache test
   // expects a reordered resource to be treated as a different one.
   static otlp_resource::Resource Resource(std::initializer_list<std::pair<const char *, const char *>> attributes)
   {
      otlp_resource::Resource resource;
      for (const auto &attribute : attributes)
         AddAttribute(resource.mutable_attributes(), attribute.first, attribute.second);
      return resource;
   }
   static std::wstring Matched(const otlp_resource::Resource &resource)
   {
      std::shared_ptr<Node> matched = MatchResourceToNode(resource);
      return (matched != nullptr) ? matched->getName() : L"<none>";
   }
};
} // namespace

TEST_F(OtlpMatchingTest, EachPropertyAndTransform)
{
   Insert(std::make_shared<Node>(L"db1", Address(L"10.63.0.1"), 0));
   auto web = Insert(std::make_shared<Node>(L"web", Address(L"10.63.0.2"), 0));
   web->setPrimaryHostName(L"web.example.org");
   Insert(std::make_shared<Node>(L"app", Address(L"10.63.0.5"), 0));
   auto tagged = Insert(std::make_shared<Node>(L"tagged", Address(L"10.63.0.6"), 0));
   tagged->setCustomAttribute(L"otel.id", SharedString(L"Instance-7"), 0, StateChange::IGNORE);
   auto bare = Insert(std::make_shared<Node>(L"bare", Address(L"10.63.0.7"), 0));
   // An empty host name gives the empty "dns" attribute something to equal, so that case shows an
   // empty value is still looked up and not skipped.
   bare->setPrimaryHostName(L"");

   // With a group, the group is the result: "db1-prod" gives "db1". "nohyphen" does not fit the
   // pattern, so the rule yields nothing.
   AddRule(1, 10, "db", "^([^-]+)-", 0);
   // Without a group the matched part is the result: "db1x" gives "db1".
   AddRule(2, 20, "whole", "^db\\d", 0);
   // This pattern does not compile. The case below expects the value "db1" to be used unchanged,
   // not the rule to be dropped.
   AddRule(3, 30, "bad", "(", 0);
   AddRule(4, 40, "dns", "", 1);
   AddRule(5, 50, "ip", "", 2);
   AddRule(6, 60, "id", "", 3, "otel.id");
   AddRule(7, 70, "odd", "", 9);
   ReloadMatchingRules();

   otlp_resource::Resource addresses;
   auto array = addresses.add_attributes();
   array->set_key("ip");
   // The node sought has the second address, so the search must go on after an element that leads
   // to no node.
   for (const char *address : {"127.0.0.1", "10.63.0.5"})
      array->mutable_value()->mutable_array_value()->add_values()->set_string_value(address);

   // The case with both "db" and "ip" shows that a rule without a result hands over to the next:
   // sequence 10 fails on "nohyphen" and sequence 50 finds "app". The last case carries a real
   // node name under an attribute that no rule reads.
   const std::pair<otlp_resource::Resource, const wchar_t *> cases[] = {
       {Resource({{"db", "db1-prod"}}), L"db1"},
       {Resource({{"db", "nohyphen"}}), L"<none>"},
       {Resource({{"whole", "db1x"}}), L"db1"},
       {Resource({{"bad", "db1"}}), L"db1"},
       {Resource({{"dns", "WEB.example.org"}}), L"web"},
       {Resource({{"dns", ""}}), L"bare"},
       {Resource({{"ip", "10.63.0.5"}}), L"app"},
       {Resource({{"ip", "not an address"}}), L"<none>"},
       {addresses, L"app"},
       {Resource({{"id", "instance-7"}}), L"tagged"},
       {Resource({{"odd", "db1"}}), L"<none>"},
       {Resource({{"db", "nohyphen"}, {"ip", "10.63.0.5"}}), L"app"},
       {Resource({{"service.name", "db1"}}), L"<none>"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Matched(c.first), c.second) << c.first.ShortDebugString();
}

TEST_F(OtlpMatchingTest, EmptyTableMatchesNothing)
{
   // The cache test finds this same node once a rule reads host.name, so the miss here comes from
   // the empty table.
   EXPECT_EQ(Matched(Resource({{"host.name", "otlp-node"}})), L"<none>");
}

TEST_F(OtlpMatchingTest, CachedMatchesLiveForTheirTimeToLive)
{
   AddRule(1, 10, "host.name", "", 0);
   ReloadMatchingRules();
   otlp_resource::Resource resource = Resource({{"host.name", "otlp-node"}, {"k", "v"}});
   EXPECT_EQ(Matched(resource), L"otlp-node");

   ExecuteSQL(L"DELETE FROM otlp_matching_rules");
   // LoadMatchingRules takes in the emptied table but leaves cached matches alone, which the next
   // expectation depends on.
   LoadMatchingRules();
   s_now += 299;
   EXPECT_EQ(Matched(resource), L"otlp-node") << "the cached match outlives the rule";
   EXPECT_EQ(Matched(Resource({{"k", "v"}, {"host.name", "otlp-node"}})), L"<none>") << "another order is another resource";
   // The age is now exactly 300 s, so an entry as old as its time to live already counts as
   // expired.
   s_now += 1;
   EXPECT_EQ(Matched(resource), L"<none>") << "expired after 300 s";

   AddRule(1, 10, "host.name", "", 0);
   LoadMatchingRules();
   // The clock stands still from here on, so only the TTL of 0 makes the two lookups below follow
   // the table as it changes.
   ASSERT_TRUE(ConfigWriteStr(L"OTLP.MatchCacheTTL", L"0", true));
   EXPECT_EQ(Matched(resource), L"otlp-node");
   ExecuteSQL(L"DELETE FROM otlp_matching_rules");
   LoadMatchingRules();
   EXPECT_EQ(Matched(resource), L"<none>") << "with a TTL of 0 the rules decide every time";
}
