// What the bridge tests share: a test CA and a certificate for 127.0.0.1
// made with openssl, the controller stand-ins (controller-fakes.py) started
// once per process with the CA trusted and the Ruckus bridge address sent
// to their plain port, their settings and the requests they kept, and a
// wireless domain with the attributes a test gives it.
#pragma once

#include "lookup-tree.h"
#include "wlanlink.h"

#include <ovcore-classes-wirelessdomain.h>

#include <jansson.h>

#include <memory>
#include <string>
#include <vector>

struct FakeRequest
{
   std::string method;
   std::string path;
   std::string query;
   std::string body;
   json_t *headers; // owned by the list's holder
};

class ControllerFakes
{
 public:
   // Started on first use; stopped when the process ends.
   static ControllerFakes &get();

   std::string tlsUrl(const char *vendor) const { return "https://127.0.0.1:" + std::to_string(m_tlsPort) + "/" + vendor; }
   // Merges the JSON object text into the stand-ins' settings.
   void control(const std::string &settings);
   void reset();
   // The requests whose path starts with the prefix, oldest first.
   std::vector<std::string> paths(const std::string &prefix);
   // The kept requests (the caller releases the array).
   json_t *records();

 private:
   ControllerFakes();
   std::string post(const std::string &path, const std::string &body);

   int m_pid = -1;
   int m_stdin = -1;
   int m_tlsPort = 0;
   int m_plainPort = 0;
};

class BridgeTest : public testing::Test
{
 protected:
   void SetUp() override;
   void TearDown() override;

   // The bridges' clock from now on stands still until advanced; it starts
   // far from the last test's, so no cache entry of that test is fresh.
   static void useTestClock();
   static void advanceClock(time_t seconds);
   // A new domain (its own identifier, so its own session) with attributes.
   std::shared_ptr<WirelessDomain> makeDomain(std::initializer_list<std::pair<const wchar_t *, std::string>> attributes);
   // The stored form of the password, as the encryption tool writes it.
   static std::string Encrypted(const char *login, const char *password);

   ControllerFakes *fakes = nullptr;
   std::vector<std::shared_ptr<WirelessDomain>> domains;
};

std::string MacText(const uint8_t *bytes);
std::string Utf8(const wchar_t *text);
