// What NetObj methods leave behind beyond their result: forced polls that
// run after the script, management changes the object model refuses, the
// maintenance journal's rows, downtime from its log, map images from the image library, the
// inheritable flag of custom attributes, and alarm statistics over a tree.
#include "netobj-script-fixture.h"

#include "alarm-test-support.h"
#include "audit-recorder.h"
#include "core-db-environment.h"
#include "object-script-run.h"

#include <ovcore-objects-pollable.h>
#include <ovcore-server.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace
{
// A polled object whose status poll waits until the test opens it.
class GatedObject : public NetObj, public Pollable
{
 public:
   // Only the status poll is declared, which is why the test below gets false from
   // forceConfigurationPoll on the same object.
   GatedObject() : Pollable(this, POLL_TYPE_STATUS) {}

   // Runs on a pool thread. Waiting on the condition releases the lock, so the test can see
   // m_started and call open() meanwhile. The limit of 30 seconds keeps a failed test from holding
   // the pool thread forever.
   void statusPoll(PollerInfo *, ClientSession *, uint32_t) override
   {
      std::unique_lock<std::mutex> lock(m_lock);
      m_started = true;
      m_changed.notify_all();
      m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
      m_finished = true;
      m_changed.notify_all();
   }
   void open()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_open = true;
      m_changed.notify_all();
   }
   // The pointer to member lets one function wait for either public flag. It gives false if the
   // flag is still unset after 30 seconds.
   bool waitFor(bool GatedObject::*state)
   {
      std::unique_lock<std::mutex> lock(m_lock);
      return m_changed.wait_for(lock, std::chrono::seconds(30), [this, state] { return this->*state; });
   }
   bool m_started = false;
   bool m_finished = false;

 private:
   std::mutex m_lock;
   std::condition_variable m_changed;
   bool m_open = false;
};

// Forced polls need the global pool, so it exists just as long as this object. The pointer is
// cleared after the destruction so that no later test finds a dead pool.
class PollerPool
{
 public:
   PollerPool() { g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 2); }
   ~PollerPool()
   {
      ThreadPoolDestroy(g_pollerThreadPool);
      g_pollerThreadPool = nullptr;
   }
};
} // namespace

TEST_F(NetObjScriptTest, AForcedPollReturnsAtOnceAndRunsAfterTheScript)
{
   // Declared before the object, and so destroyed after the local reference to it is released.
   PollerPool pool;
   auto gated = Insert(std::make_shared<GatedObject>());
   EXPECT_EQ(Run(L"return $object->forceStatusPoll() .. $object->forceConfigurationPoll();", gated), L"truefalse");
   ASSERT_TRUE(gated->waitFor(&GatedObject::m_started));
   EXPECT_FALSE(gated->m_finished) << "the script did not wait for the poll";
   gated->open();
   EXPECT_TRUE(gated->waitFor(&GatedObject::m_finished));
}

TEST_F(NetObjScriptTest, AnUnmanageTheObjectModelRefusesIsAuditedAsFailed)
{
   AuditRecorder audit;
   // The second call also gives null; the refusal shows only in the audit record.
   EXPECT_EQ(Run(L"$object->unmanage(); return $object->unmanage();", node, ScriptUser::OPERATOR), L"null");
   std::vector<std::shared_ptr<OVCPMessage>> records = audit.records();
   // An ASSERT, because the next lines index both records.
   ASSERT_EQ(records.size(), 2u) << audit.dump();
   EXPECT_EQ(AuditRecorder::line(*records[0]).rfind(L"[OBJECTS] success", 0), 0u);
   EXPECT_EQ(AuditRecorder::line(*records[1]).rfind(L"[OBJECTS] failure", 0), 0u);
}

TEST_F(NetObjScriptTest, MaintenanceAndItsJournalLeaveRows)
{
   EXPECT_EQ(Run(L"$object->enterMaintenance('disk swap'); $object->writeMaintenanceJournal('disk swapped'); "
                 L"$object->leaveMaintenance(); return $object->isInMaintenanceMode;",
                 node, ScriptUser::OPERATOR),
             L"false");
   std::wstring id = std::to_wstring(node->getId());
   EXPECT_EQ(QueryValue((L"SELECT description FROM maintenance_journal WHERE object_id=" + id).c_str()), L"disk swapped");
   EXPECT_EQ(QueryValue((L"SELECT author FROM maintenance_journal WHERE object_id=" + id).c_str()), std::to_wstring(s_operator));
   // The range from 1 to 2 lies long before the record's creation time, so it holds nothing;
   // without arguments the record is found.
   EXPECT_EQ(Run(L"r = $object->readMaintenanceJournal(1, 2); a = $object->readMaintenanceJournal()[0]; "
                 L"return r.size .. ' ' .. a->description .. ' ' .. (a->objectId == $object->id) .. ' ' .. (a->creationTime > 0);",
                 node),
             L"0 disk swapped true true");
   std::wstring author = std::to_wstring(s_operator);
   EXPECT_EQ(Run(L"a = $object->readMaintenanceJournal()[0]; return a->authorId == a->editorId;", node), L"true");
   // The two times vary from run to run, so the text is checked in three pieces around them.
   std::wstring text = Run(L"return $object->readMaintenanceJournal()[0];", node);
   EXPECT_EQ(text.rfind(L"MaintenanceJournalRecord { authorId=" + author + L", creationTime=", 0), 0u) << text;
   EXPECT_NE(text.find(L", editorId=" + author + L", modificationTime="), std::wstring::npos) << text;
   std::wstring ending = L", objectId=" + id + L", description=\"disk swapped\" }";
   // The min keeps the start from wrapping below zero when the text is shorter than the ending;
   // the comparison then fails normally instead of substr throwing.
   EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ending.size())), ending) << text;
}

TEST_F(NetObjScriptTest, DowntimeIsReadFromTheLogAndNothingDownIsNull)
{
   std::wstring id = std::to_wstring(node->getId());
   // The period asked for below is 2000 - 1000 = 1000 long and the outage 1250 - 1000 = 250, which
   // leaves 75 percent uptime.
   ExecuteSQL((L"INSERT INTO downtime_log (object_id,start_time,end_time,downtime_tag) VALUES (" + id + L",1000,1250,'power')").c_str());
   EXPECT_EQ(Run(L"d = $object->calculateDowntime('power', 1000, 2000); "
                 L"return d.size .. ' ' .. (d[0]->objectId == $object->id) .. ' ' .. d[0]->totalDowntime .. ' ' .. "
                 L"d[0]->uptimePercentage .. ' ' .. (d[0]->object->id == $object->id);",
                 node),
             L"1 true 250 75.0 true");
   // The same tag outside the outage and another tag inside the period both give null, not an
   // empty array.
   EXPECT_EQ(Run(L"return $object->calculateDowntime('power', 5000, 6000);", node), L"null");
   EXPECT_EQ(Run(L"return $object->calculateDowntime('other', 1000, 2000);", node), L"null");
   ExecuteSQL((L"DELETE FROM downtime_log WHERE object_id=" + id).c_str());
}

TEST_F(NetObjScriptTest, AJournalRecordThatCannotBeStoredIsAuditedAsFailed)
{
   ExecuteSQL(L"ALTER TABLE maintenance_journal RENAME TO maintenance_journal_away");
   AuditRecorder audit;
   EXPECT_EQ(Run(L"return $object->writeMaintenanceJournal('lost');", node, ScriptUser::OPERATOR), L"false");
   // The table gets its name back before the first ASSERT, which could leave the test early and
   // take the table away from the tests that follow.
   ExecuteSQL(L"ALTER TABLE maintenance_journal_away RENAME TO maintenance_journal");
   ASSERT_EQ(audit.records().size(), 1u);
   EXPECT_TRUE(audit.contains(L"[OBJECTS] failure")) << audit.dump();
}

TEST_F(NetObjScriptTest, AMapImageIsFoundByGuidOrNameInEitherCase)
{
   ExecuteSQL(L"INSERT INTO images (guid,name,category,mimetype,protected) VALUES "
              L"('1ddb76a3-a05f-4a42-acda-22021768feaf','Rack Photo','Test','image/png',0)");
   EXPECT_EQ(Run(L"return $object->setMapImage('rack PHOTO') .. ' ' .. $object->mapImage;", node),
             L"true 1ddb76a3-a05f-4a42-acda-22021768feaf");
   // The image is cleared first, so the last check proves that the upper-case GUID set it again.
   EXPECT_EQ(Run(L"$object->setMapImage(null); return $object->setMapImage('1DDB76A3-A05F-4A42-ACDA-22021768FEAF');", node), L"true");
   EXPECT_EQ(node->getMapImage().toString(), String(L"1ddb76a3-a05f-4a42-acda-22021768feaf"));
}

// The interface below the node sees the attribute only while it is inheritable.
TEST_F(NetObjScriptTest, TheInheritableFlagChangesOnlyWithAThirdArgument)
{
   Run(L"$object->setCustomAttribute('a', 'x', true);", node);
   EXPECT_STREQ(port->getCustomAttribute(L"a").cstr(), L"x");
   // Without the third argument the flag stays as it was, so the new value still reaches the
   // interface.
   Run(L"$object->setCustomAttribute('a', 'y');", node);
   EXPECT_STREQ(port->getCustomAttribute(L"a").cstr(), L"y");
   // An explicit false withdraws the attribute from the interface, not just the new value.
   Run(L"$object->setCustomAttribute('a', 'z', false);", node);
   EXPECT_TRUE(port->getCustomAttribute(L"a").isNull());
}

// container -> {left, right} -> node-a: node-a's alarm counts once.
class NetObjAlarmStatsTest : public AlarmTest
{
};

TEST_F(NetObjAlarmStatsTest, AMemberReachedTwiceCountsOnce)
{
   auto left = std::make_shared<TestObject>(7103, L"left", OBJECT_CONTAINER);
   auto right = std::make_shared<TestObject>(7104, L"right", OBJECT_CONTAINER);
   // The direct link goes, so that node-a is reached only through left and right, by two paths.
   NetObj::unlinkObjects(m_container, m_nodeA);
   for (const std::shared_ptr<TestObject> &sub : {left, right})
   {
      g_idxObjectById.put(sub->getId(), sub);
      NetObj::linkObjects(m_container, sub);
      NetObj::linkObjects(sub, m_nodeA);
   }
   raise(NODE_A, L"a-major", 3);
   raise(NODE_A, L"a-critical", 4);
   raise(CONTAINER_ID, L"c-warning", 1);

   // The slots are indexed by severity: one alarm each of 1, 3 and 4 gives 0, 1, 0, 1, 1 and three
   // alarms in all. Counting node-a once per path would give "01022 5".
   EXPECT_EQ(RunObjectScript(L"s = $object->alarmStats; return s[0] .. s[1] .. s[2] .. s[3] .. s[4] .. ' ' .. $object->alarms.size;",
                             m_container, nullptr),
             L"01011 3");

   // Puts the tree and the global index back as they were before the test, including the direct
   // link removed at its start.
   for (const std::shared_ptr<TestObject> &sub : {left, right})
   {
      NetObj::unlinkObjects(sub, m_nodeA);
      NetObj::unlinkObjects(m_container, sub);
      g_idxObjectById.remove(sub->getId());
   }
   NetObj::linkObjects(m_container, m_nodeA);
}
