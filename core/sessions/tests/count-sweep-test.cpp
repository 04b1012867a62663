// Every request of the command table, sent to a real server by its
// administrator over the client port, with every count field of the
// protocol at 0, 1, 2^31-1 and 2^32-1 and no elements: each is answered in
// time, the server stays up and its memory stays near where it was. The
// count fields are the field table's own (the ids named VID_NUM_*, *_COUNT
// and VID_ACL_SIZE), all of them in every request, so a request reads
// whichever it knows. The codes are shared among a few programs' runs
// (ORVANE_SWEEP_SHARD of ORVANE_SWEEP_SHARDS), each with a server of its own.
#include "orvaned-client-port.h"

#include "client-command-table.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{
const uint32_t COUNTS[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF};
// Liveness bounds, far beyond what any of these requests needs.
constexpr uint32_t ANSWER_WAIT_MS = 60000;
constexpr int64_t MOST_GROWTH_KB = 256 * 1024;

// Codes whose request does not fit a sweep of one session, each with why.
const std::map<uint16_t, const char *> EXCEPTIONS = {
    {CMD_REQUEST_ENCRYPTION, "starts a key exchange that only the client's own steps complete"},
};

std::vector<uint32_t> CountFieldsOfTheFieldTable()
{
   std::ifstream header(OVCP_FIELDS_HEADER);
   std::regex definition(R"(^#define\s+(VID_(\w+_)?NUM_\w+|VID_\w+_COUNT|VID_ACL_SIZE)\s+(\d+)(\s|$))");
   std::vector<uint32_t> ids;
   std::string line;
   while (std::getline(header, line))
   {
      std::smatch match;
      if (std::regex_search(line, match, definition))
         ids.push_back(static_cast<uint32_t>(std::stoul(match[3].str())));
   }
   return ids;
}

std::vector<uint16_t> CodesOfShard(int shard, int shards)
{
   std::vector<uint16_t> codes;
   for (uint32_t code = 0; code <= 0xFFFF; code++)
      if (FindClientCommand(static_cast<uint16_t>(code)) != nullptr)
         codes.push_back(static_cast<uint16_t>(code));
   EXPECT_EQ(codes.size(), 425u) << "the command table's rows";
   std::vector<uint16_t> mine;
   for (size_t i = 0; i < codes.size(); i++)
      if (static_cast<int>(i % shards) == shard)
         mine.push_back(codes[i]);
   return mine;
}

int EnvironmentNumber(const char *name, int fallback)
{
   const char *value = getenv(name);
   return (value != nullptr) ? atoi(value) : fallback;
}

class CountSweepTest : public OrvanedClientPortTest
{
 protected:
   void SetUp() override { ASSERT_NO_FATAL_FAILURE(startServer("", {}, {"-D", "1"})); }
};

TEST_F(CountSweepTest, EveryRequestWithEveryCountIsAnsweredAndTheServerStaysUp)
{
   std::vector<uint32_t> countFields = CountFieldsOfTheFieldTable();
   ASSERT_GT(countFields.size(), 100u) << OVCP_FIELDS_HEADER;
   std::vector<uint16_t> codes = CodesOfShard(EnvironmentNumber("ORVANE_SWEEP_SHARD", 0), EnvironmentNumber("ORVANE_SWEEP_SHARDS", 1));

   OVCPTestClient client;
   ASSERT_TRUE(client.connect(InetAddress::LOOPBACK, m_port));
   ASSERT_EQ(LogInAsAdmin(client, PASSWORD), static_cast<uint32_t>(RCC_SUCCESS));
   int64_t startKb = StatusKilobytes(m_server->pid(), "VmRSS");
   ASSERT_GT(startKb, 0);

   for (uint16_t code : codes)
   {
      if (EXCEPTIONS.count(code) > 0)
         continue;
      for (uint32_t count : COUNTS)
      {
         OVCPMessage request(code, 0);
         for (uint32_t field : countFields)
            request.setField(field, count);
         uint32_t id = client.newRequestId();
         request.setId(id);
         ASSERT_TRUE(client.send(request)) << "code 0x" << std::hex << code << " count 0x" << count;
         std::unique_ptr<OVCPMessage> reply = client.waitForReply(id, ANSWER_WAIT_MS);
         ASSERT_TRUE(serverRuns()) << "code 0x" << std::hex << code << " count 0x" << count << " ended the server\n"
                                   << m_server->output();
         ASSERT_NE(reply, nullptr) << "code 0x" << std::hex << code << " count 0x" << count << " has no answer";
         int64_t peakKb = StatusKilobytes(m_server->pid(), "VmHWM");
         ASSERT_LT(peakKb - startKb, MOST_GROWTH_KB) << "code 0x" << std::hex << code << " count 0x" << count << " grew the server";
      }
   }
}
} // namespace
