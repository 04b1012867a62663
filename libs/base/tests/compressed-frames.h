// Compressed OVCP frames as a hostile peer sends them: a zlib stream of
// zeros that inflates to some thousand times its size, declaring whatever
// field area the peer likes. Built in slices, so that the test itself never
// holds what the stream inflates to. A program that includes it links zlib.
#pragma once

#include "ovcp.h"

#include <arpa/inet.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

// The wire form of a message as a peer that compresses sends it (compressed
// when that makes it smaller).
inline std::vector<uint8_t> CompressedWire(const OVCPMessage &msg)
{
   OVCP_MESSAGE *raw = msg.serialize(true);
   std::vector<uint8_t> wire(reinterpret_cast<uint8_t *>(raw), reinterpret_cast<uint8_t *>(raw) + ntohl(raw->size));
   MemFree(raw);
   return wire;
}

inline std::vector<uint8_t> CompressedZerosFrame(uint16_t code, size_t inflatedSize, uint32_t declaredSize)
{
   std::vector<uint8_t> frame(OVCP_HEADER_SIZE + 4);
   z_stream zs = {};
   deflateInit(&zs, Z_BEST_COMPRESSION);
   std::vector<uint8_t> zeros(1 << 20, 0);
   uint8_t out[65536];
   size_t left = inflatedSize;
   int rc;
   do
   {
      size_t slice = std::min(left, zeros.size());
      left -= slice;
      zs.next_in = zeros.data();
      zs.avail_in = static_cast<uInt>(slice);
      do
      {
         zs.next_out = out;
         zs.avail_out = sizeof(out);
         rc = deflate(&zs, (left == 0) ? Z_FINISH : Z_NO_FLUSH);
         frame.insert(frame.end(), out, out + (sizeof(out) - zs.avail_out));
      } while (zs.avail_out == 0);
   } while (left > 0 || rc != Z_STREAM_END);
   deflateEnd(&zs);
   frame.resize((frame.size() + 7) & ~static_cast<size_t>(7));

   auto header = reinterpret_cast<OVCP_MESSAGE *>(frame.data());
   header->code = htons(code);
   header->flags = htons(MF_COMPRESSED);
   header->size = htonl(static_cast<uint32_t>(frame.size()));
   header->id = htonl(1);
   header->numFields = htonl(1);
   uint32_t declared = htonl(declaredSize);
   memcpy(frame.data() + OVCP_HEADER_SIZE, &declared, 4);
   return frame;
}
