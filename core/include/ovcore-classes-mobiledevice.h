// A mobile device that reports to the server, known by its device
// identifier.
//
// So far only what the lookups use; the device identifier is stored
// ("mobile_devices").
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovstring.h>

class MobileDevice : public DataCollectionTarget
{
 public:
   MobileDevice();
   MobileDevice(const wchar_t *name, const wchar_t *deviceId);

   int getObjectClass() const override { return OBJECT_MOBILEDEVICE; }

   // Empty when the device has none.
   String getDeviceId() const;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

 private:
   String m_deviceId;
};
