// The console command interpreter, driven line by line through a console
// that keeps what it is given. Variables live in the SQLite database of the
// test environment, so GET, SET and EXEC meet the real configuration API.
#include "capturing-console.h"
#include "core-db-environment.h"
#include "../../kernel/ha-config.h"
#include "../../kernel/ha-lease.h"
#include "log-capture.h"
#include "network-namespace.h"

#include <ovconfig.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-config.h>
#include <ovcore-server-console.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-script-env.h>
#include <ovcore-script-objects.h>
#include <ovlog.h>
#include <ovsl-environment.h>
#include <ovsl-library.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovuuid.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <regex>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// What one line produced: the code that tells the caller to go on, close the session or shut down,
// and the text written to the console.
struct Reply
{
   int result;
   std::wstring output;
};

// The console is remote unless a test says otherwise, which matters to EXIT: it closes a remote
// session but is refused on the local console.
Reply RunLine(const wchar_t *line, bool remote = true)
{
   CapturingConsole console(remote);
   int result = ProcessConsoleCommand(line, &console);
   return Reply{result, console.output};
}

// Drops the result code, for checks that need the text alone. It takes a wide string so that a
// line can be put together from addresses and ports known only at run time.
std::wstring Output(const std::wstring &line)
{
   return RunLine(line.c_str()).output;
}

struct LineCase
{
   const wchar_t *line;
   const wchar_t *output;
};

// Runs the cases in order, so a later line can rely on an earlier one, as GET does on SET. Each
// line must also return CONSOLE_CONTINUE, which is why EXIT and DOWN are tested through RunLine
// instead. A mismatch does not stop the remaining lines.
void ExpectOutputs(const std::vector<LineCase> &cases)
{
   for (const LineCase &c : cases)
   {
      Reply reply = RunLine(c.line);
      EXPECT_EQ(reply.output, c.output) << "line: " << Narrow(c.line);
      EXPECT_EQ(reply.result, CONSOLE_CONTINUE) << "line: " << Narrow(c.line);
   }
}

TEST(ConsoleMatcher, WordMustAbbreviateTheKeywordFarEnough)
{
   // A word matches when it is a beginning of the keyword in any letter case, no longer than the
   // keyword and at least minLength long. So "clea" fails for CLEAR with a minimum of 5, and an
   // empty word matches only when the minimum is 0.
   struct Case
   {
      const wchar_t *keyword, *word;
      int minLength;
      bool matches;
   } cases[] = {
       {L"SHOW", L"sh", 2, true},  {L"SHOW", L"s", 2, false},     {L"SHOW", L"ShOw", 2, true},   {L"SHOW", L"shows", 2, false},
       {L"SHOW", L"sx", 2, false}, {L"CLEAR", L"clea", 5, false}, {L"CLEAR", L"clear", 5, true}, {L"TRACE", L"t", 1, true},
       {L"SHOW", L"", 2, false},   {L"SHOW", L"", 0, true},       {L"?", L"?", 1, true},         {L"LOG", L"logm", 3, false},
   };
   for (const Case &c : cases)
      EXPECT_EQ(IsCommand(c.keyword, c.word, c.minLength), c.matches) << Narrow(c.keyword) << " / " << Narrow(c.word);
}

TEST(ConsoleMatcher, FirstKeywordInTableOrderWins)
{
   // Each command has its own minimum: "sh" reaches SHOW but "s" does not, and "t" is enough for
   // TRACE. "backup sta" is accepted where "backup s" is refused. "logm" is no beginning of LOG,
   // yet it is a known command and prints nothing. Empty and blank lines count as unknown
   // commands.
   ExpectOutputs({
       {L"sh", L"ERROR: Missing subcommand\n\n"},
       {L"s", L"UNKNOWN COMMAND\n\n"},
       {L"t 5 6", L"ERROR: Object with ID 5 does not exist\n\n"},
       {L"backup sta 12", L"ERROR: Node not found\n\n"},
       {L"backup s 12", L"ERROR: Invalid BACKUP subcommand\n\n"},
       {L"clea", L"UNKNOWN COMMAND\n\n"},
       {L"logm", L""},
       {L"h", L"UNKNOWN COMMAND\n\n"},
       {L"", L"UNKNOWN COMMAND\n\n"},
       {L"   ", L"UNKNOWN COMMAND\n\n"},
       {L"frobnicate now", L"UNKNOWN COMMAND\n\n"},
   });
}

TEST(ConsoleMatcher, LinesNoKeywordMatchesGoToModulesUntilShutdown)
{
   // The empty wide literal in front makes the joined literal wide, as the wide directory buffer
   // needs. The copy is bounded by MAX_PATH.
   wcslcpy(g_orvanedLibDir, L"" SERVER_MODULE_TEST_DIR, MAX_PATH);
   // The list is emptied first so that loading covers the test module alone. The checks below need
   // the module, hence the ASSERT on the load.
   g_moduleLoadList.clear();
   g_moduleLoadList.add(L"TESTMOD");
   ASSERT_TRUE(LoadServerModules());

   EXPECT_EQ(Output(L"testmod ping"), L"pong from TESTMOD\n");
   // A line the module does not take falls back to the ordinary unknown command reply, so modules
   // add commands without hiding the error.
   EXPECT_EQ(Output(L"testmod pong"), L"UNKNOWN COMMAND\n\n");
   // The same line was answered a moment ago; with the shutdown flag set it no longer reaches the
   // module. The flag is global and is cleared again for the tests that follow.
   SetServerFlag(AF_SHUTDOWN);
   EXPECT_EQ(Output(L"testmod ping"), L"UNKNOWN COMMAND\n\n");
   ClearServerFlag(AF_SHUTDOWN);
}

TEST(ConsoleSession, ExitClosesOnlyRemoteSessionsAndDownAsksForShutdown)
{
   // The same command gives two results depending on the console: the remote one asks the caller
   // to close the session, the local one stays open with an explanation. Letter case makes no
   // difference.
   Reply remote = RunLine(L"exit", true);
   EXPECT_EQ(remote.result, CONSOLE_CLOSE_SESSION);
   EXPECT_EQ(remote.output, L"Closing session...\n");
   Reply local = RunLine(L"EXIT", false);
   EXPECT_EQ(local.result, CONSOLE_CONTINUE);
   EXPECT_EQ(local.output, L"Cannot exit from local server console\n");
   Reply down = RunLine(L"down", false);
   EXPECT_EQ(down.result, CONSOLE_SHUTDOWN);
   EXPECT_EQ(down.output, L"Proceeding with server shutdown...\n");
   EXPECT_EQ(RunLine(L"dow").result, CONSOLE_CONTINUE) << "DOWN needs all four letters";
}

TEST(ConsoleDebug, LevelsAreParsedAndApplied)
{
   LogCapture log(0);
   // A level has to be a whole number no higher than 9: 10 and "5x" are refused, for a tag as well
   // as for the general level. "0x5" is read as hexadecimal and gives 5.
   ExpectOutputs({
       {L"debug 10", L"ERROR: Invalid debug level\n\n"},
       {L"debug 5x", L"ERROR: Invalid debug level\n\n"},
       {L"debug poll.status 10", L"ERROR: Invalid debug level\n\n"},
       {L"debug 0x5", L"Debug level set to 5\n"},
   });
   EXPECT_EQ(ovlog_get_debug_level(), 5);
   // "def", -1 and OFF all end at level 0 with the same reply. The level is raised to 3 in
   // between, so OFF has something to turn off.
   EXPECT_EQ(Output(L"debug def"), L"Debug mode turned off\n");
   EXPECT_EQ(ovlog_get_debug_level(), 0);
   EXPECT_EQ(Output(L"debug -1"), L"Debug mode turned off\n");
   EXPECT_EQ(Output(L"debug 3"), L"Debug level set to 3\n");
   EXPECT_EQ(Output(L"de OFF"), L"Debug mode turned off\n");

   EXPECT_EQ(Output(L"debug poll.status 7"), L"Debug level for tag \"poll.status\" set to 7\n");
   EXPECT_EQ(ovlog_get_debug_level_tag(L"poll.status"), 7);
   // "off" gives the tag a level of its own, 0, while "def" takes its own level away so that it
   // follows the general one. The general level is 0 here too, so the two differ only in the reply
   // and the log message.
   EXPECT_EQ(Output(L"debug poll.status off"), L"Debug level for tag \"poll.status\" set to 0\n");
   EXPECT_EQ(ovlog_get_debug_level_tag(L"poll.status"), 0);
   EXPECT_EQ(Output(L"debug poll.status def"), L"Debug level for tag \"poll.status\" set to default\n");
   EXPECT_EQ(ovlog_get_debug_level_tag(L"poll.status"), ovlog_get_debug_level());
   // A word too many makes the line do nothing: no reply, and the tag does not go to 7.
   EXPECT_EQ(Output(L"debug poll.status 7 extra"), L"");
   EXPECT_EQ(ovlog_get_debug_level_tag(L"poll.status"), ovlog_get_debug_level());

   EXPECT_TRUE(log.contains(L"Default debug level set to 3")) << log.dump();
   EXPECT_TRUE(log.contains(L"[logger              ] Debug level for tag \"poll.status\" set to 7")) << log.dump();
   EXPECT_TRUE(log.contains(L"Debug level for tag \"poll.status\" set to default")) << log.dump();
}

TEST(ConsoleDebug, QueryTraceFollowsSqlOnAndOff)
{
   // Switching the trace on changes two things that have to agree: the database library's trace
   // state and the level of the db.query tag, which becomes 9.
   EXPECT_EQ(Output(L"debug sql on"), L"SQL query trace is ON\n");
   EXPECT_TRUE(DBIsQueryTraceEnabled());
   EXPECT_EQ(ovlog_get_debug_level_tag(L"db.query"), 9);
   // Without a mode the command reports the present state. An invalid mode gives an error and
   // leaves the trace on, as the next check confirms.
   EXPECT_EQ(Output(L"debug SQL"), L"SQL query trace is ON\n");
   EXPECT_EQ(Output(L"debug sql maybe"), L"ERROR: Invalid SQL query trace mode (valid modes are ON and OFF)\n\n");
   EXPECT_TRUE(DBIsQueryTraceEnabled());
   EXPECT_EQ(Output(L"debug sql OFF"), L"SQL query trace is OFF\n");
   EXPECT_FALSE(DBIsQueryTraceEnabled());
   // Switching off gives the tag no fixed level; it follows the general level again.
   EXPECT_EQ(ovlog_get_debug_level_tag(L"db.query"), ovlog_get_debug_level());
}

TEST(ConsoleDebug, ListingSortsTagsWithoutRegardToCase)
{
   // By character code "Zeta" would come before "alpha", since capitals have the lower codes, so
   // this pair shows that the sort ignores case.
   ovlog_set_debug_level(2);
   ovlog_set_debug_level_tag(L"Zeta.tag", 4);
   ovlog_set_debug_level_tag(L"alpha.tag", 6);
   std::wstring listing = Output(L"debug");
   // Levels are put back before the comparison, so a mismatch cannot leave them set. The expected
   // listing has just these two tags, so tests that run earlier must also return theirs to the
   // default.
   ovlog_set_debug_level_tag(L"Zeta.tag", -1);
   ovlog_set_debug_level_tag(L"alpha.tag", -1);
   ovlog_set_debug_level(0);
   EXPECT_EQ(listing, L"Current debug levels:\n"
                      L"   DEFAULT              = 2\n"
                      L"   alpha.tag            = 6\n"
                      L"   Zeta.tag             = 4\n"
                      L"   SQL query trace      = OFF\n");
}

TEST(ConsoleVariables, SetWritesThroughTheConfigurationApiAndGetReadsBack)
{
   // The value is the rest of the line, and quotes and dashes in it have to survive the trip
   // through SQL. An unknown variable reads as empty text instead of an error. The name in the
   // last case is too long to store, so SET reports a failure. Console.Test keeps the value 42
   // after this test, and the connection pool test reads it.
   ExpectOutputs({
       {L"set Console.Test 42", L"Configuration variable Console.Test updated\n"},
       {L"get Console.Test", L"Console.Test = 42\n"},
       {L"get Console.NoSuchVariable", L"Console.NoSuchVariable = \n"},
       {L"get", L"Variable name missing\n"},
       {L"set", L"Variable name missing\n"},
       {L"set Console.Quote it's'--", L"Configuration variable Console.Quote updated\n"},
       {L"get Console.Quote", L"Console.Quote = it's'--\n"},
       {L"set Console.ThisNameIsMuchTooLongToBeStoredAsAConfigurationVariableName x",
        L"ERROR: cannot update configuration variable Console.ThisNameIsMuchTooLongToBeStoredAsAConfigurationVariableName\n"},
   });
   // These two checks read the table directly, so they show what was stored and not what the
   // configuration API might have remembered.
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Console.Quote'"), L"it's'--");
   EXPECT_EQ(QueryValue(L"SELECT need_server_restart FROM config WHERE var_name='Console.Test'"), L"1");
}

TEST(ConsoleVariables, SetWithoutValueWritesEmptyTextWhichTheDispatcherReadsAsZero)
{
   // The first SET gives the variable a nonzero value, 60. Without it the 0 at the end would prove
   // nothing, because the global could have been 0 all along.
   ASSERT_EQ(Output(L"set Objects.StatusPollingInterval 60"), L"Configuration variable Objects.StatusPollingInterval updated\n");
   EXPECT_EQ(g_statusPollingInterval, 60u);
   // A missing value is not an error here, unlike a missing name: the row is kept with empty text,
   // and the running server takes over 0 at once.
   EXPECT_EQ(Output(L"set Objects.StatusPollingInterval"), L"Configuration variable Objects.StatusPollingInterval updated\n");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Objects.StatusPollingInterval'"), L"");
   EXPECT_EQ(g_statusPollingInterval, 0u);
}

TEST(ConsoleHelp, EntriesAlignOnTheDescriptionColumn)
{
   std::wstring help = Output(L"help");
   EXPECT_EQ(Output(L"?"), help);
   const std::wstring opening = L"Valid commands are:\n";
   const std::wstring closing = L"\nAlmost all commands can be abbreviated to 2 or 3 characters\n\n";
   // The start and end are asserted first because their lengths are used further down to cut out
   // the lines between them.
   ASSERT_EQ(help.substr(0, opening.size()), opening);
   ASSERT_EQ(help.substr(help.size() - closing.size()), closing);

   // Three spaces of indent and a command field of 34 make 37. The AT entry is 33 characters long
   // and still fits with one space after it; the tag form of DEBUG has 39, so its description
   // moves to the next line behind 37 spaces.
   const std::wstring column(37, L' ');
   EXPECT_NE(help.find(L"\n   dbcp reset                        - Reset database connection pool\n"), std::wstring::npos);
   EXPECT_NE(help.find(L"\n   at <schedule> <script> [<params>] - Schedule repeated script execution task\n"), std::wstring::npos);
   EXPECT_NE(help.find(L"\n   debug [<debug tag> <level>|off|default]\n" + column + L"- Set debug level for a particular debug tag\n"),
             std::wstring::npos);
   EXPECT_NE(help.find(L"\n   scan <range start> <range end> [proxy <id>|zone <uin>] [discovery] \n" + column +
                       L"- Manual active discovery scan for given range. Without 'discovery' parameter prints results only\n"),
             std::wstring::npos);
   EXPECT_NE(help.find(L"Set value of server configuration variable\n   show ai memory                    - Show AI memory entries\n"),
             std::wstring::npos);
   EXPECT_NE(help.find(L"Display watchdog information\n   sync "), std::wstring::npos);
   EXPECT_NE(help.find(L"\n   v5migrate status                  - Show state of background migration of V5 collected data\n\n"),
             std::wstring::npos);

   // Every entry line: the command in 34 columns or alone, then the
   // description after a hyphen in column 37.
   std::wistringstream lines(help.substr(opening.size(), help.size() - opening.size() - closing.size()));
   std::wstring line;
   int entries = 0;
   while (std::getline(lines, line))
   {
      // 37 columns, the hyphen with its space and at least one character of description make 40.
      // The check also keeps the comparison at position 37 inside the line.
      ASSERT_GE(line.size(), 40u) << Narrow(line.c_str());
      // An entry on two lines is counted once, at its description. The line with the long command
      // has no hyphen in this column and is checked for its indent instead.
      if (line.compare(37, 2, L"- ") == 0)
         entries++;
      else
         EXPECT_EQ(line.substr(0, 3), L"   ") << Narrow(line.c_str());
   }
   // A command added to or removed from the help changes this total of 74, so the matching number
   // has to be changed with it.
   EXPECT_EQ(entries, 39 + 35) << "top-level entries and the SHOW family";
}

TEST(ConsoleNetwork, PingAnswersWithTheResultOfOneEchoRequest)
{
   std::wstring reply = Output(L"ping 127.0.0.1");
   // The opening text has 15 characters and the ending 4, so a size above 19 means that a time
   // stands between them. A raw socket may need rights the test process lacks, so that reply is
   // accepted as well.
   bool success = reply.rfind(L"Success, RTT = ", 0) == 0 && reply.size() > 19 && reply.substr(reply.size() - 4) == L" ms\n";
   EXPECT_TRUE(success || reply == L"Cannot create raw socket\n") << Narrow(reply.c_str());
   // PING takes an address and no host name, and it has to be written in full: "pin" is an unknown
   // command.
   ExpectOutputs({
       {L"ping", L"Usage: PING <address>\n"},
       {L"ping localhost-by-name", L"Invalid IP address\n"},
       {L"pin 127.0.0.1", L"UNKNOWN COMMAND\n\n"},
   });
}

// A listening loopback socket, or with listen false a port nobody listens on.
class LoopbackPort
{
 public:
   explicit LoopbackPort(bool listen)
   {
      // The address is zeroed, so the port is 0 and the system picks a free one. That avoids a
      // clash with other programs, but the number is known only after getsockname has read it
      // back.
      m_socket = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      EXPECT_EQ(bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
      socklen_t length = sizeof(address);
      getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
      m_port = ntohs(address.sin_port);
      // The parameter hides the system function of the same name, hence the global qualifier on
      // the call. Without listening, the socket is closed at once: the port was just free, so a
      // connection to it is refused.
      if (listen)
         EXPECT_EQ(::listen(m_socket, 4), 0);
      else
         close(m_socket);
   }
   ~LoopbackPort() { close(m_socket); }
   uint16_t port() const { return m_port; }

 private:
   int m_socket;
   // Kept in host byte order, ready to be printed into a console line.
   uint16_t m_port;
};

// Each reply line with its time masked, in order of address and probe.
std::vector<std::wstring> ScanReplies(const std::wstring &output)
{
   std::vector<std::wstring> replies;
   std::wstringstream lines(output);
   std::wstring line;
   // Lines without the reply prefix, such as the two frame lines, are left out. The time differs
   // from run to run, so "in 12ms" becomes "in Nms".
   while (std::getline(lines, line))
      if (line.rfind(L"   Reply from ", 0) == 0)
         replies.push_back(std::regex_replace(line, std::wregex(L"in [0-9]+ms$"), L"in Nms"));
   // Replies can arrive in any order, so they are sorted before the comparison. Equal lines are
   // kept, because the number of SNMP replies from one address is part of what is checked.
   std::sort(replies.begin(), replies.end());
   return replies;
}

// SCAN probes a namespace peer (snmpd on its far end, the host end this
// host's own address) and prints each reply between its two frame lines;
// with DISCOVERY the replies go to discovery and nothing is printed.
TEST(ConsoleNetwork, ScanPrintsEachReplyOfTheRange)
{
   // The test needs a network namespace and a running snmpd. Both are asserted, because the scan
   // would have nobody to answer it otherwise.
   NetworkNamespace peer("ovcscan", PeerNetwork());
   ASSERT_TRUE(peer.unavailable().empty()) << peer.unavailable();
   SnmpdPeer snmpd(peer, {"public"});
   ASSERT_TRUE(snmpd.running());
   // The table is emptied before the insert, so "public" is the one community the scan can find
   // there. This has to happen before the scan starts.
   ClearTables({L"snmp_communities"});
   ExecuteSQL(L"INSERT INTO snmp_communities (zone,id,community) VALUES (0,1,'public')");
   std::wstring first = peer.hostEnd().toString().cstr();
   std::wstring last = peer.farEnd().toString().cstr();

   std::wstring output = Output(L"scan " + first + L" " + last);
   EXPECT_EQ(output.rfind(L"Scanning address range " + first + L" - " + last + L"\n", 0), 0u) << Narrow(output.c_str());
   std::wstring closing = L"Address range " + first + L" - " + last + L" scan completed\n";
   // The smaller of the two sizes is subtracted, so an output shorter than the closing line starts
   // at 0 and fails the comparison instead of wrapping around to a huge position.
   EXPECT_EQ(output.substr(output.size() - std::min(output.size(), closing.size())), closing);
   // Five replies: ICMP from each end, and three equal SNMP lines from the far end, one for each
   // protocol version. The host end has no SNMP line.
   std::vector<std::wstring> expected{L"   Reply from " + first + L" to ICMP probe in Nms", L"   Reply from " + last + L" to ICMP probe in Nms",
                                      L"   Reply from " + last + L" to SNMP probe in Nms", L"   Reply from " + last + L" to SNMP probe in Nms",
                                      L"   Reply from " + last + L" to SNMP probe in Nms"};
   // Sorted in the same way as ScanReplies sorts, so the two lists can be compared element by
   // element.
   std::sort(expected.begin(), expected.end());
   EXPECT_EQ(ScanReplies(output), expected) << "both ends answer ICMP, snmpd SNMP v1, v2c and v3";

   // The frame lines do not begin with the reply prefix, so an empty list here means that no reply
   // was printed, not that the command was silent.
   EXPECT_TRUE(ScanReplies(Output(L"scan " + first + L" " + last + L" discovery")).empty());
   ClearTables({L"snmp_communities"});
}

TEST(ConsoleNetwork, TcpPingConnectsOnce)
{
   // Nothing accepts the connection. The system completes it into the listen queue by itself,
   // which is enough for the command to report success.
   LoopbackPort listening(true);
   EXPECT_EQ(Output(L"tcpping 127.0.0.1 " + std::to_wstring(listening.port())), L"Success\n");
   LoopbackPort closed(false);
   EXPECT_EQ(Output(L"tcpping 127.0.0.1 " + std::to_wstring(closed.port())), L"Connection rejected\n");
   // The port must be a number within 16 bits: the service name "http" and 70000, which is above
   // 65535, get the same error.
   ExpectOutputs({
       {L"tcpping", L"Usage: TCPPING <address> <port>\n"},
       {L"tcpping 127.0.0.1", L"Usage: TCPPING <address> <port>\n"},
       {L"tcpping 127.0.0.x 80", L"Invalid IP address\n"},
       {L"tcpping 127.0.0.1 http", L"Invalid port number\n"},
       {L"tcpping 127.0.0.1 70000", L"Invalid port number\n"},
   });
}

TEST(ConsoleLog, TextMarksAndRotationReachTheLogFile)
{
   // A writable array and not a literal, because mkdtemp replaces the six X characters in place.
   char folder[] = "/tmp/console-log-XXXXXX";
   ASSERT_NE(mkdtemp(folder), nullptr);
   std::string file = std::string(folder) + "/server.log";
   ASSERT_TRUE(ovlog_open(String(file.c_str()).cstr(), 0));
   // The percent signs check that the operator's text is written as it is and not used as a
   // format: %s and %n would otherwise ask for arguments that do not exist. The spaces after the
   // command are dropped.
   ExpectOutputs({
       {L"log    operator note %s %n 100%", L""},
       {L"log", L""},
       {L"logmark", L""},
   });
   // Rotation comes after the lines were logged, so they have to be found in the file ending in
   // ".0". The log is closed before any check on the reply, so it does not stay open on a
   // mismatch.
   std::wstring rotation = Output(L"logrotate");
   ovlog_close();
   EXPECT_EQ(rotation, L"Log rotation completed successfully\n");

   std::ifstream in(file + ".0");
   std::stringstream text;
   text << in.rdbuf();
   // Both go out under the logger's tag, so a tag filter finds them.
   EXPECT_NE(text.str().find("[logger              ] operator note %s %n 100%"), std::string::npos) << text.str();
   EXPECT_NE(text.str().find("[logger              ] ******* MARK *******"), std::string::npos) << text.str();
   // The same command has to fail now, which shows that its success above depended on the open
   // file.
   EXPECT_EQ(Output(L"logrotate"), L"Log rotation failed\n") << "no log file is open";
   system((std::string("rm -rf ") + folder).c_str());
}

TEST(ConsoleDatabasePool, ResetReportsBeforeAndAfter)
{
   // RESET has to be written in full, and "db" is too short for the command itself.
   ExpectOutputs({
       {L"dbcp reset", L"Resetting database connection pool\nDatabase connection pool reset completed\n"},
       {L"dbcp res", L"Invalid subcommand\n"},
       {L"db reset", L"UNKNOWN COMMAND\n\n"},
   });
   // The value was written by the variables test further up, so this check needs that test to have
   // run before it on the same database.
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Console.Test'"), L"42") << "the pool still serves";
}

TEST(ConsoleScripts, ExecTakesScriptsOnlyFromAllowedLocations)
{
   // The name is checked before the locations: a path separator is reported even though the list
   // of locations is empty and EXEC is disabled. Both kinds of slash count as separators.
   ExpectOutputs({
       {L"exec", L"ERROR: Missing script name\n\n"},
       {L"exec ../etc/passwd", L"ERROR: Script name must not contain path separators\n\n"},
       {L"exec a\\b", L"ERROR: Script name must not contain path separators\n\n"},
       {L"exec test", L"ERROR: \"exec\" is disabled (DebugConsole.AllowedScriptLocations is empty)\n\n"},
   });
   // The list mixes the cases: outer spaces are trimmed, the blank entry is skipped without a
   // word, and the relative folder is skipped with a warning. The remaining entries are searched,
   // and "test" is in none of them.
   ASSERT_TRUE(ConfigWriteStr(L"DebugConsole.AllowedScriptLocations", L" /opt/scripts, ,relative/dir,@library ", true));
   EXPECT_EQ(Output(L"exec test 1 2"), L"WARNING: Ignoring non-absolute location \"relative/dir\"\nERROR: Script \"test\" not found\n\n");
   ASSERT_TRUE(ConfigWriteStr(L"DebugConsole.AllowedScriptLocations", L"", true));
}

namespace
{
// Script files in a private folder that is the only allowed location; the
// folder and the setting go with the test.
class ConsoleExec : public ::testing::Test
{
 protected:
   // The process ID in the name keeps test processes that run at the same time out of each other's
   // folder.
   std::string m_folder = "/tmp/ovexec-" + std::to_string(getpid());

   void SetUp() override
   {
      mkdir(m_folder.c_str(), 0700);
      allow(m_folder);
   }
   void TearDown() override
   {
      ConfigWriteStr(L"DebugConsole.AllowedScriptLocations", L"", true);
      system(("rm -rf " + m_folder).c_str());
   }

   // A failed ASSERT returns from this helper alone; the test that called it carries on with the
   // old setting and the failure recorded.
   void allow(const std::string &locations)
   {
      ASSERT_TRUE(ConfigWriteStr(L"DebugConsole.AllowedScriptLocations", String(locations.c_str()).cstr(), true));
   }
   // The stream is a temporary, so the file is written out and closed at the end of the statement,
   // before a console line can read it.
   void writeScript(const std::string &name, const std::string &text) { std::ofstream(m_folder + "/" + name) << text; }
};
} // namespace

TEST_F(ConsoleExec, RunsScriptFromAllowedFolderWithParametersAsArguments)
{
   // Arguments count from the first word after the script name, and quotes keep "two words"
   // together as $2. A name without an extension gets .ovsl added, so "greet" and "greet.ovsl" run
   // the same file while "notes" does not find notes.txt.
   writeScript("greet.ovsl", "println(\"Hello, \" .. $1 .. \" and \" .. $2);\nreturn $2 .. \"!\";\n");
   writeScript("notes.txt", "return \"taken as named\";");
   writeScript("divide.ovsl", "x = 0;\nreturn 1 \\ x;\n");
   ExpectOutputs({
       {L"exec greet world \"two words\"", L"Hello, world and two words\nINFO: Script finished with return value two words!\n\n"},
       {L"exec greet.ovsl a b", L"Hello, a and b\nINFO: Script finished with return value b!\n\n"},
       {L"exec notes.txt", L"INFO: Script finished with return value taken as named\n\n"},
       {L"exec divide", L"ERROR: Script finished with error: Error 9 in line 2: Divide by zero\n\n"},
       {L"exec notes", L"ERROR: Script \"notes\" not found\n\n"},
   });
}

TEST_F(ConsoleExec, OnlyRegularFilesAreScripts)
{
   // Opening a pipe for reading waits until somebody writes to it, so the console would hang if it
   // opened this one. The type has to be checked first, and the reply is the same as for a missing
   // file.
   ASSERT_EQ(0, mkfifo((m_folder + "/pipe.ovsl").c_str(), 0600));
   ASSERT_EQ(0, mkdir((m_folder + "/folder.ovsl").c_str(), 0700));
   ExpectOutputs({
       {L"exec pipe", L"ERROR: Script \"pipe\" not found\n\n"},
       {L"exec folder", L"ERROR: Script \"folder\" not found\n\n"},
   });
}

TEST_F(ConsoleExec, CompilationErrorEndsTheSearch)
{
   std::string second = m_folder + "/second";
   mkdir(second.c_str(), 0700);
   // The broken script is in the first location and a good one of the same name in the second. The
   // error has to be reported and the good one left alone. The script "other" exists only in the
   // second folder and shows that this folder is searched at all.
   writeScript("broken.ovsl", "x = ;\n");
   writeScript("second/broken.ovsl", "return 1;\n");
   writeScript("second/other.ovsl", "return 2;\n");
   // The second location ends in a slash, which has to be accepted as well.
   allow(m_folder + "," + second + "/");

   std::wstring output = Output(L"exec broken");
   EXPECT_EQ(output.rfind(L"ERROR: Script compilation error: Error in line 1: ", 0), 0u) << Narrow(output.c_str());
   EXPECT_EQ(output.substr(output.size() - 2), L"\n\n");
   EXPECT_EQ(Output(L"exec other"), L"INFO: Script finished with return value 2\n\n");
}

// Shutdown stops every script machine; a script the console runs ends with
// the stop error instead of holding the console forever. The stop is
// repeated until the run ends because it only reaches machines that run.
TEST_F(ConsoleExec, StoppingAllScriptMachinesEndsARunningScript)
{
   writeScript("forever.ovsl", "while (true) { }\n"); // one line: the stop may come at any of its instructions
   std::atomic<bool> finished{false};
   std::wstring output;
   std::thread runner([&] {
      // The output is stored before the flag is set. The main thread reads it only after join, so
      // the string itself needs no lock.
      output = Output(L"exec forever");
      finished = true;
   });
   // The limit of 60 seconds turns a script that cannot be stopped into a failed test instead of
   // an endless one.
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   while (!finished && std::chrono::steady_clock::now() < deadline)
   {
      StopAllScriptVMs();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
   }
   ASSERT_TRUE(finished) << "the script was not stopped";
   runner.join();
   EXPECT_EQ(output, L"ERROR: Script finished with error: Error 32 in line 1: Execution aborted\n\n");
}

TEST_F(ConsoleExec, LibraryScriptsAreFoundByNameWithoutRegardToCase)
{
   OVSL_Environment env;
   OVSL_Library *library = GetServerScriptLibrary();
   // The server's script library is shared, so it is locked around each change. The lock is
   // released before EXEC runs, which has to look the script up there.
   library->lock();
   library->addScript(new OVSL_LibraryScript(1, uuid::generate(), L"MyScript", MemCopyStringW(L"return \"from library \" .. $1;"), &env));
   library->unlock();
   writeScript("myscript.ovsl", "return \"from folder\";");
   // The library is listed first. "MYSCRIPT" differs from the stored name in case and is still
   // found there, while "myscript.ovsl" is no library name and leads on to the file in the folder.
   allow("@library," + m_folder);

   EXPECT_EQ(Output(L"exec MYSCRIPT 7"), L"INFO: Script finished with return value from library 7\n\n");
   EXPECT_EQ(Output(L"exec myscript.ovsl"), L"INFO: Script finished with return value from folder\n\n");

   // The library outlives the test, so the script is taken out again.
   library->lock();
   library->deleteScript(L"MyScript");
   library->unlock();
}

TEST(ConsoleHighAvailability, StatusOfANodeWithoutLease)
{
   EXPECT_EQ(Output(L"ha status"), L"Server is not running in cluster mode\n\n");

   Config file;
   std::string text = "[server]\n[CLUSTER]\nClusterMode = yes\nNodeName = alpha\n";
   ASSERT_TRUE(file.loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, false));
   // The database syntax is a global, set to PostgreSQL just while the cluster settings are
   // loaded. It is put back according to the real backend before the result is asserted, so a
   // failed load cannot leave it changed.
   g_dbSyntax = DB_SYNTAX_PGSQL;
   bool loaded = HALoadConfigFrom(file);
   g_dbSyntax = (CurrentBackend() == Backend::PostgreSQL) ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
   ASSERT_TRUE(loaded);

   uuid nodeGuid = uuid::parse(L"6f1c2d3e-4a5b-4c6d-8e7f-901234567890");
   HALeaseManager manager(nodeGuid, L"", nullptr, HALeaseTiming{1, 3, 1});
   // The incarnation is taken from the manager and not fixed, so the expected text is built here:
   // 16 hexadecimal digits and the terminator fit well into 32 characters.
   wchar_t incarnation[32];
   swprintf(incarnation, 32, L"%016llX", static_cast<unsigned long long>(manager.getIncarnation()));
   HASetLeaseManager(&manager);
   std::wstring status = Output(L"ha st");
   std::wstring switchover = Output(L"ha sw");
   std::wstring other = Output(L"ha");
   // The manager is a local object and the server holds a plain pointer to it, so the pointer is
   // cleared before the object goes. All three replies are collected first and compared
   // afterwards.
   HASetLeaseManager(nullptr);
   Config alone;
   // Loading a configuration without a cluster section ends cluster mode for the tests that
   // follow. The length 9 is the section name in brackets and its line break.
   ASSERT_TRUE(alone.loadConfigFromMemory("[server]\n", 9, L"server", nullptr, false));
   ASSERT_TRUE(HALoadConfigFrom(alone));

   // This node has never held the lease, so the term is 0, the holder has no name and a null GUID,
   // and no validity remains.
   EXPECT_EQ(status, std::wstring(L"Role ............... : INITIALIZING\n"
                                  L"Node GUID .......... : 6f1c2d3e-4a5b-4c6d-8e7f-901234567890\n"
                                  L"Process incarnation  : ") +
                         incarnation +
                         L"\n"
                         L"Lease term ......... : 0\n"
                         L"Lease holder ....... :  (00000000-0000-0000-0000-000000000000)\n"
                     L"Holder address ..... : \n"
                     L"Remaining validity . : 0 seconds\n"
                     L"Peer channel ....... : not connected\n"
                     L"Peer watermark ..... : 0 (journal head 0)\n"
                     L"Data feed .......... : enabled (sent 0, dropped 0, applied 0, discarded 0)\n"
                     L"Fenced ............. : no\n\n");
   EXPECT_EQ(switchover, L"ERROR: this node is not active\n\n");
   EXPECT_EQ(other, L"Valid subcommands: STATUS, SWITCHOVER\n\n");
}

TEST(ConsoleMaintenance, SyncWakesTheSyncer)
{
   ExpectOutputs({{L"sync", L"Signaling syncer thread\n"}});
}

// The lines go no further than the checks and reports of each command. The object and session IDs
// in them must not be in use, because the expected replies say that nothing was found.
TEST(ConsoleNotBuilt, ArgumentsAreCheckedAndUnknownObjectsReported)
{
   // Arguments are checked from left to right: "notify x 1" reports the session ID, "notify 1" the
   // missing code. IDs may be hexadecimal, so 0x10 is reported as 16, and 0 counts as invalid.
   // Names keep their inner spaces but lose the outer ones. SCAN accepts a range that runs
   // backwards and prints just its frame lines. For AT, minute 61 is an invalid schedule, while an
   // unclosed quote swallows the script name and brings up the usage text.
   ExpectOutputs({
       {L"kill", L"Session ID missing\n"},
       {L"kill 5", L"Invalid session ID\n"},
       {L"kill five", L"Invalid session ID\n"},
       {L"notify", L"Session ID missing\n"},
       {L"notify x 1", L"Invalid session ID\n"},
       {L"notify 1", L"Invalid notification code\n"},
       {L"notify 1 2 z", L"Invalid notification data\n"},
       {L"notify 1 2 3", L"Invalid session ID\n"},
       {L"poll", L"Usage POLL [CONFIGURATION|DISCOVERY|STATUS|TOPOLOGY|INSTANCE|ROUTING-TABLE] <node>\n"},
       {L"poll quick 12", L"Usage POLL [CONFIGURATION|DISCOVERY|STATUS|TOPOLOGY|INSTANCE|ROUTING-TABLE] <object>\n"},
       {L"poll status 12", L"ERROR: data collection target with ID 12 does not exist\n\n"},
       {L"poll r 0x10", L"ERROR: data collection target with ID 16 does not exist\n\n"},
       {L"poll m 0", L"ERROR: Invalid or missing object ID\n\n"},
       {L"poll t", L"ERROR: Invalid or missing object ID\n\n"},
       {L"trace 1 2", L"ERROR: Object with ID 1 does not exist\n\n"},
       {L"trace 1", L"ERROR: Invalid or missing node id(s)\n\n"},
       {L"trace 0 2", L"ERROR: Invalid or missing node id(s)\n\n"},
       {L"recommission x", L"ERROR: Object \"x\" does not exist\n\n"},
       {L"reco   core switch 2  ", L"ERROR: Object \"core switch 2\" does not exist\n\n"},
       {L"recommission   ", L"ERROR: Invalid or missing node ID or name\n\n"},
       {L"backup status 5", L"ERROR: Node not found\n\n"},
       {L"backup start", L"ERROR: Missing node ID or name\n\n"},
       {L"backup", L"ERROR: Invalid BACKUP subcommand\n\n"},
       {L"v5migrate", L"V5 data migration is not active\n"},
       {L"v5m resume", L"V5 data migration is not active\n"},
       {L"clear", L"Valid components:\n   DBWriter Counters\n   DBWriter DataQueue\n   NCQueue <channel-name>\n\n"},
       {L"clear ncqueue x", L"Invalid notification channel name\n"},
       {L"clear ncq", L"Invalid notification channel name\n"},
       {L"clear nc x", L"Invalid component name\n"},
       {L"clear dbwriter counters", L"Database writer counters cleared\n"},
       {L"clear dbwriter DataQueue", L"Database writer data queue cleared\n"},
       {L"clear dbwriter queue", L"Invalid DB writer component"},
       {L"clear dbwrite counters", L"Invalid component name\n"},
       {L"tunnel bind 3 4", L"Bind tunnel 3 to node 4: RCC = 125\n\n"},
       {L"tunnel u 4", L"Unbind tunnel from node 4: RCC = 7\n\n"},
       {L"tunnel bind 3", L"ERROR: Invalid or missing argument(s)\n\n"},
       {L"tunnel list", L"ERROR: Invalid TUNNEL subcommand\n\n"},
       {L"tp loadtest nosuchpool 5", L"Invalid thread pool name"},
       {L"tp lo main 0", L"Invalid arguments\n"},
       {L"tp lo main 5x", L"Invalid arguments\n"},
       {L"tp lo", L"Invalid arguments\n"},
       {L"tp l main 5", L"Invalid subcommand\n"},
       {L"scan", L"Start address missing\n"},
       {L"scan 10.0.0.1", L"End address missing\n"},
       {L"scan 10.0.0.1 10.0.0.x", L"Invalid address\n"},
       {L"scan 10.0.0.1 10.0.0.9 zone 5 d", L"Invalid parameter\n"},
       {L"scan 10.0.0.1 10.0.0.9 zone x", L"Invalid parameter\n"},
       {L"scan 10.0.0.1 10.0.0.9 fast", L"Invalid parameter\n"},
       {L"scan 10.0.0.9 10.0.0.1 d", L"Scanning address range 10.0.0.9 - 10.0.0.1\nAddress range 10.0.0.9 - 10.0.0.1 scan completed\n"},
       {L"scan 10.0.0.1 10.0.0.9 p 7 disc", L"Scanning address range 10.0.0.1 - 10.0.0.9\nAddress range 10.0.0.1 - 10.0.0.9 scan completed\n"},
       {L"reload mib", L"Reloading MIB tree...\nMIB tree reloaded\n"},
       {L"reload mi", L"Usage: RELOAD MIB\n"},
       {L"at", L"Usage: AT +<seconds>|<schedule> <script> [<params>]\n"},
       {L"at +x job", L"Usage: AT +<seconds>|<schedule> <script> [<params>]\n"},
       {L"at +60", L"Usage: AT +<seconds>|<schedule> <script> [<params>]\n"},
       {L"at \"61 * * * *\" job", L"ERROR: Invalid schedule \"61 * * * *\"\n\n"},
       {L"at \"* * * * * job", L"Usage: AT +<seconds>|<schedule> <script> [<params>]\n"},
       {L"snapshot", L"ERROR: Invalid or missing user ID\n\n"},
       {L"snapshot 1", L"Object access snapshot creation for user 1 successful\n\n"},
       {L"hkrun", L"Starting housekeeper\n"},
       {L"ldapsync", L""},
   });
}
} // namespace
