// The data collection functions called directly on nodes of the object
// store: metrics and thresholds made, changed and removed and then read
// back from the database, a change that fails on its last argument, and
// the checks and references every function on a metric shares.
#include "aikit-fixture.h"
#include "datacoll-functions.h"
#include "persist-test-object.h"

#include <ovcore-classes-container.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-threshold.h>

#include <chrono>
#include <thread>

namespace
{
constexpr uint64_t EDITOR_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_READ_DC_CONFIG;

// Calls go through Ask, which names the test's node and acts as the editor; tests that need
// another user or object use Call directly. Results are checked on the live node and, through
// saveAndLoad, on a second copy read from the database, so a change that reached only memory is
// noticed.
class DataCollectionFunctionTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      node = AddNode(L"dc-web-1");
      editor = NewUser();
      // The grant is per node. A further node that a test adds stays closed to the editor until
      // the test grants rights on it too.
      node->setUserAccess(editor, EDITOR_RIGHTS);
   }
   void TearDown() override
   {
      // saveAndLoad writes real rows, which would otherwise be left for the next test.
      ClearTables({L"items", L"thresholds", L"raw_dci_values", L"dci_schedules", L"dci_access", L"idata"});
      AIKitTest::TearDown();
   }

   // Arguments naming the test's node and, when given, a metric.
   std::string On(const std::string &members = "") const
   {
      // For node 12, On() gives {"object": "12"}, and a metric member is added after a comma. The
      // identifier is sent as text made of digits.
      return "{\"object\": \"" + std::to_string(node->getId()) + "\"" + (members.empty() ? "" : ", " + members) + "}";
   }
   std::string Ask(std::string (*handler)(json_t *, uint32_t), const std::string &members = "") const
   {
      // The temporary argument string lives until Call has returned, so the handler can read it
      // throughout.
      return Call(handler, On(members).c_str(), editor);
   }

   // The number at the end of a result sentence.
   static uint32_t TrailingId(const std::string &text)
   {
      // "with ID 57" stops at the space before 57 and reads 57. A text that does not end in a
      // digit gives 0. For a text of digits only, npos + 1 wraps to 0 and the whole text is read.
      size_t position = text.find_last_not_of("0123456789");
      return static_cast<uint32_t>(strtoul(text.c_str() + position + 1, nullptr, 10));
   }
   uint32_t createMetric(const std::string &members)
   {
      std::string result = Ask(F_CreateMetric, members);
      // A non-fatal check, because the fatal ones return without a value and cannot be used in a
      // function that returns one. After a failure the caller still gets a number, but not one of
      // a new metric.
      EXPECT_EQ(result.rfind("Metric created successfully with ID ", 0), 0u) << result;
      return TrailingId(result);
   }

   std::shared_ptr<DCItem> itemOf(const NetObj &owner, uint32_t itemId) const
   {
      // The static cast is unchecked, so the owner has to be a data collection owner; the tests
      // pass nodes. The dynamic cast gives null for an unknown identifier as well as for a table.
      return std::dynamic_pointer_cast<DCItem>(static_cast<const DataCollectionOwner &>(owner).getDCObjectById(itemId, 0));
   }

   // The node as the syncer saves it and a restart loads it.
   std::shared_ptr<Node> saveAndLoad()
   {
      // Saves the live node first, so anything wrongly left in memory reaches the loaded copy as
      // well. That copy is a separate object under the same identifier and is not inserted into
      // the object store.
      EXPECT_TRUE(SaveInTransaction(*node));
      auto loaded = std::make_shared<Node>();
      PooledConnection hdb;
      // Declared after the connection and so destroyed before it, which keeps the cached
      // statements from outliving the connection they belong to.
      StatementCache cache;
      EXPECT_TRUE(loaded->loadFromDatabase(hdb, node->getId(), cache.slots));
      return loaded;
   }

   static std::vector<std::unique_ptr<Threshold>> thresholdsOf(const DCItem &item)
   {
      std::vector<std::unique_ptr<Threshold>> copies;
      // The callback only lends a reference, so copies are taken. They stay usable after the item
      // is gone, which matters where the item comes from a temporary node.
      item.forEachThreshold([&copies](const Threshold &threshold) { copies.push_back(std::make_unique<Threshold>(threshold, true)); });
      return copies;
   }

   std::shared_ptr<Node> node;
   uint32_t editor = 0;
};
} // namespace

TEST_F(DataCollectionFunctionTest, MetricsAndThresholdsMadeByTheFunctionsAreStored)
{
   std::shared_ptr<Node> proxyNode = AddNode(L"dc-proxy");
   proxyNode->setUserAccess(editor, EDITOR_RIGHTS);
   uint32_t proxy = proxyNode->getId();
   // The arguments mix forms on purpose: numbers as numbers and as text, a status in capitals, a
   // source node by name. The checks after the reload show what each one was turned into.
   uint32_t itemId =
       createMetric(R"("metric": "Disk.Free:/", "origin": "snmp", "dataType": "int64", "pollingInterval": 120, "retentionTime": "30",
                       "deltaCalculation": "averagePerSecond", "sampleCount": "3", "multiplier": 2, "unitName": "B",
                       "transformationScript": "return $1 / 1024;", "status": "DISABLED", "anomalyDetection": "both",
                       "comments": "watched", "userTag": "disk", "sourceNode": "dc-proxy", "snmpPort": 1161,
                       "showOnObjectTooltip": true, "storeChangesOnly": "true")");
   // Finds the metric although the name is written in lower case.
   std::string added = Ask(F_AddThreshold, R"("metric": "disk.free:/", "value": "1000", "function": "average", "operation": "less",
                                             "sampleCount": 2, "repeatInterval": 0, "regenerateOnValueChange": true)");
   EXPECT_EQ(added.rfind("Threshold with ID ", 0), 0u) << added;
   // This sentence ends with the metric's identifier, so TrailingId would return the wrong number.
   // strtoul starts after the prefix and stops at the space behind the threshold's identifier.
   uint32_t thresholdId = static_cast<uint32_t>(strtoul(added.c_str() + strlen("Threshold with ID "), nullptr, 10));
   EXPECT_EQ(added, "Threshold with ID " + std::to_string(thresholdId) + " added to metric " + std::to_string(itemId));
   // By identifier from here on, because an edit below changes the name.
   std::string metric = "\"metric\": \"" + std::to_string(itemId) + "\"";
   std::string threshold = metric + ", \"thresholdId\": " + std::to_string(thresholdId);
   // Only three properties are given; the function, operation and sample count checked later must
   // still be those from the creation.
   EXPECT_EQ(Ask(F_EditThreshold, threshold + R"(, "value": "500", "disabled": true, "deactivationEvent": "SYS_THRESHOLD_REACHED")"),
             "Threshold with ID " + std::to_string(thresholdId) + " on metric " + std::to_string(itemId) + " updated");
   EXPECT_EQ(Ask(F_EditMetric, metric + R"(, "name": "Disk.Free:/data", "systemTag": "sys", "showOnObjectTooltip": false)"),
             "Metric with ID " + std::to_string(itemId) + " updated successfully");

   // The loaded node is a temporary that goes away after this statement; the shared pointer keeps
   // the item itself alive.
   std::shared_ptr<DCItem> stored = itemOf(*saveAndLoad(), itemId);
   ASSERT_NE(stored, nullptr);
   EXPECT_STREQ(stored->getName().cstr(), L"Disk.Free:/data");
   // The description was filled from the name at creation and does not follow the later rename.
   EXPECT_STREQ(stored->getDescription().cstr(), L"Disk.Free:/");
   EXPECT_EQ(stored->getOrigin(), DCI_ORIGIN_SNMP);
   EXPECT_EQ(stored->getDataType(), DCI_DATA_TYPE_INT64);
   // Giving a polling interval is enough to switch the metric from the default schedule to a
   // custom one.
   EXPECT_EQ(stored->getPollingScheduleType(), DCI_SCHEDULE_CUSTOM);
   EXPECT_STREQ(stored->getPollingIntervalSrc().cstr(), L"120");
   EXPECT_STREQ(stored->getRetentionTimeSrc().cstr(), L"30");
   EXPECT_EQ(stored->getDeltaCalculation(), DCM_AVERAGE_PER_SECOND);
   EXPECT_EQ(stored->getSampleCount(), 3);
   EXPECT_EQ(stored->getMultiplier(), 2);
   EXPECT_STREQ(stored->getUnitName().cstr(), L"B");
   EXPECT_STREQ(stored->getTransformationScriptSource().cstr(), L"return $1 / 1024;");
   EXPECT_EQ(stored->getStatus(), ITEM_STATUS_DISABLED);
   EXPECT_STREQ(stored->getComments().cstr(), L"watched");
   EXPECT_STREQ(stored->getUserTag().cstr(), L"disk");
   EXPECT_STREQ(stored->getSystemTag().cstr(), L"sys");
   // The source was given as a name but is kept as the node's identifier.
   EXPECT_EQ(stored->getSourceNode(), proxy);
   EXPECT_EQ(stored->getSnmpPort(), 1161);
   // "both" sets the two anomaly flags together. The tooltip flag was set at creation and cleared
   // by the edit, so its absence shows that a JSON false reaches the database.
   EXPECT_EQ(stored->getFlags() & (DCObject::ANOMALY_DETECTION_IFOREST | DCObject::ANOMALY_DETECTION_AI | DCObject::SHOW_ON_OBJECT_TOOLTIP |
                                   DCObject::STORE_CHANGES_ONLY),
             DCObject::ANOMALY_DETECTION_IFOREST | DCObject::ANOMALY_DETECTION_AI)
       << "only JSON true sets a flag; the text \"true\" clears it";
   std::vector<std::unique_ptr<Threshold>> thresholds = thresholdsOf(*stored);
   ASSERT_EQ(thresholds.size(), 1u);
   EXPECT_EQ(thresholds[0]->getId(), thresholdId);
   EXPECT_EQ(thresholds[0]->getFunction(), F_AVERAGE);
   // "less" means less than or equal, so a value exactly at the limit counts as a match.
   EXPECT_EQ(thresholds[0]->getOperation(), OP_LE);
   EXPECT_STREQ(thresholds[0]->getValue().getString(), L"500");
   EXPECT_EQ(thresholds[0]->getSampleCount(), 2u);
   // An explicit 0 is stored as a value and not taken for an argument left out.
   EXPECT_EQ(thresholds[0]->getRepeatInterval(), 0);
   EXPECT_TRUE(thresholds[0]->isRegenerateOnValueChange());
   EXPECT_TRUE(thresholds[0]->isDisabled());
   EXPECT_EQ(thresholds[0]->getRearmEventCode(), static_cast<uint32_t>(SYS_THRESHOLD_REACHED));

   EXPECT_EQ(Ask(F_DeleteThreshold, threshold),
             "Threshold with ID " + std::to_string(thresholdId) + " deleted from metric " + std::to_string(itemId));
   // The same arguments a second time: the threshold has already left the live metric.
   EXPECT_EQ(Ask(F_DeleteThreshold, threshold), "Error: Threshold not found");
   // The save has to remove the threshold's row too, or the reload would bring it back.
   EXPECT_TRUE(thresholdsOf(*itemOf(*saveAndLoad(), itemId)).empty());

   EXPECT_EQ(Ask(F_DeleteMetric, metric), "Metric with ID " + std::to_string(itemId) + " deleted successfully");
   EXPECT_EQ(itemOf(*node, itemId), nullptr);
   std::wstring count = L"SELECT count(*) FROM items WHERE item_id=" + std::to_wstring(itemId);
   // The row may still be there when F_DeleteMetric returns, so the test polls for it: at most 500
   // rounds of 20 ms, about ten seconds, ending as soon as the count is 0.
   for (int i = 0; (i < 500) && (QueryValue(count.c_str()) != L"0"); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   EXPECT_EQ(QueryValue(count.c_str()), L"0");
   // Only meaningful after the wait above, since a row still present would be loaded again.
   EXPECT_EQ(itemOf(*saveAndLoad(), itemId), nullptr);
}

TEST_F(DataCollectionFunctionTest, AChangeThatFailsOnItsLastArgumentChangesNothing)
{
   uint32_t itemId = createMetric(R"("metric": "CPU.Load", "dataType": "float", "pollingInterval": "60", "unitName": "%")");
   // Every argument here is valid and differs from what the metric has, so whichever one was
   // applied before the failure would show. The metric is addressed by its old name, which works
   // in the next round only if the rename did not happen.
   std::string metric = "\"metric\": \"CPU.Load\", \"pollingInterval\": 300, \"status\": \"disabled\", \"name\": \"Renamed\", "
                        "\"transformationScript\": \"return 1;\", \"snmpPort\": 99, \"storeChangesOnly\": true";
   const struct
   {
      const char *last;
      const char *failure;
   } cases[] = {
       {R"("anomalyDetection": "sometimes")", "Error: Invalid anomaly detection mode specified"},
       {R"("sourceNode": "no-such-proxy-node")", "Error: Source node not found"},
       {R"("deltaCalculation": "wild")",
        "Error: Invalid delta calculation specified. Supported: none, simple, averagePerSecond, averagePerMinute"},
   };
   for (const auto &c : cases)
   {
      EXPECT_EQ(Ask(F_EditMetric, metric + ", " + c.last), c.failure) << c.last;
      // The live item comes first, then one saved and read back, so both memory and database are
      // held to the original values.
      for (const std::shared_ptr<DCItem> &item : {itemOf(*node, itemId), itemOf(*saveAndLoad(), itemId)})
      {
         ASSERT_NE(item, nullptr);
         EXPECT_STREQ(item->getName().cstr(), L"CPU.Load") << c.last;
         EXPECT_STREQ(item->getPollingIntervalSrc().cstr(), L"60") << c.last;
         EXPECT_EQ(item->getStatus(), ITEM_STATUS_ACTIVE) << c.last;
         EXPECT_TRUE(item->getTransformationScriptSource().isEmpty()) << c.last;
         EXPECT_EQ(item->getSnmpPort(), 0) << c.last;
         EXPECT_EQ(item->getFlags() & DCObject::STORE_CHANGES_ONLY, 0u) << c.last;
      }
   }
   // Reads the row itself, without going through the loading code.
   EXPECT_EQ(QueryValue((L"SELECT name FROM items WHERE item_id=" + std::to_wstring(itemId)).c_str()), L"CPU.Load");
}

// A threshold's sample count sizes its metric's value cache: outside 0 to
// the limit it is refused, in a new threshold and in a change of one; the
// ends of the range are taken.
TEST_F(DataCollectionFunctionTest, AThresholdSampleCountOutsideItsRangeIsRefused)
{
   uint32_t itemId = createMetric(R"("metric": "Mem.Free", "dataType": "int64")");
   // The value and function are valid, so a refusal can only come from the sample count added to
   // them.
   std::string metric = "\"metric\": \"" + std::to_string(itemId) + "\", \"value\": \"5\", \"function\": \"average\"";
   std::string added = Ask(F_AddThreshold, metric + R"(, "sampleCount": 3)");
   ASSERT_EQ(added.rfind("Threshold with ID ", 0), 0u) << added;
   std::string threshold = metric + ", \"thresholdId\": " + std::to_string(strtoul(added.c_str() + strlen("Threshold with ID "), nullptr, 10));
   // One below the range, one above its upper end, and one far beyond it.
   for (const char *count : {"-1", "10001", "2000000"})
   {
      std::string sampleCount = std::string(", \"sampleCount\": ") + count;
      EXPECT_EQ(Ask(F_AddThreshold, metric + sampleCount), "Error: Threshold sample count must be between 0 and 10000") << count;
      EXPECT_EQ(Ask(F_EditThreshold, threshold + sampleCount), "Error: Threshold sample count must be between 0 and 10000") << count;
   }
   std::vector<std::unique_ptr<Threshold>> thresholds = thresholdsOf(*itemOf(*node, itemId));
   // Still one threshold with a count of 3: the refused additions left nothing behind and the
   // refused edits did not touch the existing one.
   ASSERT_EQ(thresholds.size(), 1u);
   EXPECT_EQ(thresholds[0]->getSampleCount(), 3u);

   std::string edited = "Threshold with ID " + std::to_string(thresholds[0]->getId()) + " on metric " + std::to_string(itemId) + " updated";
   // Each round also adds a threshold, so the metric ends with three. The edited one stays first
   // in the list, which is why index 0 is checked.
   for (uint32_t count : {0u, 10000u})
   {
      std::string sampleCount = ", \"sampleCount\": " + std::to_string(count);
      EXPECT_EQ(Ask(F_AddThreshold, metric + sampleCount).rfind("Threshold with ID ", 0), 0u) << count;
      EXPECT_EQ(Ask(F_EditThreshold, threshold + sampleCount), edited) << count;
      EXPECT_EQ(thresholdsOf(*itemOf(*node, itemId))[0]->getSampleCount(), count);
   }
}

// The node that collects for a metric is named exactly and needs what the
// metric's own object needs, whichever function names it and however.
TEST_F(DataCollectionFunctionTest, ASourceNodeIsNamedExactlyAndNeedsTheRightsOfTheMetricsObject)
{
   std::shared_ptr<Node> usable = AddNode(L"dc-usable-proxy");
   // Reading and modifying are enough for a source node; the right to read the data collection
   // configuration is left out here to show that it is not required.
   usable->setUserAccess(editor, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   std::shared_ptr<Node> readable = AddNode(L"dc-readable-proxy");
   readable->setUserAccess(editor, OBJECT_ACCESS_READ);
   std::shared_ptr<Node> writable = AddNode(L"dc-writable-proxy");
   // The right to modify without the right to read is refused as well, so neither of the two is
   // enough alone.
   writable->setUserAccess(editor, OBJECT_ACCESS_MODIFY);
   std::shared_ptr<Node> hidden = AddNode(L"dc-hidden-proxy");
   // The editor has full rights on the container, so its refusal is due to its type and not to
   // access.
   auto box = Insert(std::make_shared<Container>(L"dc-proxy-box"));
   box->setUserAccess(editor, EDITOR_RIGHTS);
   auto id = [](const NetObj &object) { return std::to_string(object.getId()); };
   const std::string denied = "Error: Access denied";
   const std::string notFound = "Error: Source node not found";
   struct Case
   {
      std::string reference;
      uint32_t source; // 0: refused with a text that starts as below
      // Compared as the beginning of the answer, so a case may give just the fixed part when more
      // text can follow.
      std::string refusal;
   } cases[] = {
       {"dc-usable-proxy", usable->getId(), ""},
       {"DC-Usable-Proxy", usable->getId(), ""},
       {id(*usable), usable->getId(), ""},
       {"dc-usable-prox", 0, notFound + ": no object is named exactly \"dc-usable-prox\"; candidates: \"dc-usable-proxy\""},
       {"dc-readable-proxy", 0, denied},
       {id(*readable), 0, denied},
       {"dc-writable-proxy", 0, denied},
       {"dc-hidden-proxy", 0, denied},
       {id(*hidden), 0, denied},
       {id(*box), 0, notFound},
       {"", 0, notFound},
   };
   // One metric is edited in all the rounds, while the creation in the loop tries to make a new
   // one each time.
   uint32_t itemId = createMetric(R"("metric": "Edited.Through")");
   for (const Case &c : cases)
   {
      std::string source = "\"sourceNode\": \"" + c.reference + "\"";
      std::string created = Ask(F_CreateMetric, R"("metric": "Created.Through", )" + source);
      std::string edited = Ask(F_EditMetric, "\"metric\": \"" + std::to_string(itemId) + "\", " + source);
      if (c.source == 0)
      {
         EXPECT_EQ(created.substr(0, c.refusal.size()), c.refusal) << c.reference << ": " << created;
         // Creating and editing must refuse a reference in the same words. The empty reference is
         // left out, and for it only the unchanged source is checked.
         if (!c.reference.empty())
            EXPECT_EQ(edited, created) << c.reference;
         // This also covers the cases that name these two nodes themselves: a denial must not
         // repeat the name.
         EXPECT_EQ(created.find("dc-hidden-proxy"), std::string::npos) << "never offered: " << created;
         EXPECT_EQ(created.find("dc-writable-proxy"), std::string::npos) << "never offered: " << created;
         // Holds because a successful round ends by resetting the source; otherwise an earlier
         // accepted node would still be set here.
         EXPECT_EQ(itemOf(*node, itemId)->getSourceNode(), 0u) << c.reference;
         continue;
      }
      ASSERT_EQ(created.rfind("Metric created successfully with ID ", 0), 0u) << c.reference << ": " << created;
      EXPECT_EQ(itemOf(*node, TrailingId(created))->getSourceNode(), c.source) << c.reference;
      EXPECT_EQ(edited, "Metric with ID " + std::to_string(itemId) + " updated successfully") << c.reference;
      EXPECT_EQ(itemOf(*node, itemId)->getSourceNode(), c.source) << c.reference;
      // "none" clears the source. Three rounds in a row use the same node, so without the reset
      // the second and third edits would pass even if they did nothing.
      EXPECT_EQ(Ask(F_EditMetric, "\"metric\": \"" + std::to_string(itemId) + "\", \"sourceNode\": \"none\""),
                "Metric with ID " + std::to_string(itemId) + " updated successfully");
   }
   std::unique_ptr<SharedObjectArray<DCObject>> items(node->getAllDCObjects(0));
   int made = 0;
   for (int i = 0; i < items->size(); i++)
      made += items->get(i)->getName().equals(L"Created.Through") ? 1 : 0;
   // Three references are accepted, by name, by name in other letter case and by identifier.
   // Metrics may share a name, so each of them left its own Created.Through.
   EXPECT_EQ(made, 3) << "a refused source leaves no metric behind";
}

TEST_F(DataCollectionFunctionTest, ChecksComeInTheirOrder)
{
   // May read the node but not its data collection configuration, which is enough for a denial in
   // F_GetThresholds and F_DeleteMetric.
   uint32_t reader = NewUser();
   node->setUserAccess(reader, OBJECT_ACCESS_READ);
   // The editor's full rights let the call pass the access check and reach the one for the kind of
   // object.
   auto box = Insert(std::make_shared<Container>(L"dc-box"));
   box->setUserAccess(editor, EDITOR_RIGHTS);
   auto table = new DCTable(CreateUniqueId(IDG_ITEM), L"Disks", DCI_ORIGIN_PUSH, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                            nullptr, node, L"disks");
   ASSERT_TRUE(node->addDCObject(table, false, false));
   uint32_t itemId = createMetric(R"("metric": "Agent.Uptime", "dataType": "uint32")");
   // If the first metric has identifier 57, this one is named "57x", which tells a lookup by
   // number from a lookup by name further down.
   uint32_t digitsNamed = createMetric("\"metric\": \"" + std::to_string(itemId) + "x\"");
   std::string nodeId = std::to_string(node->getId());
   std::string id = std::to_string(itemId);

   // Some cases are wrong in two ways, and the expected text shows which check comes first. An
   // unknown object with origin "pigeon" reports the origin, so F_CreateMetric checks that before
   // it looks for the object. A threshold identifier of "0x0" is read as zero and treated as not
   // given.
   const struct
   {
      std::string (*handler)(json_t *, uint32_t);
      std::string arguments;
      uint32_t user;
      std::string expected;
   } cases[] = {
       {F_GetThresholds, R"({"object": ")" + nodeId + R"("})", editor, "Error: Metric name or ID must be provided"},
       {F_GetThresholds, R"({"object": ")" + nodeId + R"(", "metric": ""})", editor, "Error: Metric name or ID must be provided"},
       {F_GetThresholds, R"({"object": "no-such-object-at-all", "metric": "x"})", editor, "Error: Object not found"},
       {F_GetThresholds, R"({"object": ")" + nodeId + R"(", "metric": "Agent.Uptime"})", reader, "Error: Access denied"},
       {F_GetThresholds, R"({"object": "dc-box", "metric": "x"})", editor, "Error: Object is not a data collection target"},
       {F_DeleteMetric, R"({"object": ")" + nodeId + R"(", "metric": "Agent.Uptime"})", reader, "Error: Access denied"},
       {F_GetThresholds, R"({"object": ")" + nodeId + R"(", "metric": "No.Such"})", editor, "Error: Metric not found"},
       {F_GetThresholds, R"({"object": ")" + nodeId + R"(", "metric": "Disks"})", editor, "Error: Object is not a data collection item"},
       {F_GetThresholds, R"({"object": ")" + nodeId + R"(", "metric": ")" + id + R"("})", editor, "[]"},
       {F_EditThreshold, R"({"object": ")" + nodeId + R"(", "metric": ")" + id + R"(", "thresholdId": "0x0"})", editor,
        "Error: Threshold ID must be provided"},
       {F_EditThreshold, R"({"object": ")" + nodeId + R"(", "metric": ")" + id + R"(", "thresholdId": 77})", editor,
        "Error: Threshold not found"},
       {F_AddThreshold, R"({"object": ")" + nodeId + R"(", "metric": ")" + id + R"("})", editor, "Error: Threshold value must be provided"},
       {F_AddThreshold, R"({"object": ")" + nodeId + R"(", "metric": ")" + id + R"(", "value": "1", "function": "median"})", editor,
        "Error: Invalid threshold function specified. Supported: last, average, sum, meanDeviation, absoluteDeviation, diff, error, "
        "script, "
        "anomaly"},
       {F_CreateMetric, R"({"object": "no-such-object-at-all", "metric": "x", "origin": "pigeon"})", editor,
        "Error: Invalid origin specified. Supported: agent, snmp, script, ssh, push, websvc, driver, mqtt, modbus, internal, winperf, "
        "smclp, "
        "ethernetip, cloud, otlp, trafficobserver, netconf, computed"},
       {F_CreateMetric, R"({"object": ")" + nodeId + R"(", "metric": "x", "sourceNode": "no-such-proxy"})", editor,
        "Error: Source node not found"},
       {F_EditMetric, R"({"object": ")" + nodeId + R"(", "metric": ")" + id + R"(", "pollingInterval": [1]})", editor,
        "Error: Invalid polling interval value"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Call(c.handler, c.arguments.c_str(), c.user), c.expected) << c.arguments;

   // Digits name the item by identifier; a letter after them makes a name.
   JsonDocument byId = CallJson(F_GetMetricDetails, On("\"metric\": \"" + id + "\"").c_str(), editor);
   EXPECT_EQ(Text(byId.get(), "name"), "Agent.Uptime");
   JsonDocument byName = CallJson(F_GetMetricDetails, On("\"metric\": \"" + id + "X\"").c_str(), editor);
   // Asked for with a capital X although the name ends in a small one, so the lookup by name
   // ignores letter case here too.
   EXPECT_EQ(json_integer_value(json_object_get(byName.get(), "id")), digitsNamed);

   JsonDocument tableDetails = CallJson(F_GetMetricDetails, On(R"("metric": "disks")").c_str(), editor);
   EXPECT_EQ(Text(tableDetails.get(), "type"), "table");
   // Jansson returns null for a key that is absent, so a table's details leave these members out
   // altogether; a JSON null would be a non-null pointer.
   EXPECT_EQ(json_object_get(tableDetails.get(), "dataType"), nullptr);
   EXPECT_EQ(json_object_get(tableDetails.get(), "thresholdCount"), nullptr);
   EXPECT_EQ(Text(byId.get(), "pollingInterval"), "default");
   EXPECT_EQ(Text(byId.get(), "anomalyDetection"), "none");
   EXPECT_EQ(json_integer_value(json_object_get(byId.get(), "thresholdCount")), 0);

   std::string threshold = Ask(F_AddThreshold, "\"metric\": \"" + id + "\", \"value\": \"5\"");
   // The text is cut before " added", since the full sentence ends with the metric's identifier:
   // "Threshold with ID 12 added to metric 57" becomes "Threshold with ID 12" and yields 12.
   std::string thresholdId = std::to_string(TrailingId(threshold.substr(0, threshold.find(" added"))));
   // The two identifiers only say which threshold is meant, so a call with nothing else is refused
   // and does not count as a successful empty change.
   EXPECT_EQ(Ask(F_EditThreshold, "\"metric\": \"" + id + "\", \"thresholdId\": " + thresholdId),
             "Error: No threshold properties specified to change");
   JsonDocument all = CallJson(F_GetObjectThresholds, On().c_str(), editor);
   ASSERT_EQ(json_array_size(all.get()), 1u);
   // Only the value was given; the last value, one sample and "greater than or equal" are the
   // defaults.
   EXPECT_EQ(Text(json_array_get(all.get(), 0), "condition"), "last(1) >= 5");
   EXPECT_EQ(Text(json_array_get(all.get(), 0), "activationEvent"), "SYS_THRESHOLD_REACHED");

   // Only the filter's text narrows the list, in any letter case.
   EXPECT_EQ(json_array_size(CallJson(F_GetMetrics, On(R"("filter": "")").c_str(), editor).get()), 3u);
   // The list without a filter has three entries, the two items and the table; this text fits only
   // Agent.Uptime.
   EXPECT_EQ(json_array_size(CallJson(F_GetMetrics, On(R"("filter": "UPTIME")").c_str(), editor).get()), 1u);
}
