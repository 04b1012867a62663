// A node on the loopback address that reaches the test snmpd with community
// "public" through the generic device driver.
#pragma once

#include "lookup-tree.h"

#include <ovsrvflags.h>
#include <ovsrvndd.h>
#include <snmp-peer.h>

#include <gtest/gtest.h>

#include <memory>

class SnmpPeerNodeTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      REQUIRE_SNMP_PEER();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"agent", InetAddress::LOOPBACK, 0));
      node->setSnmpPort(SnmpPeer::get().agentPort());
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      node->setDriver(&driver);
   }
   void TearDown() override
   {
      node.reset();
      ResetObjectStore();
   }

   NetworkDeviceDriver driver;
   std::shared_ptr<Node> node;
};
