// Metric mappings and remote-write bodies, decoded in process: what is
// pushed for which series, and which bodies are refused.
#include "prometheus.h"

#include <ovagent-subagent-host.h>
#include <ovconfig.h>

#include <remote.pb.h>
#include <snappy.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
class RemoteWriteTest : public ::testing::Test
{
 protected:
   std::vector<std::pair<std::wstring, std::wstring>> pushed;

   void loadMappings(const char *ini)
   {
      Config config;
      config.loadConfigFromMemory(ini, strlen(ini), L"agent");
      LoadMetricMappings(&config);
      AgentSetSubagentHost({ [this](const wchar_t *name, const wchar_t *value) { pushed.emplace_back(name, value); }, nullptr });
   }

   void TearDown() override
   {
      AgentSetSubagentHost({});
      ClearMetricMappings();
   }

   static std::string body(const ovprometheus::WriteRequest &request)
   {
      std::string compressed;
      snappy::Compress(request.SerializeAsString().data(), request.ByteSizeLong(), &compressed);
      return compressed;
   }

   static void addSeries(ovprometheus::WriteRequest &request, std::map<std::string, std::string> labels, std::vector<double> values)
   {
      auto *series = request.add_timeseries();
      for (const auto &[name, value] : labels)
      {
         auto *label = series->add_labels();
         label->set_name(name);
         label->set_value(value);
      }
      for (double value : values)
         series->add_samples()->set_value(value);
   }

   RemoteWriteResult process(const std::string &data)
   {
      return ProcessRemoteWriteData(reinterpret_cast<const uint8_t *>(data.data()), data.size());
   }
};

TEST_F(RemoteWriteTest, MappedSeriesArePushedWithTheirArguments)
{
   loadMappings("[Prometheus]\n"
                "Metric = cpu:Old.Cpu:mode\n"
                "Metric = cpu:Host.Cpu:mode,core\n"            // later value wins
                "Metric = [ns:up] :Ns.Up:\n"                   // bracketed name with ":"
                "Metric = info:Host.Info:host:version,build\n" // text value from labels
                "Metric = broken:Only.Two\n"
                "Metric = a:b:c:d:e\n"
                "Metric = [unclosed:X.Y:l\n"
                "Metric = [name] X.Y:l\n");
   ovprometheus::WriteRequest request;
   addSeries(request, { { "__name__", "cpu" }, { "mode", "user,sys" }, { "core", "say \"0\"" } }, { 1.5, 2 });
   addSeries(request, { { "__name__", "cpu" }, { "core", "1" } }, { 3 });
   addSeries(request, { { "__name__", "ns:up" } }, { 1 });
   addSeries(request, { { "__name__", "info" }, { "host", "h1" }, { "build", "b7" } }, { 1 });
   addSeries(request, { { "__name__", "unmapped" } }, { 9 });
   addSeries(request, { { "job", "nameless" } }, { 9 });
   ASSERT_EQ(process(body(request)), RemoteWriteResult::Processed);

   std::vector<std::pair<std::wstring, std::wstring>> expected = {
      { L"Host.Cpu(\"user,sys\",\"say \"\"0\"\"\")", L"1.5" },
      { L"Host.Cpu(\"user,sys\",\"say \"\"0\"\"\")", L"2.0" },
      { L"Host.Cpu(,1)", L"3.0" },
      { L"Ns.Up()", L"1.0" },
      { L"Host.Info(h1)", L" b7" },
   };
   EXPECT_EQ(pushed, expected);
}

TEST_F(RemoteWriteTest, BodiesThatAreNotRequestsOrTooLarge)
{
   loadMappings("");
   ovprometheus::WriteRequest request;
   addSeries(request, { { "__name__", "cpu" } }, { 1 });
   EXPECT_EQ(process(body(request)), RemoteWriteResult::Processed);
   EXPECT_TRUE(pushed.empty());

   EXPECT_EQ(process("not snappy at all"), RemoteWriteResult::Malformed);
   std::string garbage;
   snappy::Compress("\xff\xff\xff\xff", 4, &garbage);
   EXPECT_EQ(process(garbage), RemoteWriteResult::Malformed);

   // A few bytes that declare almost 4 GiB of data: refused without allocating.
   std::string bomb = "\xff\xff\xff\xff\x0f";
   bomb.append(16, '\0');
   EXPECT_EQ(process(bomb), RemoteWriteResult::TooLarge);
   // Just past the limit, truthfully compressed.
   std::string large(REMOTE_WRITE_MAX_UNCOMPRESSED_SIZE + 1, '\0'), compressed;
   snappy::Compress(large.data(), large.size(), &compressed);
   EXPECT_EQ(process(compressed), RemoteWriteResult::TooLarge);
}
} // namespace
