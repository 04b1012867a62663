// An item's scripts and macros in real VMs through the server's script
// library: the transformation script and the instance filter as they are
// set, instance filtering by every kind of result, the %{...} macros, the
// instance placeholders and the library scripts an item depends on.
#include "dc-test-fixture.h"

#include "log-capture.h"

#include <ovcore-datacoll-threshold.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovsl-library.h>
#include <ovstrmap.h>
#include <ovstrset.h>

#include <map>
#include <string>

namespace
{
// Exposes the placeholder substitution that instance discovery runs.
class InstanceItem : public CountingItem
{
 public:
   using CountingItem::CountingItem;
   // Takes the item's mutex itself because the test calls expandInstance() from outside the item.
   // The mutex is recursive, so code further down may lock it again on the same thread.
   void substituteInstance()
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      expandInstance();
   }
};

class ItemScriptTest : public DataCollectionTest
{
 protected:
   // Each script was built with the address of m_env, so the scripts leave the server-wide library
   // while the fixture, and m_env with it, still exists. Scripts left behind would also be found
   // by the next test.
   void TearDown() override
   {
      for (uint32_t id : m_scripts)
         GetServerScriptLibrary()->deleteScript(id);
      DataCollectionTest::TearDown();
   }

   void addLibraryScript(const wchar_t *name, const wchar_t *source)
   {
      // The first script gets 1000, the second 1001. m_scripts only grows during a test, so no id
      // repeats.
      uint32_t id = 1000 + static_cast<uint32_t>(m_scripts.size());
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(id, uuid::generate(), name, MemCopyStringW(source), &m_env));
      m_scripts.push_back(id);
   }

   // Instance, then display value and related object, of the filter's result; "null" when it failed.
   std::map<std::wstring, std::wstring> filter(DCObject &item, std::initializer_list<std::pair<const wchar_t *, const wchar_t *>> input)
   {
      StringMap instances;
      for (const auto &instance : input)
         instances.set(instance.first, instance.second);
      std::unique_ptr<StringObjectMap<InstanceDiscoveryData>> result(item.filterInstanceList(&instances));
      std::map<std::wstring, std::wstring> accepted;
      // A null result means the filter failed, an empty one that it ran and rejected everything.
      // The "null" key keeps the two apart when the map is compared with an expected one.
      if (result == nullptr)
      {
         accepted[L"null"] = L"";
         return accepted;
      }
      for (auto entry : *result)
         accepted[entry.key] =
             std::wstring(entry.value->getInstanceName().cstr()) + L"/" + std::to_wstring(entry.value->getRelatedObject());
      return accepted;
   }

   EventRecorder events;

 private:
   OVSL_ServerEnv m_env;
   std::vector<uint32_t> m_scripts;
};

typedef std::map<std::wstring, std::wstring> Accepted;
} // namespace

TEST_F(ItemScriptTest, ATransformationScriptIsCompiledOrReportedAsItIsSet)
{
   auto item = makeItem(L"Agent.Uptime");
   item->setTransformationScript(L"return $1 + 1;");
   EXPECT_NE(item->getCompiledTransformationScript(), nullptr);
   item->setTransformationScript(L" ");
   EXPECT_EQ(item->getCompiledTransformationScript(), nullptr);
   EXPECT_TRUE(item->getTransformationScriptSource().isNull());

   // Source that does not compile is kept as typed but leaves no program. The single event below
   // belongs to this call, so the valid and the blank script posted nothing.
   item->setTransformationScript(L"return (;");
   EXPECT_EQ(item->getCompiledTransformationScript(), nullptr);
   EXPECT_STREQ(item->getTransformationScriptSource(), L"return (;");
   std::vector<PostedEvent> posted = events.events();
   ASSERT_EQ(posted.size(), 1u);
   EXPECT_EQ(posted[0].code, 33u);
   EXPECT_EQ(posted[0].parameterValues[0], String::format(L"DCI::host::%u::TransformationScript", item->getId()));
   EXPECT_EQ(item->getLastScriptErrorReport(), 0);

   item->setInstanceFilter(L"return (;");
   ASSERT_EQ(events.events().size(), 2u);
   EXPECT_EQ(events.events()[1].parameterValues[0], String::format(L"DCI::host::%u::InstanceFilter", item->getId()));
   // A filter without a compiled program acts like no filter at all: the instance passes with its
   // display value unchanged.
   EXPECT_EQ(filter(*item, {{L"1", L"eth0"}}), (Accepted{{L"1", L"eth0/0"}}));
}

TEST_F(ItemScriptTest, TheFilterDecidesEachInstanceByItsResult)
{
   // In an array, a boolean first element decides and a string there is the new instance:
   // ["renamed"] accepts "1" as "renamed" and keeps "eth0". An empty array, or an empty name as in
   // [true, "", "shown"], keeps the instance "1", and a null first element rejects it. Other
   // results count by their truth: 0 and no value reject, "yes" accepts.
   struct Case
   {
      const wchar_t *source;
      Accepted accepted;
   } cases[] = {
       {L"return [true, \"new\" .. $1, \"display\"];", {{L"new1", L"display/0"}}},
       {L"return [false];", {}},
       {L"return [null, \"x\"];", {}},
       {L"return [\"renamed\"];", {{L"renamed", L"eth0/0"}}},
       {L"return [];", {{L"1", L"eth0/0"}}},
       {L"return [true, \"\", \"shown\"];", {{L"1", L"shown/0"}}},
       {L"return 0;", {}},
       {L"return \"yes\";", {{L"1", L"eth0/0"}}},
       {L"return;", {}},
       {L"return $2 == \"eth0\";", {{L"1", L"eth0/0"}}},
   };
   for (const Case &c : cases)
   {
      auto item = makeItem(L"Net.Interface.BytesIn({instance})");
      item->setInstanceFilter(c.source);
      EXPECT_EQ(filter(*item, {{L"1", L"eth0"}}), c.accepted) << std::wstring(c.source);
   }

   auto related = makeItem(L"related");
   related->setInstanceFilter(L"return [true, $1, $2, $targetObject];");
   EXPECT_EQ(filter(*related, {{L"7", L"lo"}}), (Accepted{{L"7", L"lo/" + std::to_wstring(node->getId())}}));

   auto unfiltered = makeItem(L"unfiltered");
   EXPECT_EQ(filter(*unfiltered, {{L"1", L"a"}, {L"2", L"b"}}), (Accepted{{L"1", L"a/0"}, {L"2", L"b/0"}}));
}

TEST_F(ItemScriptTest, AFilterThatFailsForOneInstanceFailsTheWholeList)
{
   LogCapture log;
   auto item = makeItem(L"Net.Interface.BytesIn({instance})");
   // Only instance "3" fails and the other four would be accepted. The result is still null, so
   // the caller gets no partial list that could pass for instances having disappeared.
   item->setInstanceFilter(L"if ($1 == \"3\") return NoSuchFunction(); return true;");
   EXPECT_EQ(filter(*item, {{L"1", L"a"}, {L"2", L"b"}, {L"3", L"c"}, {L"4", L"d"}, {L"5", L"e"}}), (Accepted{{L"null", L""}}));
   EXPECT_TRUE(log.contains(L"filtering script runtime error while processing instance \"3\"")) << log.dump();
   EXPECT_EQ(events.events().size(), 1u);

   auto missingModule = makeItem(L"missing module");
   // This filter fails when it is loaded, before it looks at an instance, and the whole list fails
   // with it. A filter with a syntax error, in contrast, lets the instances through.
   missingModule->setInstanceFilter(L"import Missing::Module; return true;");
   EXPECT_EQ(filter(*missingModule, {{L"1", L"a"}}), (Accepted{{L"null", L""}}));
   EXPECT_TRUE(log.contains(L"all instances removed because filtering script cannot be loaded")) << log.dump();
}

TEST_F(ItemScriptTest, MacrosExpandFromTheOwnerAndLibraryScripts)
{
   // The result holds a macro itself and is expanded again: "id=%{node_id}" ends up as "id="
   // followed by the owner's id.
   addLibraryScript(L"Macros::Inner", L"return \"id=%{node_id}\";");
   addLibraryScript(L"Macros::Fails", L"return NoSuchFunction();");
   auto item = makeItem(L"Agent.Uptime");
   std::wstring ownerId = std::to_wstring(node->getId());
   // Blanks around a macro name are dropped. An unknown macro and a failing or missing script give
   // empty text, while an unclosed macro stays as written and does not stop the one before it.
   struct Case
   {
      const wchar_t *text;
      std::wstring expanded;
   } cases[] = {
       {L"%{node_name}", L"host"},
       {L"on %{ node_name }!", L"on host!"},
       {L"%{node_id}", ownerId},
       {L"%{node_primary_ip}", L"10.7.0.1"},
       {L"a%{no_such_macro}b", L"ab"},
       {L"%{script:Macros::Inner}", L"id=" + ownerId},
       {L"[%{script:Macros::Fails}]", L"[]"},
       {L"[%{script:Macros::Missing}]", L"[]"},
       {L"%{expand:%n}", L"host"},
       {L"%{node_id} %{node_name", ownerId + L" %{node_name"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(std::wstring(item->expandMacros(c.text, 1024).cstr()), c.expanded) << std::wstring(c.text);

   // The script's result names the script again. The expansion must end nevertheless, and does so
   // with the inner macro left as plain text, which makes the output equal to the input.
   addLibraryScript(L"Macros::Self", L"return \"%{script:Macros::Self}\";");
   EXPECT_EQ(std::wstring(item->expandMacros(L"x%{script:Macros::Self}", 1024).cstr()), L"x%{script:Macros::Self}");

   std::wstring longText(300, L'd');
   EXPECT_EQ(item->expandMacros(longText.c_str(), 256).length(), 256u);
   // The count of one also shows that the missing script, the unknown macro and the script naming
   // itself post no event.
   EXPECT_EQ(events.events().size(), 1u) << "the failing script is reported";

   std::shared_ptr<CountingItem> orphan;
   {
      // This scope alone holds the node and the item does not keep it alive, so the owner is gone
      // after the brace. The node macros then give "(error)", %{expand:x} gives empty text.
      auto owner = std::make_shared<Node>(L"gone", Address(L"10.7.0.3"), 0);
      orphan = std::make_shared<CountingItem>(0, L"orphan", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_DEFAULT, nullptr, owner);
   }
   EXPECT_EQ(std::wstring(orphan->expandMacros(L"%{node_id}|%{node_name}|%{node_primary_ip}|%{expand:x}", 1024).cstr()),
             L"(error)|(error)|(error)|");
}

TEST_F(ItemScriptTest, InstancePlaceholdersAreSubstitutedInNameDescriptionAndTag)
{
   InstanceItem item(700, L"If.In({instance})", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, node);
   item.setInstanceDiscoveryData(L"3");
   item.setInstanceName(L"eth0");
   item.setDescription(L"{instance-name}: {instance-value}");
   item.substituteInstance();
   EXPECT_STREQ(item.getName(), L"If.In(3)");
   EXPECT_STREQ(item.getDescription(), L"eth0: 3");
   EXPECT_TRUE(item.getUserTag().isEmpty());
   item.setUserTag(L"tag {instance}");
   // The first run replaced the placeholders in the stored texts, so this one finds only the
   // placeholder in the new tag.
   item.substituteInstance();
   EXPECT_STREQ(item.getUserTag(), L"tag 3");
}

TEST_F(ItemScriptTest, DependenciesNameEveryLibraryScriptOnce)
{
   addLibraryScript(L"Lib::Leaf", L"function f() { return 1; }");
   addLibraryScript(L"Lib::Middle", L"import Lib::Leaf; return Lib::Leaf::f();");
   addLibraryScript(L"Lib::Top", L"import Lib::Middle; import Lib::Leaf; return 1;");
   auto item = makeItem(L"Lib::Top(1, \"a\")", DCI_ORIGIN_SCRIPT, DCI_SCHEDULE_ADVANCED);
   // The list is split at "|" into three schedules. Arguments and entry point are cut off,
   // "Sched::One(2)" to "Sched::One" and "Sched::Two.entry" to "Sched::Two", and the unclosed
   // "%[Broken" adds no name.
   item->setSchedules(new StringList(L"%[Sched::One(2)]|%[Sched::Two.entry]|%[Broken", L"|"));
   item->setTransformationScript(L"import Lib::Leaf; return $1;");
   item->setDescription(L"%{SCRIPT:Desc::Macro} and %{script:Desc::Open");
   item->setRetentionType(DCI_RETENTION_CUSTOM);
   item->setRetention(L"%[Retention::Days]");

   StringSet scripts;
   item->getScriptDependencies(&scripts);
   std::set<std::wstring> names;
   for (const wchar_t *name : scripts)
      names.insert(name);
   // Four of these names were not added to the library: a script is listed because it is referred
   // to, whether or not it exists.
   EXPECT_EQ(names, (std::set<std::wstring>{L"Lib::Top", L"Lib::Middle", L"Lib::Leaf", L"Sched::One", L"Sched::Two", L"Desc::Macro",
                                            L"Retention::Days"}));
}

TEST_F(ItemScriptTest, ThresholdsAddTheScriptMacrosOfTheirValuesAndTheImportsOfTheirScripts)
{
   addLibraryScript(L"Lib::Leaf", L"function f() { return 1; }");
   auto item = makeItem(L"Disk.Free");
   for (const wchar_t *value : {L"%[Limit::Expanded]", L"100"})
   {
      // The value "%[Limit::Expanded]" adds the script's name, the plain "100" adds nothing.
      auto threshold = new Threshold(item.get());
      threshold->setFunction(F_LAST, OP_LE, value);
      item->addThreshold(threshold);
   }
   auto scripted = new Threshold(item.get());
   scripted->setFunction(F_SCRIPT, OP_EQ, L"");
   scripted->setScript(L"import Lib::Leaf; return $1 > 1;");
   item->addThreshold(scripted);

   StringSet scripts;
   item->getScriptDependencies(&scripts);
   std::set<std::wstring> names;
   for (const wchar_t *name : scripts)
      names.insert(name);
   EXPECT_EQ(names, (std::set<std::wstring>{L"Limit::Expanded", L"Lib::Leaf"}));
}
