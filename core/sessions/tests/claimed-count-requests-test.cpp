// Requests whose list count claims far more elements than the request
// holds: each is answered at once, from what the request does hold, and
// no reply grows with the claim.
#include "dispatch-test-fixture.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>

namespace
{
struct ClaimedCount
{
   const char *what;
   uint16_t code;
   uint32_t countField;
   uint32_t count;
};

const ClaimedCount CLAIMED_COUNTS[] = {
    {"the rules of a script list", CMD_GET_EPP_SCRIPT_LIST, VID_NUM_RULES, UINT32_MAX},
    {"the scripts of a dependency list", CMD_GET_SCRIPT_DEPENDENCIES, VID_NUM_SCRIPTS, UINT32_MAX},
    {"the tables of a summary table script list", CMD_GET_SUMMARY_TABLE_SCRIPT_LIST, VID_NUM_ITEMS, UINT32_MAX},
    {"the addresses of a vendor search", CMD_FIND_VENDOR_BY_MAC, VID_NUM_ELEMENTS, 3000000},
    {"the input fields of a macro expansion", CMD_EXPAND_MACROS, VID_NUM_INPUT_FIELDS, UINT32_MAX},
    {"the rules of a configuration export", CMD_EXPORT_CONFIGURATION, VID_NUM_RULES, UINT32_MAX},
    {"the elements of a mapping table", CMD_UPDATE_MAPPING_TABLE, VID_NUM_ELEMENTS, UINT32_MAX},
};

// Replies carry a result, a count and what was found; a reply with a field
// for each claimed element is far beyond.
constexpr size_t MOST_REPLY_FIELDS = 64;
} // namespace

TEST_F(DispatchTest, ACountBeyondTheRequestIsAnsweredFromWhatItHolds)
{
   session.enterState(true, true);
   for (const ClaimedCount &c : CLAIMED_COUNTS)
   {
      session.clearSent();
      auto request = new OVCPMessage(c.code, 1000 + c.code);
      request->setField(c.countField, c.count);
      session.dispatch(request);
      ASSERT_TRUE(waitForIdle(session)) << c.what << ": the request still runs";
      std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
      ASSERT_FALSE(sent.empty()) << c.what;
      for (const std::shared_ptr<OVCPMessage> &reply : sent)
         EXPECT_LE(reply->getFieldCount(), MOST_REPLY_FIELDS) << c.what;
   }
}
