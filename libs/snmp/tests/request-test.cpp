// Single-object requests: the library defaults, and against the test snmpd GETs in each result
// form, floats, missing objects and bad OIDs, a SET read back, and a wrong community timing out.
#include "snmp-peer.h"

namespace
{
// The instance suffix .0 is part of each OID: a plain GET names one instance, and GETNEXT from
// this full OID starts past it.
const wchar_t *SYS_NAME = L".1.3.6.1.2.1.1.5.0";
const wchar_t *SYS_CONTACT = L".1.3.6.1.2.1.1.4.0";

// Restores the library defaults that a test shortens.
struct ShortTimeout
{
   // Both setters act on library-wide defaults, not on one transport, so requests made while this
   // object lives and given no timeout of their own use the short values.
   ShortTimeout(uint32_t timeoutMs, int retries)
   {
      SnmpSetDefaultTimeout(timeoutMs);
      SnmpSetDefaultRetryCount(retries);
   }
   // Puts back the library constants rather than the values found at construction, so an inner
   // object would also end the effect of an outer one. As a destructor it runs even when a failed
   // ASSERT leaves the test early.
   ~ShortTimeout()
   {
      SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
      SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
   }
};
} // namespace

TEST(SnmpRequest, DefaultsAreFixedAndSettable)
{
   // Read before the defaults are shortened, so these checks also rely on earlier tests in the
   // process having restored them.
   EXPECT_EQ(1500u, SnmpGetDefaultTimeout());
   EXPECT_EQ(3, SnmpGetDefaultRetryCount());
   ShortTimeout shortened(200, 1);
   EXPECT_EQ(200u, SnmpGetDefaultTimeout());
   EXPECT_EQ(1, SnmpGetDefaultRetryCount());
}

TEST(SnmpRequest, GetAsTextOverCommunityVersions)
{
   // Must precede community(): without the env file's values, agentPort() would hand an empty
   // string to std::stoi, which throws.
   REQUIRE_SNMP_PEER();
   for (SNMP_Version version : {SNMP_VERSION_1, SNMP_VERSION_2C})
   {
      auto t = SnmpPeer::get().community(version);
      wchar_t name[256];
      // The buffer size is in bytes, not characters. ASSERT stops here on failure because name is
      // uninitialised until the call fills it.
      ASSERT_EQ(SNMP_ERR_SUCCESS, SnmpGetEx(t.get(), SYS_NAME, nullptr, 0, name, sizeof(name), SG_STRING_RESULT)) << version;
      EXPECT_STREQ(L"ovtest-agent", name);
   }
}

TEST(SnmpRequest, ResultForms)
{
   REQUIRE_SNMP_PEER();
   auto t = SnmpPeer::get().community(SNMP_VERSION_2C);

   // ifNumber.0: an INTEGER that stays put while the tests run.
   uint32_t interfaces = 0;
   EXPECT_EQ(SNMP_ERR_SUCCESS, SnmpGetEx(t.get(), L".1.3.6.1.2.1.2.1.0", nullptr, 0, &interfaces, sizeof(interfaces), 0));
   // Zero is also the starting value, so anything else shows that the call stored a result.
   EXPECT_NE(0u, interfaces);
   EXPECT_TRUE(CheckSNMPIntegerValue(t.get(), L".1.3.6.1.2.1.2.1.0", static_cast<int32_t>(interfaces)));
   // One more than the value just read must be refused, which shows that the check compares values
   // and does not merely test that the object exists.
   EXPECT_FALSE(CheckSNMPIntegerValue(t.get(), L".1.3.6.1.2.1.2.1.0", static_cast<int32_t>(interfaces) + 1));

   SNMP_ObjectId objectId;
   EXPECT_EQ(SNMP_ERR_SUCCESS, SnmpGetEx(t.get(), L".1.3.6.1.2.1.1.2.0", nullptr, 0, &objectId, sizeof(objectId), SG_OBJECT_ID_RESULT));
   // LONGER means that the agent's identifier begins with 1.3.6.1.4.1 and goes on below it, so the
   // test doesn't depend on the exact identifier.
   EXPECT_EQ(SNMP_OID_LONGER, objectId.compare(SNMP_ObjectId({1, 3, 6, 1, 4, 1})));

   const uint32_t sysName[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
   char raw[64] = {};
   uint32_t length = 0;
   // Here the OID is passed as nine numbers with a null text form. The raw form reports its size
   // through length: 12 bytes for "ovtest-agent", with no terminator counted.
   EXPECT_EQ(SNMP_ERR_SUCCESS, SnmpGetEx(t.get(), nullptr, sysName, 9, raw, sizeof(raw), SG_RAW_RESULT, &length));
   EXPECT_EQ(12u, length);
   EXPECT_EQ(0, memcmp(raw, "ovtest-agent", 12));

   // GETNEXT of a column finds its first cell; of a leaf's own OID, nothing under it.
   wchar_t text[256];
   EXPECT_EQ(SNMP_ERR_SUCCESS,
             SnmpGetEx(t.get(), L".1.3.6.1.2.1.1.5", nullptr, 0, text, sizeof(text), SG_STRING_RESULT | SG_GET_NEXT_REQUEST));
   EXPECT_STREQ(L"ovtest-agent", text);
   // The object after sysName.0 lies outside the OID asked for, so it is reported as no object
   // rather than returned as a neighbour's value.
   EXPECT_EQ(SNMP_ERR_NO_OBJECT, SnmpGetEx(t.get(), SYS_NAME, nullptr, 0, text, sizeof(text), SG_STRING_RESULT | SG_GET_NEXT_REQUEST));

   SNMP_Variable *v = nullptr;
   ASSERT_EQ(SNMP_ERR_SUCCESS, SnmpGetVariable(t.get(), SYS_NAME, &v));
   EXPECT_EQ(ASN_OCTET_STRING, v->getType());
   // SnmpGetVariable hands the variable over to the caller.
   delete v;
}

TEST(SnmpRequest, LoadAverageFloatReadsAsTheNumberOfItsText)
{
   REQUIRE_SNMP_PEER();
   // laLoadFloat.1 (Opaque float) beside laLoad.1 (the same load as text), in one request so both are one reading.
   auto t = SnmpPeer::get().community(SNMP_VERSION_2C);
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), SNMP_VERSION_2C);
   request.bindVariable(new SNMP_Variable(L".1.3.6.1.4.1.2021.10.1.6.1"));
   request.bindVariable(new SNMP_Variable(L".1.3.6.1.4.1.2021.10.1.3.1"));
   SNMP_PDU *response = nullptr;
   ASSERT_EQ(SNMP_ERR_SUCCESS, t->doRequest(&request, &response));
   // Takes ownership before the next ASSERT, which may return from the test.
   std::unique_ptr<SNMP_PDU> owned(response);
   ASSERT_EQ(2u, response->getNumVariables());
   const SNMP_Variable *number = response->getVariable(0);
   ASSERT_EQ(static_cast<uint32_t>(ASN_OPAQUE), number->getType());
   double loadText = wcstod(response->getVariable(1)->getValueAsString().cstr(), nullptr);
   wchar_t *end;
   double shown = wcstod(number->getValueAsString().cstr(), &end);
   // The whole text must parse as a number; a unit or other trailing characters would leave end
   // short of the terminator.
   EXPECT_EQ(0, *end) << number->getValueAsString().cstr();
   // Text rounded to two decimals can be off by 0.005: a load of 0.237 reads as 0.24, a difference
   // of 0.003. The margin is just above that limit.
   EXPECT_NEAR(loadText, shown, 0.006);
   EXPECT_NEAR(loadText, number->getValueAsDouble(), 0.006);
}

TEST(SnmpRequest, MissingObjectsAndBadOids)
{
   REQUIRE_SNMP_PEER();
   for (SNMP_Version version : {SNMP_VERSION_1, SNMP_VERSION_2C})
   {
      auto t = SnmpPeer::get().community(version);
      uint32_t value;
      // SNMPv1 reports a missing object as an error status and SNMPv2c as an exception in the
      // variable; callers get the same code for both.
      EXPECT_EQ(SNMP_ERR_NO_OBJECT, SnmpGetEx(t.get(), L".1.3.6.1.2.1.1.99.0", nullptr, 0, &value, sizeof(value), 0)) << version;
      EXPECT_EQ(SNMP_ERR_BAD_OID, SnmpGetEx(t.get(), L"1.3.x", nullptr, 0, &value, sizeof(value), 0));
      // A non-null start value, never dereferenced, so the null check below proves that the failed
      // call reset the pointer.
      SNMP_Variable *v = reinterpret_cast<SNMP_Variable *>(1);
      EXPECT_EQ(SNMP_ERR_NO_OBJECT, SnmpGetVariable(t.get(), L".1.3.6.1.2.1.1.5.1", &v));
      EXPECT_EQ(nullptr, v);
   }
}

TEST(SnmpRequest, SetThenGet)
{
   REQUIRE_SNMP_PEER();
   auto t = SnmpPeer::get().community(SNMP_VERSION_2C, "private");
   SNMP_PDU request(SNMP_SET_REQUEST, SnmpNewRequestId(), SNMP_VERSION_2C);
   auto *v = new SNMP_Variable(SYS_CONTACT);
   ASSERT_TRUE(v->setValueFromString(ASN_OCTET_STRING, L"ops@example.test"));
   request.bindVariable(v);
   SNMP_PDU *response = nullptr;
   ASSERT_EQ(SNMP_ERR_SUCCESS, t->doRequest(&request, &response));
   // Success from doRequest means only that a response arrived; the agent's verdict on the SET is
   // in the response's error code.
   EXPECT_EQ(SNMP_PDU_ERR_SUCCESS, response->getErrorCode());
   delete response;

   wchar_t contact[256];
   // A separate GET shows that the agent stored the value. Nothing here restores the former
   // contact, so it outlasts this test.
   ASSERT_EQ(SNMP_ERR_SUCCESS, SnmpGetEx(t.get(), SYS_CONTACT, nullptr, 0, contact, sizeof(contact), SG_STRING_RESULT));
   EXPECT_STREQ(L"ops@example.test", contact);

   // The read-only community may not write: the agent answers with an error status.
   auto readOnly = SnmpPeer::get().community(SNMP_VERSION_2C, "public");
   SNMP_PDU denied(SNMP_SET_REQUEST, SnmpNewRequestId(), SNMP_VERSION_2C);
   auto *w = new SNMP_Variable(SYS_CONTACT);
   w->setValueFromString(ASN_OCTET_STRING, L"nobody");
   denied.bindVariable(w);
   // The refusal is still a response, so the request itself succeeds and response is set again
   // after the earlier delete.
   ASSERT_EQ(SNMP_ERR_SUCCESS, readOnly->doRequest(&denied, &response));
   EXPECT_NE(SNMP_PDU_ERR_SUCCESS, response->getErrorCode());
   delete response;
}

TEST(SnmpRequest, WrongCommunityTimesOut)
{
   REQUIRE_SNMP_PEER();
   // SnmpGetEx takes no timeout argument, so the defaults are shortened before the transport is
   // made and used.
   ShortTimeout shortened(300, 1);
   auto t = SnmpPeer::get().community(SNMP_VERSION_2C, "not-the-community");
   uint32_t value;
   // An agent drops a request with an unknown community without replying, so the caller sees a
   // timeout, not an access error.
   EXPECT_EQ(SNMP_ERR_TIMEOUT, SnmpGetEx(t.get(), SYS_NAME, nullptr, 0, &value, sizeof(value), 0));
}
