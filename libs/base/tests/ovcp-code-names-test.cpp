// Names of message codes for log lines: known codes by name, unknown ones in hex.
#include <gtest/gtest.h>
#include "ovcp-codes.h"

TEST(OVCPCodeNames, KnownAndUnknownCodes)
{
   struct Case
   {
      uint16_t code;
      const wchar_t *name;
   };
   const Case cases[] = {
      { CMD_LOGIN, L"CMD_LOGIN" },
      { CMD_REQUEST_COMPLETED, L"CMD_REQUEST_COMPLETED" },
      { CMD_HA_DCI_VALUES, L"CMD_HA_DCI_VALUES" },
      { 0x7777, L"CMD_0x7777" },
      { 0, L"CMD_0x0000" },
   };
   wchar_t buffer[64];
   for (const Case &c : cases)
      EXPECT_STREQ(OVCPMessageCodeName(c.code, buffer), c.name);
}
