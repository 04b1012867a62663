// What the tests of the collected-data routes share beside the server
// fixture: a node of the object store with items made for the test, values
// collected into them as the collector hands them over, a user who may read
// the node, and the routes' paths.
#pragma once

#include "restapi-server-fixture.h"

#include <lookup-tree.h>

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-access-rights.h>
#include <ovsrvflags.h>
#include <ovtable.h>

#include <memory>
#include <string>

class DataCollectionApiTest : public RestApiServerTest
{
 protected:
   // 2026-01-01 00:00 UTC.
   static constexpr int64_t EPOCH = 1767225600000;

   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"dc-node", Address(L"10.61.0.1"), 0));
      reader = NewUser();
      node->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   }
   void TearDown() override { ResetObjectStore(); }

   static std::shared_ptr<DCObject> AddItem(const std::shared_ptr<DataCollectionTarget> &target, const wchar_t *name,
                                            int dataType = DCI_DATA_TYPE_INT32, int origin = DCI_ORIGIN_PUSH)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), name, origin, dataType, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                             nullptr, target, L"Test item");
      EXPECT_TRUE(target->addDCObject(item, false, false));
      return target->getDCObjectById(item->getId(), 0);
   }
   static std::shared_ptr<DCObject> AddTable(const std::shared_ptr<DataCollectionTarget> &target, const wchar_t *name)
   {
      auto table = new DCTable(CreateUniqueId(IDG_ITEM), name, DCI_ORIGIN_PUSH, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                               nullptr, target, L"Test table");
      EXPECT_TRUE(target->addDCObject(table, false, false));
      return target->getDCObjectById(table->getId(), 0);
   }
   static void Collect(const std::shared_ptr<DataCollectionTarget> &target, const std::shared_ptr<DCObject> &item, const wchar_t *value,
                       int64_t ms)
   {
      EXPECT_TRUE(target->processNewDCValue(item, Timestamp::fromMilliseconds(ms), value, nullptr, true));
   }
   // Two rows of disks keyed by name (the instance column), free space in
   // an integer column.
   static void CollectDisks(const std::shared_ptr<DataCollectionTarget> &target, const std::shared_ptr<DCObject> &table, int64_t ms)
   {
      auto value = std::make_shared<Table>();
      value->addColumn(L"NAME", DCI_DATA_TYPE_STRING, L"Name", true);
      value->addColumn(L"FREE", DCI_DATA_TYPE_UINT64, L"Free");
      for (const wchar_t *disk : {L"c", L"d"})
      {
         value->addRow();
         value->set(0, disk);
         value->set(1, (disk[0] == L'c') ? L"100" : L"200");
      }
      EXPECT_TRUE(target->processNewDCValue(table, Timestamp::fromMilliseconds(ms), nullptr, value, true));
   }

   // "/v1/objects/<object>/data-collection/<rest>".
   static std::string ObjectPath(uint32_t objectId, const std::string &rest)
   {
      return "/v1/objects/" + std::to_string(objectId) + "/data-collection/" + rest;
   }
   static std::string Text(json_t *object, const char *member)
   {
      const char *text = json_string_value(json_object_get(object, member));
      return (text != nullptr) ? text : "<none>";
   }

   std::shared_ptr<Node> node;
   ApiUser reader;
};
