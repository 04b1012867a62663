// An access list from JSON: a document replaces the list and the inheritance flag, absent members
// keep what they stand for, and a malformed document changes nothing.
#include "json-text.h"
#include "netobj-test-object.h"

#include <ovrcc.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <string>

namespace
{
TEST(AccessListJson, ADocumentReplacesTheListAndInheritance)
{
   auto object = std::make_shared<TestObject>(1, L"object");
   object->setUserAccess(7, ACCESS_READ);
   json_t *document =
       json_loads(R"({"inheritAccessRights":false,"accessList":[{"userId":5,"access":3},{"userId":1073741824,"access":1}]})", 0, nullptr);
   EXPECT_EQ(object->updateAccessListFromJson(document), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(document);

   EXPECT_EQ(Dump(object->accessListToJson()),
             R"({"inheritAccessRights":false,"accessList":[{"userId":5,"access":3},{"userId":1073741824,"access":1}]})");
   EXPECT_EQ(object->getUserRights(7), ACCESS_READ);
   EXPECT_EQ(object->getModified() & CHANGE_ACCESS_LIST, CHANGE_ACCESS_LIST);
}

TEST(AccessListJson, AbsentMembersKeepWhatTheyStandFor)
{
   auto object = std::make_shared<TestObject>(1, L"object");
   object->setUserAccess(7, ACCESS_READ);
   json_t *document = json_object();
   EXPECT_EQ(object->updateAccessListFromJson(document), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(document);
   EXPECT_EQ(Dump(object->accessListToJson()), R"({"inheritAccessRights":true,"accessList":[{"userId":7,"access":1}]})");
}

TEST(AccessListJson, AMalformedDocumentChangesNothing)
{
   const char *documents[] = {
       R"([])",
       R"({"inheritAccessRights":1})",
       R"({"accessList":{}})",
       R"({"inheritAccessRights":false,"accessList":[{"userId":5,"access":"3"}]})",
       R"({"accessList":[{"userId":5,"access":3},{"access":1}]})",
       R"({"accessList":[5]})",
   };
   for (const char *text : documents)
   {
      auto object = std::make_shared<TestObject>(1, L"object");
      object->setUserAccess(7, ACCESS_READ);
      uint32_t modified = object->getModified();
      json_t *document = json_loads(text, JSON_DECODE_ANY, nullptr);
      EXPECT_EQ(object->updateAccessListFromJson(document), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << text;
      json_decref(document);
      EXPECT_EQ(Dump(object->accessListToJson()), R"({"inheritAccessRights":true,"accessList":[{"userId":7,"access":1}]})") << text;
      EXPECT_EQ(object->getModified(), modified) << text;
   }
}
} // namespace
