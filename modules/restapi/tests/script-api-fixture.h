// What the tests of scripts and configuration variables share beside the
// server fixture: the configuration cache and the script library loaded
// from the test's database, the audit log written to its table and read
// back from it, and readers of answer members.
#pragma once

#include "audit-rows.h"
#include "restapi-server-fixture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-script-objects.h>
#include <ovcore-security-audit-counter.h>
#include <ovcore-security-audit.h>

#include <string>
#include <vector>

class ScriptApiTest : public RestApiServerTest
{
 protected:
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      // Each suite runs its own writer, so that its queues are empty and its
      // threads gone when the process exits.
      StartDBWriter();
      static bool loaded = false;
      if (loaded)
         return;
      loaded = true;
      ConnectAuditLog();
      ASSERT_TRUE(LoadConfigCache());
      LoadScripts();
   }
   static void TearDownTestSuite() { StopDBWriter(); }

   static ApiReply Put(const ApiUser &user, const std::string &path, const std::string &body) { return Request(user, "PUT", path, body); }
   static ApiReply Delete(const ApiUser &user, const std::string &path) { return Request(user, "DELETE", path); }

   static int32_t AuditMark() { return GetLastAuditRecordId(); }
   static std::vector<AuditRow> AuditSince(int32_t mark) { return ReadAuditRowsAfter(mark); }

   static std::string Text(json_t *object, const char *member)
   {
      const char *text = json_string_value(json_object_get(object, member));
      return (text != nullptr) ? text : "<none>";
   }
   static int64_t Integer(json_t *object, const char *member) { return json_integer_value(json_object_get(object, member)); }
};
