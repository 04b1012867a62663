// Telemetry records from the wire to the mobile device (telemetry-record.h).
#include "ntcb-log-tags.h"
#include "telemetry-record.h"

#include <ovcore-classes-mobiledevice.h>
#include <ovcore-classes-mobilesession.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services-origins.h>

#include <ovlog.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <climits>

namespace
{

// Fields count from 1 and a byte's highest bit comes first: field 10 is byte 9 / 8 = 1, bit 0x80
// >> 1 = 0x40.
bool IsMaskBitSet(const uint8_t mask[FLEX_MASK_SIZE], int field)
{
   return (mask[(field - 1) / 8] & (0x80 >> ((field - 1) % 8))) != 0;
}

// Picks out the fields that describe the device's status. Other fields fall through unchanged, and
// a status field that was not sent keeps the record's default.
void FillStatus(int field, const uint8_t *bytes, TelemetryRecord *record)
{
   switch (field)
   {
      case 3:
         // Replaces the reception time, so the checks in ProcessTelemetryRecord and the times of
         // the pushed values follow the terminal's clock.
         record->timestamp = record->statusTimestamp = FlexValue<uint32_t>(bytes);
         break;
      case 9:
         record->locationTimestamp = FlexValue<uint32_t>(bytes);
         break;
      case 10:
         // The wire unit is 1/600000 of a degree: 18000000 becomes 30.0.
         record->latitude = FlexValue<int32_t>(bytes) / 600000.0;
         record->hasLocation = true;
         break;
      case 11:
         record->longitude = FlexValue<int32_t>(bytes) / 600000.0;
         record->hasLocation = true;
         break;
      case 12:
         // Integer division, which drops the remainder: 1234 becomes 123.
         record->altitude = FlexValue<int32_t>(bytes) / 10;
         break;
      case 13:
         record->speed = FlexValue<float>(bytes);
         break;
      case 14:
         record->direction = static_cast<int16_t>(FlexValue<uint16_t>(bytes));
         break;
      default:
         break;
   }
}

MobileDeviceStatus StatusOf(const TelemetryRecord &record)
{
   MobileDeviceStatus status;
   status.commProtocol = L"NTCB/FLEX";
   // Without latitude or longitude the location stays as the status constructs it, rather than
   // becoming a position at 0, 0.
   if (record.hasLocation)
      status.geoLocation = GeoLocation(GL_GPS, record.latitude, record.longitude, 0, record.locationTimestamp);
   status.altitude = record.altitude;
   status.speed = record.speed;
   status.direction = record.direction;
   status.timestamp = record.statusTimestamp;
   return status;
}

// Seconds as milliseconds, clamped so the product stays a signed 64-bit.
Timestamp RecordTime(time_t seconds)
{
   const int64_t limit = INT64_MAX / 1000;
   int64_t clamped = std::clamp<int64_t>(seconds, -limit, limit);
   return Timestamp::fromMilliseconds(clamped * 1000);
}

// Each value goes to the item of the same name. A missing or unsuitable item is logged and
// skipped, so it does not keep the record's other values from being stored.
void FeedPushItems(MobileDevice &device, const TelemetryRecord &record)
{
   for (const auto &[name, text] : record.values)
   {
      std::shared_ptr<DCObject> item = device.getDCObjectByName(name.c_str(), 0);
      const wchar_t *verdict = nullptr;
      if (item == nullptr)
         verdict = L"does not exist";
      else if (item->getOrigin() != DCI_ORIGIN_PUSH || item->getType() != DCO_TYPE_ITEM)
         verdict = L"is of incompatible type";
      if (verdict != nullptr)
      {
         ovlog_debug_tag(NTCB_MODULE_TAG, 5, L"DCI %ls on device %ls [%u] %ls", name.c_str(), device.getName(), device.getId(), verdict);
         continue;
      }
      // An archived record may be older than what the item holds; its
      // values still belong to the item's history at their own time.
      device.processNewDCValue(item, RecordTime(record.timestamp), text.c_str(), nullptr, record.archived);
   }
}
} // namespace

bool ReadTelemetryFields(const uint8_t mask[FLEX_MASK_SIZE], int fieldCount, const std::function<bool(uint8_t *, size_t)> &read,
                         TelemetryRecord *record, int *failedField, uint32_t sessionId)
{
   uint8_t bytes[FLEX_LARGEST_FIELD];
   // The count comes from the terminal and can be as high as 255, so the field table's own limit
   // bounds the loop too.
   for (int n = 1; n <= std::min(fieldCount, FLEX_MAX_FIELD); n++)
   {
      // A field that is not announced has no bytes in the stream; reading it would shift each
      // field after it.
      if (!IsMaskBitSet(mask, n))
         continue;
      const FlexField &field = GetFlexField(n);
      if (!read(bytes, field.size))
      {
         *failedField = n;
         return false;
      }
      std::wstring raw = FlexRawText(field, bytes);
      ovlog_debug_tag_object(NTCB_SESSION_TAG, sessionId, 7, L"Telemetry record #%d = %ls", n, raw.c_str());
      // Done for each field read, apart from the choice below: a field may feed the status, the
      // pushed values or both.
      FillStatus(n, bytes, record);
      // A field with a parameter name is stored as its raw text; one without may have a decoder
      // that adds its own values. With neither, the field is read and logged, which keeps the
      // stream aligned.
      if (!field.parameter.empty())
         record->values[field.parameter] = raw;
      else if (field.decoder != 0)
         DecodeFlexField(field, bytes, &record->values);
   }
   return true;
}

void QueueTelemetryRecord(const std::shared_ptr<TelemetryRecord> &record)
{
   wchar_t key[64];
   // The key holds the device's identifier, so records of one device run one after another in
   // queue order while other devices' records run beside them.
   swprintf(key, 64, L"MD-Telemetry-%u", record->device->getId());
   ThreadPoolExecuteSerialized(g_mobileThreadPool, key, ProcessTelemetryRecord, record);
}

void ProcessTelemetryRecord(const std::shared_ptr<TelemetryRecord> &record)
{
   MobileDevice &device = *record->device;
   ovlog_debug_tag(NTCB_MODULE_TAG, 5, L"Processing %ls telemetry record from device %ls [%u]", record->archived ? L"archived" : L"current",
                   device.getName(), device.getId());
   // Taken before updateStatus, so that both comparisons below use the report time from before
   // this record.
   time_t lastReport = device.getLastReportTime();
   // An equal time counts as already reported, so a repeated current record is dropped. Archived
   // records pass whatever their time.
   if (!record->archived && lastReport >= record->timestamp)
   {
      ovlog_debug_tag(NTCB_MODULE_TAG, 5, L"Telemetry record from device %ls [%u] ignored", device.getName(), device.getId());
      return;
   }
   // Has to precede StatusOf, which copies this time into the location. A location time that is
   // absent or later than the record's own gives way to the record's time.
   if (record->locationTimestamp == 0 || record->locationTimestamp > record->timestamp)
      record->locationTimestamp = record->timestamp;
   // A late archive fills the history but does not take the device back
   // to where it was before its last report.
   if (!record->archived || record->timestamp >= lastReport)
      device.updateStatus(StatusOf(*record));
   // Runs for late archived records too, each value stored at the record's time.
   FeedPushItems(device, *record);
}
