// "send-notification" through a channel of the SMTP driver of the build
// tree to a mail sink on 127.0.0.1 (smtp-sink.py, aiosmtpd): one text with
// two recipients arrives as two mails, one to each.
#include "aikit-fixture.h"
#include "device-operations.h"
#include "wait-until.h"

#include <ovcore-events-nc.h>
#include <ovcore-kernel-config.h>
#include <ovtypes.h>
#include <ovrcc.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// The sink as a child process, stopped when the object goes.
class MailSink
{
 public:
   // Waits until the sink has printed its port. If the pipe, the fork or the script fails, the
   // port stays 0, which the test checks.
   explicit MailSink(const std::string &folder) : m_folder(folder)
   {
      int output[2];
      if (pipe(output) != 0)
         return;
      m_pid = fork();
      if (m_pid == 0)
      {
         dup2(output[1], STDOUT_FILENO);
         close(output[0]);
         close(output[1]);
         execl("/usr/bin/python3", "python3", AIKIT_SMTP_SINK, folder.c_str(), static_cast<char *>(nullptr));
         _exit(127);
      }
      // The parent has to give up its writing end. Otherwise a child that died early would never
      // bring end of file, and fscanf would wait forever.
      close(output[1]);
      FILE *reader = fdopen(output[0], "r");
      if ((reader == nullptr) || (fscanf(reader, "%d", &m_port) != 1))
         m_port = 0;
      if (reader != nullptr)
         fclose(reader);
   }
   ~MailSink()
   {
      // Without a child m_pid is -1, and kill(-1) would signal every process this user may reach.
      // waitpid then collects the child so that no zombie stays.
      if (m_pid > 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
   }

   int port() const { return m_port; }
   // The recipients of each mail received, in the order they came.
   std::vector<std::string> recipients() const
   {
      std::vector<std::string> list;
      // Files are numbered from 1 and the walk ends at the first missing number. One that does not
      // parse yet gives a null record and adds no recipients, so a later poll can read it again.
      for (int n = 1; std::filesystem::exists(m_folder + "/" + std::to_string(n) + ".json"); n++)
      {
         std::ifstream file(m_folder + "/" + std::to_string(n) + ".json");
         std::stringstream text;
         text << file.rdbuf();
         json_t *record = json_loads(text.str().c_str(), 0, nullptr);
         json_t *to = json_object_get(record, "to");
         for (size_t i = 0; i < json_array_size(to); i++)
            list.push_back(json_string_value(json_array_get(to, i)));
         json_decref(record);
      }
      return list;
   }

 private:
   std::string m_folder;
   pid_t m_pid = -1;
   int m_port = 0;
};
} // namespace

class SmtpNotificationTest : public AIKitTest
{
 protected:
   static void SetUpTestSuite()
   {
      AIKitTest::SetUpTestSuite();
      // The drivers are loaded once per process even if the suite is set up again, and their
      // shutdown is left to process exit. The library directory is set before the loading starts.
      static bool loaded = false;
      if (loaded)
         return;
      loaded = true;
      wcslcpy(g_orvanedLibDir, String(AIKIT_DRIVER_ROOT).cstr(), MAX_PATH);
      LoadNotificationChannelDrivers();
      LoadNotificationChannels();
      std::atexit(ShutdownNotificationChannels);
   }
};

TEST_F(SmtpNotificationTest, TwoRecipientsInOneTextGetAMailEach)
{
   TempFolder mails("aikit-mails");
   MailSink sink(mails.path());
   ASSERT_GT(sink.port(), 0) << "the mail sink did not start";
   // The port is the one the sink reported, so the channel can only be configured once the sink is
   // running.
   std::string configuration = "Server = 127.0.0.1\nPort = " + std::to_string(sink.port()) + "\nTLSMode = NONE\nFromAddr = orvane@example.org\n";
   ASSERT_EQ(CreateNotificationChannel(L"ai-smtp", L"mail", L"SMTP", MemCopyStringA(configuration.c_str())), static_cast<uint32_t>(RCC_SUCCESS));

   uint32_t sender = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_SEND_NOTIFICATION);
   EXPECT_EQ(Call(F_SendNotification,
                  R"({"channel": "ai-smtp", "recipient": "ops@example.org;oncall@example.org", "subject": "Disk", "message": "Disk full"})",
                  sender),
             "Notification sent");
   // The mails may arrive after the call has answered, so the sink is polled until it has two
   // recipients; only then are addresses and order compared.
   EXPECT_TRUE(WaitUntil([&] { return sink.recipients().size() == 2; }, 20000));
   EXPECT_EQ(sink.recipients(), (std::vector<std::string>{"ops@example.org", "oncall@example.org"}));
   DeleteNotificationChannel(L"ai-smtp");
}
