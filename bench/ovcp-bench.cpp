// Cost of building, encoding, parsing and encrypting typical OVCP messages.
#include <benchmark/benchmark.h>
#include "ovcp-codes.h"
#include "ovcp-crypto.h"
#include "ovcp-fields.h"
#include "ovuuid.h"

#include <arpa/inet.h>
#include <memory>

namespace
{
// A reply of the kind a client session sends many of.
OVCPMessage TypicalMessage()
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, 1234);
   msg.setField(VID_RCC, static_cast<uint32_t>(0));
   msg.setField(VID_OBJECT_ID, static_cast<uint32_t>(4711));
   msg.setField(VID_NAME, L"core-switch-01.example.net");
   msg.setField(VID_COMMENTS, L"Primary distribution switch, rack B4");
   msg.setField(VID_FLAGS, static_cast<uint32_t>(0x10));
   msg.setFieldFromTime(VID_EXECUTION_TIME, 1700000000);
   const uint8_t guid[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
   msg.setField(VID_GUID, uuid(guid));
   return msg;
}

// A batch of collected values as the cluster data feed sends it: 1000
// records of 10 fields each.
OVCPMessage ListMessage()
{
   OVCPMessage msg(CMD_HA_DCI_VALUES, 0);
   msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(1000));
   for (uint32_t i = 0; i < 1000; i++)
   {
      uint32_t base = VID_LIST_BASE + i * 10;
      msg.setField(base, i);
      msg.setField(base + 1, static_cast<uint32_t>(i * 7));
      msg.setFieldFromTime(base + 2, 1700000000 + i);
      msg.setField(base + 3, static_cast<double>(i) * 0.5);
      msg.setField(base + 4, L"42.5");
      for (uint32_t j = 5; j < 10; j++)
         msg.setField(base + j, static_cast<int16_t>(j));
   }
   return msg;
}

void SerializeBench(benchmark::State &state, const OVCPMessage &msg, bool compress)
{
   size_t bytes = 0;
   for (auto _ : state)
   {
      OVCP_MESSAGE *raw = msg.serialize(compress);
      bytes = ntohl(raw->size);
      MemFree(raw);
   }
   state.counters["wire_bytes"] = static_cast<double>(bytes);
}

void ParseBench(benchmark::State &state, const OVCPMessage &msg, bool compress)
{
   OVCP_MESSAGE *raw = msg.serialize(compress);
   for (auto _ : state)
   {
      std::unique_ptr<OVCPMessage> parsed(OVCPMessage::deserialize(raw, ntohl(raw->size), OVCP_VERSION, UINT32_MAX));
      benchmark::DoNotOptimize(parsed.get());
   }
   MemFree(raw);
}

void BM_SerializeTypical(benchmark::State &state)
{
   SerializeBench(state, TypicalMessage(), state.range(0) != 0);
}
BENCHMARK(BM_SerializeTypical)->Arg(0)->Arg(1);

void BM_ParseTypical(benchmark::State &state)
{
   ParseBench(state, TypicalMessage(), state.range(0) != 0);
}
BENCHMARK(BM_ParseTypical)->Arg(0)->Arg(1);

void BM_BuildList(benchmark::State &state)
{
   for (auto _ : state)
   {
      OVCPMessage msg = ListMessage();
      benchmark::DoNotOptimize(msg.getFieldCount());
   }
}
BENCHMARK(BM_BuildList);

void BM_SerializeList(benchmark::State &state)
{
   SerializeBench(state, ListMessage(), state.range(0) != 0);
}
BENCHMARK(BM_SerializeList)->Arg(0)->Arg(1);

void BM_ParseList(benchmark::State &state)
{
   ParseBench(state, ListMessage(), state.range(0) != 0);
}
BENCHMARK(BM_ParseList)->Arg(0)->Arg(1);

void BM_EncryptDecrypt(benchmark::State &state)
{
   const uint8_t key[OVCP_SESSION_KEY_LENGTH] = { 7 };
   int cipher = static_cast<int>(state.range(0));
   auto sender = OVCPEncryptionContext::create(cipher, key, sizeof(key), true);
   auto receiver = OVCPEncryptionContext::create(cipher, key, sizeof(key), false);
   OVCPMessage msg = (state.range(1) != 0) ? ListMessage() : TypicalMessage();
   OVCP_MESSAGE *raw = msg.serialize(false);
   for (auto _ : state)
   {
      OVCP_ENCRYPTED_MESSAGE *frame = sender->encryptMessage(raw);
      OVCP_MESSAGE *plain = receiver->decryptMessage(frame, ntohl(frame->size));
      benchmark::DoNotOptimize(plain);
      MemFree(plain);
      MemFree(frame);
   }
   state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ntohl(raw->size));
   MemFree(raw);
}
BENCHMARK(BM_EncryptDecrypt)
   ->Args({ OVCP_CIPHER_AES_256_GCM, 0 })
   ->Args({ OVCP_CIPHER_AES_256_GCM, 1 })
   ->Args({ OVCP_CIPHER_CHACHA20_POLY1305, 0 })
   ->Args({ OVCP_CIPHER_CHACHA20_POLY1305, 1 });
}
