// Feeds arbitrary homeserver answers to the Matrix driver, through a
// loopback HTTP server of this program that gives the same answer to the
// account check, the alias lookup and the send. The first byte picks the
// answer's status and whether the recipient is an alias; the rest is the
// body. A send ends in success, failure (-1) or a retry after a positive
// number of seconds.
#include "../../../../libs/base/fuzz/fuzz-http-peer.h"
#include "matrix-driver.h"
#include "memory-storage.h"

#include <ovconfig.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
const int STATUSES[] = {200, 200, 429, 404};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzHttpPeer peer;
   if (size < 1)
      return 0;
   peer.set(STATUSES[data[0] & 3], std::string(reinterpret_cast<const char *>(data) + 1, size - 1));

   std::string text = "[Matrix]\nServerURL = " + peer.url() + "/\nAccessToken = fuzz-token\nAliasCacheTTL = 0\n";
   Config config;
   config.loadConfigFromMemory(text.c_str(), text.size(), L"Matrix");
   MemoryStorage storage;
   std::unique_ptr<MatrixDriver> driver(MatrixDriver::create(&config, &storage));
   if (driver == nullptr)
      return 0;
   NCMessage message = {};
   message.recipient = ((data[0] & 4) != 0) ? "#room:example.org" : "!room:example.org";
   message.subject = "Subject";
   message.body = "Body";
   int result = driver->send(message);
   if (result < -1)
      abort();
   driver->checkHealth();
   return 0;
}
