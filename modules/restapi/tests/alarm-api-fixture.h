// Alarms and incidents served to web clients: a site container with two
// nodes, a second site, alarms raised on them from real events, alarm
// categories with access lists, and the audit log written to its table and
// read back from it. Set up once per process on top of the web API server.
//
//    alarm-site            (users get their object rights here)
//       alarm-node-1
//       alarm-node-2
//    other-site
//       other-node
//
// The policy is loaded from the test's database, so a test may add a rule
// that assigns a category. Each test's alarms are deleted after it.
#pragma once

#include "audit-rows.h"
#include "restapi-server-fixture.h"

#include <core-db-environment.h>

#include <ovcore-classes-container.h>
#include <ovcore-datacoll.h>
#include <ovcore-events-alarm-categories.h>
#include <ovcore-events-alarms.h>
#include <ovcore-events-event.h>
#include <ovcore-events-policy.h>
#include <ovcore-events-templates.h>
#include <ovcore-events.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-security-audit-counter.h>
#include <ovcore-security-audit.h>

#include <ovdb.h>

#include <set>
#include <string>
#include <vector>

// A request that is to be refused with the status and reason.
struct RefusedRequest
{
   const char *name;
   ApiUser user;
   const char *method;
   std::string path;
   std::string body;
   int status;
   std::string reason;
};

struct AlarmSites
{
   std::shared_ptr<Container> site, otherSite;
   std::shared_ptr<Node> node1, node2, otherNode;
};

class AlarmApiTest : public RestApiServerTest
{
 protected:
   static constexpr uint32_t EVENT_CODE = 100420;
   static constexpr uint64_t VIEW = OBJECT_ACCESS_READ_ALARMS;
   static constexpr uint64_t UPDATE = OBJECT_ACCESS_READ_ALARMS | OBJECT_ACCESS_UPDATE_ALARMS;
   static constexpr uint64_t TERMINATE = UPDATE | OBJECT_ACCESS_TERM_ALARMS;

   static AlarmSites &sites()
   {
      static AlarmSites s;
      return s;
   }

   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      // The writer's queues must be empty and its threads gone when the
      // process exits, so each suite runs its own.
      StartDBWriter();
      static bool built = false;
      if (built)
         return;
      built = true;
      ConnectAuditLog();
      ASSERT_TRUE(InitEventSubsystem());
      AlarmSites &s = sites();
      s.site = insert(std::make_shared<Container>(L"alarm-site"));
      s.node1 = insert(std::make_shared<Node>(L"alarm-node-1", InetAddress::parse("10.78.0.1"), 0));
      s.node2 = insert(std::make_shared<Node>(L"alarm-node-2", InetAddress::parse("10.78.0.2"), 0));
      s.otherSite = insert(std::make_shared<Container>(L"other-site"));
      s.otherNode = insert(std::make_shared<Node>(L"other-node", InetAddress::parse("10.78.0.3"), 0));
      EXPECT_TRUE(NetObj::linkObjects(s.site, s.node1));
      EXPECT_TRUE(NetObj::linkObjects(s.site, s.node2));
      EXPECT_TRUE(NetObj::linkObjects(s.otherSite, s.otherNode));
   }

   static void TearDownTestSuite() { StopDBWriter(); }

   void TearDown() override
   {
      for (const std::unique_ptr<Alarm> &alarm : GetAlarms(0, false))
         DeleteAlarm(alarm->getAlarmId(), false);
   }

   template <typename T> static std::shared_ptr<T> insert(std::shared_ptr<T> object)
   {
      NetObjInsert(object, true, false);
      return object;
   }

   // A new user with these system rights and these object rights on both sites.
   static ApiUser SiteUser(uint64_t objectRights, uint64_t systemRights = 0)
   {
      ApiUser user = NewUser(systemRights);
      sites().site->setUserAccess(user.id, static_cast<uint32_t>(objectRights));
      sites().otherSite->setUserAccess(user.id, static_cast<uint32_t>(objectRights));
      return user;
   }

   // A new active alarm on the object, from a new event.
   static uint32_t Raise(uint32_t source, const std::vector<uint32_t> &categories = {}, const wchar_t *message = L"disk full")
   {
      static uint64_t eventId = 5000;
      json_t *definition = json_pack("{s:s,s:i}", "name", "ALARM_API_TEST", "severity", 3);
      EventTemplate eventTemplate(EVENT_CODE, definition);
      json_decref(definition);
      Event event;
      event.initFromTemplate(eventTemplate, ++eventId);
      event.setSource(source);
      uint32_t alarmId =
          CreateNewAlarm(uuid::generate(), L"rule", message, L"", nullptr, 3, 0, 0, 0, nullptr, &event, 0, categories, false, false);
      EXPECT_NE(alarmId, 0u);
      return alarmId;
   }

   // An active alarm whose source object has left the object index, as
   // when the object is deleted while the alarm is still being terminated.
   static uint32_t RaiseOnVanishedObject(const std::vector<uint32_t> &categories = {})
   {
      auto node = insert(std::make_shared<Node>(L"vanishing-node", InetAddress::parse("10.78.0.9"), 0));
      uint32_t alarmId = Raise(node->getId(), categories);
      g_idxObjectById.remove(node->getId());
      return alarmId;
   }

   // A new category whose access list holds these users.
   static uint32_t Category(const char *name, std::initializer_list<uint32_t> users)
   {
      json_t *acl = json_array();
      for (uint32_t user : users)
         json_array_append_new(acl, json_integer(user));
      json_t *definition = json_pack("{s:s,s:o}", "name", name, "accessControl", acl);
      uint32_t id = 0;
      EXPECT_EQ(ModifyAlarmCategoryFromJson(0, definition, &id), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(definition);
      return id;
   }

   static std::string AlarmPath(uint32_t alarmId, const char *tail = "") { return "/v1/alarms/" + std::to_string(alarmId) + tail; }

   static std::unique_ptr<Alarm> Active(uint32_t alarmId) { return std::unique_ptr<Alarm>(FindAlarmById(alarmId)); }

   // Where the audit log stands; AuditSince reads what came after.
   static int32_t AuditMark() { return GetLastAuditRecordId(); }

   // The records written after the mark, oldest first, once the background
   // writer has stored them.
   static std::vector<AuditRow> AuditSince(int32_t mark) { return ReadAuditRowsAfter(mark); }

   // The one record written after the mark; a failed expectation otherwise.
   static AuditRow OnlyAuditSince(int32_t mark) { return OnlyAuditRowAfter(mark); }

   // Sends each request, expecting its status and reason (none: no body
   // reason), and that none of them writes an audit record.
   static void ExpectRefusedWithoutRecord(const std::vector<RefusedRequest> &requests)
   {
      int32_t mark = AuditMark();
      for (const RefusedRequest &r : requests)
      {
         ApiReply reply = Request(r.user, r.method, r.path, r.body);
         EXPECT_EQ(reply.status, r.status) << r.name;
         EXPECT_EQ(Reason(reply), r.reason) << r.name << ": " << reply.body;
      }
      EXPECT_TRUE(AuditSince(mark).empty());
   }

   // The "id" members of an array's elements.
   static std::set<uint32_t> ids(json_t *array)
   {
      std::set<uint32_t> result;
      size_t index;
      json_t *element;
      json_array_foreach(array, index, element)
      {
         result.insert(static_cast<uint32_t>(json_integer_value(json_object_get(element, "id"))));
      }
      return result;
   }

   static std::string Text(json_t *object, const char *member)
   {
      const char *text = json_string_value(json_object_get(object, member));
      return (text != nullptr) ? text : "<none>";
   }

   static int64_t Integer(json_t *object, const char *member) { return json_integer_value(json_object_get(object, member)); }
};
