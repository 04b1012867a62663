// Read Device Identification over Modbus TCP. The library sends the request
// (modbus_send_raw_request), but its confirmation reception knows no frame
// length for function 0x2B, so the response is read here in the steps the
// library uses for its own functions: header and function code, the fixed
// part, then each object's id and length followed by its value.
#include "ovmodbus.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
const uint8_t FUNCTION_ENCAPSULATED_INTERFACE = 0x2B;
const uint8_t FUNCTION_ENCAPSULATED_EXCEPTION = 0x2B | 0x80;
const uint8_t MEI_READ_DEVICE_ID = 0x0E;
const int MBAP_PROTOCOL_OFFSET = 2;
const int MBAP_LENGTH_OFFSET = 4;
const int MBAP_UNIT_OFFSET = 6;
const int MBAP_HEADER_LENGTH = 7;
const int FUNCTION_OFFSET = MBAP_HEADER_LENGTH;
const int FIXED_PART_LENGTH = 5; // read code, conformity, more follows, next object id, number of objects
const int EXCEPTION_CODE_LIMIT = 12;
const int MAX_TCP_FRAME = MODBUS_TCP_MAX_ADU_LENGTH;

// A response frame read step by step from the context's socket, waiting for
// its first byte up to the response time-out and for later ones up to the
// byte time-out.
class ResponseFrame
{
   modbus_t *m_ctx;
   int m_socket;
   uint8_t m_bytes[MAX_TCP_FRAME];
   int m_length = 0;

   int timeoutMs() const
   {
      uint32_t seconds = 0, microseconds = 0;
      if (m_length > 0)
         modbus_get_byte_timeout(m_ctx, &seconds, &microseconds);
      // Without a byte time-out the response time-out bounds every wait, so a silent peer never holds the caller.
      if (m_length == 0 || (seconds == 0 && microseconds == 0))
         modbus_get_response_timeout(m_ctx, &seconds, &microseconds);
      return static_cast<int>(seconds * 1000 + (microseconds + 999) / 1000);
   }

 public:
   explicit ResponseFrame(modbus_t *ctx) : m_ctx(ctx), m_socket(modbus_get_socket(ctx)) {}

   int length() const { return m_length; }
   uint8_t at(int offset) const { return m_bytes[offset]; }
   const uint8_t *from(int offset) const { return m_bytes + offset; }

   // Appends count more bytes; false with errno set when they do not come
   // or would make the frame longer than Modbus TCP allows.
   bool read(int count)
   {
      if (m_length + count > MAX_TCP_FRAME)
      {
         errno = EMBMDATA;
         return false;
      }
      while (count > 0)
      {
         struct pollfd p = { m_socket, POLLIN, 0 };
         int ready = poll(&p, 1, timeoutMs());
         if (ready == 0)
         {
            errno = ETIMEDOUT;
            return false;
         }
         if (ready < 0)
         {
            if (errno == EINTR)
               continue;
            return false;
         }
         ssize_t received = ::read(m_socket, m_bytes + m_length, static_cast<size_t>(count));
         if (received == 0)
         {
            errno = ECONNRESET;
            return false;
         }
         if (received < 0)
         {
            if (errno == EINTR || errno == EAGAIN)
               continue;
            return false;
         }
         m_length += static_cast<int>(received);
         count -= static_cast<int>(received);
      }
      return true;
   }
};

bool ReceiveObjects(ResponseFrame &frame)
{
   if (!frame.read(FIXED_PART_LENGTH))
      return false;
   int objectCount = frame.at(frame.length() - 1);
   if (objectCount == 0)
      return true;
   if (!frame.read(2))
      return false;
   for (int object = 1; object < objectCount; object++)
   {
      if (!frame.read(frame.at(frame.length() - 1) + 2))
         return false;
   }
   int lastLength = frame.at(frame.length() - 1);
   return lastLength == 0 || frame.read(lastLength);
}

bool ReceiveResponse(ResponseFrame &frame)
{
   if (!frame.read(MBAP_HEADER_LENGTH + 1))
      return false;
   uint8_t function = frame.at(FUNCTION_OFFSET);
   if (function == FUNCTION_ENCAPSULATED_INTERFACE)
      return frame.read(1) && (frame.at(FUNCTION_OFFSET + 1) != MEI_READ_DEVICE_ID || ReceiveObjects(frame));
   if (function == FUNCTION_ENCAPSULATED_EXCEPTION)
      return frame.read(1) && (frame.at(FUNCTION_OFFSET + 1) != MEI_READ_DEVICE_ID || frame.read(1));
   if (function & 0x80)
      return frame.read(1);
   return true;
}

// The libmodbus error of an exception answer; false when the frame is none.
bool IsExceptionResponse(const ResponseFrame &frame, int *error)
{
   int pduLength = frame.length() - FUNCTION_OFFSET;
   uint8_t function = frame.at(FUNCTION_OFFSET);
   if (function != FUNCTION_ENCAPSULATED_EXCEPTION || pduLength < 2)
      return false;
   int codeOffset = FUNCTION_OFFSET + 1;
   if (frame.at(codeOffset) == MEI_READ_DEVICE_ID)
   {
      if (pduLength < 3)
         return false;
      codeOffset++;
   }
   int code = frame.at(codeOffset);
   *error = (code < EXCEPTION_CODE_LIMIT) ? MODBUS_ENOBASE + code : EMBBADEXC;
   return true;
}

// Modbus protocol, the unit asked, and a length that counts exactly the unit
// id and the PDU read; anything else may be a late answer to an earlier
// request on this connection.
bool AnswersRequestTo(const ResponseFrame &frame, uint8_t unit)
{
   int declaredLength = (frame.at(MBAP_LENGTH_OFFSET) << 8) | frame.at(MBAP_LENGTH_OFFSET + 1);
   return frame.at(MBAP_PROTOCOL_OFFSET) == 0 && frame.at(MBAP_PROTOCOL_OFFSET + 1) == 0 && frame.at(MBAP_UNIT_OFFSET) == unit &&
          declaredLength == frame.length() - MBAP_UNIT_OFFSET;
}

bool IsDeviceIdResponse(const ResponseFrame &frame)
{
   return frame.length() >= FUNCTION_OFFSET + 2 + FIXED_PART_LENGTH && frame.at(FUNCTION_OFFSET) == FUNCTION_ENCAPSULATED_INTERFACE &&
          frame.at(FUNCTION_OFFSET + 1) == MEI_READ_DEVICE_ID;
}

void FillResponse(const ResponseFrame &frame, modbus_device_id_response_t *dest)
{
   int fixed = FUNCTION_OFFSET + 3; // function, MEI type, read code
   dest->conformity_level = frame.at(fixed);
   dest->more_follows = frame.at(fixed + 1);
   dest->next_object_id = frame.at(fixed + 2);
   dest->object_count = frame.at(fixed + 3);
   int objectsOffset = fixed + 4;
   size_t objectBytes = static_cast<size_t>(frame.length() - objectsOffset);
   memset(dest->objects, 0, sizeof(dest->objects));
   memcpy(dest->objects, frame.from(objectsOffset), objectBytes);
}
} // namespace

int modbus_read_device_id(modbus_t *ctx, int read_device_id_code, int object_id, modbus_device_id_response_t *dest)
{
   if (ctx == nullptr || dest == nullptr || read_device_id_code < MODBUS_READ_DEVICE_ID_BASIC ||
       read_device_id_code > MODBUS_READ_DEVICE_ID_SPECIFIC)
   {
      errno = EINVAL;
      return -1;
   }
   uint8_t unit = static_cast<uint8_t>(modbus_get_slave(ctx));
   uint8_t request[] = { unit, FUNCTION_ENCAPSULATED_INTERFACE, MEI_READ_DEVICE_ID,
                         static_cast<uint8_t>(read_device_id_code), static_cast<uint8_t>(object_id) };
   if (modbus_send_raw_request(ctx, request, sizeof(request)) < 0)
      return -1;

   ResponseFrame frame(ctx);
   if (!ReceiveResponse(frame))
      return -1;
   if (!AnswersRequestTo(frame, unit))
   {
      errno = EMBBADDATA;
      return -1;
   }
   int exceptionError;
   if (IsExceptionResponse(frame, &exceptionError))
   {
      errno = exceptionError;
      return -1;
   }
   if (!IsDeviceIdResponse(frame))
   {
      errno = EMBBADDATA;
      return -1;
   }
   FillResponse(frame, dest);
   return dest->object_count;
}
