// One FLEX telemetry record: read field by field as the session's field mask
// says, turned into the device's status and "NTCB.*" values, and processed
// on the mobile-device pool, one record of a device at a time in the order
// they were read.
//
// Ownership: the reading session and the queued task share the record.
#pragma once

#include "flex-fields.h"

#include <ctime>
#include <functional>
#include <memory>

class MobileDevice;

struct TelemetryRecord
{
   time_t timestamp = 0; // reception, replaced by field 3
   bool archived = false;
   std::shared_ptr<MobileDevice> device;
   TelemetryValues values;
   // the status the record reports
   bool hasLocation = false;
   double latitude = 0;
   double longitude = 0;
   time_t locationTimestamp = 0;
   int32_t altitude = 0;
   float speed = -1;
   int16_t direction = -1;
   time_t statusTimestamp = 0;
};

constexpr int FLEX_MASK_SIZE = 32;

// Reads the fields the mask announces, 1 to fieldCount in order, each of
// exactly its size through read; false, with the field's number in
// failedField, when one cannot be read. Log lines carry the session.
bool ReadTelemetryFields(const uint8_t mask[FLEX_MASK_SIZE], int fieldCount, const std::function<bool(uint8_t *, size_t)> &read,
                         TelemetryRecord *record, int *failedField, uint32_t sessionId);

// Hands the record to the mobile-device pool under its device's key.
void QueueTelemetryRecord(const std::shared_ptr<TelemetryRecord> &record);

// The pool's task: the device's status and its push items.
void ProcessTelemetryRecord(const std::shared_ptr<TelemetryRecord> &record);
