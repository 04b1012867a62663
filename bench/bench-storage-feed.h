// What the storage driver benchmarks feed their drivers: 10k items on 1k
// nodes with 20 custom attributes each (three of them tags), and every value
// handed to a driver from 8 threads, timed until the driver's shutdown has
// delivered what it queued; the settings and the peers' addresses they
// read.
#pragma once

#include "bench-peer-runs.h"
#include "bench-threads.h"

#include <ovconfig.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services-storage-driver.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovinetaddr.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace storage_feed
{
constexpr int NODES = 1000;
constexpr int ITEMS_PER_NODE = 10;
constexpr int ATTRIBUTES = 20;
constexpr int THREADS = 8;
constexpr int RUNS = 5;

struct Tree
{
   std::vector<std::shared_ptr<Node>> nodes;
   std::vector<DCItem *> items;
};

inline Tree MakeTree(int64_t run)
{
   Tree tree;
   for (int n = 0; n < NODES; n++)
   {
      std::wstring name = L"bench-" + std::to_wstring(run) + L"-" + std::to_wstring(n);
      auto node = std::make_shared<Node>(
          name.c_str(), InetAddress::parse((L"10.20." + std::to_wstring(n / 250) + L"." + std::to_wstring(n % 250 + 1)).c_str()), 0);
      NetObjInsert(node, true, false);
      for (int a = 0; a < ATTRIBUTES; a++)
      {
         std::wstring attribute = (a < 3) ? L"tag:t" + std::to_wstring(a) : L"attr" + std::to_wstring(a);
         node->setCustomAttribute(attribute.c_str(), SharedString((L"value " + std::to_wstring(a)).c_str()), 0, StateChange::IGNORE);
      }
      for (int i = 0; i < ITEMS_PER_NODE; i++)
      {
         uint32_t id = static_cast<uint32_t>(run * 100000 + n * ITEMS_PER_NODE + i + 1);
         auto *item = new DCItem(id, (L"Metric." + std::to_wstring(i)).c_str(), DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT64, DCI_SCHEDULE_DEFAULT,
                                 nullptr, DCI_RETENTION_DEFAULT, nullptr, node, L"", nullptr);
         node->addDCObject(item, false, false);
         tree.items.push_back(item);
      }
      tree.nodes.push_back(node);
   }
   return tree;
}

struct DriverRun
{
   double handOverNs; // per value, summed over the threads' time
   double perSecond;  // values delivered per second of wall time
   uint64_t dropped;  // refused by full buffers while the burst outran the server
};

// Hands every value to the driver from THREADS threads, then waits for the
// driver to deliver what it queued (its shutdown sends the rest).
inline DriverRun Feed(PerfDataStorageDriver &driver, const Tree &tree, int values, int64_t baseMs)
{
   auto start = std::chrono::steady_clock::now();
   std::vector<double> threadSeconds(THREADS);
   OnThreads(THREADS,
             [&](int t)
             {
                auto begin = std::chrono::steady_clock::now();
                for (int v = t; v < values; v += THREADS)
                {
                   DCItem *item = tree.items[v % tree.items.size()];
                   int64_t ms = baseMs + (v / static_cast<int>(tree.items.size())) * 1000;
                   wchar_t text[32];
                   swprintf(text, 32, L"%d", v);
                   driver.saveDCItemValue(item, Timestamp::fromMilliseconds(ms), Timestamp::fromMilliseconds(0), text);
                }
                threadSeconds[t] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
             });
   double handOver = 0;
   for (double s : threadSeconds)
      handOver += s;
   driver.shutdown();
   double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   wchar_t drops[PDSDRV_METRIC_VALUE_SIZE] = L"0";
   driver.getInternalMetric(L"messageDrops", drops);
   uint64_t dropped = wcstoull(drops, nullptr, 10);
   return {handOver * 1e9 / values, (values - dropped) / wall, dropped};
}

// A driver's figures over the runs; toolRate for a loading tool beside it.
struct Series
{
   std::vector<double> driverNs, driverRate, toolRate, dropped;
};

// The variables of an env file (NAME=value lines) such as the peers' script writes.
inline std::map<std::string, std::string> ReadEnv(const std::string &file)
{
   std::map<std::string, std::string> values;
   std::ifstream in(file);
   std::string line;
   while (std::getline(in, line))
      if (line.find('=') != std::string::npos)
         values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
   return values;
}

// The rows the driver stores, as TSV for clickhouse-client and as lines for curl.
void WriteFiles(const Tree &tree, int values, int64_t baseMs, const std::string &tsv, const std::string &lines)
{
   FILE *t = fopen(tsv.c_str(), "w");
   FILE *l = fopen(lines.c_str(), "w");
   for (int v = 0; v < values; v++)
   {
      DCItem *item = tree.items[v % tree.items.size()];
      int64_t ms = baseMs + (v / static_cast<int>(tree.items.size())) * 1000;
      std::string host = "tool-" + std::string(tree.nodes[(v % tree.items.size()) / ITEMS_PER_NODE]->getName(),
                                               tree.nodes[(v % tree.items.size()) / ITEMS_PER_NODE]->getName() +
                                                   wcslen(tree.nodes[(v % tree.items.size()) / ITEMS_PER_NODE]->getName()));
      std::string name = "metric_" + std::to_string(item->getId() % ITEMS_PER_NODE);
      fprintf(t, "%lld\t%s\tMetric.%u\t%d\t%d\t\tsigned-integer64\tagent\tnone\t\t0\t0\n", static_cast<long long>(ms / 1000), host.c_str(),
              item->getId() % ITEMS_PER_NODE, v, v);
      fprintf(l,
              "%s,host=%s,instance=none,datasource=agent,dataclass=item,datatype=signed-integer64,deltatype=none,relatedobjecttype=none,t0="
              "value0,"
              "t1=value1,t2=value2 value=%di %lld\n",
              name.c_str(), host.c_str(), v, static_cast<long long>(ms) * 1000000);
   }
   fclose(t);
   fclose(l);
}

// The values a run hands over: 1 M unless the variable names another count.
inline int ValueCount(const char *variable)
{
   const char *count = getenv(variable);
   return (count != nullptr) ? atoi(count) : 1000000;
}

// The storage driver tests' peers, started with their state in the folder;
// false, with a line on standard error, when they did not start.
inline bool StartStoragePeers(const char *script, const std::string &state)
{
   if (RunTool({"bash", script, "start", state}))
      return true;
   fprintf(stderr, "the peers did not start\n");
   return false;
}

inline std::unique_ptr<Config> ConfigOf(const std::string &text)
{
   auto config = std::make_unique<Config>();
   config->loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, true, true);
   return config;
}

} // namespace storage_feed
