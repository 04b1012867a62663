// Feeds arbitrary client requests to the session's command table, from the
// administrator logged in with an encrypted session, on the fuzz targets'
// server core. The first two input bytes are the request's code, a value
// no row of the table holds picking a row by itself; the rest is
// a run of fields, each an id selector (two bytes: a field of the field
// table, or with the high bit an offset into one of the list areas), a
// type byte and its value, so that counts, list elements and texts of any
// request come in any combination. Every request must end, within a bound,
// answered.
#include "../../comm/fuzz/fuzz-input.h"
#include "../../comm/fuzz/fuzz-server.h"
#include "../tests/recording-client-session.h"

#include "client-command-table.h"

#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t ADMIN_USER_ID = 1;
const uint32_t LIST_AREAS[] = {VID_LIST_BASE,   VID_LIST_BASE_2, VID_LIST_BASE_3, VID_LIST_BASE_4,
                               VID_LIST_BASE_5, VID_LIST_BASE_7, VID_ITEM_LIST,   VID_ACL_USER_BASE};
const uint32_t EDGE_COUNTS[] = {0, 1, 2, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
constexpr auto REQUEST_BOUND = std::chrono::seconds(30);

// Rows left out, each with why: they run what the input writes, or reach
// past the server, and their own parsers have targets of their own.
const std::set<uint16_t> LEFT_OUT = {
    CMD_REQUEST_ENCRYPTION,       // a key exchange needs the client's own steps
    CMD_COMPILE_MIBS,             // starts an outside program
    CMD_GET_MIB_FILE,             // answers on the session's socket alone, which this one lacks
    CMD_EXECUTE_SCRIPT,           // a script of the input may run without end
    CMD_EXECUTE_LIBRARY_SCRIPT,   // the same
    CMD_EXECUTE_DASHBOARD_SCRIPT, // the same
    CMD_START_ACTIVE_DISCOVERY,   // probes the addresses of the input
    CMD_SCAN_NETWORK_RANGE,       // the same
};

std::vector<uint16_t> TableCodes()
{
   std::vector<uint16_t> codes;
   for (uint32_t code = 0; code <= 0xFFFF; code++)
      if ((FindClientCommand(static_cast<uint16_t>(code)) != nullptr) && (LEFT_OUT.count(static_cast<uint16_t>(code)) == 0))
         codes.push_back(static_cast<uint16_t>(code));
   return codes;
}

uint32_t FieldId(uint16_t selector)
{
   if ((selector & 0x8000) == 0)
      return selector;
   return LIST_AREAS[(selector >> 12) & 7] + (selector & 0xFFF);
}

void AddField(OVCPMessage *msg, FuzzInput *in)
{
   uint32_t id = FieldId(in->word());
   uint8_t type = in->byte();
   switch (type % 6)
   {
      case 0:
         msg->setField(id, static_cast<int16_t>(in->word()));
         break;
      case 1:
         msg->setField(id, in->dword());
         break;
      case 2:
         msg->setField(id, (static_cast<uint64_t>(in->dword()) << 32) | in->dword());
         break;
      case 3:
      {
         std::vector<uint8_t> text = in->bytes(in->byte());
         msg->setFieldFromUtf8String(id, std::string(text.begin(), text.end()).c_str());
         break;
      }
      case 4:
      {
         std::vector<uint8_t> data = in->bytes(in->byte());
         msg->setField(id, data.data(), data.size());
         break;
      }
      default:
         msg->setField(id, EDGE_COUNTS[in->byte() % std::size(EDGE_COUNTS)]);
         break;
   }
}

RecordingClientSession *Prepare()
{
   StartFuzzServer();
   if (!LoadUsers())
   {
      fprintf(stderr, "fuzz: cannot load the users\n");
      abort();
   }
   g_clientThreadPool = ThreadPoolCreate(L"CLIENT", 1, 4);
   // Kept for the whole run: work a request started may still refer to it.
   static RecordingClientSession session(ADMIN_USER_ID);
   session.enterState(true, true);
   session.setUserForTest(ADMIN_USER_ID, GetEffectiveSystemRights(ADMIN_USER_ID));
   return &session;
}

bool WaitForIdle(const RecordingClientSession &session)
{
   auto limit = std::chrono::steady_clock::now() + REQUEST_BOUND;
   while (session.getPendingRequests() != 0)
   {
      if (std::chrono::steady_clock::now() > limit)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
   }
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static RecordingClientSession *session = Prepare();
   static const std::vector<uint16_t> codes = TableCodes();
   FuzzInput in(data, size);
   uint16_t wanted = in.word();
   uint16_t code = std::binary_search(codes.begin(), codes.end(), wanted) ? wanted : codes[wanted % codes.size()];
   auto request = new OVCPMessage(code, 1);
   while (!in.empty())
      AddField(request, &in);
   session->clearSent();
   session->dispatch(request);
   if (!WaitForIdle(*session))
   {
      fprintf(stderr, "fuzz: request 0x%04X still runs after %d s\n", code, static_cast<int>(REQUEST_BOUND.count()));
      abort();
   }
   if (session->sent().empty())
   {
      fprintf(stderr, "fuzz: request 0x%04X has no answer\n", code);
      abort();
   }
   CollectFuzzOutput();
   return 0;
}
