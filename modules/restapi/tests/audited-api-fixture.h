// The server fixture with the audit log written to its table, for tests
// that read back the records their requests wrote (audit-rows.h). Each
// suite runs its own database writer: its queues must be empty and its
// threads gone when the process exits.
#pragma once

#include "audit-rows.h"
#include "restapi-server-fixture.h"

#include <ovcore-security-audit-counter.h>
#include <ovcore-security-audit.h>

class AuditedRestApiTest : public RestApiServerTest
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
