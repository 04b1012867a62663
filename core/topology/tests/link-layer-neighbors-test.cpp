// The one rule every neighbour source adds through: a relation with a zero port is refused, and
// a local port or a remote port keeps the first relation that named it.
#include <ovcore-topology-neighbors.h>

#include <gtest/gtest.h>

TEST(LinkLayerNeighbors, EachPortKeepsTheFirstRelationThatNamedIt)
{
   struct Case
   {
      const char *what;
      LL_NEIGHBOR_INFO offered;
      bool kept;
   };
   // Already held: local port 1 to port 7 of node 100, by LLDP.
   const Case cases[] = {
       {"the same relation again", {1, 7, 100, true, LL_PROTO_CDP, false}, false},
       {"the local port to another remote end", {1, 8, 100, true, LL_PROTO_NDP, false}, false},
       {"another local port to the same remote port", {2, 7, 100, true, LL_PROTO_FDB, false}, false},
       {"a zero local port", {0, 9, 101, true, LL_PROTO_STP, false}, false},
       {"a zero remote port", {3, 0, 101, true, LL_PROTO_STP, false}, false},
       {"the same remote port index on another node", {2, 7, 101, false, LL_PROTO_STP, false}, true},
   };
   for (const Case &c : cases)
   {
      LinkLayerNeighbors neighbors;
      neighbors.addConnection({1, 7, 100, true, LL_PROTO_LLDP, false});
      neighbors.addConnection(c.offered);
      ASSERT_EQ(c.kept ? 2 : 1, neighbors.size()) << c.what;
      EXPECT_EQ(LL_PROTO_LLDP, neighbors.getConnection(0)->protocol) << c.what;
      EXPECT_EQ(7u, neighbors.getConnection(0)->ifRemote) << c.what;
   }
}

TEST(LinkLayerNeighbors, CodesOutsideTheTableAreUnknown)
{
   EXPECT_STREQ(L"UNKNOWN", GetLinkLayerProtocolName(static_cast<LinkLayerProtocol>(0)));
   EXPECT_STREQ(L"UNKNOWN", GetLinkLayerProtocolName(static_cast<LinkLayerProtocol>(9)));
   EXPECT_STREQ(L"STP", GetLinkLayerProtocolName(LL_PROTO_STP));
}
