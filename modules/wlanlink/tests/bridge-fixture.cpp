// The bridge tests' controller stand-ins, certificates and domains.
#include "bridge-fixture.h"

#include <ovcurl.h>
#include <ovsecret.h>
#include <ovsrvflags.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string Folder()
{
   // The process id keeps test processes that run at the same time out of each other's folder.
   static std::string folder = "/tmp/wlanlink-tests." + std::to_string(getpid());
   return folder;
}

// A CA and a server certificate for 127.0.0.1 signed by it.
bool MakeCertificates(const std::string &folder)
{
   std::filesystem::create_directories(folder);
   // TLS clients check an address in the URL against the certificate's IP entries, so the common
   // name alone would not do. The temporary stream closes at the end of the statement, so the text
   // is on disk when openssl reads it.
   std::ofstream(folder + "/server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n";
   const std::string quiet = " >/dev/null 2>&1";
   // The order matters: the third command signs the second's request with the first's key. A
   // non-zero exit status stops the chain and gives false.
   return system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=wlanlink-test-ca -keyout " + folder + "/ca.key -out " + folder +
                  "/ca.pem" + quiet)
                     .c_str()) == 0 &&
          system(("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + folder + "/server.key -out " + folder + "/server.csr" +
                  quiet)
                     .c_str()) == 0 &&
          system(("openssl x509 -req -in " + folder + "/server.csr -CA " + folder + "/ca.pem -CAkey " + folder + "/ca.key -CAcreateserial -days 2 -extfile " +
                  folder + "/server.ext -out " + folder + "/server.pem" + quiet)
                     .c_str()) == 0;
}

// Carried over from test to test, not set back, so cached times of an earlier test lie in the
// past.
time_t s_testNow = 1800000000;

time_t TestNow()
{
   return s_testNow;
}

// libcurl may deliver one answer in several pieces, hence the append. Returning a count other than
// the one received would abort the transfer.
size_t Collect(char *data, size_t size, size_t count, void *context)
{
   static_cast<std::string *>(context)->append(data, size * count);
   return size * count;
}
} // namespace

ControllerFakes &ControllerFakes::get()
{
   // Never deleted; the exit handler set in the constructor does the clean-up.
   static ControllerFakes *fakes = new ControllerFakes();
   return *fakes;
}

ControllerFakes::ControllerFakes()
{
   std::string folder = Folder();
   EXPECT_TRUE(MakeCertificates(folder)) << "openssl could not make the test certificates";
   int input[2], output[2];
   // The script keeps just its standard input and output: the pipe ends close at exec, while the
   // copies made by dup2 stay open.
   if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
      return;
   m_pid = fork();
   if (m_pid == 0)
   {
      dup2(input[0], 0);
      dup2(output[1], 1);
      execl("/usr/bin/python3", "python3", WLANLINK_FAKES_SCRIPT, (folder + "/server.pem").c_str(), (folder + "/server.key").c_str(), nullptr);
      // Reached when exec failed. _exit skips the exit handlers the child inherited from the test
      // process.
      _exit(127);
   }
   close(input[0]);
   // With this copy open, fgets would wait for ever if the child died before printing its ports.
   close(output[1]);
   m_stdin = input[1];
   FILE *reader = fdopen(output[0], "r");
   char line[256] = "";
   // Waits for one line such as {"tls": 40001, "plain": 40002}. Without it the ports stay 0 and
   // the expectation below fails.
   if (reader != nullptr && fgets(line, sizeof(line), reader) != nullptr)
   {
      json_t *ports = json_loads(line, 0, nullptr);
      m_tlsPort = static_cast<int>(json_integer_value(json_object_get(ports, "tls")));
      m_plainPort = static_cast<int>(json_integer_value(json_object_get(ports, "plain")));
      json_decref(ports);
   }
   if (reader != nullptr)
      fclose(reader);
   EXPECT_NE(m_tlsPort, 0) << "the controller stand-ins did not start";
   LibCURLTestRoutes routes;
   routes.caFile = folder + "/ca.pem";
   routes.connectToEntries.push_back("127.0.0.1:5000:127.0.0.1:" + std::to_string(m_plainPort));
   SetLibCURLTestRoutes(routes);
   // atexit takes a plain function, so the lambda cannot capture and reads statics instead.
   static pid_t s_pid;
   static int s_stdin;
   s_pid = m_pid;
   s_stdin = m_stdin;
   // Folder() was first called above, so its static string is destroyed after this handler has run
   // and can still be used in it.
   std::atexit([] {
      close(s_stdin);
      kill(s_pid, SIGTERM);
      waitpid(s_pid, nullptr, 0);
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
   });
}

std::string ControllerFakes::post(const std::string &path, const std::string &body)
{
   std::string answer;
   CURL *handle = curl_easy_init();
   std::string url = "http://127.0.0.1:" + std::to_string(m_plainPort) + path;
   curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
   // Setting a body turns the request into a POST; /records with an empty body stays a GET.
   if (!body.empty() || path != "/records")
      curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, body.c_str());
   curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
   curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
   EXPECT_EQ(curl_easy_perform(handle), CURLE_OK) << path;
   curl_easy_cleanup(handle);
   return answer;
}

void ControllerFakes::control(const std::string &settings)
{
   post("/control", settings);
}

void ControllerFakes::reset()
{
   post("/reset", "{}");
}

json_t *ControllerFakes::records()
{
   return json_loads(post("/records", "").c_str(), 0, nullptr);
}

std::vector<std::string> ControllerFakes::paths(const std::string &prefix)
{
   std::vector<std::string> found;
   json_t *all = records();
   // An answer that is not JSON gives a null array, which the loop and json_decref accept, so the
   // result is then empty.
   size_t i;
   json_t *record;
   json_array_foreach(all, i, record)
   {
      std::string path = json_string_value(json_object_get(record, "path"));
      if (path.compare(0, prefix.size(), prefix) == 0)
         found.push_back(path);
   }
   json_decref(all);
   return found;
}

void BridgeTest::SetUp()
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   fakes = &ControllerFakes::get();
   // Tests compare absolute request counts, so each must start without the requests of the one
   // before.
   fakes->reset();
}

void BridgeTest::TearDown()
{
   SetBridgeClock(nullptr);
   domains.clear();
   ResetObjectStore();
}

void BridgeTest::useTestClock()
{
   // The first test to call this runs at 1800100000, the next 100000 seconds after wherever that
   // one left the clock.
   s_testNow += 100000;
   SetBridgeClock(TestNow);
}

void BridgeTest::advanceClock(time_t seconds)
{
   s_testNow += seconds;
}

std::shared_ptr<WirelessDomain> BridgeTest::makeDomain(std::initializer_list<std::pair<const wchar_t *, std::string>> attributes)
{
   auto domain = Insert(std::make_shared<WirelessDomain>(L"campus"));
   // Identifiers start again after a store reset: no session of an earlier test.
   ClearDomainSession(domain->getId());
   for (const auto &[name, value] : attributes)
      domain->setCustomAttribute(name, SharedString(UTF8ToWide(value.c_str()).c_str()), 0, StateChange::IGNORE);
   domains.push_back(domain);
   return domain;
}

std::string BridgeTest::Encrypted(const char *login, const char *password)
{
   char stored[256];
   // The login goes into the encryption too, so a test passes the same one it gives the domain.
   EXPECT_TRUE(EncryptPasswordA(login, password, stored, sizeof(stored)));
   return stored;
}

std::string MacText(const uint8_t *bytes)
{
   return WideToUTF8(MacAddress(bytes, 6).toString().cstr());
}

std::string Utf8(const wchar_t *text)
{
   return WideToUTF8(text);
}
