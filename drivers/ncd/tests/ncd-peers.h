// What the notification driver tests share: a test CA and a certificate for
// "localhost" and 127.0.0.1 made with openssl, the local mail and web peers
// (peers/*.py) started on kernel-chosen ports and stopped with their object,
// the requests and mails they kept, and drivers made through the server's own
// loader from the libraries of the build tree's "ncdrv" folder (or straight
// from a library's entry points), a channel storage held in memory, the test
// CA trusted for a test's requests, and a chat bot sink that records.
#pragma once

#include "memory-storage.h"

#include <ovsrv-nc.h>

#include <jansson.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Made once per process in a folder of its own.
struct TestCertificates
{
   std::string caFile;
   std::string certFile;
   std::string keyFile;
};
const TestCertificates &GetTestCertificates();

// One peer script with its record folder; stopped (standard input closed,
// then killed when it lingers) when the object goes.
class PeerProcess
{
 public:
   explicit PeerProcess(const char *script);
   ~PeerProcess();
   PeerProcess(const PeerProcess &) = delete;
   PeerProcess &operator=(const PeerProcess &) = delete;

   bool started() const { return m_ports != nullptr; }
   const std::string &folder() const { return m_folder; }
   int port(const char *name) const;
   // The records kept so far, oldest first (each a JSON object the caller
   // owns), and the mail bytes of record n (from 1).
   std::vector<json_t *> records() const;
   std::string mail(size_t n) const;
   size_t recordCount() const;
   // The member of each record whose path is that, oldest first.
   std::vector<std::string> calls(const std::string &path, const char *member = "body") const;
   void clearRecords();
   // The answer of every path without a route of its own, from now on.
   void setAnswer(int status, const std::string &body, const std::string &contentType = "text/plain") const;

 private:
   std::string m_folder;
   int m_pid = -1;
   int m_stdin = -1;
   json_t *m_ports = nullptr;
};

// The driver the loader made of the configuration text (null when the
// factory refused it); the template the library gave.
std::unique_ptr<NCDriver> MakeDriver(const wchar_t *driverName, const std::string &configuration,
                                     const NCConfigurationTemplate **configurationTemplate = nullptr);

// The test CA trusted by the drivers' HTTPS requests (and by what takes the
// same CA file from the test routes) while the object lives.
class TrustedTestCA
{
 public:
   TrustedTestCA();
   ~TrustedTestCA();
   TrustedTestCA(const TrustedTestCA &) = delete;
   TrustedTestCA &operator=(const TrustedTestCA &) = delete;
};

// What a chat bot hands to its sink, kept for the test's thread.
class RecordingChatSink : public ChatBotMessageSink
{
   std::mutex m_lock;
   std::vector<std::string> m_messages; // "peer|name|text"
   std::vector<std::string> m_choices;  // "peer|question|option"

 public:
   void onMessage(const char *peerId, const char *peerName, const char *text) override;
   void onChoiceResponse(const char *peerId, uint64_t questionId, int option) override;
   std::vector<std::string> messages();
   std::vector<std::string> choices();
};

// A message record with the given texts (null ones stay null).
struct TestMessage
{
   NCMessage record;
   explicit TestMessage(const char *recipient, const char *subject = nullptr, const char *body = nullptr, const char *markdown = nullptr);
};

// A member of a record as text, "" when absent.
std::string RecordText(json_t *record, const char *path);
void FreeRecords(std::vector<json_t *> *records);

// The process's own folder (its name holds the process id), removed at exit.
std::string TestFolder();
// A file of its own for a test in that folder, with that text.
std::string WriteTestFile(const std::string &name, const std::string &text);

// An entry point of a driver library of the build tree ("telegram" for
// telegram.ncd); null when the library or the entry is missing.
void *DriverLibraryEntry(const char *library, const char *entry);
