// Setting up TCP proxy sessions: the refusals in their order (rights, ports
// beyond 16 bits, objects, proxies, an address the agent cannot reach), the
// audit record of a session set up, and remote control of a node's VNC
// server through the node's own agent or its VNC proxy.
#include "tcp-proxy-fixture.h"

#include <ovcore-classes-container.h>

namespace
{
struct Refusal
{
   const char *what;
   int64_t port;
   const char *address;
   int status;
   const char *reason;
};
} // namespace

TEST_F(TcpProxyTest, SetUpRefusesBadPortsAddressesAndObjects)
{
   SocatTarget echo("EXEC:cat");
   ASSERT_NE(echo.port(), 0);
   const Refusal refusals[] = {
       {"port 0", 0, "127.0.0.1", 400, "Port not specified"},
       {"port 65536", 65536, "127.0.0.1", 400, "Port not specified"},
       // Cut to 16 bits it would be port 22.
       {"port 65558", 65558, "127.0.0.1", 400, "Port not specified"},
       {"negative port", -1, "127.0.0.1", 400, "Port not specified"},
       {"no address", echo.port(), "not an address", 502, "Agent connection failed"},
   };
   for (const Refusal &r : refusals)
   {
      ApiReply reply = Post(user, "/v1/tcp-proxy", through(r.address, r.port, false));
      EXPECT_EQ(reply.status, r.status) << r.what << ": " << reply.body;
      EXPECT_EQ(Reason(reply), r.reason) << r.what;
   }
}

TEST_F(TcpProxyTest, SetUpChecksRightsOnTheProxyObject)
{
   SocatTarget echo("EXEC:cat");
   ApiUser noRight = NewUser();
   proxy->setUserAccess(noRight.id, READ_AND_CONTROL);
   ApiUser readOnly = NewUser(SYSTEM_ACCESS_SETUP_TCP_PROXY);
   proxy->setUserAccess(readOnly.id, OBJECT_ACCESS_READ);
   auto container = insert(std::make_shared<Container>(L"not a proxy"), g_infrastructureServiceRoot);
   container->setUserAccess(user.id, READ_AND_CONTROL);

   struct Case
   {
      const char *what;
      const ApiUser *caller;
      std::string body;
      int status;
      const char *reason;
   } cases[] = {
       {"no system right", &noRight, through("127.0.0.1", echo.port(), false), 403, "Access denied - no TCP proxy permission"},
       {"no control on the proxy", &readOnly, through("127.0.0.1", echo.port(), false), 403, "Access denied - no control access to object"},
       {"unknown proxy", &user, R"({"proxyId":999999,"address":"127.0.0.1","port":80})", 404, "Invalid object ID"},
       {"unknown node", &user, R"({"nodeId":999999,"port":80})", 404, "Invalid object ID"},
       {"container as proxy", &user, R"({"proxyId":)" + std::to_string(container->getId()) + R"(,"address":"127.0.0.1","port":80})", 400,
        "Invalid proxy object type"},
       {"no body", &user, "", 400, "Missing or invalid JSON body"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(*c.caller, "/v1/tcp-proxy", c.body);
      EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.what;
   }
}

TEST_F(TcpProxyTest, SetUpIsAuditedAgainstTheProxyNode)
{
   SocatTarget echo("EXEC:cat");
   int32_t mark = GetLastAuditRecordId();
   ASSERT_NE(openTo(echo.port(), false), "");
   AuditRow row = OnlyAuditRowAfter(mark);
   EXPECT_EQ(row.subsystem, L"SYSCFG");
   EXPECT_TRUE(row.success);
   EXPECT_EQ(row.userId, user.id);
   EXPECT_EQ(row.objectId, proxy->getId());
   EXPECT_EQ(row.message, L"Created TCP proxy session to 127.0.0.1 port " + std::to_wstring(echo.port()) + L" via " + proxy->getName() +
                              L" [" + std::to_wstring(proxy->getId()) + L"] (WebSocket pending)");
}

TEST_F(TcpProxyTest, RemoteControlOfALocalVncNodeGoesThroughItsOwnAgent)
{
   SocatTarget vnc("EXEC:cat");
   proxy->setCapabilities(NC_IS_NATIVE_AGENT | NC_IS_LOCAL_VNC);
   proxy->setVncPort(vnc.port());
   ApiReply reply = Post(user, path(*proxy, "/remote-control"), R"({"allowControlMessages":"TRUE"})");
   std::string ws = WebSocketPath(reply);
   ASSERT_NE(ws, "");
   std::vector<std::string> lines = RunClient(ws, "echo", "100000");
   ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
   EXPECT_EQ(lines[0], "echoed 100000");
   EXPECT_EQ(lines[1], "close 1000");

   // Control on the node alone does not do: read is needed too.
   ApiUser controlOnly = NewUser(SYSTEM_ACCESS_SETUP_TCP_PROXY);
   proxy->setUserAccess(controlOnly.id, OBJECT_ACCESS_CONTROL);
   reply = Post(controlOnly, path(*proxy, "/remote-control"), "{}");
   EXPECT_EQ(reply.status, 403);
   EXPECT_EQ(Reason(reply), "Access denied - no read/control access to object");
}

TEST_F(TcpProxyTest, RemoteControlOfAnotherNodeGoesThroughItsVncProxyAndNeedsControlThere)
{
   SocatTarget vnc("EXEC:cat");
   auto desktop = insert(std::make_shared<Node>(L"vnc desktop", InetAddress::LOOPBACK, 0), g_infrastructureServiceRoot);
   desktop->setVncPort(vnc.port());
   desktop->setProxy(ProxyKind::VNC, proxy->getId());
   ApiUser viewer = NewUser(SYSTEM_ACCESS_SETUP_TCP_PROXY);
   desktop->setUserAccess(viewer.id, READ_AND_CONTROL);
   proxy->setUserAccess(viewer.id, OBJECT_ACCESS_READ);

   ApiReply reply = Post(viewer, path(*desktop, "/remote-control"), "{}");
   EXPECT_EQ(reply.status, 403);
   EXPECT_EQ(Reason(reply), "Access denied - no control access to object");

   proxy->setUserAccess(viewer.id, READ_AND_CONTROL);
   std::string ws = WebSocketPath(Post(viewer, path(*desktop, "/remote-control"), "{}"));
   ASSERT_NE(ws, "");
   EXPECT_EQ(RunClient(ws, "echo", "5000"), (std::vector<std::string>{"echoed 5000", "close 1000"}));

   struct Case
   {
      std::string path;
      int status;
   } objectRefusals[] = {
       {"/v1/objects/0/remote-control", 400},
       {"/v1/objects/999999/remote-control", 404},
       {path(*g_infrastructureServiceRoot, "/remote-control"), 400},
   };
   for (const Case &c : objectRefusals)
   {
      reply = Post(viewer, c.path, "{}");
      EXPECT_EQ(reply.status, c.status) << c.path;
      EXPECT_EQ(reply.body, "") << c.path;
   }
}
