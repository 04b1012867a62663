// The loaded web API module's route table as clients meet it: every path of
// the table registered with exactly its methods, none answering 501, WebSocket-only
// routes answering their fixed bodies, the two image routes the only ones
// taking images, the bulk details route winning over the placeholder route,
// WebSocket upgrades refused where a route has none, and every route closed
// while the server is a standby cluster member.
#include "restapi-server-fixture.h"
#include "restapi.h"

#include "core-db-environment.h"

#include <ovsrvflags.h>

#include <string>
#include <vector>

namespace
{
// The index is the method number used throughout these tests. The order has to agree with the
// array in HandlerOf and with the values of Method that CarriesBody compares; otherwise a request
// would be sent with one method and judged by the handler of another.
const char *const METHOD_NAMES[ROUTE_METHOD_COUNT] = {"DELETE", "GET", "PATCH", "POST", "PUT"};

// Makes the five handler members of a route reachable by method number, so tests can loop over
// them. A null result means that the route does not offer the method.
RouteHandler HandlerOf(const RestApiRoute &route, int method)
{
   const RouteHandler handlers[ROUTE_METHOD_COUNT] = {route.deleteHandler, route.getHandler, route.patchHandler, route.postHandler,
                                                      route.putHandler};
   return handlers[method];
}

// Decides which requests get a body and a content type; DELETE and GET are sent without either.
bool CarriesBody(int method)
{
   return (method == static_cast<int>(Method::Patch)) || (method == static_cast<int>(Method::Post)) ||
          (method == static_cast<int>(Method::Put));
}

// The route's path as a request addresses it, every placeholder given "1".
std::string RequestPath(const char *path)
{
   // The table's paths have no leading slash, so it is added here: "v1/objects/:object-id" becomes
   // "/v1/objects/1".
   std::string result = "/";
   // The loop header has no step because both branches move the pointer themselves.
   for (const char *p = path; *p != 0;)
   {
      if (*p == ':')
      {
         result += "1";
         // Skips the placeholder's name but stops at the slash, which the next round copies.
         while ((*p != 0) && (*p != '/'))
            p++;
      }
      else
         result += *p++;
   }
   return result;
}
} // namespace

class RouteTableTest : public RestApiServerTest
{
};

TEST_F(RouteTableTest, EveryPathAnswersWithItsOwnMethodsAndStubsAnswerTheirFixedBodies)
{
   // The exact count makes a route added to or lost from the table show up here; the number has to
   // change together with the table.
   ASSERT_EQ(g_restApiRouteCount, 239u);
   // The user has no system rights. What a handler answers is mostly left open below: the test
   // asks whether the route and method are served, not whether the request succeeds.
   ApiUser user = NewUser();
   for (size_t i = 0; i < g_restApiRouteCount; i++)
   {
      const RestApiRoute &route = g_restApiRoutes[i];
      std::string path = RequestPath(route.path);
      const char *body = route.acceptsImages ? "\x89PNG" : "{}";
      const char *type = route.acceptsImages ? "image/png" : "application/json";
      bool someMethodMissing = false;
      for (int method = 0; method < ROUTE_METHOD_COUNT; method++)
      {
         RouteHandler handler = HandlerOf(route, method);
         if (handler == nullptr)
         {
            // Only a missing method is answered 405; an unregistered path is 404.
            if (!someMethodMissing)
            {
               // One missing method per path is asked, as a single 405 is enough to tell a
               // registered path from an unknown one.
               EXPECT_EQ(Request(user, METHOD_NAMES[method], path).status, 405) << METHOD_NAMES[method] << " " << path;
            }
            someMethodMissing = true;
            continue;
         }
         ApiReply reply =
             CarriesBody(method) ? Request(user, METHOD_NAMES[method], path, body, type) : Request(user, METHOD_NAMES[method], path);
         std::string request = std::string(METHOD_NAMES[method]) + " " + path;
         EXPECT_NE(reply.status, 405) << request;
         EXPECT_NE(reply.status, 501) << request << ": every route has its handler";
         // Routes meant for WebSocket only share this handler, so comparing the pointer picks them
         // out without a list of paths.
         if (handler == H_WebSocketOnlyGet)
         {
            EXPECT_EQ(reply.status, 426) << request;
            EXPECT_EQ(Reason(reply), "WebSocket connection required") << request << ": " << reply.body;
         }
      }
      // A route offering all five methods would never be asked for a missing one, and the checks
      // above would not prove it registered. The test fails then, so that such a route gets a
      // check of its own.
      EXPECT_TRUE(someMethodMissing) << path << " has every method, so nothing here shows it registered";
   }
}

TEST_F(RouteTableTest, OnlyTheImageLibraryTakesImagesAndItTakesNoJson)
{
   ApiUser user = NewUser();
   for (size_t i = 0; i < g_restApiRouteCount; i++)
   {
      const RestApiRoute &route = g_restApiRoutes[i];
      for (int method = 0; method < ROUTE_METHOD_COUNT; method++)
      {
         if (!CarriesBody(method) || (HandlerOf(route, method) == nullptr))
            continue;
         // Each route is sent the type it does not take: JSON to the image routes and an image to
         // the others. The user has no rights, so a 415 also shows that the type is judged before
         // the handler could refuse the user.
         const char *refusedType = route.acceptsImages ? "application/json" : "image/png";
         EXPECT_EQ(Request(user, METHOD_NAMES[method], RequestPath(route.path), route.acceptsImages ? "{}" : "\x89PNG", refusedType).status,
                   415)
             << METHOD_NAMES[method] << " " << route.path << " as " << refusedType;
      }
   }
   // An image body reaches the handler, which refuses a user without the library right.
   EXPECT_EQ(Request(user, "POST", "/v1/image-library", "\x89PNG", "image/png").status, 403);
   EXPECT_EQ(Request(user, "PUT", "/v1/image-library/1", "\x89PNG", "image/png").status, 403);
   EXPECT_EQ(Request(user, "POST", "/v1/image-library", "{}", "application/json").status, 415);
}

TEST_F(RouteTableTest, LiteralSegmentsWinOverPlaceholders)
{
   ApiUser user = NewUser();
   // "v1/objects/:object-id" has GET and no POST; the bulk route the reverse.
   ApiReply bulk = Post(user, "/v1/objects/details", "{}");
   // The empty object has no "ids", and only the bulk handler complains about that, so the reason
   // tells which route was chosen.
   EXPECT_EQ(bulk.status, 400);
   EXPECT_EQ(Reason(bulk), "Missing or invalid \"ids\" array") << "the bulk handler answered";
   // The literal route wins even where it lacks the method: the request does not fall back to the
   // placeholder route with "details" as the id.
   EXPECT_EQ(Get(user, "/v1/objects/details").status, 405);
   EXPECT_EQ(Post(user, "/v1/objects/1", "{}").status, 405);
}

TEST_F(RouteTableTest, WebSocketRoutesAnswerAPlainGetWith426AndOthersRefuseAnUpgrade)
{
   // A default user has an empty token, so no Authorization header is sent; the route gives its
   // fixed answer without a login.
   ApiReply plain = Get(ApiUser(), "/v1/tcp-proxy/x");
   EXPECT_EQ(plain.status, 426);
   EXPECT_EQ(Reason(plain), "WebSocket connection required");
   EXPECT_EQ(json_object_size(plain.json.get()), 1u) << plain.body;

   ApiUser user = NewUser();
   // The request is a complete upgrade with a valid token, so what is left to refuse is the route.
   // Curl is called directly because Request has no way to add these headers.
   const std::string upgrade = "-H 'Authorization: Bearer " + user.token +
                               "' -H 'Connection: Upgrade' -H 'Upgrade: websocket' -H 'Sec-WebSocket-Version: 13' "
                               "-H 'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=='";
   for (const char *path : {"/v1/objects/1", "/v1/alarms", "/v1/server-info"})
   {
      Reply refused = Curl(upgrade, path);
      EXPECT_EQ(refused.status, 400) << path;
      EXPECT_NE(refused.body.find("Upgrade to websocket is not allowed for this endpoint"), std::string::npos)
          << path << ": " << refused.body;
   }
}

TEST_F(RouteTableTest, EveryRouteAnswers503WhileTheServerIsAStandbyMember)
{
   // The user and the token are made before the server turns standby, so the requests below carry
   // a valid login and the 503 is due to the server's state.
   ApiUser user = NewUser();
   LoadClusterMode(true);
   ClearServerFlag(AF_SERVER_INITIALIZED);
   for (size_t i = 0; i < g_restApiRouteCount; i++)
   {
      const RestApiRoute &route = g_restApiRoutes[i];
      for (int method = 0; method < ROUTE_METHOD_COUNT; method++)
      {
         if (HandlerOf(route, method) == nullptr)
            continue;
         // The first method the route offers stands for the whole route. It is sent without a body
         // even for POST or PUT, as the refusal is expected whatever the request holds.
         EXPECT_EQ(Request(user, METHOD_NAMES[method], RequestPath(route.path)).status, 503) << METHOD_NAMES[method] << " " << route.path;
         break;
      }
   }
   // The mode lasts beyond this test, so it is set back for tests that run later in the same
   // process.
   LoadClusterMode(false);
}
