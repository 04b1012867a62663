// A web API suite whose requests write audit records, read back with
// ReadAuditRowsAfter: the database writer runs for the suite, since its
// queues must be empty and its threads gone when the process exits, and
// the audit log is connected to it once per process.
#pragma once

#include "audit-rows.h"
#include "restapi-server-fixture.h"

#include <ovcore-security-audit.h>

class AuditedApiTest : public RestApiServerTest
{
 protected:
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      StartDBWriter();
      static bool connected = false;
      if (!connected)
         ConnectAuditLog();
      connected = true;
   }
   static void TearDownTestSuite() { StopDBWriter(); }
};
