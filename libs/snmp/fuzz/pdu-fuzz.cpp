// Feeds arbitrary packets to the message parser: once without a context,
// once with a v3 context (so digests and decryption run), and once through
// a context finder. The first input octet picks the context's methods so
// that every authentication and privacy path is reached.
#include <ovsnmp.h>

namespace
{

const BYTE s_engineId[] = {0x80, 0x00, 0x1F, 0x88, 0x80, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};

// Key localisation costs a megabyte of hashing, so contexts are built once
// per method pair.
SNMP_SecurityContext &ContextFor(BYTE selector)
{
   static SNMP_SecurityContext *s_contexts[7][5] = {};
   int auth = 1 + selector % 6;
   int priv = (selector / 6) % 5;
   SNMP_SecurityContext *&ctx = s_contexts[auth][priv];
   if (ctx == nullptr)
   {
      ctx = new SNMP_SecurityContext("fuzzer", "fuzz-auth-pass", "fuzz-priv-pass", static_cast<SNMP_AuthMethod>(auth),
                                     static_cast<SNMP_EncryptionMethod>(priv));
      ctx->setAuthoritativeEngine(SNMP_Engine(s_engineId, sizeof(s_engineId), 1, 100));
      ctx->recalculateKeys();
   }
   return *ctx;
}

SNMP_SecurityContext *Finder(const SNMP_PDU &header, void *arg)
{
   return (header.getVersion() == SNMP_VERSION_3) ? static_cast<SNMP_SecurityContext *>(arg) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size < 1)
      return 0;
   SNMP_SecurityContext &ctx = ContextFor(data[0]);
   data++;
   size--;

   SNMP_PDU plain;
   plain.parse(data, size, nullptr);

   SNMP_PDU secured;
   if (secured.parse(data, size, &ctx))
   {
      // Whatever parsed must encode again without trouble.
      BYTE *buffer = nullptr;
      size_t encoded = secured.encode(&buffer, &ctx);
      MemFree(buffer);
      (void)encoded;
      for (size_t i = 0; i < secured.getNumVariables(); i++)
      {
         wchar_t text[256];
         secured.getVariable(i)->getValueAsPrintableString(text, 256, nullptr);
      }
   }

   SNMP_PDU found;
   found.parse(data, size, Finder, &ctx);
   return 0;
}
