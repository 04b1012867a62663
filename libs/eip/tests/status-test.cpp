// What a status says went wrong, in the three ways a call can fail.
#include <eipclient.h>

#include <gtest/gtest.h>

#include <string>

// Pins the texts users see for call failures, CIP errors and the identity's status and state.
// Reasons follow a fixed form: encapsulation statuses have four hex digits, CIP statuses two, and
// a code without a text reads as Unknown.
TEST(EipStatus, FailureReasonNamesTheCallStatusOrTheCipStatus)
{
   struct Case
   {
      EIP_Status status;
      bool success;
      const wchar_t *reason;
   } cases[] = {
       {EIP_Status::success(), true, L"Success"},
       {EIP_Status::callFailure(EIP_CALL_TIMEOUT), false, L"Request timed out"},
       {EIP_Status::callFailure(EIP_CALL_ENCAPSULATION_ERROR, 0x64), false, L"Request rejected by device (encapsulation status 0x0064)"},
       {EIP_Status::cipError(0x14, 0), false, L"CIP error 0x14 (Attribute not supported)"},
       {EIP_Status::cipError(0x16, 0), false, L"CIP error 0x16 (Object does not exist)"},
       {EIP_Status::cipError(0x99, 0), false, L"CIP error 0x99 (Unknown)"},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(c.status.isSuccess(), c.success) << c.reason;
      // Wrapped in std::wstring so that characters are compared, not pointers.
      EXPECT_EQ(std::wstring(c.status.failureReason().cstr()), c.reason);
   }
   EXPECT_STREQ(CIP_GeneralStatusTextFromCode(0x2C), L"Attribute not gettable");
}

TEST(EipStatus, IdentityStatusAndStateReadAsText)
{
   EXPECT_EQ(std::wstring(CIP_DecodeDeviceStatus(0x0000).cstr()), L"");
   // 0x0565 is 0x0001 + 0x0004 + 0x0060 + 0x0100 + 0x0400. Four of these parts give the four
   // texts; 0x0060 is the extended status, left out here and decoded by the next call.
   EXPECT_EQ(std::wstring(CIP_DecodeDeviceStatus(0x0565).cstr()), L"Owned, Configured, Minor recoverable fault, Major recoverable fault");
   EXPECT_STREQ(CIP_DecodeExtendedDeviceStatus(0x0060), L"At least one I/O connection in run mode");
   // An unlisted value gives null, not an empty text, so callers must check before printing.
   EXPECT_EQ(CIP_DecodeExtendedDeviceStatus(0x00A0), nullptr);
   EXPECT_STREQ(CIP_DeviceStateTextFromCode(3), L"Operational");
   EXPECT_EQ(CIP_DeviceStateTextFromCode(7), nullptr);
}
