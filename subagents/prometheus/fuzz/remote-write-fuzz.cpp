// Feeds arbitrary remote-write bodies through the decoding, the debug dump
// and the metric mappings. The first byte picks the form of the rest: even,
// the body as a sender posts it (snappy block); odd, the write request
// itself, compressed here so that mutations reach the message and the
// mappings rather than dying in the decompression. Every push must be a
// mapped parameter "Name(arguments)".
#include "prometheus.h"

#include <ovagent-subagent-host.h>
#include <ovconfig.h>
#include <ovlog.h>

#include <google/protobuf/stubs/logging.h>
#include <snappy.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cwchar>

namespace
{
const char MAPPINGS[] = "[Prometheus]\n"
                        "Metric = up:Target.Up:job,instance\n"
                        "Metric = node_cpu_seconds_total:Host.Cpu:cpu,mode\n"
                        "Metric = [ns:up] :Ns.Up:\n"
                        "Metric = node_uname_info:Host.Info:nodename:release,version\n";

// The dump formats every field of the request; formatting it here makes a
// bad argument show, as it would in a log file.
void FormatDebugLine(const wchar_t *, const wchar_t *format, va_list args)
{
   wchar_t line[4096];
   vswprintf(line, sizeof(line) / sizeof(line[0]), format, args);
}

void CheckPush(const wchar_t *name, const wchar_t *value)
{
   static const wchar_t *prefixes[] = { L"Target.Up(", L"Host.Cpu(", L"Ns.Up(", L"Host.Info(" };
   bool mapped = false;
   for (const wchar_t *prefix : prefixes)
      mapped = mapped || (wcsncmp(name, prefix, wcslen(prefix)) == 0);
   size_t length = wcslen(name);
   if (!mapped || (name[length - 1] != L')') || (value == nullptr))
      abort();
}

bool Setup()
{
   Config config;
   config.loadConfigFromMemory(MAPPINGS, strlen(MAPPINGS), L"agent");
   LoadMetricMappings(&config);
   AgentSetSubagentHost({ CheckPush, nullptr });
   ovlog_set_debug_writer(FormatDebugLine);
   ovlog_set_debug_level_tag(PROMETHEUS_DEBUG_TAG, 9);
   // Text fields with bad UTF-8 are refused with a line on stderr each,
   // which would slow a run to a crawl.
   google::protobuf::SetLogHandler(nullptr);
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = Setup();
   (void)ready;
   if (size == 0)
      return 0;
   if ((data[0] & 1) == 0)
   {
      ProcessRemoteWriteData(data + 1, size - 1);
      return 0;
   }
   std::string body;
   snappy::Compress(reinterpret_cast<const char *>(data + 1), size - 1, &body);
   if (ProcessRemoteWriteData(reinterpret_cast<const uint8_t *>(body.data()), body.size()) == RemoteWriteResult::TooLarge)
      abort();
   return 0;
}
