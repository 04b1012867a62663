// What the ntopng connector tests share: the stand-in analyser
// (ntopng-peer.py) started once per test program, the connector the core
// registered from the module's descriptor, credentials pointing at the
// stand-in, and the cache's clock moved by the test.
#pragma once

#include "python-peer.h"

#include <ovcore-business-traffic-connector.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <string>
#include <vector>

constexpr const char *PEER_TOKEN = "t0ken-for-tests";

class NtopngTest : public testing::Test
{
 protected:
   static void SetUpTestSuite();
   void SetUp() override;
   void TearDown() override;

   // The stand-in's address with its token, and the members given here.
   json_t *credentials(const char *extraFormat = "{}", ...);
   // The recorded paths (with their queries) that begin with the prefix,
   // since the test began.
   std::vector<std::string> requests(const std::string &prefix) const;
   void script(const char *format, ...);

   // Moves the cache's clock on.
   static void advance(time_t seconds);

   static PythonPeer *s_peer;
   static TrafficConnectorInterface *s_connector;
   size_t m_recordsBefore = 0;
   std::vector<json_t *> m_credentials;
};

std::string Text(const wchar_t *text);
