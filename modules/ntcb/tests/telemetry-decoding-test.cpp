// Telemetry records read from bytes as a field mask lays them out: the
// "NTCB.*" values each field or decoder gives, what marks a value absent,
// the status fields, and a record cut short.
#include <telemetry-record.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// A record of the given fields: each field's number and its bytes, in
// field order.
struct EncodedField
{
   int number;
   std::vector<uint8_t> bytes;
};

// Decode sets complete before returning; failedField stays 0 unless the reader reports a field.
struct Decoded
{
   bool complete;
   int failedField = 0;
   TelemetryRecord record;
};

// Builds a record in memory and runs ReadTelemetryFields on it. A cutAfter of 0 or more keeps only
// that many bytes of the stream, while the mask still announces every field, so the record seems
// to end early.
Decoded Decode(std::vector<EncodedField> fields, int cutAfter = -1)
{
   // The stream carries no field numbers, so the bytes must follow the order of the mask bits,
   // whatever order a case lists its fields in.
   std::sort(fields.begin(), fields.end(), [](const EncodedField &a, const EncodedField &b) { return a.number < b.number; });
   uint8_t mask[FLEX_MASK_SIZE] = {};
   std::vector<uint8_t> stream;
   int fieldCount = 0;
   for (const EncodedField &f : fields)
   {
      // Bits run from the highest of each byte down: field 1 is 0x80 of byte 0, and field 10 is
      // bit 9 % 8 = 1 of byte 9 / 8 = 1, which is 0x40.
      mask[(f.number - 1) / 8] |= 0x80 >> ((f.number - 1) % 8);
      stream.insert(stream.end(), f.bytes.begin(), f.bytes.end());
      // This is the highest field number present, not how many fields the record has.
      fieldCount = std::max(fieldCount, f.number);
   }
   if (cutAfter >= 0)
      stream.resize(cutAfter);
   size_t position = 0;
   // A read is all or nothing: a request past the end returns false and leaves the buffer and the
   // position as they were.
   auto read = [&](uint8_t *buffer, size_t size) {
      if (position + size > stream.size())
         return false;
      memcpy(buffer, stream.data() + position, size);
      position += size;
      return true;
   };
   Decoded d;
   d.complete = ReadTelemetryFields(mask, fieldCount, read, &d.record, &d.failedField, 1);
   // Catches a decoder that takes fewer bytes than its field has, which would shift each field
   // after it. A failed read is exempt because it stops midway.
   EXPECT_TRUE(!d.complete || position == stream.size()) << "every byte of a record is read";
   return d;
}

// Puts the low byte first and drops whatever lies above size bytes: LE(0x3039, 4) gives 39 30 00
// 00.
std::vector<uint8_t> LE(uint64_t v, int size)
{
   std::vector<uint8_t> bytes;
   for (int i = 0; i < size; i++)
      bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
   return bytes;
}

// Copies the bit pattern with memcpy, as reading a float through an integer pointer is undefined
// behaviour. LE then fixes the byte order whatever the host uses.
std::vector<uint8_t> Float(float f)
{
   uint32_t bits;
   memcpy(&bits, &f, 4);
   return LE(bits, 4);
}

struct Case
{
   const char *name;
   std::vector<EncodedField> fields;
   // Only the names listed here are compared; other values in the record are ignored.
   std::map<std::wstring, std::wstring> expected; // an empty text: absent
};
} // namespace

TEST(TelemetryDecoding, FieldsGiveTheirValues)
{
   // Many cases pair a reading with its "unknown" mark. In field 53, bit 15 selects the meaning:
   // 0x8123 is an amount, 0x123 = 291 giving 29.1, while 0x0050 is a level of 80 and 0xFFFF gives
   // neither. The controller flags 0x1D are binary 11101: bits 0 and 2 are set, bit 1 is clear,
   // and bits 3 and 4 together give mode 3. Where fields 8 and 70 both carry satellites, the 2
   // from the second byte of field 70 is expected.
   const Case cases[] = {
       {"signal level", {{7, {10}}}, {{L"NTCB.GSM.SignalLevel", L"-93"}}},
       {"signal level out of range", {{7, {40}}}, {{L"NTCB.GSM.SignalLevel", L"0"}}},
       {"CAN fuel amount", {{53, LE(0x8123, 2)}}, {{L"NTCB.CAN.FuelAmount", L"29.1"}, {L"NTCB.CAN.FuelLevel", L""}}},
       {"CAN fuel level", {{53, LE(0x0050, 2)}}, {{L"NTCB.CAN.FuelLevel", L"80"}, {L"NTCB.CAN.FuelAmount", L""}}},
       {"CAN fuel unknown", {{53, LE(0xFFFF, 2)}}, {{L"NTCB.CAN.FuelLevel", L""}, {L"NTCB.CAN.FuelAmount", L""}}},
       {"fuel consumption", {{173, LE(0x3039, 4)}}, {{L"NTCB.FuelConsumption.Total", L"123.45"}}},
       {"fuel consumption unknown", {{173, LE(0xFFFFFFFF, 4)}}, {{L"NTCB.FuelConsumption.Total", L""}}},
       {"flow with bit 15 set", {{175, LE(0x8001, 2)}, {177, LE(123, 2)}},
        {{L"NTCB.FuelConsumption.CurrentFlow", L""}, {L"NTCB.FuelConsumption.SupplyFlow", L"12.3"}}},
       {"wheel without temperature", {{94, {1, 25, 0x80, 0, 9, 9}}},
        {{L"NTCB.Wheel1.Pressure", L"2.5"}, {L"NTCB.Wheel1.Temperature", L""}, {L"NTCB.Wheel0.Pressure", L""}}},
       {"flags of the controller", {{4, {0x1D}}},
        {{L"NTCB.Controller.TestMode", L"1"}, {L"NTCB.Controller.AlarmNotification", L"0"}, {L"NTCB.Controller.Alarm", L"1"},
         {L"NTCB.Controller.Mode", L"3"}, {L"NTCB.Accelerometer.Calibration", L"0"}}},
       {"second SIM", {{5, {0x10}}}, {{L"NTCB.GSM.ActiveSIM", L"2"}, {L"NTCB.GSM.Status", L"0"}}},
       {"satellites of field 70 after field 8", {{8, {0x1F}}, {70, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {{L"NTCB.GPS.Satellites", L"2"}, {L"NTCB.GPS.Status", L"1"}, {L"NTCB.QZSS.Satellites", L"8"}}},
       {"digital inputs 17 to 24", {{126, {0x81}}}, {{L"NTCB.DigitalInput17.State", L"1"}, {L"NTCB.DigitalInput24.State", L"1"},
                                                    {L"NTCB.DigitalInput18.State", L"0"}}},
       {"fuel sensor with temperature", {{84, {0x39, 0x30, 0xFB}}}, {{L"NTCB.FuelSensor7.Amount", L"1234.5"}, {L"NTCB.FuelSensor7.Temperature", L"-5"}}},
       {"fuel sensor without reading", {{84, {0xFF, 0xFF, 0x10}}}, {{L"NTCB.FuelSensor7.Amount", L""}, {L"NTCB.FuelSensor7.Temperature", L""}}},
       {"tilt", {{140, {10}}, {141, {0xFE, 3}}}, {{L"NTCB.InternalTiltSensor.Angle", L"2.50"}, {L"NTCB.InternalTiltSensor.Pitch", L"-2"},
                                                  {L"NTCB.InternalTiltSensor.Roll", L"4.5"}}},
       {"high-precision temperature", {{163, LE(static_cast<uint16_t>(-50), 2)}, {164, LE(0x8000, 2)}},
        {{L"NTCB.HighPrecisionTemperature1", L"-2.50"}, {L"NTCB.HighPrecisionTemperature2", L""}}},
       {"humidity", {{167, {81}}, {168, {255}}}, {{L"NTCB.HighPrecisionHumidity1", L"40.5"}, {L"NTCB.HighPrecisionHumidity2", L""}}},
       {"security state", {{201, LE(0x8101, 2)}},
        {{L"NTCB.CAN.SecurityState.Ignition", L"1"}, {L"NTCB.CAN.SecurityState.DriverDoorOpen", L"1"},
         {L"NTCB.CAN.SecurityState.HeaterRunning", L"1"}, {L"NTCB.CAN.SecurityState.Brakes", L"0"}}},
       {"safety state", {{203, LE(0xC1000001, 4)}},
        {{L"NTCB.CAN.SafetyState.STOP", L"1"}, {L"NTCB.CAN.SafetyState.ReadyToDrive", L"1"},
         {L"NTCB.CAN.SafetyState.DriverSeatBelt", L"1"}, {L"NTCB.CAN.SafetyState.PassengerSeatBelt", L"1"}}},
       {"diagnostics", {{204, {0x80, 0x39, 0x30, 0, 0}}},
        {{L"NTCB.CAN.Diagnostics.BlinkingProtectionIndicator", L"1"}, {L"NTCB.CAN.Diagnostics.TroubleCode", L"12345"}}},
       {"cell", {{77, [] {
                     // The field takes 37 bytes, and the zeros fill it up so that Decode finds the
                     // whole stream read.
                     std::vector<uint8_t> b(37, 0);
                     // Bytes 0 and 1 make 0x3039 = 12345, the cell. Byte 10 is signed: 0xA0 is 160
                     // - 256 = -96.
                     b[0] = 0x39, b[1] = 0x30, b[6] = 250, b[10] = 0xA0;
                     return b;
                  }()}},
        {{L"NTCB.LBS.CellID", L"12345"}, {L"NTCB.LBS.CountryCode", L"250"}, {L"NTCB.LBS.SignalLevel", L"-96"}}},
       {"parameters of their own, and a byte string read only", {{13, Float(12.5f)}, {71, {0xAB, 0xCD}}, {56, {0xF6}}, {253, LE(5, 8)}},
        {{L"NTCB.Speed", L"12.500000"}, {L"NTCB.CAN.CoolantTemperature", L"-10"}}},
   };
   for (const Case &c : cases)
   {
      Decoded d = Decode(c.fields);
      // A record that fails to decode ends the whole test, so the cases after it do not run.
      ASSERT_TRUE(d.complete) << c.name;
      for (const auto &[name, text] : c.expected)
      {
         // Looking up with find leaves the map unchanged, where operator[] would insert the
         // missing name and hide its absence.
         auto found = d.record.values.find(name);
         if (text.empty())
            EXPECT_EQ(found, d.record.values.end()) << c.name << ": " << testing::PrintToString(name) << " is absent";
         else if (found == d.record.values.end())
            ADD_FAILURE() << c.name << ": " << testing::PrintToString(name) << " missing";
         else
            EXPECT_EQ(found->second, text) << c.name << ": " << testing::PrintToString(name);
      }
   }
}

TEST(TelemetryDecoding, StatusFieldsAndACutRecord)
{
   // Coordinates are signed counts of 1/600000 degree: -30 * 600000 = -18000000, and the cast to
   // uint32_t keeps its two's complement bits for LE. The times of fields 3 and 9 differ by 600
   // seconds, so a mix-up of the two would show.
   Decoded d = Decode({{3, LE(1767225600, 4)}, {9, LE(1767225000, 4)}, {10, LE(static_cast<uint32_t>(-30 * 600000), 4)},
                       {11, LE(600000, 4)}, {12, LE(1234, 4)}, {13, Float(42.5f)}, {14, LE(270, 2)}});
   ASSERT_TRUE(d.complete);
   EXPECT_EQ(d.record.timestamp, 1767225600);
   // Field 3 supplies both the record's timestamp and its status timestamp.
   EXPECT_EQ(d.record.statusTimestamp, 1767225600);
   EXPECT_EQ(d.record.locationTimestamp, 1767225000);
   EXPECT_TRUE(d.record.hasLocation);
   EXPECT_DOUBLE_EQ(d.record.latitude, -30.0) << "30 degrees south";
   EXPECT_DOUBLE_EQ(d.record.longitude, 1.0);
   EXPECT_EQ(d.record.altitude, 123) << "decimetres, divided as integers";
   EXPECT_FLOAT_EQ(d.record.speed, 42.5f);
   EXPECT_EQ(d.record.direction, 270);
   EXPECT_EQ(d.record.values.at(L"NTCB.GPS.LastValidLocationTimestamp"), L"1767225000");
   // Speed is given twice, as the record's own member and as a named value.
   EXPECT_EQ(d.record.values.count(L"NTCB.Speed"), 1u);

   // With neither field 3 nor coordinates, the record keeps a zero timestamp and reports no
   // location.
   Decoded without = Decode({{13, Float(1)}});
   EXPECT_EQ(without.record.timestamp, 0) << "the reception time stays for the caller's";
   EXPECT_FALSE(without.record.hasLocation);

   // The cut leaves the 4 bytes of field 3 and 30 of the 48 bytes of field 97. The failure must
   // name field 97, where the data ran out, and not field 200, which is never reached.
   Decoded cut = Decode({{3, LE(1, 4)}, {97, std::vector<uint8_t>(48, 1)}, {200, LE(1, 2)}}, 4 + 30);
   EXPECT_FALSE(cut.complete);
   EXPECT_EQ(cut.failedField, 97);
}
