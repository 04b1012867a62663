// How creation requests are read: numbers from JSON numbers, texts in any
// base and booleans, with reals and other types giving the default;
// booleans from words and numbers; texts cut to their room; addresses with
// an optional mask length.
#include <ovcore-objects-create-readings.h>

#include <jansson.h>

#include <gtest/gtest.h>

namespace
{
json_t *Member(const char *value)
{
   std::string text = std::string("{\"m\":") + value + "}";
   json_error_t error;
   json_t *request = json_loads(text.c_str(), 0, &error);
   EXPECT_NE(request, nullptr) << text;
   return request;
}
} // namespace

TEST(CreateReadings, IntegersAcceptNumbersTextsInAnyBaseAndBooleans)
{
   const struct
   {
      const char *value;
      int32_t expected;
   } cases[] = {
       {"42", 42},   {"-7", -7},  {"\"0x1F\"", 31}, {"\"017\"", 15}, {"\"12abc\"", 12}, {"true", 1},
       {"false", 0}, {"2.5", 99}, {"null", 99},     {"[1]", 99},     {"{}", 99},        {"\"0x100000005\"", 5},
   };
   for (const auto &c : cases)
   {
      json_t *request = Member(c.value);
      EXPECT_EQ(ReadIntegerMember(request, "m", 99), c.expected) << c.value;
      json_decref(request);
   }
   json_t *request = Member("1");
   EXPECT_EQ(ReadIntegerMember(request, "absent", 6), 6);
   EXPECT_EQ(ReadIntegerMember(request, "absent"), 0);
   json_decref(request);
}

TEST(CreateReadings, BooleansAcceptWordsInAnyCaseAndNumbers)
{
   const struct
   {
      const char *value;
      bool expected;
   } cases[] = {
       {"true", true}, {"false", false}, {"\"TRUE\"", true}, {"\"False\"", false}, {"\"yes\"", false}, {"1", true},
       {"-3", true},   {"0", false},     {"1.0", false},     {"null", false},      {"{}", false},
   };
   for (const auto &c : cases)
   {
      json_t *request = Member(c.value);
      EXPECT_EQ(ReadBooleanMember(request, "m"), c.expected) << c.value;
      json_decref(request);
   }
}

TEST(CreateReadings, TextsAreTakenOnlyFromJsonTextsAndCut)
{
   json_t *request = Member("\"n\\u00e4me of a device\"");
   EXPECT_STREQ(ReadTextMember(request, "m").cstr(), L"n\u00e4me of a device");
   EXPECT_STREQ(ReadTextMember(request, "m", 4).cstr(), L"n\u00e4me");
   EXPECT_TRUE(ReadTextMember(request, "absent").isEmpty());
   json_decref(request);
   request = Member("17");
   EXPECT_TRUE(ReadTextMember(request, "m").isEmpty());
   json_decref(request);
}

TEST(CreateReadings, AddressesTakeAnOptionalMaskLength)
{
   const struct
   {
      const char *value;
      const wchar_t *address; // null: invalid
      int maskBits;
   } cases[] = {
       {"\"10.1.2.0/24\"", L"10.1.2.0", 24}, {"\"10.1.2.3\"", L"10.1.2.3", 32}, {"\"fd00::/8\"", L"fd00::", 8},
       {"\"10.1.2.0/33\"", nullptr, 0},      {"\"10.1.2.0/\"", nullptr, 0},     {"\"10.1.2.0/2x\"", nullptr, 0},
       {"\"host/24\"", nullptr, 0},          {"167837696", nullptr, 0},
   };
   for (const auto &c : cases)
   {
      json_t *request = Member(c.value);
      InetAddress address = ReadAddressMember(request, "m");
      json_decref(request);
      if (c.address == nullptr)
      {
         EXPECT_FALSE(address.isValid()) << c.value;
         continue;
      }
      EXPECT_TRUE(address.equals(InetAddress::parse(c.address))) << c.value;
      EXPECT_EQ(address.getMaskBits(), c.maskBits) << c.value;
   }
}
