// Scripts' HTTP requests against real peers: redirects, repeated headers,
// the size limit, compression, authentication, cookies, proxies, TLS
// checks and the server settings applied without a restart; the link-local
// guard with its allow-list; URLs in log lines without their secrets; and
// the rules of the classes' constructors, methods and attributes.
#include "http-peers.h"

#include "core-db-environment.h"
#include "log-capture.h"
#include "object-script-run.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-script-env-http-settings.h>
#include <ovcore-script-env-http.h>
#include <ovcore-security-system-rights.h>

#include <ovsl-vm.h>
#include <ovversion.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
HttpPeers s_peers;

// Grants the system rights of its mask, and every object right.
class SystemRightsContext : public OVSL_SecurityContext
{
   uint64_t m_rights;

 public:
   explicit SystemRightsContext(uint64_t rights) : m_rights(rights) {}
   bool validateAccess(int32_t subsystem, uint64_t access, const void *) override
   {
      return (subsystem != 1) || ((m_rights & access) == access);
   }
};

std::wstring Widen(const std::string &text)
{
   return std::wstring(text.begin(), text.end());
}

void ReplaceAll(std::wstring *text, const std::wstring &marker, const std::wstring &value)
{
   for (size_t at = text->find(marker); at != std::wstring::npos; at = text->find(marker, at + value.size()))
      text->replace(at, marker.size(), value);
}

class HttpScriptTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      if (!s_peers.start())
         FAIL() << s_peers.error();
      ReadScriptHttpRequestSettings();
   }
   static void TearDownTestSuite() { s_peers.stop(); }

   void TearDown() override
   {
      ConfigWriteStr(L"OVSL.HttpRequests.Enabled", L"true", true);
      ConfigWriteStr(L"OVSL.HttpRequests.MaxTimeout", L"300", true);
      ConfigWriteStr(L"OVSL.HttpRequests.DefaultTimeout", L"30", true);
      ConfigWriteStr(L"OVSL.HttpRequests.AllowedLinkLocalAddresses", L"", true);
   }

   // The script's result as text ("null" for null), or "error <code>";
   // @PLAIN@, @TLS@ and @PROXY@ stand for the peers' base URLs.
   static std::wstring Run(std::wstring source, OVSL_SecurityContext *context = nullptr)
   {
      ReplaceAll(&source, L"@PLAIN@", Widen(s_peers.plainUrl()));
      ReplaceAll(&source, L"@TLS@", Widen(s_peers.tlsUrl()));
      ReplaceAll(&source, L"@PROXY@", Widen(s_peers.proxyUrl()));
      return RunObjectScript(source.c_str(), nullptr, context);
   }

   static std::wstring Plain() { return Widen(s_peers.plainUrl()); }
};

struct ScriptCase
{
   const char *what;
   const wchar_t *source;
   const wchar_t *expected;
};

void RunTable(const ScriptCase *cases, size_t count, const std::function<std::wstring(const wchar_t *)> &run)
{
   for (size_t i = 0; i < count; i++)
      EXPECT_EQ(run(cases[i].source), cases[i].expected) << cases[i].what;
}

// clang-format off
const ScriptCase TRANSFER_CASES[] = {
   {"10 redirects are followed and only the final headers stay",
    L"r = new HttpRequest(\"@PLAIN@/redirect/10\").execute(); return r.statusCode .. ' ' .. r.body .. ' ' .. r.getHeader('X-Final') .. ' ' .. (r.getHeader('x-hop') == null) .. ' ' .. r.url;",
    L"200 done yes true @PLAIN@/redirect/0"},
   {"the 11th redirect is an error",
    L"r = new HttpRequest(\"@PLAIN@/redirect/11\").execute(); return r.success .. ' ' .. r.statusCode .. ' ' .. r.errorMessage;",
    L"false 302 Maximum (10) redirects followed"},
   {"redirects not followed when switched off",
    L"q = new HttpRequest(\"@PLAIN@/redirect/3\"); q.followRedirects = false; r = q.execute(); return r.statusCode .. ' ' .. r.getHeader('Location');",
    L"302 /redirect/2"},
   {"repeated headers are joined",
    L"r = new HttpRequest(\"@PLAIN@/repeated\").execute(); return r.getHeader('X-MULTI') .. '|' .. r.headers['x-multi'];",
    L"first, second|first, second"},
   {"16 MiB are accepted",
    L"r = new HttpRequest(\"@PLAIN@/big/16777216\").execute(); return r.success .. ' ' .. r.bodySize;",
    L"true 16777216"},
   {"16 MiB and one byte exceed the limit",
    L"r = new HttpRequest(\"@PLAIN@/big/16777217\").execute(); return r.success .. ' ' .. r.statusCode .. ' ' .. r.errorMessage;",
    L"false 200 Response size limit exceeded"},
   {"a limit above 16 MiB is 16 MiB",
    L"q = new HttpRequest(\"@PLAIN@/big/16777217\"); q.maxResponseSize = 100000000; return q.execute().errorMessage;",
    L"Response size limit exceeded"},
   {"a limit of one byte",
    L"q = new HttpRequest(\"@PLAIN@/big/1\"); q.maxResponseSize = 1; a = q.execute().success; q.url = \"@PLAIN@/big/2\"; return a .. ' ' .. q.execute().errorMessage;",
    L"true Response size limit exceeded"},
   {"gzip is decoded",
    L"r = new HttpRequest(\"@PLAIN@/gzip\").execute(); return r.bodySize .. ' ' .. r.body.left(16);",
    L"1024 compressed text "},
   {"basic authentication",
    L"q = new HttpRequest(\"@PLAIN@/basic\"); a = q.execute().statusCode; q.setBasicAuth('user', 'secret'); r = q.execute(); return a .. ' ' .. r.statusCode .. ' ' .. r.body;",
    L"401 200 basic ok"},
   {"digest authentication",
    L"q = new HttpRequest(\"@PLAIN@/digest\"); q.setAuth('DIGEST', 'user', 'secret'); r = q.execute(); q.setAuth('digest', 'user', 'wrong'); return r.body .. ' ' .. q.execute().statusCode;",
    L"digest ok 401"},
   {"bearer authentication",
    L"q = new HttpRequest(\"@PLAIN@/bearer\"); q.setBearerAuth('tok-123'); a = q.execute().body; q.setAuth('bearer', 'tok-123'); return a .. ' ' .. q.execute().statusCode;",
    L"bearer ok 401"},
   {"bearer set on the session serves a request without its own",
    L"s = new HttpSession(); s.setBearerAuth('tok-123'); q = new HttpRequest(\"@PLAIN@/bearer\"); q.setBasicAuth('x', 'y'); q.clearAuth(); return s.execute(q).body;",
    L"bearer ok"},
   {"a header with CR and LF is refused and not sent",
    L"q = new HttpRequest(\"@PLAIN@/echo\"); a = q.setHeader('X-Test', \"a\\r\\nX-Injected: 1\"); b = q.setHeader('X-Ok', 'fine'); h = q.execute().json.headers; return a .. ' ' .. b .. ' ' .. h.get('x-ok') .. ' ' .. (h.get('x-injected') == null) .. ' ' .. (h.get('x-test') == null);",
    L"false true fine true true"},
   {"the default user agent carries the build's version",
    L"return new HttpRequest(\"@PLAIN@/echo\").execute().json.headers.get('user-agent');",
    L"Orvane Server/" ORVANE_VERSION_STRING},
   {"a request header replaces the session's, the others are sent too",
    L"s = new HttpSession(); s.setHeader('X-A', 'session'); s.setHeader('X-B', 'session'); q = new HttpRequest(\"@PLAIN@/echo\"); q.setHeader('X-A', 'request'); h = s.execute(q).json.headers; return h.get('x-a') .. ' ' .. h.get('x-b');",
    L"request session"},
   {"POST without a body sends length 0, PUT none",
    L"s = new HttpSession(); a = s.post(\"@PLAIN@/echo\", null).json; b = s.put(\"@PLAIN@/echo\", null).json; return a.method .. ' ' .. a.length .. ' ' .. b.method .. ' ' .. (b.length == null);",
    L"POST 0 PUT true"},
   {"a hash map body is sent as compact JSON",
    L"s = new HttpSession(); j = s.post(\"@PLAIN@/echo\", %{ \"a\": 1 }).json; return j.body .. ' ' .. j.headers.get('content-type');",
    L"{\"a\":1} application/json"},
   {"a JSON object body; the response's JSON objects share one document",
    L"s = new HttpSession(); r = s.put(\"@PLAIN@/echo\", JsonParse('{\"b\":2}')); j = r.json; j.set('added', 5); return r.json.body .. ' ' .. r.json.added .. ' ' .. r.json.headers.get('content-type');",
    L"{\"b\":2} 5 application/json"},
   {"HEAD and custom methods",
    L"s = new HttpSession(); h = s.head(\"@PLAIN@/echo\"); return h.statusCode .. ' ' .. h.bodySize .. ' ' .. s.delete(\"@PLAIN@/echo\").json.method .. ' ' .. s.patch(\"@PLAIN@/echo\", 'x').json.body;",
    L"200 0 DELETE x"},
   {"cookies are kept by the session until cleared",
    L"s = new HttpSession(); s.get(\"@PLAIN@/cookie/set\"); a = s.get(\"@PLAIN@/cookie/check\").body; c = s.cookies; s.clearCookies(); return a .. '|' .. c['session'] .. '|' .. s.cookies.size .. '|' .. s.get(\"@PLAIN@/cookie/check\").body;",
    L"session=abc123; theme=dark|abc123|0|<none>"},
   {"close drops the session's cookies",
    L"s = new HttpSession(); s.get(\"@PLAIN@/cookie/set\"); s.close(); return s.cookies.size .. ' ' .. s.get(\"@PLAIN@/cookie/check\").body;",
    L"0 <none>"},
   {"proxy on the session",
    L"s = new HttpSession(); s.proxy = \"@PROXY@\"; return (s.get(\"@PLAIN@/echo\").json.headers.get('via') match 'tinyproxy') != false;",
    L"true"},
   {"proxy on the request",
    L"q = new HttpRequest(\"@PLAIN@/echo\"); q.proxy = \"@PROXY@\"; a = (q.execute().json.headers.get('via') match 'tinyproxy') != false; q.proxy = null; return a .. ' ' .. (q.execute().json.headers.get('via') == null);",
    L"true true"},
   {"JSON arrays, no JSON and empty bodies",
    L"a = new HttpRequest(\"@PLAIN@/json-array\").execute().json; r = new HttpRequest(\"@PLAIN@/not-json\").execute(); return classof(a) .. ' ' .. a.size .. ' ' .. (r.json == null) .. ' ' .. (r.json == null) .. ' ' .. r.contentType;",
    L"JsonArray 3 true true text/plain"},
   {"a request without URL fails with libcurl's text",
    L"q = new HttpRequest(''); r = q.execute(); return r.success .. ' ' .. r.statusCode .. ' ' .. (r.errorMessage != null);",
    L"false 0 true"},
   {"only http and https",
    L"r = new HttpRequest('file:///etc/passwd').execute(); return r.success .. ' ' .. r.bodySize;",
    L"false 0"},
   {"a 404 is no success",
    L"r = new HttpRequest(\"@PLAIN@/nothing\").execute(); return r.success .. ' ' .. r.statusCode .. ' ' .. (r.errorMessage == null);",
    L"false 404 true"},
};

// libcurl checks the host name even where it does not check the issuer, so
// the peer's certificate passes only with both checks off.
const ScriptCase TLS_CASES[] = {
   {"defaults verify the peer", L"return (new HttpRequest(\"@TLS@/echo\").execute().errorMessage match 'self.signed') != false;", L"true"},
   {"verifyPeer off alone fails on the host name",
    L"q = new HttpRequest(\"@TLS@/echo\"); q.verifyPeer = false; return q.execute().errorMessage;",
    L"SSL: no alternative certificate subject name matches target host name '127.0.0.1'"},
   {"verifyHost off alone fails on the issuer",
    L"q = new HttpRequest(\"@TLS@/echo\"); q.verifyHost = false; m = q.execute().errorMessage; return ((m match 'self.signed') != false) .. ' ' .. ((m match 'host name') != false);",
    L"true false"},
   {"both off pass", L"q = new HttpRequest(\"@TLS@/echo\"); q.verifyPeer = false; q.verifyHost = false; r = q.execute(); return r.success .. ' ' .. r.json.method;",
    L"true GET"},
};

// Without a peer: the rules of constructors, methods and attributes.
const ScriptCase CLASS_CASES[] = {
   {"method given in lower case", L"return new HttpRequest('post', 'http://x/').method;", L"POST"},
   {"unsupported method gives null", L"return new HttpRequest('TRACE', 'http://x/') == null;", L"true"},
   {"no argument", L"return new HttpRequest();", L"error 12"},
   {"three arguments", L"return new HttpRequest('GET', 'http://x/', 1);", L"error 12"},
   {"a URL that is no string", L"return new HttpRequest(%{});", L"error 17"},
   {"method attribute upper-cased", L"q = new HttpRequest('http://x/'); q.method = 'head'; return q.method;", L"HEAD"},
   {"method attribute refuses CONNECT", L"q = new HttpRequest('http://x/'); q.method = 'CONNECT'; return q.method;", L"error 15"},
   {"url refuses null", L"q = new HttpRequest('http://x/'); q.url = null; return q.url;", L"error 15"},
   {"unknown attribute", L"q = new HttpRequest('http://x/'); q.nosuch = 1; return 1;", L"error 15"},
   {"header name with a space", L"return new HttpRequest('http://x/').setHeader('X Y', 'v');", L"false"},
   {"header value with a tab", L"return new HttpRequest('http://x/').setHeader('X-Y', \"a\\tb\");", L"false"},
   {"null value removes the header",
    L"q = new HttpRequest('http://x/'); q.setHeader('X-Y', 'v'); a = q.setHeader('X-Y', null); return a .. ' ' .. q.headers.size;", L"true 0"},
   {"headers attribute skips invalid entries",
    L"q = new HttpRequest('http://x/'); q.headers = %{ \"X-A\": 1, \"X B\": 2, \"X-C\": null }; return q.headers.size .. ' ' .. q.headers['X-A'];", L"1 1"},
   {"timeout from text is 0", L"q = new HttpRequest('http://x/'); q.timeout = 'thirty'; return q.timeout;", L"0"},
   {"timeout null is unset", L"q = new HttpRequest('http://x/'); q.timeout = 5; q.timeout = null; return q.timeout == null;", L"true"},
   {"flags read null while unset", L"q = new HttpRequest('http://x/'); a = q.verifyPeer == null; q.verifyPeer = 0; return a .. ' ' .. q.verifyPeer;", L"true false"},
   {"empty user agent reads null", L"q = new HttpRequest('http://x/'); q.userAgent = ''; return q.userAgent == null;", L"true"},
   {"JSON body keeps a Content-Type set before",
    L"q = new HttpRequest('POST', 'http://x/'); q.setHeader('Content-Type', 'text/x'); q.body = [1, 2]; return q.body .. ' ' .. q.headers['Content-Type'];",
    L"[1,2] text/x"},
   {"bearer through setAuth takes the third argument", L"q = new HttpRequest('http://x/'); return q.setAuth('bearer', 'tok') .. ' ' .. q.setAuth('kerberos');", L"true false"},
   {"setAuth with four arguments", L"return new HttpRequest('http://x/').setAuth('basic', 'a', 'b', 'c');", L"error 12"},
   {"session get with two arguments", L"return new HttpSession().get('http://x/', 1);", L"error 12"},
   {"session post with one argument", L"return new HttpSession().post('http://x/');", L"error 12"},
   {"session execute of a non-request", L"return new HttpSession().execute(new HttpSession());", L"error 14"},
   {"session cookies without a handle", L"return new HttpSession().cookies.size;", L"0"},
};
// clang-format on

TEST_F(HttpScriptTest, TransfersAgainstThePeers)
{
   RunTable(TRANSFER_CASES, std::size(TRANSFER_CASES),
            [](const wchar_t *source)
            {
               std::wstring result = Run(source);
               ReplaceAll(&result, Plain(), L"@PLAIN@");
               return result;
            });
}

TEST_F(HttpScriptTest, TlsChecksAgainstACertificateForAnotherHost)
{
   RunTable(TLS_CASES, std::size(TLS_CASES), [](const wchar_t *source) { return Run(source); });
}

TEST_F(HttpScriptTest, ClassRules)
{
   RunTable(CLASS_CASES, std::size(CLASS_CASES), [](const wchar_t *source) { return Run(source); });
}

TEST_F(HttpScriptTest, SettingChangesApplyWithoutRestart)
{
   const wchar_t *slow = L"return (new HttpRequest(\"@PLAIN@/slow/3\").execute().errorMessage match 'timed out') != false;";
   ASSERT_TRUE(ConfigWriteStr(L"OVSL.HttpRequests.DefaultTimeout", L"1", true));
   EXPECT_EQ(Run(slow), L"true");
   EXPECT_EQ(g_scriptHttpDefaultTimeout, 1);

   ASSERT_TRUE(ConfigWriteStr(L"OVSL.HttpRequests.MaxTimeout", L"0", true));
   EXPECT_EQ(g_scriptHttpMaxTimeout, 1);
   ASSERT_TRUE(ConfigWriteStr(L"OVSL.HttpRequests.MaxTimeout", L"300", true));
   ASSERT_TRUE(ConfigWriteStr(L"OVSL.HttpRequests.DefaultTimeout", L"1000", true));
   EXPECT_EQ(g_scriptHttpDefaultTimeout, 300);

   LogCapture log;
   ASSERT_TRUE(ConfigWriteStr(L"OVSL.HttpRequests.Enabled", L"false", true));
   EXPECT_EQ(Run(L"return (new HttpRequest('http://x/') == null) .. ' ' .. (new HttpSession() == null);"), L"true true");
   EXPECT_TRUE(log.contains(L"HttpRequest: HTTP requests from scripts are disabled by server configuration"));
   EXPECT_TRUE(log.contains(L"HttpSession: HTTP requests from scripts are disabled by server configuration"));
}

TEST_F(HttpScriptTest, SystemRightIsAsked)
{
   const wchar_t *source = L"return (new HttpRequest(\"@PLAIN@/echo\") != null) .. ' ' .. (new HttpSession() != null);";
   EXPECT_EQ(Run(source, new SystemRightsContext(SYSTEM_ACCESS_SCRIPT_HTTP_REQUESTS)), L"true true");
   LogCapture log;
   EXPECT_EQ(Run(source, new SystemRightsContext(SYSTEM_ACCESS_MANAGE_SCRIPTS)), L"false false");
   EXPECT_TRUE(log.contains(L"OVSL access validation failed (subsystem=1 requiredAccess=0800000000000000)"));
}

TEST_F(HttpScriptTest, LinkLocalTargetsAreRefusedAtConnect)
{
   // Refused before any packet leaves: nothing is sent to these addresses.
   const ScriptCase cases[] = {
      {"a redirect to the metadata address",
       L"r = new HttpRequest(\"@PLAIN@/redirect-to?url=http://169.254.169.254/latest/meta-data/\").execute(); return r.statusCode .. ' ' .. r.errorMessage;",
       L"302 Connection to link-local address 169.254.169.254 refused by server configuration"},
      {"an IPv6 link-local URL", L"return new HttpRequest('http://[fe80::1]/').execute().errorMessage;",
       L"Connection to link-local address fe80::1 refused by server configuration"},
      {"loopback is no link-local", L"return new HttpRequest(\"@PLAIN@/echo\").execute().statusCode;", L"200"},
   };
   RunTable(cases, std::size(cases), [](const wchar_t *source) { return Run(source); });
}

TEST_F(HttpScriptTest, AllowListNamesLinkLocalAddresses)
{
   struct
   {
      const wchar_t *allowList;
      const char *address;
      bool allowed;
   } cases[] = {
      {L"", "169.254.169.254", false},
      {L"", "fe80::1", false},
      {L"", "::ffff:169.254.169.254", false},
      {L"", "127.0.0.1", true},
      {L"", "10.1.2.3", true},
      {L"169.254.169.254", "169.254.169.254", true},
      {L"169.254.169.254", "169.254.169.253", false},
      {L"bogus, 169.254.10.0/24", "169.254.10.7", true},
      {L"169.254.10.0/24", "::ffff:169.254.10.7", true},
      {L"fe80::/64", "fe80::1", true},
      {L"fe80::/64", "fe80:0:0:1::1", false},
   };
   for (const auto &c : cases)
   {
      ASSERT_TRUE(ConfigWriteStr(L"OVSL.HttpRequests.AllowedLinkLocalAddresses", c.allowList, true));
      EXPECT_EQ(IsScriptHttpAddressAllowed(InetAddress::parse(c.address)), c.allowed) << c.address << " with " << String(c.allowList).getUTF8String();
   }
}

TEST_F(HttpScriptTest, LoggedUrlsCarryNoSecrets)
{
   LogCapture log;
   std::wstring url = L"http://admin:pa55word@127.0.0.1:" + Plain().substr(Plain().rfind(L':') + 1) + L"/echo?token=t0ken99#frag";
   std::wstring source = L"q = new HttpRequest('" + url + L"'); r = q.execute(); return r.statusCode .. ' ' .. (q.url == '" + url + L"');";
   EXPECT_EQ(Run(source), L"200 true");
   EXPECT_TRUE(log.contains(L"Executing GET " + Plain() + L"/echo (timeout=30, verifyPeer=true, verifyHost=true, followRedirects=true)"))
      << log.dump();
   EXPECT_TRUE(log.contains(L"GET " + Plain() + L"/echo: status 200"));
   EXPECT_EQ(log.count(L"pa55word"), 0u);
   EXPECT_EQ(log.count(L"t0ken99"), 0u);
   EXPECT_EQ(log.count(L"admin"), 0u);

   struct
   {
      const wchar_t *url;
      const wchar_t *logged;
   } forms[] = {
      {L"https://u:p@host:8443/a/b?x=1", L"https://host:8443/a/b"},
      {L"http://host/path#f?x", L"http://host/path"},
      {L"http://a@b@host?q", L"http://host"},
      {L"http://host/p@th", L"http://host/p@th"},
      {L"not a url?secret", L"not a url"},
   };
   for (const auto &f : forms)
      EXPECT_EQ(std::wstring(HttpUrlForLog(f.url).cstr()), f.logged);
}
} // namespace
