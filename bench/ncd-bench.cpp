// The notification driver libraries against raw libcurl sending the same bytes with a fresh
// handle each, to the tests' local peers (drivers/ncd/tests/peers): NCD-1 1,000 mails over
// STARTTLS with AUTH PLAIN to aiosmtpd, NCD-2 1,000 Webhook and 1,000 Teams sends to the
// aiohttp stub (Teams over HTTPS with the test CA). Goal: each driver at least 0.8 of the
// raw rate, judged on the median of 5 interleaved runs.
#include "bench-median-reporter.h"

#include <ovconfig.h>
#include <ovcurl.h>
#include <ovsrv-nc.h>

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <jansson.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int MAILS = 1000;
constexpr int POSTS = 1000; // of each driver
constexpr double GOAL = 0.8;

// The process id keeps runs at the same time out of each other's certificates and records.
const std::string FOLDER = "/tmp/ncd-bench." + std::to_string(getpid());

// A peer process, the write end of its standard input, and the object of port numbers it printed.
// The defaults mark a peer that did not start.
struct Peer
{
   int pid = -1;
   int input = -1;
   json_t *ports = nullptr;
   // Gives 0 when there are no ports or the name is missing, since jansson's getters accept a null
   // object.
   int port(const char *name) const { return static_cast<int>(json_integer_value(json_object_get(ports, name))); }
};

// Makes a test CA, then a key and a request, then the certificate signed by that CA. The steps are
// joined with &&, so the first failure makes the result false.
bool MakeCertificates()
{
   // The temporary stream closes at the end of this statement, so openssl finds the complete file.
   // The names must cover the hosts used in the TLS URLs, because libcurl checks the host against
   // them.
   std::ofstream(FOLDER + "/ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
   std::string f = FOLDER;
   std::string commands = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=ncd-bench-ca -keyout " + f + "/ca.key -out " + f +
                          "/ca.pem && openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + f + "/key.pem -out " + f +
                          "/csr && openssl x509 -req -in " + f + "/csr -CA " + f + "/ca.pem -CAkey " + f + "/ca.key -CAcreateserial -days 2 -extfile " +
                          f + "/ext -out " + f + "/cert.pem";
   // The parentheses make the redirection cover the whole chain and not just its last command.
   return system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
}

// Starts a script with pipes on its standard input and output and waits for one line of JSON from
// it, which holds the ports. On failure the ports stay null, which the environment checks.
Peer StartPeer(const char *script, const char *name)
{
   Peer peer;
   std::string records = FOLDER + "/" + name;
   mkdir(records.c_str(), 0700);
   int input[2], output[2];
   // Close-on-exec keeps these ends out of the peer started next. Otherwise the second peer would
   // hold the write end of the first one's input, and closing ours would not end that input.
   if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
      return peer;
   peer.pid = fork();
   if (peer.pid == 0)
   {
      // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1
      // survive the exec.
      dup2(input[0], 0);
      dup2(output[1], 1);
      close(input[1]);
      close(output[0]);
      std::string path = std::string(NCD_PEER_DIR "/") + script;
      execl("/usr/bin/python3", "python3", path.c_str(), records.c_str(), (FOLDER + "/cert.pem").c_str(), (FOLDER + "/key.pem").c_str(),
            nullptr);
      // Reached only if the exec failed. _exit leaves the stdio buffers copied from the parent
      // unflushed, so nothing is printed twice.
      _exit(127);
   }
   close(input[0]);
   // With the parent's copy closed, a peer that dies early ends the read below with end of file
   // instead of leaving it waiting.
   close(output[1]);
   peer.input = input[1];
   FILE *reader = fdopen(output[0], "r");
   char line[256];
   if (reader != nullptr && fgets(line, sizeof(line), reader) != nullptr)
      peer.ports = json_loads(line, 0, nullptr);
   if (reader != nullptr)
      fclose(reader);
   return peer;
}

// Shared by the four cases. The certificates must exist before the peers start, as their paths are
// on the peers' command lines.
struct Environment
{
   Peer smtp, http;
   bool ready = false;

   Environment()
   {
      mkdir(FOLDER.c_str(), 0700);
      if (!MakeCertificates() || !InitializeLibCURL())
         return;
      smtp = StartPeer("smtp-peer.py", "smtp");
      http = StartPeer("http-peer.py", "http");
      LibCURLTestRoutes routes;
      // The driver configurations name no CA, so the test CA is set here; the raw cases name the
      // same file on each handle.
      routes.caFile = FOLDER + "/ca.pem";
      SetLibCURLTestRoutes(routes);
      ready = smtp.ports != nullptr && http.ports != nullptr;
   }
   ~Environment()
   {
      // Closing the input is the signal to stop, and the wait relies on the peer ending when its
      // input does. For a peer that did not start, closing -1 merely fails, the wait is skipped
      // and json_decref ignores null.
      for (Peer *peer : {&smtp, &http})
      {
         close(peer->input);
         if (peer->pid > 0)
            waitpid(peer->pid, nullptr, 0);
         json_decref(peer->ports);
      }
      system(("rm -rf " + FOLDER).c_str());
   }
};

// Set up by the first case that asks and torn down at exit. The cases call it before their
// measuring loop, so the start of the peers is not timed.
Environment &TheEnvironment()
{
   static Environment environment;
   return environment;
}

// Returns null when the library or its factory function is not found. The library is left open on
// purpose of use: the driver's code, its destructor included, lives in it.
std::unique_ptr<NCDriver> MakeDriver(const char *library, const wchar_t *section, const std::string &configuration)
{
   void *handle = dlopen((std::string(NCD_LIBRARY_DIR "/") + library).c_str(), RTLD_NOW);
   auto create = (handle != nullptr) ? reinterpret_cast<NCDriverFactory>(dlsym(handle, "NcdCreateInstance")) : nullptr;
   if (create == nullptr)
      return nullptr;
   // Gone when this function returns, so a driver must not hold on to the pointer.
   Config config;
   config.loadConfigFromMemory(configuration.c_str(), configuration.size(), section, nullptr, true, false);
   return std::unique_ptr<NCDriver>(create(&config, nullptr));
}

NCMessage Message(const char *recipient, const char *subject, const char *body)
{
   NCMessage message{};
   message.recipient = recipient;
   message.subject = subject;
   message.body = body;
   message.channelName = L"bench";
   return message;
}

// The raw cases repeat this text by hand, with CRLF line ends in the mail and escaped line feeds
// in the JSON. A change here must be made there too, or the two sides no longer send the same
// content.
const char MAIL_BODY[] = "Node r1 is down since 12:00.\nInterface Gi0/1 went down.\n";

void DriverMails(benchmark::State &state)
{
   Environment &env = TheEnvironment();
   // Built before the check of the environment; if that is not ready the port may be 0, and the
   // check below ends the case before anything is sent.
   auto driver = MakeDriver("smtp.ncd", L"SMTP",
                            "Server = localhost\nPort = " + std::to_string(env.smtp.port("starttls")) + "\nTLSMode = STARTTLS\nLogin = ops\nPassword = secret\n");
   if (!env.ready || driver == nullptr)
   {
      state.SkipWithError("no peer or no driver");
      return;
   }
   NCMessage message = Message("ops@example.org", "Node down", MAIL_BODY);
   // One iteration is the whole batch of 1,000 mails, the count that PrintRatio divides by.
   for (auto _ : state)
      for (int i = 0; i < MAILS; i++)
         if (driver->send(message) != 0)
         {
            state.SkipWithError("a mail was not delivered");
            return;
         }
}

struct Upload
{
   const std::string *data;
   size_t offset;
};

// Hands libcurl the next piece and moves the offset; returning 0 ends the upload. A 350-byte mail
// read through a 200-byte buffer gives 200, then 150, then 0.
size_t ReadUpload(char *buffer, size_t size, size_t count, void *context)
{
   auto upload = static_cast<Upload *>(context);
   size_t n = std::min(size * count, upload->data->size() - upload->offset);
   memcpy(buffer, upload->data->data() + upload->offset, n);
   upload->offset += n;
   return n;
}

// Claims the whole piece as consumed: a smaller number would make libcurl abort the transfer, and
// without a callback it would write the reply to standard output.
size_t Discard(char *, size_t size, size_t count, void *)
{
   return size * count;
}

void RawMails(benchmark::State &state)
{
   Environment &env = TheEnvironment();
   if (!env.ready)
   {
      state.SkipWithError("no peer");
      return;
   }
   const std::string mail = "From: \"Orvane Server\" <orvane@localhost>\r\nTo: <ops@example.org>\r\nSubject: Node down\r\n"
                            "Date: Tue, 29 Dec 2026 12:00:00 +0000\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: 8bit\r\n\r\nNode r1 is down since 12:00.\r\nInterface Gi0/1 went down.\r\n\r\n";
   const std::string url = "smtp://localhost:" + std::to_string(env.smtp.port("starttls"));
   const std::string ca = FOLDER + "/ca.pem";
   for (auto _ : state)
      for (int i = 0; i < MAILS; i++)
      {
         // A new handle for each mail means a new connection, TLS handshake and login each time.
         CURL *handle = curl_easy_init();
         curl_slist *recipients = curl_slist_append(nullptr, "ops@example.org");
         // Made inside the loop so that each mail is read from offset 0. libcurl keeps only the
         // pointer, so it must live until the transfer ends.
         Upload upload{&mail, 0};
         curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
         curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients);
         curl_easy_setopt(handle, CURLOPT_MAIL_FROM, "orvane@localhost");
         // The smtp scheme starts in plain text; this option demands the upgrade by STARTTLS and
         // fails the transfer if it does not happen.
         curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
         curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
         curl_easy_setopt(handle, CURLOPT_USERNAME, "ops");
         curl_easy_setopt(handle, CURLOPT_PASSWORD, "secret");
         curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
         curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadUpload);
         curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
         CURLcode code = curl_easy_perform(handle);
         // libcurl does not copy the list, so it is freed only after the transfer.
         curl_slist_free_all(recipients);
         curl_easy_cleanup(handle);
         if (code != CURLE_OK)
         {
            state.SkipWithError("a raw mail was not delivered");
            return;
         }
      }
}

// The placeholders stand where webhookBody in RawPosts has the final values, so the two must keep
// the same layout.
std::string TemplateFile()
{
   std::string path = FOLDER + "/webhook.json";
   std::ofstream(path) << "{\"to\":\"${recipient}\",\"subject\":\"${subject}\",\"text\":\"${body}\"}";
   return path;
}

void DriverPosts(benchmark::State &state)
{
   Environment &env = TheEnvironment();
   std::string http = "http://127.0.0.1:" + std::to_string(env.http.port("http")) + "/reply/200";
   std::string https = "https://localhost:" + std::to_string(env.http.port("https")) + "/reply/200";
   auto webhook = MakeDriver("webhook.ncd", L"Webhook", "URL = " + http + "\nTemplateFile = " + TemplateFile() + "\n");
   auto teams = MakeDriver("msteams.ncd", L"MicrosoftTeams", "[Channels]\nnoc = " + https + "\n");
   if (!env.ready || webhook == nullptr || teams == nullptr)
   {
      state.SkipWithError("no peer or no driver");
      return;
   }
   NCMessage toWebhook = Message("ops", "Node down", MAIL_BODY);
   NCMessage toTeams = Message("noc", "Node down", MAIL_BODY);
   // One iteration sends 1,000 posts through each driver, 2,000 in all, taking turns between the
   // two.
   for (auto _ : state)
      for (int i = 0; i < POSTS; i++)
         if (webhook->send(toWebhook) != 0 || teams->send(toTeams) != 0)
         {
            state.SkipWithError("a post was not delivered");
            return;
         }
}

// A null ca is for the plain HTTP address and leaves libcurl's default in place.
bool RawPost(const std::string &url, const std::string &body, const char *ca)
{
   CURL *handle = curl_easy_init();
   curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
   curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
   curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
   // Makes the request a POST. libcurl keeps the pointer without copying, so the body must outlive
   // the transfer.
   curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
   curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Discard);
   if (ca != nullptr)
      curl_easy_setopt(handle, CURLOPT_CAINFO, ca);
   CURLcode code = curl_easy_perform(handle);
   long status = 0;
   curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
   curl_slist_free_all(headers);
   curl_easy_cleanup(handle);
   // Both tests are needed: without CURLOPT_FAILONERROR libcurl reports success for an HTTP error
   // status too.
   return code == CURLE_OK && status == 200;
}

void RawPosts(benchmark::State &state)
{
   Environment &env = TheEnvironment();
   if (!env.ready)
   {
      state.SkipWithError("no peer");
      return;
   }
   std::string http = "http://127.0.0.1:" + std::to_string(env.http.port("http")) + "/reply/200";
   std::string https = "https://localhost:" + std::to_string(env.http.port("https")) + "/reply/200";
   const std::string webhookBody =
       "{\"to\":\"ops\",\"subject\":\"Node down\",\"text\":\"Node r1 is down since 12:00.\\nInterface Gi0/1 went down.\\n\"}";
   const std::string teamsBody =
       "{\"type\":\"message\",\"attachments\":[{\"contentType\":\"application/vnd.microsoft.card.adaptive\",\"contentUrl\":null,"
       "\"content\":{\"$schema\":\"http://adaptivecards.io/schemas/adaptive-card.json\",\"type\":\"AdaptiveCard\",\"version\":\"1.4\","
       "\"msteams\":{\"width\":\"Full\"},\"body\":[{\"type\":\"TextBlock\",\"size\":\"Large\",\"weight\":\"Bolder\",\"wrap\":true,"
       "\"text\":\"Node down\"},{\"type\":\"TextBlock\",\"wrap\":true,\"text\":\"Node r1 is down since 12:00.\\nInterface Gi0/1 went "
       "down.\\n\"}]}}]}";
   const std::string ca = FOLDER + "/ca.pem";
   for (auto _ : state)
      for (int i = 0; i < POSTS; i++)
         if (!RawPost(http, webhookBody, nullptr) || !RawPost(https, teamsBody, ca.c_str()))
         {
            state.SkipWithError("a raw post was not delivered");
            return;
         }
}

// The medians are milliseconds for a whole batch of count sends. With 1,000 mails in 1,000 ms by
// the driver and 800 ms raw, the rates are 1,000/s and 1,250/s and the ratio is 0.80, which meets
// the goal. Without a time for both sides nothing is printed.
void PrintRatio(const MedianTimeReporter &reporter, const char *title, const char *ours, const char *raw, int count)
{
   double oursMs = reporter.median(ours), rawMs = reporter.median(raw);
   if (oursMs <= 0 || rawMs <= 0)
      return;
   double ratio = rawMs / oursMs;
   printf("%s:\n  driver %.0f/s  raw libcurl %.0f/s  %.2f of raw  (goal >= %.1f: %s)\n", title, count * 1000.0 / oursMs,
          count * 1000.0 / rawMs, ratio, GOAL, (ratio >= GOAL) ? "met" : "MISSED");
   fflush(stdout);
}

void PrintRatios(const MedianTimeReporter &reporter)
{
   PrintRatio(reporter, "NCD-1 mails over STARTTLS with AUTH PLAIN", "NCD-1/smtp-driver", "NCD-1/raw-libcurl", MAILS);
   // Twice POSTS, because each step of the loop sends one Webhook and one Teams post.
   PrintRatio(reporter, "NCD-2 Webhook and Teams posts", "NCD-2/drivers", "NCD-2/raw-libcurl", 2 * POSTS);
}
} // namespace

int main(int argc, char **argv)
{
   // The names must match those in PrintRatios, which looks up the medians by them.
   return RunMedianCases(argc, argv,
                         {{"NCD-1/smtp-driver", DriverMails},
                          {"NCD-1/raw-libcurl", RawMails},
                          {"NCD-2/drivers", DriverPosts},
                          {"NCD-2/raw-libcurl", RawPosts}},
                         1, 5, PrintRatios);
}
