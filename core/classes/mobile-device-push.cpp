// Values a mobile device pushes for its items of origin push. Every element
// is checked before any value is stored, so a request is taken whole or not
// at all.
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-datacoll-item.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtime.h>

#include <ctime>
#include <string>
#include <vector>

#define PUSHED_TEXT_SIZE 256

struct MobileDataPushElement
{
   std::shared_ptr<DCObject> item;
   std::wstring value;
};

// The element's item by id, or by name when the id is 0; *fieldId moves
// past the element's fields.
static MobileDataPushElement ReadElement(const DataCollectionTarget &device, const OVCPMessage &request, uint32_t *fieldId)
{
   MobileDataPushElement element;
   uint32_t itemId = request.getFieldAsUInt32((*fieldId)++);
   if (itemId != 0)
   {
      element.item = device.getDCObjectById(itemId, 0);
   }
   else
   {
      wchar_t name[PUSHED_TEXT_SIZE];
      request.getFieldAsString((*fieldId)++, name, PUSHED_TEXT_SIZE);
      element.item = device.getDCObjectByName(name, 0);
   }
   wchar_t value[PUSHED_TEXT_SIZE];
   request.getFieldAsString((*fieldId)++, value, PUSHED_TEXT_SIZE);
   element.value = value;
   return element;
}

static uint32_t CheckElement(const MobileDataPushElement &element)
{
   if ((element.item == nullptr) || (element.item->getType() != DCO_TYPE_ITEM))
      return RCC_INVALID_DCI_ID;
   if (element.item->getOrigin() != DCI_ORIGIN_PUSH)
      return RCC_NOT_PUSH_DCI;
   return RCC_SUCCESS;
}

// 0 when the text is not "YYYY/MM/DD hh:mm:ss".
static time_t ParseUtcTime(const wchar_t *text)
{
   struct tm fields = {};
   if (swscanf(text, L"%d/%d/%d %d:%d:%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday, &fields.tm_hour, &fields.tm_min,
               &fields.tm_sec) != 6)
      return 0;
   fields.tm_year -= 1900;
   fields.tm_mon -= 1;
   time_t seconds = timegm(&fields);
   return (seconds == -1) ? 0 : seconds;
}

// Seconds as an integer, a UTC text, or else now.
static Timestamp PushedValuesTime(const OVCPMessage &request)
{
   time_t seconds = 0;
   int type = request.getFieldType(VID_TIMESTAMP);
   if (type == OVCP_DT_INT32)
   {
      seconds = request.getFieldAsUInt32(VID_TIMESTAMP);
   }
   else if ((type == OVCP_DT_STRING) || (type == OVCP_DT_UTF8_STRING))
   {
      wchar_t text[64];
      seconds = ParseUtcTime(request.getFieldAsString(VID_TIMESTAMP, text, 64));
   }
   return (seconds != 0) ? Timestamp::fromMilliseconds(static_cast<int64_t>(seconds) * 1000) : Timestamp::now();
}

uint32_t PushMobileDeviceData(DataCollectionTarget *device, const OVCPMessage &request, OVCPMessage *response)
{
   int32_t count = ReadListCount(request, VID_NUM_ITEMS);
   if (count < 1)
      return RCC_INVALID_ARGUMENT;

   std::vector<MobileDataPushElement> elements;
   uint32_t fieldId = VID_LIST_BASE;
   for (int32_t i = 0; i < count; i++)
   {
      elements.push_back(ReadElement(*device, request, &fieldId));
      uint32_t rcc = CheckElement(elements.back());
      if (rcc != RCC_SUCCESS)
      {
         response->setField(VID_FAILED_DCI_INDEX, static_cast<uint32_t>(i));
         return rcc;
      }
   }

   Timestamp timestamp = PushedValuesTime(request);
   for (const MobileDataPushElement &element : elements)
   {
      device->processNewDCValue(element.item, timestamp, element.value.c_str(), nullptr, true);
      element.item->setLastPollTime(timestamp.asMilliseconds());
   }
   return RCC_SUCCESS;
}
