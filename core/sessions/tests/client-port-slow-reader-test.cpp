// A client that stops reading holds up no one: the others hear every notice
// and every object update while the server's sends to it wait on a full
// socket, object changes go on meanwhile, and the posted-bytes cap closes
// it long before a send to it could time out, also a console whose close
// is logged to the consoles.
#include "client-port-fixture.h"
#include "console-forwarding.h"
#include "log-capture.h"

#include <ovlog.h>

#include <dirent.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t POSTED_BYTES_CAP = 256 * 1024;
constexpr size_t NOTICE_PAYLOAD = 32 * 1024;
// Far more than the socket buffers of both ends and the cap hold together.
constexpr int MAX_NOTICES = 1000;
constexpr int NOTICES_AFTER_CLOSE = 20;
// A send to a client waits a minute before it fails; a session closed well
// before that was closed by the cap.
constexpr uint32_t NOTICE_WAIT_MS = 10000;

OVCPMessage Notice(uint32_t seq, const std::vector<uint8_t> &payload)
{
   OVCPMessage msg(CMD_NOTIFY, 0);
   msg.setField(VID_NOTIFICATION_CODE, static_cast<uint32_t>(0));
   msg.setField(VID_NOTIFICATION_DATA, seq);
   msg.setField(VID_FILE_DATA, payload.data(), payload.size());
   return msg;
}

// False when a reader missed the notice or heard it out of turn.
bool EveryReaderHears(const std::vector<PortClient *> &readers, uint32_t seq)
{
   for (PortClient *reader : readers)
   {
      std::unique_ptr<OVCPMessage> notice = reader->client.waitForUnsolicited(CMD_NOTIFY, NOTICE_WAIT_MS);
      if ((notice == nullptr) || (notice->getFieldAsUInt32(VID_NOTIFICATION_DATA) != seq))
      {
         ADD_FAILURE() << "session " << reader->id << " did not hear notice " << seq;
         return false;
      }
   }
   return true;
}

bool IsOpen(session_id_t id)
{
   return WithSession(id, [](ClientSession *) {});
}

// The server's end of the client's connection: the listener runs in this
// process, so it is one of its descriptors; -1 when none is.
int ServerEndOf(const OVCPTestClient &client)
{
   sockaddr_storage own;
   socklen_t ownSize = sizeof(own);
   if (getsockname(client.socket(), reinterpret_cast<sockaddr *>(&own), &ownSize) != 0)
      return -1;
   DIR *descriptors = opendir("/proc/self/fd");
   if (descriptors == nullptr)
      return -1;
   int found = -1;
   while (dirent *entry = readdir(descriptors))
   {
      int fd = atoi(entry->d_name);
      sockaddr_storage peer;
      socklen_t peerSize = sizeof(peer);
      if ((fd != client.socket()) && (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) == 0) && (peerSize == ownSize) &&
          (memcmp(&peer, &own, ownSize) == 0))
         found = fd;
   }
   closedir(descriptors);
   return found;
}
// The client's receive buffer and the server's send buffer made small, so
// that a client that does not read holds back the server's sends soon; the
// server's end, or -1 when either could not be made small.
int ShrinkBothEnds(const OVCPTestClient &client)
{
   int size = 4096;
   int serverEnd = ServerEndOf(client);
   bool shrunk = (setsockopt(client.socket(), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) == 0) && (serverEnd >= 0) &&
                 (setsockopt(serverEnd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) == 0);
   return shrunk ? serverEnd : -1;
}
} // namespace

TEST_F(ClientPortTest, AClientThatNeverReadsIsClosedByThePostedBytesCapWhileTheOthersHearEveryNotice)
{
   uint32_t previousCap = g_clientMaxPostedBytes;
   g_clientMaxPostedBytes = POSTED_BYTES_CAP;
   LogCapture log(4);
   PortClient &slow = connectIn(State::LoggedInUnencrypted);
   // A fixed buffer also keeps the system from growing it while notices pile up.
   int size = 4096;
   ASSERT_EQ(setsockopt(slow.client.socket(), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)), 0);
   std::vector<PortClient *> readers;
   for (int i = 0; i < 3; i++)
      readers.push_back(&connectIn(State::LoggedInUnencrypted));

   // One notice at a time, so that a reader's own posted sends stay far below the cap.
   std::vector<uint8_t> payload(NOTICE_PAYLOAD, 0x5A);
   uint32_t seq = 0;
   for (; (seq < MAX_NOTICES) && IsOpen(slow.id); seq++)
   {
      NotifyClientSessions(Notice(seq, payload), nullptr);
      ASSERT_TRUE(EveryReaderHears(readers, seq));
   }
   EXPECT_FALSE(IsOpen(slow.id)) << seq << " notices of " << NOTICE_PAYLOAD << " bytes did not close the client that never reads";
   EXPECT_GT(seq, POSTED_BYTES_CAP / NOTICE_PAYLOAD) << "closed before its queue reached the cap";
   for (uint32_t last = seq + NOTICES_AFTER_CLOSE; seq < last; seq++)
   {
      NotifyClientSessions(Notice(seq, payload), nullptr);
      ASSERT_TRUE(EveryReaderHears(readers, seq)) << "after the slow client was closed";
   }
   EXPECT_TRUE(log.contains(L"bytes of posted messages not sent (limit 262144)")) << "closed by the cap\n" << log.dump();
   for (PortClient *reader : readers)
      EXPECT_TRUE(IsOpen(reader->id)) << "session " << reader->id;
   g_clientMaxPostedBytes = previousCap;
}

// The cap's own log line goes to the consoles, the closing one among them:
// it must find itself closing, not go over the cap again. Notices smaller
// than the line fill the queue, so that the room the refused notice leaves
// is too small for the line; both ends' buffers are small, so that the
// queue fills soon.
TEST_F(ClientPortTest, AConsoleThatNeverReadsIsClosedByTheCapThoughItsCloseIsLoggedToIt)
{
   constexpr uint32_t SMALL_CAP = 16 * 1024;
   constexpr int MAX_SMALL_NOTICES = 100000;
   uint32_t previousCap = g_clientMaxPostedBytes;
   g_clientMaxPostedBytes = SMALL_CAP;
   LogCapture log(4);
   ForwardedLines::clear();
   ovlog_set_console_writer(ForwardToConsoleSessions);
   PortClient &slow = connectIn(State::LoggedInUnencrypted);
   ASSERT_GE(ShrinkBothEnds(slow.client), 0);
   ASSERT_TRUE(WithSession(slow.id, [](ClientSession *session) { session->setFlag(CS_FLAG_CONSOLE_OPEN); }));

   std::vector<uint8_t> none;
   for (uint32_t seq = 0; (seq < MAX_SMALL_NOTICES) && IsOpen(slow.id); seq++)
      NotifyClientSessions(Notice(seq, none), nullptr);
   EXPECT_FALSE(IsOpen(slow.id)) << "the console that never reads was not closed by the cap";
   ovlog_set_console_writer(nullptr);
   EXPECT_EQ(ForwardedLines::count(L"bytes of posted messages not sent"), 1u) << "the close is logged once, not again for its own line";
   g_clientMaxPostedBytes = previousCap;
}

// An object change costs its producer a set insertion only: while the
// batch for a client that never reads waits on its full socket (both ends'
// buffers made small), the changes go on and another session gets every
// update.
TEST_F(ClientPortTest, ObjectUpdatesForAClientThatNeverReadsHoldUpNeitherTheChangesNorTheOthers)
{
   constexpr int UPDATE_ROUNDS = 3;
   constexpr int UPDATES_PER_ROUND = 1000;
   PortClient &slow = connectIn(State::LoggedInUnencrypted);
   PortClient &reader = connectIn(State::LoggedInUnencrypted);
   int serverEnd = ShrinkBothEnds(slow.client);
   ASSERT_GE(serverEnd, 0);
   for (PortClient *peer : {&slow, &reader})
      ASSERT_TRUE(WithSession(peer->id,
                              [](ClientSession *session)
                              {
                                 session->setFlag(CS_FLAG_OBJECTS_SENT);
                                 session->subscribeForTest(L"Core.Objects");
                              }));

   uint32_t nextId = 0x30000000;
   for (int round = 0; round < UPDATE_ROUNDS; round++)
   {
      for (int i = 0; i < UPDATES_PER_ROUND; i++)
      {
         uint32_t id = nextId++;
         EnumerateClientSessions([id](ClientSession *session) { session->onObjectAccessLost(id); });
      }
      for (int i = 0; i < UPDATES_PER_ROUND; i++)
         ASSERT_NE(reader.client.waitForUnsolicited(CMD_OBJECT_UPDATE, NOTICE_WAIT_MS), nullptr) << "round " << round << ", update " << i;
   }
   int unsent = 0;
   ASSERT_EQ(ioctl(serverEnd, SIOCOUTQ, &unsent), 0);
   EXPECT_GT(unsent, 0) << "the slow client's batch waits on its socket";
   EXPECT_TRUE(IsOpen(slow.id)) << "its session stays, held by the waiting batch";
}
