// The storage driver tests' peers and fixtures.
#include "pdsd-test-support.h"

#include "env-file.h"

#include <ovcore-dc-services-storage-driver.h>
#include <ovcurl.h>
#include <ovsrvflags.h>
#include <ovunicode.h>

#include <curl/curl.h>
#include <jansson.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs a Python script as a scripted HTTP peer in a child process and supplies the fixture, clock
// and text helpers the driver tests share. A peer reports its port on its first output line, after
// which setScript and records talk to it over HTTP through HttpRequest. Its standard input stays
// open for as long as the object lives, and closing it asks the script to end. The fixture puts an
// owner node into the object store before each test and empties the store afterwards.
HttpPeer::HttpPeer(const char *token)
    : HttpPeer(PDSD_PEER_SCRIPT, (token != nullptr) ? std::vector<std::string>{token} : std::vector<std::string>{})
{
}

HttpPeer::HttpPeer(const char *script, const std::vector<std::string> &arguments)
{
   // The entries point into the caller's strings, which outlive the fork; execv needs the null
   // pointer added at the end.
   std::vector<char *> argv{const_cast<char *>("python3"), const_cast<char *>(script)};
   for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
   argv.push_back(nullptr);
   int input[2], output[2];
   // Close-on-exec keeps a peer started later from inheriting this one's input end; with a copy
   // open elsewhere, closing ours would not signal end of file. The copies dup2 makes on 0 and 1
   // do not carry the flag and survive execv.
   if ((pipe2(input, O_CLOEXEC) != 0) || (pipe2(output, O_CLOEXEC) != 0))
      return;
   m_pid = fork();
   if (m_pid == 0)
   {
      dup2(input[0], 0);
      dup2(output[1], 1);
      execv("/usr/bin/python3", argv.data());
      // Reached only when execv fails. Unlike exit, it runs none of the test program's exit
      // handlers in the child.
      _exit(127);
   }
   close(input[0]);
   // While the parent held this end open, a child that died without printing would leave the read
   // below waiting forever.
   close(output[1]);
   m_stdin = input[1];
   FILE *reader = fdopen(output[0], "r");
   char line[128] = "";
   // Blocks until the script prints its first line, so the constructor returns with the port
   // known.
   if ((reader != nullptr) && (fgets(line, sizeof(line), reader) != nullptr))
   {
      json_t *ports = json_loads(line, 0, nullptr);
      // Jansson's getters accept null, so a line that is not JSON leaves the port at 0, which the
      // expectation below reports.
      m_port = static_cast<int>(json_integer_value(json_object_get(ports, "port")));
      json_decref(ports);
   }
   if (reader != nullptr)
      fclose(reader);
   EXPECT_NE(m_port, 0) << "the HTTP peer did not start";
}

HttpPeer::~HttpPeer()
{
   if (m_stdin >= 0)
      close(m_stdin);
   // The pid is -1 when the pipes or the fork failed. It must not go further, because kill with -1
   // addresses every process it may signal.
   if (m_pid <= 0)
      return;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
   // Zero means the child is still running. It gets five seconds, polled every 10 ms, before it is
   // killed; the waitpid after the kill reaps it so that no zombie remains.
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

// A missing member or one that is not a string gives an empty text, as std::string must not be
// built from null.
static std::string JsonText(json_t *object, const char *member)
{
   const char *text = json_string_value(json_object_get(object, member));
   return (text != nullptr) ? text : "";
}

// Asks the peer anew on each call, so it can be polled. An answer that does not parse is a null
// list, over which the loop runs zero times.
std::vector<RecordedRequest> HttpPeer::records() const
{
   std::vector<RecordedRequest> result;
   // Binary bodies hold zero bytes.
   json_t *list = json_loads(HttpRequest(url() + "/__records", "", {}).c_str(), JSON_ALLOW_NUL, nullptr);
   size_t i;
   json_t *entry;
   json_array_foreach(list, i, entry)
   {
      RecordedRequest request{JsonText(entry, "path"), JsonText(entry, "query"), JsonText(entry, "body"), {}};
      const char *key;
      json_t *value;
      json_object_foreach(json_object_get(entry, "headers"), key, value) request.headers[key] = json_string_value(value);
      result.push_back(request);
   }
   json_decref(list);
   return result;
}

// Statuses {503, 204} with a delay of 0.5 are posted as an object with "statuses" [503,204] and
// "delay" 0.5.
void HttpPeer::setScript(const std::vector<int> &statuses, double delay)
{
   json_t *script = json_object();
   json_t *list = json_array();
   // The _new calls hand their references over to the container, so releasing the script object at
   // the end frees the whole tree.
   for (int status : statuses)
      json_array_append_new(list, json_integer(status));
   json_object_set_new(script, "statuses", list);
   json_object_set_new(script, "delay", json_real(delay));
   char *text = json_dumps(script, JSON_COMPACT);
   long status = 0;
   HttpRequest(url() + "/__script", text, {}, &status);
   EXPECT_EQ(status, 204);
   free(text);
   json_decref(script);
}

// Libcurl may deliver one body in several pieces, hence the append; returning any other count
// would abort the transfer.
static size_t CollectBody(char *data, size_t size, size_t count, void *context)
{
   static_cast<std::string *>(context)->append(data, size * count);
   return size * count;
}

std::string HttpRequest(const std::string &url, const std::string &body, const std::vector<std::string> &headers, long *status)
{
   InitializeLibCURL();
   CURL *curl = curl_easy_init();
   std::string answer;
   curl_slist *list = nullptr;
   for (const std::string &header : headers)
      list = curl_slist_append(list, header.c_str());
   curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
   curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
   // Setting the fields turns the request into a POST, so an empty body means GET. Libcurl does
   // not copy the data, and the explicit size lets zero bytes through.
   if (!body.empty())
   {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
   }
   long code = 0;
   if (curl_easy_perform(curl) == CURLE_OK)
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
   if (status != nullptr)
      *status = code;
   curl_slist_free_all(list);
   curl_easy_cleanup(curl);
   return answer;
}

std::string Utf8(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

// The question mark remains if the driver leaves the buffer alone, so that shows up in the
// comparison.
std::string Metric(PerfDataStorageDriver &driver, const wchar_t *name)
{
   wchar_t value[PDSDRV_METRIC_VALUE_SIZE] = L"?";
   EXPECT_EQ(driver.getInternalMetric(name, value), 0) << Utf8(name);
   return Utf8(value);
}

std::unique_ptr<Config> ConfigFromText(const std::string &text)
{
   auto config = std::make_unique<Config>();
   EXPECT_TRUE(config->loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, true, true));
   return config;
}

void StorageDriverTest::SetUp()
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   owner = Insert(std::make_shared<Node>(L"Web Server 1", Address(L"10.7.0.1"), 0));
}

void StorageDriverTest::TearDown()
{
   // The fixture lets go of its node first, so that it does not keep the node alive past the
   // store's reset.
   owner.reset();
   ResetObjectStore();
}

DCItem *StorageDriverTest::addItem(uint32_t id, const wchar_t *name, int origin, int dataType, const wchar_t *description,
                                   const std::shared_ptr<Node> &node)
{
   const std::shared_ptr<Node> &target = (node != nullptr) ? node : owner;
   auto *item =
       new DCItem(id, name, origin, dataType, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, target, description, nullptr);
   EXPECT_TRUE(target->addDCObject(item, false, false));
   return item;
}

std::shared_ptr<Node> StorageDriverTest::addUniqueNode(const char *prefix)
{
   static int sequence = 0;
   // The process id separates tests running at once, the sequence separates nodes within a
   // process, and the time separates runs that get the same process id.
   std::string name =
       std::string(prefix) + "-" + std::to_string(getpid()) + "-" + std::to_string(++sequence) + "-" + std::to_string(time(nullptr));
   // Widens byte by byte, which is right for ASCII prefixes only.
   std::wstring wide(name.begin(), name.end());
   return Insert(std::make_shared<Node>(wide.c_str(), Address(L"10.7.1.1"), 0));
}

// Atomic, so that a test can move the clock while another thread reads it.
static std::atomic<time_t> s_testClock{1000000};

time_t TestClock()
{
   return s_testClock.load();
}

void SetTestClock(time_t now)
{
   s_testClock.store(now);
}

const std::map<std::string, std::string> &PeerEnvironment()
{
   // Read on the first call and kept; a later change of the environment variable has no effect.
   static std::map<std::string, std::string> values = ReadPeerEnvironment("ORVANE_TEST_PDSD_ENV");
   return values;
}
