// How handlers read requests: the lenient integer and boolean readers of
// document fields, and, through probe routes of this program on the same
// server, the placeholder and query readers, the refused documents and the
// system-rights check as a real request context meets them.
#include "restapi-server-fixture.h"
#include "restapi.h"

#include <ovcore-security-system-rights.h>

#include <string>
#include <utility>

namespace
{
// Malformed text makes json_loads return null, which the wrapper passes on, so a caller checks the
// document before it reads a member.
JsonDocument Parse(const char *text)
{
   return JsonDocument(json_loads(text, JSON_DECODE_ANY, nullptr));
}

// Takes over the caller's reference to the value: the "o" format of json_pack steals it, so a
// probe passes a fresh json_integer or json_boolean and does not release it. The decref then drops
// this function's own reference to the body.
int AnswerValue(Context *context, json_t *value)
{
   json_t *body = json_pack("{s:o}", "value", value);
   context->setJsonResponse(body);
   json_decref(body);
   return 200;
}

// The probe adds no text of its own to a refusal, so a reason the test reads in a 400 reply was
// set by RequireRequestDocument.
int ProbeDocument(Context *context)
{
   return (RequireRequestDocument(context, "ProbeDocument") != nullptr) ? 204 : 400;
}

int ProbeObject(Context *context)
{
   return (RequireRequestObject(context, "ProbeObject") != nullptr) ? 204 : 400;
}

int ProbeIdentifier(Context *context)
{
   // The default 0 doubles as the refusal: a text that cannot be read and a literal 0 both end in
   // 400, while "0x1F" answers 31.
   uint32_t id = context->getPlaceholderValueAsUInt32(L"id", 0);
   return (id != 0) ? AnswerValue(context, json_integer(id)) : 400;
}

int ProbeFlag(Context *context)
{
   // The default is true so that the reply shows whether it was used: without the parameter the
   // answer is true, but an empty or unknown value such as "maybe" answers false.
   return AnswerValue(context, json_boolean(context->getQueryParameterAsBoolean("flag", true)));
}

int ProbeRights(Context *context)
{
   uint64_t mask = strtoull(context->getQueryParameter("mask"), nullptr, 0);
   return context->checkSystemAccessRights(mask) ? 204 : 403;
}
} // namespace

class RequestReadersTest : public RestApiServerTest
{
 protected:
   // The probe routes are registered before the base setup runs, so they exist before anything it
   // starts can take a request.
   static void SetUpTestSuite()
   {
      RouteBuilder("v1/probe/document").POST(ProbeDocument).build();
      RouteBuilder("v1/probe/object").POST(ProbeObject).build();
      RouteBuilder("v1/probe/identifier/:id").GET(ProbeIdentifier).build();
      RouteBuilder("v1/probe/flag").GET(ProbeFlag).build();
      RouteBuilder("v1/probe/rights").GET(ProbeRights).build();
      RestApiServerTest::SetUpTestSuite();
   }
};

TEST(JsonFieldReadersTest, NumbersAndBooleansAreReadLeniently)
{
   struct Case
   {
      const char *value;
      int64_t integer;
      bool boolean;
   };
   // Strings go through base detection for integers, so "0x1F" is 31, "010" is octal 8 and "12abc"
   // stops after 12. For booleans a non-zero integer is true, but of the strings just "true" in
   // any case counts, so "42" is false. The real 1.5 reads as 0, not 1.
   const Case cases[] = {
       {"42", 42, true},        {"0", 0, false},
       {"-7", -7, true},        {"\"42\"", 42, false},
       {"\"0x1F\"", 31, false}, {"\"0x2A\"", 42, false},
       {"\"010\"", 8, false},   {"\"12abc\"", 12, false},
       {"\"abc\"", 0, false},   {"\"\"", 0, false},
       {"true", 1, true},       {"false", 0, false},
       {"null", 0, false},      {"1.5", 0, false},
       {"[1]", 0, false},       {"{}", 0, false},
       {"\"TRUE\"", 0, true},   {"\"true\"", 0, true},
       {"\"yes\"", 0, false},   {"\"false\"", 0, false},
       {"2", 2, true},          {"\"9223372036854775807\"", INT64_MAX, false},
   };
   for (const Case &c : cases)
   {
      // The case holds raw JSON text, so string cases carry their own quotes. That is how 010 and
      // 0x1F can be tested, which are not JSON numbers.
      JsonDocument document = Parse(("{\"f\":" + std::string(c.value) + "}").c_str());
      ASSERT_NE(document, nullptr) << c.value;
      EXPECT_EQ(GetJsonInteger(document.get(), "f"), c.integer) << c.value;
      EXPECT_EQ(GetJsonBoolean(document.get(), "f"), c.boolean) << c.value;
   }
   // A missing member reads the same as null: 0 and false.
   JsonDocument empty = Parse("{}");
   EXPECT_EQ(GetJsonInteger(empty.get(), "f"), 0);
   EXPECT_FALSE(GetJsonBoolean(empty.get(), "f"));
}

TEST_F(RequestReadersTest, PlaceholdersAndQueryFlagsAreReadAsTheConventionsSay)
{
   ApiUser user = NewUser();
   struct Case
   {
      const char *path;
      int status;
      const char *value;
   };
   const Case cases[] = {
       {"/v1/probe/identifier/0x1F", 200, "31"},
       {"/v1/probe/identifier/31", 200, "31"},
       // Letters after the digits give the default 0, which handlers refuse.
       {"/v1/probe/identifier/12abc", 400, nullptr},
       {"/v1/probe/identifier/0", 400, nullptr},
       {"/v1/probe/flag", 200, "true"},
       {"/v1/probe/flag?flag=TRUE", 200, "true"},
       {"/v1/probe/flag?flag=Yes", 200, "true"},
       {"/v1/probe/flag?flag=0x10", 200, "true"},
       {"/v1/probe/flag?flag=010", 200, "true"},
       {"/v1/probe/flag?flag=-1", 200, "true"},
       {"/v1/probe/flag?flag=0", 200, "false"},
       {"/v1/probe/flag?flag=no", 200, "false"},
       {"/v1/probe/flag?flag=false", 200, "false"},
       {"/v1/probe/flag?flag=maybe", 200, "false"},
       {"/v1/probe/flag?flag=", 200, "false"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Get(user, c.path);
      EXPECT_EQ(reply.status, c.status) << c.path;
      if (c.value != nullptr)
      {
         // JSON_ENCODE_ANY is needed because the value is a bare scalar. Comparing dumped text
         // checks the type too, as a string "31" would keep its quotes. A missing value dumps as
         // null and fails the comparison, and free accepts that null.
         char *value = json_dumps(json_object_get(reply.json.get(), "value"), JSON_ENCODE_ANY);
         EXPECT_STREQ(value, c.value) << c.path << ": " << reply.body;
         free(value);
      }
   }
}

TEST_F(RequestReadersTest, DocumentsMissingOrOfTheWrongShapeAre400)
{
   ApiUser user = NewUser();
   struct Case
   {
      const char *path;
      const char *body;
      int status;
      const char *reason;
   };
   const Case cases[] = {
       {"/v1/probe/document", "", 400, ""},        {"/v1/probe/document", "not json", 400, "Invalid JSON at line 1, column 3"},
       {"/v1/probe/document", "[1,2]", 204, ""},   {"/v1/probe/object", "", 400, ""},
       {"/v1/probe/object", "{\"a\":1}", 204, ""}, {"/v1/probe/object", "[1,2]", 400, "Request body must be a JSON object"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(user, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.path << " " << c.body;
      // An empty reason must mean that nothing was sent, so these cases, accepted or refused, also
      // demand an empty body.
      if (*c.reason == 0)
         EXPECT_EQ(reply.body, "") << c.path << " " << c.body;
   }
}

TEST_F(RequestReadersTest, ASystemRightsMaskPassesOnAnyOneOfItsBits)
{
   ApiUser consoleUser = NewUser(SYSTEM_ACCESS_SERVER_CONSOLE);
   // The user holds just the console right. The second mask passes although two of its three bits
   // are missing, and the third fails because it shares no bit with the user.
   const std::pair<uint64_t, int> cases[] = {
       {SYSTEM_ACCESS_SERVER_CONSOLE, 204},
       {SYSTEM_ACCESS_SERVER_CONSOLE | SYSTEM_ACCESS_MANAGE_USERS | SYSTEM_ACCESS_AI_OPERATORS, 204},
       {SYSTEM_ACCESS_MANAGE_USERS | SYSTEM_ACCESS_AI_OPERATORS, 403},
   };
   for (const auto &[mask, status] : cases)
   {
      // std::to_string writes plain decimal without a leading zero, so the base detection in
      // ProbeRights reads the same mask back.
      std::string path = "/v1/probe/rights?mask=" + std::to_string(mask);
      EXPECT_EQ(Get(consoleUser, path).status, status) << path;
   }
}

// The system account logs in nowhere, so only the server's own calls carry
// it: a context made as the framework makes one.
TEST(SystemRightsCheckTest, TheSystemUserPassesEveryMaskWhateverItsRights)
{
   // The numbers beside the name are 0, so the context brings no rights that could match a mask.
   // Even the mask with 64 bits set has to pass because of who the user is.
   Context context(nullptr, "/v1/x", Method::Get, nullptr, UserAuthenticationToken(), 0, L"system", 0, new StringMap(), nullptr,
                   WEBAPI_MAX_BODY_SIZE);
   for (uint64_t mask : {SYSTEM_ACCESS_MANAGE_USERS, SYSTEM_ACCESS_AI_OPERATORS | SYSTEM_ACCESS_SERVER_CONSOLE, ~UINT64_C(0)})
      EXPECT_TRUE(context.checkSystemAccessRights(mask)) << mask;
}
