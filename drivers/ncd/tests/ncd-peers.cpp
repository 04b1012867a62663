// The notification driver tests' peers: a test CA made with openssl, the mail and web peer
// scripts run on kernel-chosen ports with their records read back, and drivers made
// through the server's loader.
#include "ncd-peers.h"

#include "notification-channel.h"

#include <ovcore-events.h>
#include <ovcore-kernel-config.h>
#include <ovcurl.h>
#include <ovstring.h>
#include <ovtext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
std::string ProcessFolder()
{
   static std::string folder = [] {
      std::string path = "/tmp/ncd-tests." + std::to_string(getpid());
      std::filesystem::create_directories(path);
      std::atexit([] {
         std::error_code ignored;
         std::filesystem::remove_all("/tmp/ncd-tests." + std::to_string(getpid()), ignored);
      });
      return path;
   }();
   return folder;
}

bool Run(const std::string &command)
{
   return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

// The record files of a peer's folder in the order they were written.
std::vector<std::string> RecordFiles(const std::string &folder)
{
   std::vector<std::pair<long, std::string>> numbered;
   for (const auto &entry : std::filesystem::directory_iterator(folder))
   {
      std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".json")
         numbered.emplace_back(strtol(name.c_str(), nullptr, 10), entry.path().string());
   }
   std::sort(numbered.begin(), numbered.end());
   std::vector<std::string> files;
   for (const auto &n : numbered)
      files.push_back(n.second);
   return files;
}
} // namespace

const TestCertificates &GetTestCertificates()
{
   static TestCertificates certificates = [] {
      std::string folder = ProcessFolder();
      TestCertificates c{folder + "/ca.pem", folder + "/server.pem", folder + "/server.key"};
      std::string ext = folder + "/server.ext";
      std::ofstream(ext) << "subjectAltName=DNS:localhost,DNS:hooks.example.test,DNS:api.twilio.com,DNS:rest.nexmo.com,DNS:api.websms.com,DNS:api.telegram.org,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
      bool made = Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=ncd-test-ca -keyout " + folder + "/ca.key -out " +
                      c.caFile) &&
                  Run("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + c.keyFile + " -out " + folder +
                      "/server.csr") &&
                  Run("openssl x509 -req -in " + folder + "/server.csr -CA " + c.caFile + " -CAkey " + folder +
                      "/ca.key -CAcreateserial -days 2 -extfile " + ext + " -out " + c.certFile);
      EXPECT_TRUE(made) << "cannot make the test certificates";
      return c;
   }();
   return certificates;
}

PeerProcess::PeerProcess(const char *script)
{
   static int sequence = 0;
   m_folder = ProcessFolder() + "/peer-" + std::to_string(++sequence);
   std::filesystem::create_directories(m_folder);
   const TestCertificates &certificates = GetTestCertificates();
   std::string path = std::string(NCD_PEER_DIR "/") + script;
   int input[2], output[2];
   if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
      return;
   m_pid = fork();
   if (m_pid == 0)
   {
      dup2(input[0], 0);
      dup2(output[1], 1);
      close(input[1]);
      close(output[0]);
      execl("/usr/bin/python3", "python3", path.c_str(), m_folder.c_str(), certificates.certFile.c_str(), certificates.keyFile.c_str(),
            nullptr);
      _exit(127);
   }
   close(input[0]);
   close(output[1]);
   m_stdin = input[1];
   FILE *reader = fdopen(output[0], "r");
   char line[256];
   if (reader != nullptr && fgets(line, sizeof(line), reader) != nullptr)
      m_ports = json_loads(line, 0, nullptr);
   if (reader != nullptr)
      fclose(reader);
   EXPECT_NE(m_ports, nullptr) << script << " did not start";
}

PeerProcess::~PeerProcess()
{
   if (m_stdin >= 0)
      close(m_stdin);
   if (m_pid > 0)
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (waitpid(m_pid, nullptr, WNOHANG) == 0)
      {
         if (std::chrono::steady_clock::now() > deadline)
         {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            break;
         }
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
   }
   json_decref(m_ports);
}

int PeerProcess::port(const char *name) const
{
   return static_cast<int>(json_integer_value(json_object_get(m_ports, name)));
}

std::vector<json_t *> PeerProcess::records() const
{
   std::vector<json_t *> records;
   for (const std::string &file : RecordFiles(m_folder))
      records.push_back(json_loads(ReadFile(file).c_str(), 0, nullptr));
   return records;
}

size_t PeerProcess::recordCount() const
{
   return RecordFiles(m_folder).size();
}

std::string PeerProcess::mail(size_t n) const
{
   return ReadFile(m_folder + "/" + std::to_string(n) + ".eml");
}

std::vector<std::string> PeerProcess::calls(const std::string &path, const char *member) const
{
   std::vector<std::string> found;
   auto all = records();
   for (json_t *record : all)
      if (RecordText(record, "path") == path)
         found.push_back(RecordText(record, member));
   FreeRecords(&all);
   return found;
}

void PeerProcess::clearRecords()
{
   for (const auto &entry : std::filesystem::directory_iterator(m_folder))
      std::filesystem::remove(entry.path());
}

void PeerProcess::setAnswer(int status, const std::string &body, const std::string &contentType) const
{
   json_t *answer = json_pack("{s:i, s:s, s:s}", "status", status, "body", body.c_str(), "type", contentType.c_str());
   std::string temporary = m_folder + "/answer.tmp";
   json_dump_file(answer, temporary.c_str(), JSON_COMPACT);
   json_decref(answer);
   std::filesystem::rename(temporary, m_folder + "/answer.reply");
}

std::unique_ptr<NCDriver> MakeDriver(const wchar_t *driverName, const std::string &configuration,
                                     const NCConfigurationTemplate **configurationTemplate)
{
   static std::once_flag loaded;
   std::call_once(loaded, [] {
      wcslcpy(g_orvanedLibDir, String(NCD_LIBRARY_FOLDER).cstr(), MAX_PATH);
      LoadNotificationChannelDrivers();
   });
   NCDriver *driver = nullptr;
   const NCConfigurationTemplate *ignored;
   CreateChannelDriver(driverName, configuration.c_str(), nullptr, &driver,
                       (configurationTemplate != nullptr) ? configurationTemplate : &ignored);
   return std::unique_ptr<NCDriver>(driver);
}

TrustedTestCA::TrustedTestCA()
{
   LibCURLTestRoutes routes;
   routes.caFile = GetTestCertificates().caFile;
   SetLibCURLTestRoutes(routes);
}

TrustedTestCA::~TrustedTestCA()
{
   SetLibCURLTestRoutes(LibCURLTestRoutes());
}

void RecordingChatSink::onMessage(const char *peerId, const char *peerName, const char *text)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_messages.push_back(std::string(peerId) + "|" + (peerName != nullptr ? peerName : "") + "|" + text);
}

void RecordingChatSink::onChoiceResponse(const char *peerId, uint64_t questionId, int option)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_choices.push_back(std::string(peerId) + "|" + std::to_string(questionId) + "|" + std::to_string(option));
}

std::vector<std::string> RecordingChatSink::messages()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_messages;
}

std::vector<std::string> RecordingChatSink::choices()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_choices;
}

TestMessage::TestMessage(const char *recipient, const char *subject, const char *body, const char *markdown) : record()
{
   record.recipient = recipient;
   record.subject = subject;
   record.body = body;
   record.markdownBody = markdown;
   record.channelName = L"test";
}

std::string RecordText(json_t *record, const char *path)
{
   json_t *value = record;
   std::string rest = path;
   while (value != nullptr && !rest.empty())
   {
      size_t slash = rest.find('/');
      value = json_object_get(value, rest.substr(0, slash).c_str());
      rest = (slash == std::string::npos) ? std::string() : rest.substr(slash + 1);
   }
   if (json_is_string(value))
      return json_string_value(value);
   if (json_is_integer(value))
      return std::to_string(json_integer_value(value));
   if (json_is_boolean(value))
      return json_is_true(value) ? "true" : "false";
   return std::string();
}

void FreeRecords(std::vector<json_t *> *records)
{
   for (json_t *record : *records)
      json_decref(record);
   records->clear();
}

std::string TestFolder()
{
   return ProcessFolder();
}

std::string WriteTestFile(const std::string &name, const std::string &text)
{
   std::string path = ProcessFolder() + "/" + name;
   std::ofstream(path, std::ios::binary) << text;
   return path;
}

void *DriverLibraryEntry(const char *library, const char *entry)
{
   // Kept loaded for the process: the drivers made from it may outlive a test.
   std::string path = std::string(NCD_LIBRARY_FOLDER "/ncdrv/") + library + ".ncd";
   void *handle = dlopen(path.c_str(), RTLD_NOW);
   return (handle != nullptr) ? dlsym(handle, entry) : nullptr;
}
