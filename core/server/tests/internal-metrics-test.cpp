// The server's own metrics, each read once the way data collection reads
// them. Subsystems that are not built answer through their stand-ins, so the
// counts are 0 and lookups of named instances find nothing.
#include <ovcore-server-internal-metrics.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace
{
constexpr size_t BUFFER_SIZE = 256;
// A marker compared by value, for metrics whose reading depends on time or on what the process has
// done so far. It has to be defined above METRIC_CASES: objects in one source file are initialized
// in order, and the table copies this string.
const std::wstring ANY_NUMBER = L"<number>";

// One row of the table: the name as data collection would ask for it, the code expected back and
// the text expected in the buffer. The text counts only with DCE_SUCCESS; rows with another code
// leave it empty and it is not compared.
struct MetricCase
{
   const wchar_t *name;
   int code;
   std::wstring value; // ANY_NUMBER: any decimal number
};

// Accepts an optional minus sign followed by at least one digit, and nothing else. "-1" and "0"
// pass; an empty text, "-" alone and "0.00" do not, so a metric with decimals needs its exact text
// in the table.
bool IsNumber(const std::wstring &text)
{
   // The index of the first digit: 1 after a minus sign, otherwise 0. For "-" alone the size is 1
   // and start is 1, so the next check rejects it, just as it rejects an empty text with 0 and 0.
   size_t start = (!text.empty() && text[0] == L'-') ? 1 : 0;
   if (text.size() <= start)
      return false;
   for (size_t i = start; i < text.size(); i++)
   {
      if (!iswdigit(text[i]))
         return false;
   }
   return true;
}

// Each row of METRIC_CASES becomes a test of its own, and all of them share one thread pool. The
// pool exists for the Server.ThreadPool rows, which look it up by name and expect its limits, so
// its arguments and those rows must be changed together.
class InternalMetricsTest : public testing::TestWithParam<MetricCase>
{
 protected:
   // Static because GoogleTest creates a new fixture object for each row, while the pool has to
   // last through all of them.
   static ThreadPool *s_pool;

   // Called once before the first row. The 2 and 4 are the values expected from MinSize and
   // MaxSize, and METRICTEST is the instance name in the rows. The pool is given no work, so its
   // load and request counts are expected to be 0.
   static void SetUpTestSuite() { s_pool = ThreadPoolCreate(L"METRICTEST", 2, 4); }
   static void TearDownTestSuite() { ThreadPoolDestroy(s_pool); }
};

ThreadPool *InternalMetricsTest::s_pool = nullptr;

TEST_P(InternalMetricsTest, AnswersThroughTheManagementNodePath)
{
   const MetricCase &c = GetParam();
   // Filled beforehand so that a metric reporting success without writing anything is caught. This
   // matters most for rows that expect an empty text, such as Server.Certificate.ExpirationDate:
   // an untouched zeroed buffer would look right.
   wchar_t buffer[BUFFER_SIZE] = L"unchanged";
   int code = GetLocalManagementServerMetric(c.name, buffer, BUFFER_SIZE);
   // Fatal, because after a wrong code the buffer says nothing useful. The name is printed since
   // the generated tests are told apart only by their position in the table.
   ASSERT_EQ(code, c.code) << c.name;
   if (code != DCE_SUCCESS)
      return;
   // The marker is checked first; compared as ordinary text it would fail for each real number.
   if (c.value == ANY_NUMBER)
      EXPECT_TRUE(IsNumber(buffer)) << c.name << ": " << buffer;
   else
      EXPECT_EQ(std::wstring(buffer), c.value) << c.name;
}

// Besides plain readings, the rows fix how names are parsed. Case does not matter
// (server.activealarms), and an instance goes in parentheses. A missing instance gives different
// codes by family: QueueSize.Current(NoSuchQueue) gives DCE_NO_SUCH_INSTANCE, but
// ThreadPool.Usage(NOSUCHPOOL) gives DCE_NOT_SUPPORTED, as does QueueSize.Current without an
// argument. The Server.HA names are refused because this process is not in cluster mode.
const MetricCase METRIC_CASES[] = {
    {L"Server.ActiveAlarms", DCE_SUCCESS, L"0"},
    {L"server.activealarms", DCE_SUCCESS, L"0"},
    {L"Server.ActiveNetworkDiscovery.CurrentRange", DCE_SUCCESS, L""},
    {L"Server.ActiveNetworkDiscovery.IsRunning", DCE_SUCCESS, L"0"},
    {L"Server.AI.FailedRequests", DCE_SUCCESS, L"0"},
    {L"Server.AI.TokensIn", DCE_SUCCESS, L"0"},
    {L"Server.AI.TokensOut", DCE_SUCCESS, L"0"},
    {L"Server.AI.TotalRequests", DCE_SUCCESS, L"0"},
    {L"Server.AI.FailedRequests(assistant)", DCE_NOT_SUPPORTED, L""},
    {L"Server.AI.TokensIn(assistant)", DCE_NOT_SUPPORTED, L""},
    {L"Server.AI.TokensOut(assistant)", DCE_NOT_SUPPORTED, L""},
    {L"Server.AI.TotalRequests(assistant)", DCE_NOT_SUPPORTED, L""},
    {L"Server.AgentTraffic.BytesReceived", DCE_SUCCESS, L"0"},
    {L"Server.AgentTraffic.BytesSent", DCE_SUCCESS, L"0"},
    {L"Server.AgentTunnels.Bound.Total", DCE_SUCCESS, L"0"},
    {L"Server.AgentTunnels.Bound.AgentProxy", DCE_SUCCESS, L"0"},
    {L"Server.AgentTunnels.Bound.SnmpProxy", DCE_SUCCESS, L"0"},
    {L"Server.AgentTunnels.Bound.SnmpTrapProxy", DCE_SUCCESS, L"0"},
    {L"Server.AgentTunnels.Bound.SyslogProxy", DCE_SUCCESS, L"0"},
    {L"Server.AgentTunnels.Bound.UserAgent", DCE_SUCCESS, L"0"},
    {L"Server.AgentTunnels.Unbound.Total", DCE_SUCCESS, L"0"},
    {L"Server.AverageDCIQueuingTime", DCE_SUCCESS, L"0"},
    {L"Server.Certificate.ExpirationDate", DCE_SUCCESS, L""},
    {L"Server.Certificate.ExpirationTime", DCE_SUCCESS, L"0"},
    {L"Server.Certificate.ExpiresIn", DCE_SUCCESS, L"-1"},
    {L"Server.ClientSessions.Authenticated", DCE_SUCCESS, L"0"},
    {L"Server.ClientSessions.Authenticated(admin)", DCE_SUCCESS, L"0"},
    {L"Server.ClientSessions.Desktop", DCE_SUCCESS, L"0"},
    {L"Server.ClientSessions.Mobile", DCE_SUCCESS, L"0"},
    {L"Server.ClientSessions.Web", DCE_SUCCESS, L"0"},
    {L"Server.ClientSessions.Desktop(admin)", DCE_SUCCESS, L"0"},
    {L"Server.ClientSessions.Mobile(admin)", DCE_SUCCESS, L"0"},
    {L"Server.ClientSessions.Web(admin)", DCE_SUCCESS, L"0"},
    {L"Server.ClientSessions.Total", DCE_SUCCESS, L"0"},
    {L"Server.DataCollectionItems", DCE_SUCCESS, L"0"},
    {L"Server.DB.Queries.Failed", DCE_SUCCESS, ANY_NUMBER},
    {L"Server.DB.Queries.LongRunning", DCE_SUCCESS, ANY_NUMBER},
    {L"Server.DB.Queries.NonSelect", DCE_SUCCESS, ANY_NUMBER},
    {L"Server.DB.Queries.Select", DCE_SUCCESS, ANY_NUMBER},
    {L"Server.DB.Queries.Total", DCE_SUCCESS, ANY_NUMBER},
    {L"Server.DBWriter.Requests.IData", DCE_SUCCESS, L"0"},
    {L"Server.DBWriter.Requests.Other", DCE_SUCCESS, L"0"},
    {L"Server.DBWriter.Requests.RawData", DCE_SUCCESS, L"0"},
    {L"Server.DroppedSNMPTraps", DCE_SUCCESS, L"0"},
    {L"Server.EventProcessor.AverageWaitTime(1)", DCE_NOT_SUPPORTED, L""},
    {L"Server.EventProcessor.Bindings(1)", DCE_NOT_SUPPORTED, L""},
    {L"Server.EventProcessor.ProcessedEvents(1)", DCE_NOT_SUPPORTED, L""},
    {L"Server.EventProcessor.QueueSize(1)", DCE_NOT_SUPPORTED, L""},
    {L"Server.EventProcessor.QueueSize(0)", DCE_NOT_SUPPORTED, L""},
    {L"Server.EventProcessor.QueueSize(-1)", DCE_NOT_SUPPORTED, L""},
    {L"Server.EventProcessor.QueueSize(x1)", DCE_NOT_SUPPORTED, L""},
    {L"Server.FileHandleLimit", DCE_NOT_SUPPORTED, L""},
    {L"Server.HA.LeaseTerm", DCE_NOT_SUPPORTED, L""},
    {L"server.ha.PeerChannelConnected", DCE_NOT_SUPPORTED, L""},
    {L"Server.HA.Unknown", DCE_NOT_SUPPORTED, L""},
    {L"Server.MemoryUsage.Alarms", DCE_SUCCESS, ANY_NUMBER},
    {L"Server.MemoryUsage.DataCollectionCache", DCE_SUCCESS, L"0"},
    {L"Server.MemoryUsage.RawDataWriter", DCE_SUCCESS, L"0"},
    {L"Server.NotificationChannel.HealthCheckStatus(mail)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.NotificationChannel.LastMessageTimestamp(mail)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.NotificationChannel.MessageCount(mail)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.NotificationChannel.QueueSize(mail)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.NotificationChannel.SendFailureCount(mail)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.NotificationChannel.SendStatus(mail)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.ObjectCount.AccessPoints", DCE_SUCCESS, L"0"},
    {L"Server.ObjectCount.Clusters", DCE_SUCCESS, L"0"},
    {L"Server.ObjectCount.CoolingZones", DCE_SUCCESS, L"0"},
    {L"Server.ObjectCount.Facilities", DCE_SUCCESS, L"0"},
    {L"Server.ObjectCount.Interfaces", DCE_SUCCESS, L"0"},
    {L"Server.ObjectCount.Nodes", DCE_SUCCESS, L"0"},
    {L"Server.ObjectCount.PowerDomains", DCE_SUCCESS, L"0"},
    {L"Server.ObjectCount.Sensors", DCE_SUCCESS, L"0"},
    {L"Server.ObjectCount.Total", DCE_SUCCESS, L"0"},
    {L"Server.PDS.DriverStat(timeseries,Writes)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.Pollers.Autobind", DCE_SUCCESS, L"0"},
    {L"Server.Pollers.Configuration", DCE_SUCCESS, L"0"},
    {L"Server.Pollers.Discovery", DCE_SUCCESS, L"0"},
    {L"Server.Pollers.ICMP", DCE_SUCCESS, L"0"},
    {L"Server.Pollers.InstanceDiscovery", DCE_SUCCESS, L"0"},
    {L"Server.Pollers.MapUpdate", DCE_SUCCESS, L"0"},
    {L"Server.Pollers.RoutingTable", DCE_SUCCESS, L"0"},
    {L"Server.Pollers.Status", DCE_SUCCESS, L"0"},
    {L"Server.Pollers.Topology", DCE_SUCCESS, L"0"},
    {L"Server.Pollers.Total", DCE_SUCCESS, L"0"},
    {L"Server.QueueSize.Average(NoSuchQueue)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.QueueSize.Current(NoSuchQueue)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.QueueSize.Max(NoSuchQueue)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.QueueSize.Min(NoSuchQueue)", DCE_NO_SUCH_INSTANCE, L""},
    {L"Server.QueueSize.Current", DCE_NOT_SUPPORTED, L""},
    {L"Server.ReceivedSNMPTraps", DCE_SUCCESS, L"0"},
    {L"Server.ReceivedSyslogMessages", DCE_SUCCESS, L"0"},
    {L"Server.ReceivedWindowsEvents", DCE_SUCCESS, L"0"},
    {L"Server.SyncerRunTime.Average", DCE_SUCCESS, L"0"},
    {L"Server.SyncerRunTime.Last", DCE_SUCCESS, L"0"},
    {L"Server.SyncerRunTime.Max", DCE_SUCCESS, L"0"},
    {L"Server.SyncerRunTime.Min", DCE_SUCCESS, L"0"},
    {L"Server.ThreadPool.ActiveRequests(METRICTEST)", DCE_SUCCESS, L"0"},
    {L"Server.ThreadPool.AverageWaitTime(METRICTEST)", DCE_SUCCESS, ANY_NUMBER},
    {L"Server.ThreadPool.CurrSize(METRICTEST)", DCE_SUCCESS, ANY_NUMBER},
    {L"Server.ThreadPool.Load(METRICTEST)", DCE_SUCCESS, L"0"},
    {L"Server.ThreadPool.LoadAverage(METRICTEST)", DCE_SUCCESS, L"0.00"},
    {L"Server.ThreadPool.LoadAverage5(METRICTEST,1)", DCE_SUCCESS, L"0.00"},
    {L"Server.ThreadPool.LoadAverage15(METRICTEST)", DCE_SUCCESS, L"0.00"},
    {L"Server.ThreadPool.MaxSize(METRICTEST)", DCE_SUCCESS, L"4"},
    {L"Server.ThreadPool.MinSize(METRICTEST)", DCE_SUCCESS, L"2"},
    {L"Server.ThreadPool.ScheduledRequests(METRICTEST)", DCE_SUCCESS, L"0"},
    {L"Server.ThreadPool.Usage(METRICTEST)", DCE_SUCCESS, L"0"},
    {L"Server.ThreadPool.Usage(NOSUCHPOOL)", DCE_NOT_SUPPORTED, L""},
    {L"Server.ThreadPool.Usage()", DCE_NOT_SUPPORTED, L""},
    {L"Server.TotalEventsProcessed", DCE_SUCCESS, L"0"},
    {L"Server.Uptime", DCE_SUCCESS, ANY_NUMBER},
    {L"Server.NoSuchMetric", DCE_NOT_SUPPORTED, L""},
};

// ValuesIn makes one test per table row, numbered from 0, so a new row needs no other change.
// Inserting it in the middle shifts the numbers of the tests after it.
INSTANTIATE_TEST_SUITE_P(EveryMetric, InternalMetricsTest, testing::ValuesIn(METRIC_CASES));

// Heap statistics exist only where the C library reports them.
TEST(InternalMetricsHeapTest, AnswersOrSaysNotSupported)
{
   // Both outcomes are accepted for each name separately, so the test passes on any C library, but
   // a third code such as DCE_COLLECTION_ERROR fails it.
   for (const wchar_t *name : {L"Server.Heap.Active", L"Server.Heap.Allocated", L"Server.Heap.Mapped"})
   {
      // Left uninitialized, so it may be read only after DCE_SUCCESS, which the condition below
      // ensures.
      wchar_t buffer[BUFFER_SIZE];
      int code = GetLocalManagementServerMetric(name, buffer, BUFFER_SIZE);
      EXPECT_TRUE(code == DCE_SUCCESS || code == DCE_NOT_SUPPORTED) << name;
      if (code == DCE_SUCCESS)
      {
         EXPECT_TRUE(IsNumber(buffer)) << name << ": " << buffer;
      }
   }
}

// A value that does not fit the caller's buffer is not cut into a wrong
// number and nothing is written past the buffer.
TEST(InternalMetricsBufferTest, ValueLargerThanBufferIsAnError)
{
   wchar_t buffer[8];
   // Fills all eight characters with a mark that no number contains, so any character written by
   // the call shows up.
   wmemset(buffer, L'#', 8);
   // The call is told 3 although the array holds 8, which leaves real memory behind the stated end
   // to inspect. Three characters hold two digits and the terminator, so the error is due once the
   // uptime has three digits or more.
   EXPECT_EQ(GetLocalManagementServerMetric(L"Server.Uptime", buffer, 3), DCE_COLLECTION_ERROR);
   // On failure the caller finds an empty string, not the leading digits of the value.
   EXPECT_EQ(buffer[0], 0);
   // Index 3 is the first character past the stated size and must still carry the mark.
   EXPECT_EQ(buffer[3], L'#');

   // The value "-1" takes two characters and a terminator. Size 2 is therefore one too small and
   // size 3 fits exactly, which pins the limit from both sides and shows that the terminator is
   // counted.
   EXPECT_EQ(GetLocalManagementServerMetric(L"Server.Certificate.ExpiresIn", buffer, 2), DCE_COLLECTION_ERROR);
   EXPECT_EQ(GetLocalManagementServerMetric(L"Server.Certificate.ExpiresIn", buffer, 3), DCE_SUCCESS);
   EXPECT_EQ(std::wstring(buffer), L"-1");
   // With size 0 there is no room even for a terminator, so a value as short as "0" has to be
   // reported as an error.
   EXPECT_EQ(GetLocalManagementServerMetric(L"Server.ActiveAlarms", buffer, 0), DCE_COLLECTION_ERROR);
}
} // namespace
