// What the tests of collected-value requests share beside the object
// requests' fixture: items made on a target for the test, and the value
// block of a last-values reply read back.
#pragma once

#include "object-request-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-classes-dashboard.h>
#include <ovcore-kernel-ids.h>

#include <jansson.h>

#include <memory>
#include <string>

class DataReadRequestTest : public ObjectRequestTest
{
 protected:
   // A string item of that origin on the target, as the collector would have it.
   static std::shared_ptr<DCObject> AddItem(const std::shared_ptr<DataCollectionOwner> &target, const wchar_t *name,
                                            int origin = DCI_ORIGIN_PUSH)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), name, origin, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, target);
      EXPECT_TRUE(target->addDCObject(item, false, false));
      return target->getDCObjectById(item->getId(), 0);
   }
   static std::shared_ptr<DCObject> AddTable(const std::shared_ptr<DataCollectionTarget> &target, const wchar_t *name)
   {
      auto table = new DCTable(CreateUniqueId(IDG_ITEM), name, DCI_ORIGIN_PUSH, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                               nullptr, target);
      EXPECT_TRUE(target->addDCObject(table, false, false));
      return target->getDCObjectById(table->getId(), 0);
   }
   static void Collect(const std::shared_ptr<DataCollectionTarget> &target, const std::shared_ptr<DCObject> &item, const wchar_t *value)
   {
      EXPECT_TRUE(target->processNewDCValue(item, Timestamp::now(), value, nullptr, false));
   }

   // A dashboard with one element that shows the item.
   static std::shared_ptr<Dashboard> DashboardShowing(uint32_t itemId)
   {
      auto dashboard = Insert(std::make_shared<Dashboard>(L"board"));
      std::string element = "{\"dciId\":" + std::to_string(itemId) + "}";
      uuid guid;
      EXPECT_EQ(dashboard->addElement(1, json_loads(element.c_str(), 0, nullptr), nullptr, 0, &guid), RCC_SUCCESS);
      return dashboard;
   }

   // The item id and value text of block k of a last-values reply.
   static uint32_t BlockItemId(const OVCPMessage &reply, uint32_t k)
   {
      return reply.getFieldAsUInt32(VID_LIST_BASE + k * DCObject::LAST_VALUE_RECORD_SIZE + 1);
   }
   static std::wstring BlockValue(const OVCPMessage &reply, uint32_t k)
   {
      return Text(reply, VID_LIST_BASE + k * DCObject::LAST_VALUE_RECORD_SIZE + 7);
   }
   static std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
   {
      wchar_t text[1024];
      return msg.getFieldAsString(fieldId, text, 1024);
   }
   // The last value the item reports to clients.
   static std::wstring LastValue(const std::shared_ptr<DCObject> &item)
   {
      OVCPMessage msg;
      item->fillLastValueSummaryMessage(&msg, VID_LIST_BASE);
      return BlockValue(msg, 0);
   }
};
