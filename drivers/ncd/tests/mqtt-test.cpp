// The MQTT driver against a mosquitto broker of the test's own on kernel-chosen ports: what
// it publishes arrives once per send on the recipient's topic, a refused login fails for
// good, and a stopped broker asks for a retry.
#include "ncd-peers.h"

#include "log-capture.h"
#include "peer-ports.h"

#include <mosquitto.h>

#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// mosquitto with a login listener (user "ops", password "secret") and an
// anonymous one.
class Broker
{
 public:
   Broker() : m_folder("/tmp/ncd-mqtt." + std::to_string(getpid()))
   {
      std::filesystem::create_directories(m_folder);
      std::string passwords = m_folder + "/passwords";
      if (system(("mosquitto_passwd -c -b " + passwords + " ops secret >/dev/null 2>&1").c_str()) != 0)
         return;
      std::vector<uint16_t> ports = StartPeerOnFreePorts(
          SOCK_STREAM, 2, [&](const std::vector<uint16_t> &picked) { return start(passwords, picked[0], picked[1]); }, [this] { stop(); });
      if (ports.empty())
         return;
      m_loginPort = ports[0];
      m_anonymousPort = ports[1];
   }
   ~Broker()
   {
      stop();
      std::error_code ignored;
      std::filesystem::remove_all(m_folder, ignored);
   }
   void stop()
   {
      if (m_pid > 0)
      {
         kill(m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
         m_pid = -1;
      }
   }
   bool started() const { return m_pid > 0 && m_loginPort != 0; }

   std::string m_folder;
   int m_loginPort = 0, m_anonymousPort = 0;
   int m_pid = -1;

 private:
   pid_t start(const std::string &passwords, uint16_t loginPort, uint16_t anonymousPort)
   {
      std::ofstream(m_folder + "/mosquitto.conf") << "per_listener_settings true\n"
                                                  << "listener " << loginPort << " 127.0.0.1\nallow_anonymous false\npassword_file "
                                                  << passwords << "\nlistener " << anonymousPort << " 127.0.0.1\nallow_anonymous true\n";
      m_pid = fork();
      if (m_pid == 0)
      {
         int null = open("/dev/null", O_WRONLY);
         dup2(null, 1);
         dup2(null, 2);
         execlp("mosquitto", "mosquitto", "-c", (m_folder + "/mosquitto.conf").c_str(), nullptr);
         _exit(127);
      }
      return m_pid;
   }
};

// A subscriber of the anonymous listener that keeps what arrives.
class Subscriber
{
 public:
   Subscriber(int port, const char *pattern)
   {
      mosquitto_lib_init();
      m_client = mosquitto_new(nullptr, true, this);
      mosquitto_subscribe_callback_set(m_client, [](mosquitto *, void *self, int, int, const int *) { static_cast<Subscriber *>(self)->m_subscribed = true; });
      mosquitto_message_callback_set(m_client, [](mosquitto *, void *self, const mosquitto_message *message) {
         auto subscriber = static_cast<Subscriber *>(self);
         std::lock_guard<std::mutex> guard(subscriber->m_lock);
         subscriber->m_messages.push_back(std::string(message->topic) + "|" + std::string(static_cast<const char *>(message->payload), message->payloadlen) +
                                          "|" + std::to_string(message->qos));
      });
      mosquitto_connect(m_client, "127.0.0.1", port, 60);
      mosquitto_subscribe(m_client, nullptr, pattern, 0);
      mosquitto_loop_start(m_client);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!m_subscribed && std::chrono::steady_clock::now() < deadline)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   ~Subscriber()
   {
      mosquitto_disconnect(m_client);
      mosquitto_loop_stop(m_client, true);
      mosquitto_destroy(m_client);
   }
   // The messages once count have arrived (or after 20 s).
   std::vector<std::string> messages(size_t count)
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < deadline)
      {
         {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_messages.size() >= count)
               break;
         }
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::lock_guard<std::mutex> guard(m_lock);
      return m_messages;
   }

   std::atomic<bool> m_subscribed{false};
   std::mutex m_lock;
   std::vector<std::string> m_messages;
   mosquitto *m_client;
};
} // namespace

TEST(MQTTDriver, PublishesEachMessageOnceOnTheRecipientsTopic)
{
   Broker broker;
   ASSERT_TRUE(broker.started());
   Subscriber subscriber(broker.m_anonymousPort, "a/#");
   ASSERT_TRUE(subscriber.m_subscribed);

   auto withLogin = MakeDriver(L"MQTT", "Hostname = 127.0.0.1\nPort = " + std::to_string(broker.m_loginPort) + "\nLogin = ops\nPassword = secret\n");
   auto anonymous = MakeDriver(L"MQTT", "Port = " + std::to_string(broker.m_anonymousPort) + "\n");
   ASSERT_NE(withLogin, nullptr);
   ASSERT_NE(anonymous, nullptr);
   LogCapture log(6);
   for (int i = 0; i < 20; i++)
   {
      std::string text = "down " + std::to_string(i);
      TestMessage message("a/b/c", nullptr, text.c_str());
      ASSERT_EQ(withLogin->send(message.record), 0) << i;
   }
   TestMessage anonymousMessage("a/x", nullptr, "hello");
   ASSERT_EQ(anonymous->send(anonymousMessage.record), 0);
   auto messages = subscriber.messages(21);
   ASSERT_EQ(messages.size(), 21u);
   EXPECT_EQ(messages[0], "a/b/c|down 0|0");
   EXPECT_EQ(messages[19], "a/b/c|down 19|0");
   EXPECT_EQ(messages[20], "a/x|hello|0");
   EXPECT_TRUE(log.contains(L"as ops"));
   EXPECT_TRUE(log.contains(L"as anonymous"));
}

TEST(MQTTDriver, FailsARefusedLoginAndRetriesWithoutABroker)
{
   Broker broker;
   ASSERT_TRUE(broker.started());
   TestMessage message("a/b", nullptr, "x");
   auto refused = MakeDriver(L"MQTT", "Port = " + std::to_string(broker.m_loginPort) + "\nLogin = ops\nPassword = wrong\n");
   EXPECT_EQ(refused->send(message.record), -1);
   auto anonymousAtLogin = MakeDriver(L"MQTT", "Port = " + std::to_string(broker.m_loginPort) + "\n");
   EXPECT_EQ(anonymousAtLogin->send(message.record), -1);
   broker.stop();
   auto stopped = MakeDriver(L"MQTT", "Port = " + std::to_string(broker.m_loginPort) + "\nLogin = ops\nPassword = secret\n");
   EXPECT_EQ(stopped->send(message.record), 30);
   EXPECT_EQ(stopped->send(message.record), 30);
}
