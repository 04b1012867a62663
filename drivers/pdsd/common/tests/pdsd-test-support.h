// What the storage driver tests share: the scripted HTTP peer
// (peers/pdsd-http-peer.py) on a kernel-chosen port, plain HTTP requests
// for reading back what the real peers stored, configurations from INI
// text, and an owner node in an emptied object store with items on it.
#pragma once

#include "lookup-tree.h"

#include <ovconfig.h>
#include <ovcore-datacoll-item.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct RecordedRequest
{
   std::string path;
   std::string query;
   std::string body;
   std::map<std::string, std::string> headers;
};

// Stopped (standard input closed, then killed when it lingers) with the object.
class HttpPeer
{
 public:
   explicit HttpPeer(const char *token = nullptr);
   // Another peer script of the same protocol: its first line names the
   // port, GET /__records lists what it kept, POST /__script scripts it.
   HttpPeer(const char *script, const std::vector<std::string> &arguments);
   ~HttpPeer();
   HttpPeer(const HttpPeer &) = delete;
   HttpPeer &operator=(const HttpPeer &) = delete;

   int port() const { return m_port; }
   std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
   std::vector<RecordedRequest> records() const;
   // The next POSTs are answered with these statuses, each held delay seconds.
   void setScript(const std::vector<int> &statuses, double delay = 0);

 private:
   int m_pid = -1;
   int m_stdin = -1;
   int m_port = 0;
};

// The answer's body; the status goes to *status (0 when the request failed).
std::string HttpRequest(const std::string &url, const std::string &body, const std::vector<std::string> &headers, long *status = nullptr);

std::string Utf8(const wchar_t *text);

class PerfDataStorageDriver;
// The driver's internal metric, expected to be known.
std::string Metric(PerfDataStorageDriver &driver, const wchar_t *name);

std::unique_ptr<Config> ConfigFromText(const std::string &text);

// An owner node (and the store it is in) for each test.
class StorageDriverTest : public testing::Test
{
 protected:
   void SetUp() override;
   void TearDown() override;

   // An item of the node (the owner when none is given), which keeps it.
   DCItem *addItem(uint32_t id, const wchar_t *name, int origin, int dataType, const wchar_t *description = L"",
                   const std::shared_ptr<Node> &node = nullptr);
   // A node whose name no other test process uses, for rows read back from a shared peer.
   std::shared_ptr<Node> addUniqueNode(const char *prefix);

   std::shared_ptr<Node> owner;
};

// The wall clock of the drivers' reconnection rule in tests: set by hand.
time_t TestClock();
void SetTestClock(time_t now);

// The env file of scripts/pdsd-peers-test-server.sh, from ORVANE_TEST_PDSD_ENV.
const std::map<std::string, std::string> &PeerEnvironment();
