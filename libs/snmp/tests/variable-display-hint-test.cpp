// Display hints applied to variables by their value type, the printable form when the hint cannot
// be used, and the result cut to the buffer.
#include "ovsnmp-mib.h"
#include "ovsnmp-variable.h"
#include <gtest/gtest.h>

TEST(VariableDisplayHint, HintAppliesByValueType)
{
   SNMP_Variable mac(L".1.3.6.1.2.1.2.2.1.6.1");
   const BYTE address[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
   mac.setValueFromByteArray(ASN_OCTET_STRING, address, sizeof(address));

   SNMP_Variable temperature(L".1.3.6.1.4.1.9.1");
   temperature.setValueFromInt32(ASN_INTEGER, -5);

   SNMP_Variable gauge(L".1.3.6.1.4.1.9.2");
   gauge.setValueFromUInt32(ASN_GAUGE32, 4000000000u);

   // For numbers, "d-2" shifts the decimal point, so -5 becomes -0.05, while "x" leaves a negative
   // value decimal. The gauge of 4000000000 is above INT32_MAX and would come out negative if it
   // were read as signed. For octets, "1x:" takes one octet at a time as hex with a colon between.
   struct Case
   {
      const SNMP_Variable *variable;
      const wchar_t *hint;
      const wchar_t *expected;
   } cases[] = {
      {&mac, L"1x:", L"00:1a:2b:3c:4d:5e"},
      {&mac, L"1d.", L"0.26.43.60.77.94"},
      {&temperature, L"d-2", L"-0.05"},
      {&temperature, L"x", L"-5"},
      {&gauge, L"d-3", L"4000000.000"},
      {&gauge, L"o", L"35632624000"},
   };
   for (const Case &c : cases)
   {
      wchar_t buffer[64];
      EXPECT_STREQ(c.variable->getValueWithDisplayHint(c.hint, buffer, 64), c.expected) << c.hint;
   }
}

TEST(VariableDisplayHint, UnusableHintGivesThePrintableForm)
{
   SNMP_Variable name(L".1.3.6.1.2.1.1.5.0");
   name.setValueFromString(ASN_OCTET_STRING, L"router-1");
   SNMP_Variable objectId(L".1.3.6.1.2.1.1.2.0");
   objectId.setValueFromObjectId(ASN_OBJECT_ID, SNMP_ObjectId{1, 3, 6, 1, 4, 1, 99});

   for (const SNMP_Variable *variable : {&name, &objectId})
   {
      wchar_t expected[64], actual[64];
      variable->getValueAsPrintableString(expected, 64, nullptr);
      // No hint, an empty one, an unknown format letter and a "d-" without its digits must each
      // fall back to the printable form.
      for (const wchar_t *hint : {static_cast<const wchar_t *>(nullptr), L"", L"1q", L"d-"})
         EXPECT_STREQ(variable->getValueWithDisplayHint(hint, actual, 64), expected);
   }
   wchar_t buffer[64];
   // The hint itself is valid, but it is for octets and the value is an object ID.
   EXPECT_STREQ(objectId.getValueWithDisplayHint(L"1d.", buffer, 64), objectId.getValueAsPrintableString(nullptr).cstr());
}

TEST(VariableDisplayHint, ResultIsCutToTheBuffer)
{
   SNMP_Variable mac(L".1.3.6.1.2.1.2.2.1.6.1");
   const BYTE address[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
   mac.setValueFromByteArray(ASN_OCTET_STRING, address, sizeof(address));
   wchar_t buffer[6];
   // The full text has 17 characters; a buffer of 6 takes five and the terminator.
   EXPECT_STREQ(mac.getValueWithDisplayHint(L"1x:", buffer, 6), L"00:1a");
}
