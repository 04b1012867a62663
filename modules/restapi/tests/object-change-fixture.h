// What the tests of object changes share beside the server fixture: objects
// inserted into the store for each test and dropped after it, users holding
// given rights on them, the audit records the requests wrote, and the
// template updater run until its queue is empty.
#pragma once

#include "audited-api-fixture.h"

#include <lookup-tree.h>

#include <ovcore-classes-template.h>
#include <ovcore-datacoll-template-updates.h>
#include <ovcore-objects-access-rights.h>
#include <ovsrvflags.h>

#include <string>
#include <vector>

class ObjectChangeTest : public AuditedRestApiTest
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override { ResetObjectStore(); }

   // A new user holding these rights on each of the objects.
   static ApiUser UserWith(uint64_t rights, std::initializer_list<std::shared_ptr<NetObj>> objects)
   {
      ApiUser user = NewUser();
      for (const std::shared_ptr<NetObj> &object : objects)
         object->setUserAccess(user.id, rights);
      return user;
   }

   static std::string PathOf(const std::shared_ptr<NetObj> &object, const std::string &tail = "")
   {
      return "/v1/objects/" + std::to_string(object->getId()) + tail;
   }

   static ApiReply Patch(const ApiUser &user, const std::string &path, const std::string &body)
   {
      return Request(user, "PATCH", path, body);
   }
   static ApiReply Put(const ApiUser &user, const std::string &path, const std::string &body) { return Request(user, "PUT", path, body); }
   static ApiReply Delete(const ApiUser &user, const std::string &path) { return Request(user, "DELETE", path); }

   // A record with values ends in a summary of what changed; the text a
   // handler writes is what comes before it.
   static std::wstring Head(const std::wstring &message, const std::wstring &expected) { return message.substr(0, expected.size()); }
   static std::string Head(const std::string &message, const std::string &expected) { return message.substr(0, expected.size()); }

   static int32_t AuditMark() { return GetLastAuditRecordId(); }
   static std::vector<AuditRow> AuditSince(int32_t mark) { return ReadAuditRowsAfter(mark); }

   // Runs the queued template applies and removals to their end.
   static void RunTemplateUpdates()
   {
      StartTemplateUpdateThread();
      StopTemplateUpdateThread();
   }

   static std::string Text(json_t *object, const char *member)
   {
      const char *text = json_string_value(json_object_get(object, member));
      return (text != nullptr) ? text : "<none>";
   }
   static std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }
   static std::string Dump(json_t *value)
   {
      char *text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
      std::string result = (text != nullptr) ? text : "";
      free(text);
      return result;
   }
};
