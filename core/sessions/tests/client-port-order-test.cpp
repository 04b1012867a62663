// Logins, two-factor steps and policy uploads of one session are answered in
// the order they were sent while other sessions keep the "CLIENT" pool busy
// with requests that may overlap.
#include "client-port-fixture.h"

#include <iterator>
#include <map>
#include <thread>
#include <vector>

namespace
{
constexpr int ORDERED_REQUESTS = 300;
constexpr int UNORDERED_REQUESTS = 300;
constexpr int BUSY_SESSIONS = 3;

const uint16_t ORDERED_CODES[] = {CMD_LOGIN,
                                  CMD_EPP_RECORD,
                                  CMD_GET_EVENT_PROCESSING_POLICY,
                                  CMD_SAVE_EVENT_PROCESSING_POLICY,
                                  CMD_PREPARE_2FA_CHALLENGE,
                                  CMD_VALIDATE_2FA_RESPONSE};

// Sends them all before reading any answer; the number answered.
int SendAndCollect(OVCPTestClient &client, uint16_t code, int count)
{
   std::vector<uint32_t> ids;
   for (int i = 0; i < count; i++)
   {
      OVCPMessage msg(code, client.newRequestId());
      if (!client.send(msg))
         break;
      ids.push_back(msg.getId());
   }
   int answered = 0;
   for (uint32_t id : ids)
   {
      if (client.waitForReply(id) != nullptr)
         answered++;
   }
   return answered;
}
} // namespace

TEST_F(ClientPortTest, OrderedRequestsOfASessionAreAnsweredInOrderUnderLoad)
{
   PortClient &ordered = connectIn(State::LoggedIn);
   std::vector<PortClient *> busy;
   for (int i = 0; i < BUSY_SESSIONS; i++)
      busy.push_back(&connectIn(State::Fresh));

   std::vector<int> served(BUSY_SESSIONS, 0);
   std::vector<std::thread> load;
   for (int i = 0; i < BUSY_SESSIONS; i++)
      load.emplace_back([&, i] { served[i] = SendAndCollect(busy[i]->client, CMD_GET_SERVER_INFO, UNORDERED_REQUESTS); });

   std::vector<uint32_t> ids;
   std::map<uint32_t, uint16_t> codes;
   for (int i = 0; i < ORDERED_REQUESTS; i++)
   {
      OVCPMessage msg(ORDERED_CODES[i % std::size(ORDERED_CODES)], ordered.client.newRequestId());
      EXPECT_TRUE(ordered.client.send(msg));
      ids.push_back(msg.getId());
      codes[msg.getId()] = msg.getCode();
   }
   // The load threads are joined whatever fails here. Each wait reads one message at a time up to the reply it waits for, so
   // a later reply that came first would be left over.
   int outOfOrder = 0;
   for (uint32_t id : ids)
   {
      std::unique_ptr<OVCPMessage> reply = ordered.client.waitForReply(id);
      if (reply == nullptr)
      {
         ADD_FAILURE() << "no reply to request " << id;
         break;
      }
      // What the others answer depends on subsystems this server does not run; their order is what counts.
      if (codes[id] == CMD_LOGIN)
         EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_OUT_OF_STATE_REQUEST) << "request " << id << ": a logged-in session's login changes nothing";
      if (ordered.client.replyCount() != 0)
         outOfOrder++;
   }
   EXPECT_EQ(outOfOrder, 0) << "replies overtook earlier ones";

   for (std::thread &t : load)
      t.join();
   for (int i = 0; i < BUSY_SESSIONS; i++)
      EXPECT_EQ(served[i], UNORDERED_REQUESTS) << "busy session " << i;
}
