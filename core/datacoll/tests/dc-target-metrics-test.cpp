// A target's internal metrics and tables: server modules first, then the
// poll timings, then the names the target answers itself; the child and
// condition lookups by name and identifier; the client reads with the right
// each origin needs; the plain target's communication topology.
#include "dc-test-fixture.h"
#include "log-capture.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-classes-condition.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-topology-map-objects.h>

#include <ovrcc.h>
#include <ovtable.h>

#include <string>

namespace
{
// A child whose status is set directly, so that a lookup can expect a fixed number. It is no
// condition, which the tests use to show that ConditionStatus rejects the identifier of another
// kind of object.
class StatusObject : public NetObj
{
 public:
   StatusObject(const wchar_t *objectName, int status)
   {
      setName(objectName);
      m_status = status;
   }
};

// A target that talks only for itself: a node draws its proxies.
class PlainTarget : public DataCollectionTarget
{
 public:
   PlainTarget() : DataCollectionTarget(L"plain", POLL_TYPE_STATUS) {}
};

class TestCondition : public ConditionObject
{
 public:
   TestCondition(const wchar_t *conditionName, int status) : ConditionObject(false)
   {
      setName(conditionName);
      m_status = status;
   }
};

// Answers a single name. DCE_NOT_SUPPORTED tells the target to go on with its own names, so the
// hook must return it for everything it does not know.
int ModuleMetric(DataCollectionTarget *, const wchar_t *metric, wchar_t *value, size_t size)
{
   if (wcscmp(metric, L"Module.Answer") != 0)
      return DCE_NOT_SUPPORTED;
   wcslcpy(value, L"42", size);
   return DCE_SUCCESS;
}

// The new table passes to the caller through result, which hands it out as a shared pointer. For
// other names result stays untouched.
int ModuleTable(DataCollectionTarget *, const wchar_t *name, Table **result)
{
   if (wcscmp(name, L"Module.Table") != 0)
      return DCE_NOT_SUPPORTED;
   *result = new Table();
   (*result)->addColumn(L"NAME");
   return DCE_SUCCESS;
}

class TargetMetricTest : public DataCollectionTest
{
 protected:
   // The module list and the server flag are global and would carry over into later tests, so they
   // are reset here even when a test stops early.
   void TearDown() override
   {
      g_moduleList.clear();
      ClearServerFlag(AF_CHECK_TRUSTED_OBJECTS);
      DataCollectionTest::TearDown();
   }

   std::shared_ptr<NetObj> addChild(const wchar_t *childName, int status)
   {
      auto child = Insert(std::make_shared<StatusObject>(childName, status));
      NetObj::linkObjects(node, child);
      return child;
   }

   // The value, or "rc=<code>" when the metric failed.
   std::wstring metric(const std::wstring &name, size_t size = 256)
   {
      // The buffer is always 256 characters; size is only what the metric is told. A test can thus
      // claim 63, but must not pass more than 256.
      wchar_t buffer[256] = L"";
      DataCollectionError rc = node->getInternalMetric(name.c_str(), buffer, size);
      return (rc == DCE_SUCCESS) ? std::wstring(buffer) : L"rc=" + std::to_wstring(rc);
   }
};
} // namespace

TEST_F(TargetMetricTest, BuiltInNamesAnswerTheStatusOfTheTargetItsChildrenAndConditions)
{
   auto eth0 = addChild(L"eth0", STATUS_MINOR);
   auto other = addChild(L"lo", STATUS_CRITICAL);
   // The condition is not linked to the node: ConditionStatus finds conditions anywhere, while
   // ChildStatus is used here with linked children.
   auto condition = Insert(std::make_shared<TestCondition>(L"cpu-and-disk", STATUS_MAJOR));
   std::wstring conditionId = std::to_wstring(condition->getId());
   std::wstring otherId = std::to_wstring(other->getId());
   // Names are matched without regard to case, as "ETH0" finding eth0 shows, and an argument may
   // be a name or an identifier. A missing child or condition gives rc=2, the same answer as an
   // unknown metric name, and so does a poll type or statistic the target does not have.
   struct Case
   {
      std::wstring name;
      std::wstring expected;
   } cases[] = {
       {L"Status", std::to_wstring(node->getStatus())},
       {L"status", std::to_wstring(node->getStatus())},
       {L"Dummy", L"0"},
       {L"Dummy(1, \"x\")", L"0"},
       {L"ChildStatus(ETH0)", L"2"},
       {L"ChildStatus(" + otherId + L")", L"4"},
       {L"ChildStatus(eth1)", L"rc=2"},
       {L"ConditionStatus(cpu-and-disk)", L"3"},
       {L"ConditionStatus(" + conditionId + L")", L"3"},
       {L"ConditionStatus(" + otherId + L")", L"rc=2"},
       {L"ConditionStatus(missing)", L"rc=2"},
       {L"PollTime.Status.Max", L"0"},
       {L"polltime.routingtable.average", L"0"},
       {L"PollTime.ICMP.Last", L"rc=2"},
       {L"PollTime.Status.Median", L"rc=2"},
       {L"Unknown.Metric", L"rc=2"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(metric(c.name), c.expected) << c.name;
}

TEST_F(TargetMetricTest, AConditionThatDoesNotTrustTheTargetIsNotRead)
{
   auto condition = Insert(std::make_shared<TestCondition>(L"guarded", STATUS_MAJOR));
   // Without this flag the trust list is not consulted, which is why the test above can read its
   // condition freely. With it, an empty list makes the condition look as if it did not exist,
   // rc=2.
   SetServerFlag(AF_CHECK_TRUSTED_OBJECTS);
   EXPECT_EQ(metric(L"ConditionStatus(guarded)"), L"rc=2");
   IntegerArray<uint32_t> trusted;
   trusted.add(node->getId());
   condition->setTrustedObjects(trusted);
   EXPECT_EQ(metric(L"ConditionStatus(guarded)"), L"3");
}

TEST_F(TargetMetricTest, ABufferBelowSixtyFourCharactersFailsEveryInternalMetric)
{
   // The size check comes before any name is looked up: the unknown metric gives rc=5 here, not
   // its usual rc=2. 64 is the smallest size accepted.
   EXPECT_EQ(metric(L"Dummy", 63), L"rc=5");
   EXPECT_EQ(metric(L"Unknown.Metric", 63), L"rc=5");
   EXPECT_EQ(metric(L"Dummy", 64), L"0");
}

TEST_F(TargetMetricTest, ModulesAnswerFirstAndPassOnWhatTheyDoNotSupport)
{
   LogCapture log;
   // The new entry is filled in place. Its name matters because the log lines checked below quote
   // it.
   OVMODULE *module = g_moduleList.addPlaceholder();
   wcslcpy(module->name, L"TESTMOD", MAX_MODULE_NAME);
   module->pfGetInternalMetric = ModuleMetric;
   module->pfGetInternalTable = ModuleTable;

   // The first name is answered by the module. The second is refused by it and falls through to
   // the target's own "Dummy".
   EXPECT_EQ(metric(L"Module.Answer"), L"42");
   EXPECT_EQ(metric(L"Dummy"), L"0");
   EXPECT_TRUE(log.contains(L"Calling GetInternalMetric(\"Module.Answer\") in module TESTMOD"));

   std::shared_ptr<Table> table;
   EXPECT_EQ(node->getInternalTable(L"Module.Table", &table), DCE_SUCCESS);
   ASSERT_NE(table, nullptr);
   EXPECT_EQ(table->getNumColumns(), 1);
   // The log line below shows that the module was asked before the call failed, so the refusal is
   // the module's answer passed on.
   EXPECT_EQ(node->getInternalTable(L"Other.Table", &table), DCE_NOT_SUPPORTED);
   EXPECT_TRUE(log.contains(L"Calling GetInternalTable(\"Other.Table\") in module TESTMOD"));

   // During shutdown modules are not asked, so the name reaches the target itself, which does not
   // know it. The flag is cleared in the test because TearDown does not do it.
   SetServerFlag(AF_SHUTDOWN);
   EXPECT_EQ(metric(L"Module.Answer"), L"rc=2");
   ClearServerFlag(AF_SHUTDOWN);
}

TEST_F(TargetMetricTest, ClientReadsNeedTheOriginsRightAndGetClientCodes)
{
   const uint32_t reader = 7;
   // User 7 gets the read right and nothing more, user 8 has no right at all, and user 0 passes
   // the access checks.
   node->setUserAccess(reader, ACCESS_READ);
   wchar_t buffer[256];
   // Access is decided before the metric is looked up. User 7 is denied any script because reading
   // is not enough for that origin, while user 0 gets through and learns that the script does not
   // exist. For internal metrics reading is enough, and the collection error then becomes a client
   // code: rc=2 turns into RCC_NOT_SUPPORTED.
   struct Case
   {
      int origin;
      uint32_t userId;
      const wchar_t *name;
      uint32_t rcc;
   } cases[] = {
       {DCI_ORIGIN_INTERNAL, reader, L"Dummy", RCC_SUCCESS},
       {DCI_ORIGIN_INTERNAL, reader, L"Unknown.Metric", RCC_NOT_SUPPORTED},
       {DCI_ORIGIN_INTERNAL, 8, L"Dummy", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_SCRIPT, reader, L"any_script", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_SCRIPT, 0, L"no_such_script", RCC_NOT_SUPPORTED},
       {DCI_ORIGIN_WEB_SERVICE, reader, L"no definition", RCC_COMM_FAILURE},
       {DCI_ORIGIN_TRAFFIC_OBSERVER, reader, L"Host.Bytes(1:10.0.0.1)", RCC_NOT_SUPPORTED},
       {DCI_ORIGIN_MODBUS, 0, L"hr:1", RCC_INCOMPATIBLE_OPERATION},
       {DCI_ORIGIN_SSH, 0, L"uptime", RCC_INCOMPATIBLE_OPERATION},
   };
   for (const Case &c : cases)
      EXPECT_EQ(node->getMetricForClient(c.origin, c.userId, c.name, buffer, 256), c.rcc) << c.origin << " " << c.name;

   std::shared_ptr<Table> table;
   EXPECT_EQ(node->getTableForClient(DCI_ORIGIN_SCRIPT, reader, L"any_script", &table), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(node->getTableForClient(DCI_ORIGIN_INTERNAL, reader, L"No.Table", &table), static_cast<uint32_t>(RCC_NOT_SUPPORTED));
   EXPECT_EQ(node->getTableForClient(DCI_ORIGIN_WEB_SERVICE, 0, L"svc:/x", &table), static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   // A non-null dummy pointer, never dereferenced: only with such a start value does the null
   // check below prove that a failing call resets the output.
   StringList *list = reinterpret_cast<StringList *>(1);
   EXPECT_EQ(node->getListForClient(DCI_ORIGIN_INTERNAL, 0, L"Dummy", &list), static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_EQ(list, nullptr);
   EXPECT_EQ(node->getListForClient(DCI_ORIGIN_WEB_SERVICE, 8, L"svc:/x", &list), static_cast<uint32_t>(RCC_ACCESS_DENIED));
}

TEST_F(TargetMetricTest, APlainTargetsTopologyHoldsOnlyItself)
{
   auto target = Insert(std::make_shared<PlainTarget>());
   std::shared_ptr<NetworkMapObjectList> topology = target->buildInternalCommunicationTopology();
   EXPECT_TRUE(topology->isAllowDuplicateLinks());
   ASSERT_EQ(topology->getObjectCount(), 1);
   EXPECT_TRUE(topology->isObjectExist(target->getId()));

   NetworkMapObjectList other;
   // The identifier passed is not the target's own, so the plain target adds nothing, not even
   // itself.
   target->populateInternalCommunicationTopologyMap(&other, target->getId() + 1, false, false);
   EXPECT_EQ(other.getObjectCount(), 0);
}
