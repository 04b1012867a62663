// Item search below an object, and the export of collected data: the
// preview of what a request selects, the start with its checks, the
// archive the task wrote as Python's zipfile, hashlib and csv read it (the
// object inventory and the hourly tier too), the anonymised form with its
// mapping file, and who may fetch them.
#include "dc-read-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-tables.h>
#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-dc-services-export.h>
#include <ovcore-dc-services.h>
#include <ovcore-nodes-node.h>
#include <ovcore-security-system-rights.h>

#include <ovbgtask.h>
#include <ovdirs.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace
{
// Stored samples, buckets and events are placed relative to this instant. It is a whole number of
// seconds, so BASE_TIME / 1000 loses nothing where a table holds seconds, and it lies far enough
// in the past for offsets of two months to stay before now.
constexpr int64_t BASE_TIME = 1700000000000; // ms

// Reads the item id as the second field of each fixed-size record: record 0 has it at
// VID_LIST_BASE + 1, record 1 one LAST_VALUE_RECORD_SIZE further on. The set drops order and
// duplicates, so callers check which items came back, not how often or in what sequence.
std::set<uint32_t> FoundItems(const OVCPMessage &reply)
{
   std::set<uint32_t> ids;
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_NUM_ITEMS); i++)
      ids.insert(reply.getFieldAsUInt32(VID_LIST_BASE + i * DCObject::LAST_VALUE_RECORD_SIZE + 1));
   return ids;
}
// Whether the session audited a record of that outcome whose text begins with the given one.
bool Audited(const RecordingClientSession &session, bool success, const std::wstring &text)
{
   // rfind with position 0 can match only at the very start, so it works as a prefix test. Callers
   // can stop their text before parts that vary from run to run, such as a task id or the period.
   for (const RecordedAuditRecord &record : session.audit())
      if ((record.success == success) && (record.text.rfind(text, 0) == 0))
         return true;
   return false;
}
} // namespace

// Builds a small tree for one restricted user: a container with a readable node of three items and
// a hidden node of one. Tests send requests as that user and store samples straight into the
// database. For an export they then poll the background task until it ends, read the archive
// through Python and mark the files as downloaded, which releases them.
class DciSearchExportTest : public DataReadRequestTest
{
 protected:
   void SetUp() override
   {
      DataReadRequestTest::SetUp();
      // A pool already registered under this name is used as it is. mainPool then stays null,
      // which tells TearDown that the pool is not the fixture's to destroy.
      if (ThreadPoolGetByName(L"MAIN") == nullptr)
         mainPool = ThreadPoolCreate(L"MAIN", 1, 2);
      // Rows left by an earlier test would otherwise be able to enter the sample counts and the
      // exact archive comparison.
      ClearTables({L"idata"});
      // Widens character by character, which is right for a plain ASCII path.
      std::wstring data(folder.begin(), folder.end());
      // Set before the export code is initialised, because the tests expect the archives in the
      // "export" directory below this folder.
      SetOrvaneDataDirectory(data.c_str());
      InitDataExport();
      container = Insert(std::make_shared<Container>(L"racks"));
      node = Insert(std::make_shared<Node>(L"readable", Address(L"10.60.0.1"), 0));
      hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.60.0.2"), 0));
      NetObj::linkObjects(container, node);
      NetObj::linkObjects(container, hidden);
      // The three items of the readable node differ in what can match them: cpu and temperature
      // share "CPU" in the description, but temperature has an empty tag. Text search therefore
      // finds both, while a tag pattern finds only cpu.
      cpu = AddDescribed(node, L"CPU usage", L"cpu");
      memory = AddDescribed(node, L"Memory free", L"mem");
      temperature = AddDescribed(node, L"CPU temperature", L"");
      // Has the same tag as cpu and a similar description, so a missing access check would show up
      // as an extra result in both the search and the tag selection.
      hiddenCpu = AddDescribed(hidden, L"CPU load", L"cpu");
      reader = userSession();
      container->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
      node->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
      // The entry is set to no rights on the node itself, although its parent container is
      // readable. The tests rely on this to tell access to a container from access to what is
      // below it.
      hidden->setUserAccess(reader->getUserId(), 0);
   }
   void TearDown() override
   {
      ClearTables({L"idata"});
      SetOrvaneDataDirectory(nullptr);
      // Only a pool created in SetUp is destroyed, and this happens before the base fixture takes
      // down what the pool's tasks may have used.
      if (mainPool != nullptr)
         ThreadPoolDestroy(mainPool);
      DataReadRequestTest::TearDown();
   }

   // Creates a float item whose description is also its name, which is why exported rows show the
   // same text twice, as in "CPU usage|CPU usage". The raw pointer is handed to the target, and
   // the item is then looked up by id so that tests hold the target's own shared object.
   static std::shared_ptr<DCObject> AddDescribed(const std::shared_ptr<DataCollectionTarget> &target, const wchar_t *description,
                                                 const wchar_t *tag)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), description, DCI_ORIGIN_PUSH, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, target);
      item->setDescription(description);
      item->setSystemTag(tag);
      EXPECT_TRUE(target->addDCObject(item, false, false));
      return target->getDCObjectById(item->getId(), 0);
   }

   // Writes rows directly into the shared idata table, one minute apart from BASE_TIME on. Three
   // values thus get BASE_TIME, BASE_TIME + 60000 and BASE_TIME + 120000. Raw and converted value
   // are the same text.
   void storeValues(const std::shared_ptr<DCObject> &item, std::initializer_list<const wchar_t *> values)
   {
      int64_t timestamp = BASE_TIME;
      for (const wchar_t *value : values)
      {
         ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(item->getId()) + L"," + std::to_wstring(timestamp) +
                     L",'" + value + L"','" + value + L"')")
                        .c_str());
         timestamp += 60000;
      }
   }

   // An export request of the raw tier from before the stored values to an hour ahead.
   static std::function<void(OVCPMessage &)> ExportOf(std::vector<std::pair<uint32_t, uint32_t>> items,
                                                      std::vector<const wchar_t *> tags = {},
                                                      std::function<void(OVCPMessage &)> more = nullptr)
   {
      // The arguments are copied into the returned function, so it can be used after this call
      // ends. The tags are copied as pointers only, so their text must live as long as the
      // function; string literals do.
      return [=](OVCPMessage &msg)
      {
         // One second before the first stored value. Tests that place data at the edge of the
         // period derive the same start as BASE_TIME - 1000.
         msg.setField(VID_TIME_FROM, BASE_TIME - 1000);
         msg.setField(VID_TIME_TO, Timestamp::now().asMilliseconds() + 3600000);
         // 1 asks for the raw tier; the hourly test replaces it with 2.
         msg.setField(VID_DATA_FORMAT, static_cast<int16_t>(1));
         msg.setField(VID_NUM_TAGS, static_cast<int32_t>(tags.size()));
         for (size_t i = 0; i < tags.size(); i++)
            msg.setField(VID_EXPORT_TAGS_BASE + static_cast<uint32_t>(i), tags[i]);
         msg.setField(VID_NUM_ITEMS, static_cast<int32_t>(items.size()));
         for (size_t k = 0; k < items.size(); k++)
         {
            // Each item takes two consecutive fields, owner id and then item id. The second pair
            // (k = 1) goes to VID_ITEM_LIST + 2 and + 3.
            msg.setField(VID_ITEM_LIST + 2 * static_cast<uint32_t>(k), items[k].first);
            msg.setField(VID_ITEM_LIST + 2 * static_cast<uint32_t>(k) + 1, items[k].second);
         }
         // Runs last so that it can replace a field set above as well as add one. The refusal
         // cases depend on this to spoil a single field of an otherwise valid request.
         if (more)
            more(msg);
      };
   }

   // The task's state once it has finished, or its last state after ten seconds.
   BackgroundTaskState finishedState(RecordingClientSession &s, uint64_t taskId)
   {
      // The export runs in the background, so its state has to be polled. The steady clock keeps
      // the limit at ten seconds even if the system time is changed meanwhile.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int16_t state = 0;
      // The state is asked for at least once. After the deadline the last state is returned, so a
      // stuck task fails the caller's comparison with COMPLETED instead of hanging the test.
      do
      {
         auto reply = request(s, CMD_GET_BACKGROUND_TASK_STATE, 0, [&](OVCPMessage &msg) { msg.setField(VID_TASK_ID, taskId); });
         EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
         state = reply->getFieldAsInt16(VID_STATE);
         // FAILED ends the wait too, since the state will not become COMPLETED after it.
         if ((state == static_cast<int16_t>(BackgroundTaskState::COMPLETED)) ||
             (state == static_cast<int16_t>(BackgroundTaskState::FAILED)))
            break;
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } while (std::chrono::steady_clock::now() < deadline);
      return static_cast<BackgroundTaskState>(state);
   }

   // Starts the export, waits for its task to complete and reads its record; false on any step's failure.
   bool completedExport(uint32_t rootId, const std::function<void(OVCPMessage &)> &fill, uint64_t *taskId, DataExportInfo *info)
   {
      // Sent as the reader, who thereby becomes the export's owner and the one allowed to fetch
      // it.
      auto reply = request(*reader, CMD_EXPORT_DCI_DATA, rootId, fill);
      if (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS)
         return false;
      *taskId = reply->getFieldAsUInt64(VID_TASK_ID);
      // The record is read only after the task has completed; && skips the lookup otherwise,
      // leaving info untouched.
      return (finishedState(*reader, *taskId) == BackgroundTaskState::COMPLETED) && GetDataExportInfo(*taskId, info);
   }

   // What Python reads of the archive: the entry names in order, whether
   // every digest of the manifest matches its entry, the manifest's
   // "serverId" and counts, then each CSV entry's rows as Python's csv
   // module parses them, one "entry: field|field|..." line per row.
   std::string archiveAsPython(const String &path)
   {
      std::string script = folder + "/read-archive.py";
      // The temporary stream is destroyed at the end of this statement, which flushes and closes
      // the script before Python is started on it. The script also asserts that lines end in a
      // bare line feed, and newline='' keeps the csv module from having line ends translated
      // before it sees them.
      std::ofstream(script) << "import sys, zipfile, hashlib, json, csv, io\n"
                               "z = zipfile.ZipFile(sys.argv[1])\n"
                               "names = z.namelist()\n"
                               "print(' '.join(names))\n"
                               "m = json.loads(z.read('manifest.json'))\n"
                               "ok = all(hashlib.sha256(z.read(f['name'])).hexdigest() == f['sha256'] for f in m['files'].values())\n"
                               "print('digests', ok, len(m['files']), 'serverId', m['serverId'], 'metrics', m['metricCount'],\n"
                               "      'samples', m['sampleCount'], 'skipped', m['skippedCount'])\n"
                               "for n in names:\n"
                               "   if n.endswith('.csv'):\n"
                               "      text = z.read(n).decode('utf-8')\n"
                               "      assert '\\r' not in text and text.endswith('\\n')\n"
                               "      for row in csv.reader(io.StringIO(text, newline='')):\n"
                               "         print(n + ': ' + '|'.join(row))\n";
      // Error output is merged into the result, so a Python traceback, for instance from a failed
      // assert or a missing manifest, appears in the text the test compares and prints.
      std::string command = "python3 " + script + " '" + std::string(path.cstr(), path.cstr() + path.length()) + "' 2>&1";
      std::string output;
      FILE *pipe = popen(command.c_str(), "r");
      char buffer[4096];
      // A line longer than the buffer arrives in several pieces that are simply appended. If the
      // pipe could not be opened, the output stays empty and the expected text is not found.
      while ((pipe != nullptr) && (fgets(buffer, sizeof(buffer), pipe) != nullptr))
         output += buffer;
      if (pipe != nullptr)
         pclose(pipe);
      return output;
   }

   // Converts one character at a time, so it suits only ASCII text such as GUIDs, hexadecimal
   // numbers and paths made from them.
   static std::string Narrowed(const String &text) { return std::string(text.cstr(), text.cstr() + text.length()); }

   // A file that cannot be opened gives an empty string, so a search for expected content fails
   // rather than the read.
   static std::string FileText(const String &path)
   {
      std::ifstream file(std::string(path.cstr(), path.cstr() + path.length()));
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
   }

   // Set only if this fixture created the pool; null means there is nothing to destroy.
   ThreadPool *mainPool = nullptr;
   std::shared_ptr<Container> container;
   std::shared_ptr<Node> node;
   std::shared_ptr<Node> hidden;
   std::shared_ptr<DCObject> cpu;
   std::shared_ptr<DCObject> memory;
   std::shared_ptr<DCObject> temperature;
   std::shared_ptr<DCObject> hiddenCpu;
   // The restricted user: read access to the container and node, none to hidden.
   std::unique_ptr<RecordingClientSession> reader;
};

TEST_F(DciSearchExportTest, ASearchFindsTheMatchingItemsOfReadableTargetsOnly)
{
   struct Case
   {
      const wchar_t *query; // null: no search text at all
      uint32_t objectId;
      std::set<uint32_t> found;
   };
   // "cpu" finds "CPU usage" and "CPU temperature", so case does not matter and an empty tag is no
   // obstacle. "CPU load" on the hidden node would match too, but is dropped without an error. The
   // "free" case starts at the node itself rather than at its container. Without a query, the
   // readable items are returned unfiltered.
   const Case cases[] = {
       {L"cpu", container->getId(), {cpu->getId(), temperature->getId()}},
       {L"CPU usage", container->getId(), {cpu->getId()}},
       {L"free", node->getId(), {memory->getId()}},
       {nullptr, container->getId(), {cpu->getId(), memory->getId(), temperature->getId()}},
       {L"disk", container->getId(), {}},
   };
   // A search that finds nothing, such as "disk", is still a success with an empty list.
   for (const Case &c : cases)
   {
      auto reply = request(*reader, CMD_FIND_DCI, c.objectId,
                           [&](OVCPMessage &msg)
                           {
                              if (c.query != nullptr)
                                 msg.setField(VID_SEARCH_QUERY, c.query);
                           });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      EXPECT_EQ(FoundItems(*reply), c.found) << (c.query != nullptr ? c.query : L"(none)");
   }

   auto empty = Insert(std::make_shared<Container>(L"empty"));
   // A container with nothing below it gives a count of zero.
   EXPECT_EQ(request(CMD_FIND_DCI, empty->getId())->getFieldAsUInt32(VID_NUM_ITEMS), 0u);
   // Naming an unreadable object as the root is refused outright, whereas the same object below a
   // readable root is passed over silently.
   EXPECT_EQ(request(*reader, CMD_FIND_DCI, hidden->getId())->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(request(*reader, CMD_FIND_DCI, 999999)->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
}

TEST_F(DciSearchExportTest, TheSelectionTakesExplicitItemsAloneOrTaggedOnesUnderTheRootSortedAndCounted)
{
   // This item and the table below have tags that match the "cpu" patterns but data that cannot be
   // exported. They serve to show that such matches are counted as rejected.
   auto text = AddItem(node, L"status");
   text->setSystemTag(L"cpu-text");
   auto table = AddTable(node, L"processes");
   table->setSystemTag(L"cpu-table");
   uint32_t n = node->getId();
   struct Case
   {
      const char *what;
      uint32_t rootId;
      std::vector<std::pair<uint32_t, uint32_t>> items;
      std::vector<const wchar_t *> tags;
      std::vector<uint32_t> selected;
      int32_t rejected;
   };
   // "CP*" matches the tags cpu, cpu-text and cpu-table: cpu is taken, the other two give the
   // count 2, and the hidden node's item is not counted. Of the seven explicit pairs, cpu and
   // twice memory remain. The four rejected are the hidden item, the unknown item, the unknown
   // owner and the text item, so an unreadable owner does count here. With "*", the untagged
   // temperature item is neither taken nor counted.
   const Case cases[] = {
       {"tags under the root: unreadable owners left out, text and table items counted", container->getId(), {}, {L"CP*"},
        {cpu->getId()}, 2},
       {"explicit items win over tags, sorted, duplicates kept", container->getId(),
        {{n, memory->getId()}, {hidden->getId(), hiddenCpu->getId()}, {n, 999999}, {999999, cpu->getId()}, {n, memory->getId()},
         {n, cpu->getId()}, {n, text->getId()}},
        {L"cpu"},
        {cpu->getId(), memory->getId(), memory->getId()},
        4},
       {"no patterns select nothing", container->getId(), {}, {}, {}, 0},
       {"an item without a tag matches no pattern", n, {}, {L"*"}, {cpu->getId(), memory->getId()}, 2},
   };
   for (const Case &c : cases)
   {
      auto reply = request(*reader, CMD_GET_DCI_DATA_EXPORT_METRICS, c.rootId, ExportOf(c.items, c.tags));
      ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << c.what;
      std::vector<uint32_t> selected;
      // Each metric record spans FIELD_COUNT fields with the item id at offset 1. A vector is
      // used, since order and duplicates are part of what is checked.
      for (uint32_t i = 0; i < reply->getFieldAsUInt32(VID_NUM_ITEMS); i++)
         selected.push_back(reply->getFieldAsUInt32(VID_ITEM_LIST + i * DataExportMetricInfo::FIELD_COUNT + 1));
      EXPECT_EQ(selected, c.selected) << c.what;
      // VID_NUM_RECORDS carries the number of rejected items, not that of the selected ones.
      EXPECT_EQ(reply->getFieldAsInt32(VID_NUM_RECORDS), c.rejected) << c.what;
   }
   // With a single item asked for, the first record starts right at VID_ITEM_LIST, and the offsets
   // below are positions within that record.
   auto reply = request(*reader, CMD_GET_DCI_DATA_EXPORT_METRICS, node->getId(), ExportOf({{n, cpu->getId()}}));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_ITEM_LIST), n);
   EXPECT_EQ(FieldText(*reply, VID_ITEM_LIST + 2), L"cpu");
   EXPECT_EQ(FieldText(*reply, VID_ITEM_LIST + 4), L"CPU usage");
   EXPECT_EQ(reply->getFieldAsInt16(VID_ITEM_LIST + 6), DCI_ORIGIN_PUSH);
   EXPECT_EQ(reply->getFieldAsInt16(VID_ITEM_LIST + 7), DCI_DATA_TYPE_FLOAT);
   EXPECT_EQ(reply->getFieldAsInt16(VID_ITEM_LIST + 8), 1) << "raw";
}

TEST_F(DciSearchExportTest, AnExportWritesTheCatalogsSamplesAndManifestIntoAPrivateArchive)
{
   // Three values and one make the four samples expected below. The hidden item has a value too,
   // which would raise the count if it got into the archive.
   storeValues(cpu, {L"10", L"20.5", L"30"});
   storeValues(memory, {L"1.25"});
   storeValues(hiddenCpu, {L"99"});
   // Root 0 is accepted because explicit items are given. Memory is named before cpu, while the
   // archive is expected to list cpu first, so the request's order does not decide the output.
   auto reply = request(*reader, CMD_EXPORT_DCI_DATA, 0, ExportOf({{node->getId(), memory->getId()}, {node->getId(), cpu->getId()}}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint64_t taskId = reply->getFieldAsUInt64(VID_TASK_ID);
   ASSERT_EQ(finishedState(*reader, taskId), BackgroundTaskState::COMPLETED);
   // The compared text stops at "period " because the end of the period depends on the current
   // time.
   EXPECT_TRUE(Audited(*reader, true,
                       String::format(L"DCI data export started (task %llu): root object \"\", 2 explicit DCIs, tag patterns \"\", period ",
                                      static_cast<unsigned long long>(taskId))
                           .cstr()));

   DataExportInfo info;
   ASSERT_TRUE(GetDataExportInfo(taskId, &info));
   EXPECT_EQ(info.userId, reader->getUserId());
   EXPECT_EQ(info.metricCount, 2);
   EXPECT_EQ(info.sampleCount, 4);
   std::string path = Narrowed(info.fileName);
   // The task id is part of the file name, which keeps exports of different tasks apart.
   EXPECT_EQ(path, folder + "/export/export-" + std::to_string(taskId) + ".zip");
   struct stat st;
   ASSERT_EQ(stat(path.c_str(), &st), 0);
   // The mask removes the file type bits. 0600 means that only the account running the server can
   // read or write the archive.
   EXPECT_EQ(st.st_mode & 0777, 0600u);

   std::string cpuId = Narrowed(cpu->getGuid().toString());
   std::string memoryId = Narrowed(memory->getGuid().toString());
   std::string nodeId = std::to_string(node->getId());
   std::string python = archiveAsPython(info.fileName);
   // The manifest holds the server id as 16 upper-case hexadecimal digits, padded with zeros.
   std::string serverId = Narrowed(String::format(L"%016llX", static_cast<unsigned long long>(g_serverId)));
   // The whole output is compared, so a new, renamed or moved column has to be changed here too.
   // Three digests stand for the three CSV entries; the manifest does not list itself. Two metrics
   // of one node give a single inventory row. Raw samples fill only the first three data columns,
   // as minimum, maximum and count belong to aggregated tiers.
   std::string expected =
       "metrics.csv objects.csv data.csv manifest.json\n"
       "digests True 3 serverId " + serverId + " metrics 2 samples 4 skipped 0\n"
       "metrics.csv: metric_id|tag|owner_id|owner_name|owner_class|related_object_id|related_object_name|related_object_class|name|"
       "description|unit|multiplier|data_type|origin|delta_method|transformation|polling_interval|tier|time_zone|time_zone_rule|"
       "facility_path\n"
       "metrics.csv: " + cpuId + "|cpu|" + nodeId + "|readable|Node||||CPU usage|CPU usage||0|float|push|original|false||raw|||\n"
       "metrics.csv: " + memoryId + "|mem|" + nodeId + "|readable|Node||||Memory free|Memory free||0|float|push|original|false||raw|||\n"
       "objects.csv: object_id|name|class|hardware_type|hardware_subtype|vendor|model|product_code|hardware_version|serial_number|"
       "snmp_object_id|platform|os_name|os_version|agent_version|driver|hypervisor_type\n"
       "objects.csv: " + nodeId + "|readable|Node||||||||||||||\n"
       "data.csv: metric_id|timestamp|value|min|max|count|quality|lower_bound|upper_bound|completeness|method_id\n"
       "data.csv: " + cpuId + "|" + FormatISO8601TimestampMs(BASE_TIME) + "|10||||||||\n"
       "data.csv: " + cpuId + "|" + FormatISO8601TimestampMs(BASE_TIME + 60000) + "|20.5||||||||\n"
       "data.csv: " + cpuId + "|" + FormatISO8601TimestampMs(BASE_TIME + 120000) + "|30||||||||\n"
       "data.csv: " + memoryId + "|" + FormatISO8601TimestampMs(BASE_TIME) + "|1.25||||||||\n";
   EXPECT_EQ(python, expected);

   // No mapping file was kept, so fetching the archive completes the export: its record goes and
   // the file is deleted.
   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_ARCHIVE);
   EXPECT_FALSE(GetDataExportInfo(taskId, &info)) << "released once its only file was fetched";
   EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST_F(DciSearchExportTest, AnAnonymisedExportHidesIdentitiesAndKeepsAPrivateMappingUntilItIsFetched)
{
   storeValues(cpu, {L"10"});
   uint64_t taskId;
   DataExportInfo info;
   // Both flags are needed for this test: one replaces the identities, the other keeps the file
   // that translates them back.
   ASSERT_TRUE(completedExport(node->getId(),
                               ExportOf({}, {L"cpu"},
                                        [](OVCPMessage &msg)
                                        { msg.setField(VID_FLAGS, static_cast<uint32_t>(DATA_EXPORT_ANONYMIZE | DATA_EXPORT_KEEP_MAPPING)); }),
                               &taskId, &info));
   std::string python = archiveAsPython(info.fileName);
   // None is Python's form of a JSON null: the manifest keeps the key but gives no server id.
   EXPECT_NE(python.find("digests True 3 serverId None metrics 1 samples 1"), std::string::npos) << python;
   // After the class come six empty fields: three for the related object, then name, description
   // and unit. The tag, data type and origin remain, as does the replacement name "node-1".
   EXPECT_NE(python.find("|cpu||node-1|Node|||||||0|float|push|"), std::string::npos) << "owner id, name and description empty: " << python;
   EXPECT_NE(python.find("objects.csv: |node-1|Node|"), std::string::npos) << python;
   EXPECT_EQ(python.find(Narrowed(cpu->getGuid().toString())), std::string::npos) << "the GUID is replaced";
   // Searched for in the whole output, so the name must be absent from the inventory and manifest
   // lines as well as from the metrics.
   EXPECT_EQ(python.find("readable"), std::string::npos) << "the node's name is replaced";

   std::string mapping = Narrowed(info.mappingFileName);
   EXPECT_EQ(mapping, folder + "/export/export-" + std::to_string(taskId) + "-mapping.csv");
   struct stat st;
   ASSERT_EQ(stat(mapping.c_str(), &st), 0);
   EXPECT_EQ(st.st_mode & 0777, 0600u);
   // A mapping row leads from the replacement to the kind of thing, its real id and its real name.
   EXPECT_NE(FileText(info.mappingFileName).find("node-1,object," + std::to_string(node->getId()) + ",readable"), std::string::npos);

   // An export with two files is released only when both have been fetched. After the archive
   // alone the record must still be there, or the mapping could no longer be requested.
   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_ARCHIVE);
   EXPECT_TRUE(GetDataExportInfo(taskId, &info)) << "the mapping file is still to be fetched";
   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_MAPPING);
   EXPECT_FALSE(GetDataExportInfo(taskId, &info));
   EXPECT_NE(stat(mapping.c_str(), &st), 0);
}

TEST_F(DciSearchExportTest, AnEmptySelectionGivesHeadersAndTheManifestOnly)
{
   uint64_t taskId;
   DataExportInfo info;
   // A pattern that matches nothing is not an error: the task completes and writes an archive with
   // the usual entries.
   ASSERT_TRUE(completedExport(node->getId(), ExportOf({}, {L"nothing-has-this"}), &taskId, &info));
   std::string python = archiveAsPython(info.fileName);
   EXPECT_NE(python.find("digests True 3 serverId"), std::string::npos) << python;
   EXPECT_NE(python.find("metrics 0 samples 0 skipped 0"), std::string::npos) << python;
   // The script prints one line of names, one for the manifest and one header for each of the
   // three CSV entries, which makes 5. A sixth would mean a data row.
   EXPECT_EQ(std::count(python.begin(), python.end(), '\n'), 5) << "names, manifest, three header lines: " << python;
   // Releases the export so that its file does not outlast the test.
   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_ARCHIVE);
}

TEST_F(DciSearchExportTest, AnExportIsRefusedWithoutTheRightsOrWithABadPeriodTierOrFormat)
{
   int64_t now = Timestamp::now().asMilliseconds();
   // Gives each lambda the std::function type that the table's field has.
   auto with = [](std::function<void(OVCPMessage &)> change) { return change; };
   struct Case
   {
      const char *what;
      uint32_t rootId;
      std::function<void(OVCPMessage &)> change;
      uint32_t rcc;
   };
   // A null change leaves the request as ExportOf builds it, so those cases depend on the root
   // alone. "Start after now" begins one minute ahead while the period ends an hour ahead: start
   // is still before end, and the refusal comes from the comparison with now. Tiers 0 and 4 are
   // values outside the tiers that can be asked for.
   const Case cases[] = {
       {"unreadable root", hidden->getId(), nullptr, RCC_ACCESS_DENIED},
       {"no root and no items", 0, nullptr, RCC_INVALID_OBJECT_ID},
       {"events without the event log right", node->getId(),
        with([](OVCPMessage &msg) { msg.setField(VID_FLAGS, static_cast<uint32_t>(DATA_EXPORT_INCLUDE_EVENTS)); }), RCC_ACCESS_DENIED},
       {"start after now", node->getId(), with([now](OVCPMessage &msg) { msg.setField(VID_TIME_FROM, now + 60000); }),
        RCC_INVALID_ARGUMENT},
       {"negative start", node->getId(), with([](OVCPMessage &msg) { msg.setField(VID_TIME_FROM, static_cast<int64_t>(-1)); }),
        RCC_INVALID_ARGUMENT},
       {"tier 0", node->getId(), with([](OVCPMessage &msg) { msg.setField(VID_DATA_FORMAT, static_cast<int16_t>(0)); }),
        RCC_INVALID_ARGUMENT},
       {"tier 4", node->getId(), with([](OVCPMessage &msg) { msg.setField(VID_DATA_FORMAT, static_cast<int16_t>(4)); }),
        RCC_INVALID_ARGUMENT},
       {"format 1", node->getId(), with([](OVCPMessage &msg) { msg.setField(VID_EXPORT_FORMAT, static_cast<int16_t>(1)); }),
        RCC_INVALID_ARGUMENT},
   };
   for (const Case &c : cases)
   {
      // No items or tags are given. That by itself is no reason for refusal when the root is
      // readable, so each case is refused for the one thing it changes.
      auto reply = request(*reader, CMD_EXPORT_DCI_DATA, c.rootId, ExportOf({}, {}, c.change));
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
   }
   // The two missing rights leave different audit texts, so a failed attempt on the events can be
   // told from one on the object.
   EXPECT_TRUE(Audited(*reader, false, L"Access denied on DCI data export"));
   EXPECT_TRUE(Audited(*reader, false, L"Access denied on event export (no access to event log)"));
}

TEST_F(DciSearchExportTest, OnlyTheUserWhoStartedAnExportMayFetchIt)
{
   // An empty selection is enough here, as it still produces an archive to fetch.
   auto reply = request(*reader, CMD_EXPORT_DCI_DATA, node->getId(), ExportOf({}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint64_t taskId = reply->getFieldAsUInt64(VID_TASK_ID);
   ASSERT_EQ(finishedState(*reader, taskId), BackgroundTaskState::COMPLETED);

   auto other = userSession();
   // Full system rights are given so that the refusal below can only come from the export
   // belonging to someone else.
   other->setUserForTest(other->getUserId(), SYSTEM_ACCESS_FULL);
   // Builds the fill function for one file type; the task id is captured by value.
   auto fetch = [taskId](int16_t fileType)
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_TASK_ID, taskId);
         msg.setField(VID_EXPORT_FILE_TYPE, fileType);
      };
   };
   EXPECT_EQ(result(*other, CMD_GET_DCI_DATA_EXPORT_FILE, fetch(DATA_EXPORT_FILE_ARCHIVE)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(Audited(*other, false, L"Access denied on downloading DCI data export produced by another user (task "));
   // The owner is allowed in, but this export has no such file, which gives a different code from
   // both missing access and an unknown task.
   EXPECT_EQ(result(*reader, CMD_GET_DCI_DATA_EXPORT_FILE, fetch(DATA_EXPORT_FILE_MAPPING)), RCC_INCOMPATIBLE_OPERATION)
       << "no mapping file was kept";
   // The largest possible id stands for a task that has no export.
   EXPECT_EQ(result(*reader, CMD_GET_DCI_DATA_EXPORT_FILE,
                    [](OVCPMessage &msg) { msg.setField(VID_TASK_ID, static_cast<uint64_t>(UINT64_MAX)); }),
             RCC_NO_EXPORT_DATA);
   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_ARCHIVE);
}

TEST_F(DciSearchExportTest, RawHistoryIsReadInWindowsAndEventsOfTheOwnersFollowTheSamples)
{
   // 31 * 86400000 ms. It exceeds the range of a 32-bit integer, hence the 64-bit type.
   constexpr int64_t WINDOW = 2678400000; // 31 days
   // The same start as in ExportOf, since the windows are counted from the start of the period.
   int64_t from = BASE_TIME - 1000;
   // The offsets sit on the window bounds: 0 is the first instant of window one, WINDOW - 1 its
   // last, WINDOW the first of window two, and 2 * WINDOW + 5 falls into window three. They are
   // inserted newest first so that insertion order cannot pass for sorting. Each value is its own
   // offset, which makes a misplaced row easy to recognise.
   for (int64_t at : {from + 2 * WINDOW + 5, from + WINDOW, from + WINDOW - 1, from})
      ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" +
                  std::to_wstring(cpu->getId()) + L"," + std::to_wstring(at) + L",'" + std::to_wstring(at - from) + L"','')")
                     .c_str());
   // The event count below is exact, so rows from other tests must go first.
   ClearTables({L"event_log"});
   // The event time is in seconds here, unlike the sample times. The message contains a comma and
   // quotes to test the CSV quoting, and the event refers to both the node and the item so that it
   // can be tied to the exported metric.
   ExecuteSQL((L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
               L"event_severity,event_message,root_event_id,event_tags,raw_data) VALUES (77,1," +
               std::to_wstring(BASE_TIME / 1000 + 10) + L",0,0," + std::to_wstring(node->getId()) + L",0," + std::to_wstring(cpu->getId()) +
               L",2,'a,\"b\"',0,'t1','{\"parameters\":[{\"name\":\"x\"}]}')")
                  .c_str());
   // Without this right the request for events would be refused, as the refusal test shows.
   reader->setUserForTest(reader->getUserId(), SYSTEM_ACCESS_VIEW_EVENT_LOG);
   uint64_t taskId;
   DataExportInfo info;
   ASSERT_TRUE(completedExport(0,
                               ExportOf({{node->getId(), cpu->getId()}}, {},
                                        [](OVCPMessage &msg) { msg.setField(VID_FLAGS, static_cast<uint32_t>(DATA_EXPORT_INCLUDE_EVENTS)); }),
                               &taskId, &info));
   EXPECT_EQ(info.sampleCount, 4);
   EXPECT_EQ(info.eventCount, 1);
   std::string python = archiveAsPython(info.fileName);
   // Position 0 ties the match to the start of the output. events.csv comes after data.csv and
   // raises the number of digests from three to four.
   EXPECT_EQ(python.rfind("metrics.csv objects.csv data.csv events.csv manifest.json\ndigests True 4 ", 0), 0u) << python;
   std::string cpuId = Narrowed(cpu->getGuid().toString());
   std::string rows;
   // Same four instants, now oldest first. They are joined into one block and searched for as a
   // whole, so a row repeated or lost at a window bound breaks the match.
   for (int64_t at : {from, from + WINDOW - 1, from + WINDOW, from + 2 * WINDOW + 5})
      rows += "data.csv: " + cpuId + "|" + FormatISO8601TimestampMs(at) + "|" + std::to_string(at - from) + "||||||||\n";
   EXPECT_NE(python.find(rows), std::string::npos) << "each sample once, oldest first, across window bounds: " << python;
   std::string nodeId = std::to_string(node->getId());
   // The row is checked in two parts, its beginning here and its end below, which leaves the text
   // between the event code and the severity open.
   EXPECT_NE(python.find("events.csv: 77|" + FormatISO8601Timestamp(BASE_TIME / 1000 + 10) + "|" + nodeId + "|readable|Node|1|"),
             std::string::npos)
       << python;
   // Severity 2 appears as "minor", and the item is named by its GUID, as in the metrics. Of the
   // raw data only the parameters array is exported. The message comes back with its comma and
   // quotes intact.
   EXPECT_NE(python.find("|minor|system||" + cpuId + "||t1|a,\"b\"|[{\"name\":\"x\"}]\n"), std::string::npos) << python;
   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_ARCHIVE);
}

// The inventory columns of a node come from its own identity; an
// anonymised export leaves out the serial number with the object's id.
TEST_F(DciSearchExportTest, TheObjectInventoryHoldsTheNodesHardwareAndSoftware)
{
   // Static, because the node is given its address and the object must outlive that use.
   static NetworkDeviceDriver genericDriver;
   // The comma and quotes must survive CSV writing and parsing unchanged.
   node->setVendor(L"Acme, \"Networks\"");
   node->setProductName(L"Router 9000");
   node->setProductCode(L"R9K-1");
   node->setProductVersion(L"rev B");
   node->setSerialNumber(L"SN-4711");
   node->setDriver(&genericDriver);
   // Both lines describe the same node. Anonymised, the id and serial number become empty and the
   // name becomes "node-1", while vendor, model, product code, hardware version and driver stay.
   const struct
   {
      uint32_t flags;
      std::string line;
   } cases[] = {
       {0, "objects.csv: " + std::to_string(node->getId()) + "|readable|Node|||Acme, \"Networks\"|Router 9000|R9K-1|rev B|SN-4711||||||GENERIC|\n"},
       {DATA_EXPORT_ANONYMIZE, "objects.csv: |node-1|Node|||Acme, \"Networks\"|Router 9000|R9K-1|rev B|||||||GENERIC|\n"},
   };
   // Each pass is an export of its own with its own task id. No mapping is asked for, so fetching
   // the archive is enough to release it.
   for (const auto &c : cases)
   {
      uint64_t taskId;
      DataExportInfo info;
      ASSERT_TRUE(completedExport(node->getId(),
                                  ExportOf({{node->getId(), cpu->getId()}}, {}, [&](OVCPMessage &msg) { msg.setField(VID_FLAGS, c.flags); }),
                                  &taskId, &info));
      std::string python = archiveAsPython(info.fileName);
      EXPECT_NE(python.find(c.line), std::string::npos) << c.flags << "\n" << python;
      MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_ARCHIVE);
   }
   // Takes the driver away again before the fixture tears the node down.
   node->setDriver(nullptr);
}

namespace
{
// Sets the runtime flag from a subclass, as the member is not reachable from a test. The node then
// counts as having an hourly table, which PerObjectLayoutWithAggregation creates separately.
class HourlyTierNode : public Node
{
 public:
   HourlyTierNode() : Node(L"hourly", Address(L"10.60.0.3"), 0) { m_runtimeFlags |= ODF_HAS_IDATA_1H_TABLE; }
};

// The per-object layout with aggregation on, as a server that keeps hourly
// tables runs, while the test lasts.
class PerObjectLayoutWithAggregation
{
 public:
   // The flag's state is saved in the initialiser list, before the body clears it. The table is
   // created for this one object id, so the object must exist first.
   explicit PerObjectLayoutWithAggregation(uint32_t objectId) : m_objectId(objectId), m_singleTable(IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA))
   {
      ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"1", true);
      ExecuteSQL(AggregateTableStatement(g_dbSyntax, true, objectId).cstr());
   }
   // Runs on leaving the test, also when an ASSERT returns early, so later tests find the
   // single-table layout as it was. Aggregation is set to "0" whatever it was before.
   ~PerObjectLayoutWithAggregation()
   {
      ExecuteSQL((L"DROP TABLE idata_1h_" + std::to_wstring(m_objectId)).c_str());
      ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"0", true);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA, m_singleTable);
   }

 private:
   uint32_t m_objectId;
   bool m_singleTable;
};
} // namespace

// The hourly tier gives one row per bucket inside the period, oldest first,
// with its mean, minimum, maximum and sample count.
TEST_F(DciSearchExportTest, TheHourlyTierExportsTheBucketsOfThePeriod)
{
   auto hourly = Insert(std::make_shared<HourlyTierNode>());
   hourly->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
   auto load = AddDescribed(hourly, L"Load", L"load");
   // Needs the node's id, so it comes after the node. Being declared later, it is also destroyed
   // earlier, and the table is dropped while the node still exists.
   PerObjectLayoutWithAggregation layout(hourly->getId());
   constexpr int64_t HOUR = 3600000;
   // Inserted out of order to show that the export sorts them. The bucket at BASE_TIME - HOUR
   // starts before the period, which begins at BASE_TIME - 1000, so it must not appear.
   const struct
   {
      int64_t start;
      const wchar_t *values; // min,max,avg,count
   } buckets[] = {{BASE_TIME + HOUR, L"2,8,5.5,60"}, {BASE_TIME - HOUR, L"0,0,0,1"}, {BASE_TIME, L"1,3,2,58"}};
   for (const auto &b : buckets)
      ExecuteSQL((L"INSERT INTO idata_1h_" + std::to_wstring(hourly->getId()) +
                  L" (item_id,bucket_start,min_value,max_value,avg_value,sample_count) VALUES (" + std::to_wstring(load->getId()) + L"," +
                  std::to_wstring(b.start) + L"," + b.values + L")")
                     .c_str());
   uint64_t taskId;
   DataExportInfo info;
   // The extra function changes the tier from 1 to 2, which selects the hourly table; root 0 is
   // possible because the item is named explicitly.
   ASSERT_TRUE(completedExport(0,
                               ExportOf({{hourly->getId(), load->getId()}}, {},
                                        [](OVCPMessage &msg) { msg.setField(VID_DATA_FORMAT, static_cast<int16_t>(2)); }),
                               &taskId, &info));
   EXPECT_EQ(info.sampleCount, 2) << "the bucket before the period is left out";
   std::string python = archiveAsPython(info.fileName);
   std::string loadId = Narrowed(load->getGuid().toString());
   EXPECT_NE(python.find("|Load|Load||0|float|push|original|false||hourly|"), std::string::npos) << python;
   // The columns are value, min, max and count, with the mean as the value, whereas the buckets
   // above are written min, max, avg, count. "1,3,2,58" therefore comes out as 2|1|3|58 and
   // "2,8,5.5,60" as 5.5|2|8|60. Searching for both rows as one string also checks that the older
   // one comes first.
   EXPECT_NE(python.find("data.csv: " + loadId + "|" + FormatISO8601TimestampMs(BASE_TIME) + "|2|1|3|58|||||\n" + "data.csv: " + loadId + "|" +
                         FormatISO8601TimestampMs(BASE_TIME + HOUR) + "|5.5|2|8|60|||||\n"),
             std::string::npos)
       << python;
   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_ARCHIVE);
}
