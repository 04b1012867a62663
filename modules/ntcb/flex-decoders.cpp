// The FLEX field decoders: flag bytes into one value per bit, sensor
// readings with their "no reading" markers left out, and scaled numbers in
// the texts the terminals' documentation shows.
#include "flex-fields.h"

#include <cstdarg>
#include <cwchar>

namespace
{

class Decoding
{
 public:
   Decoding(const FlexField &field, const uint8_t *bytes, TelemetryValues *values) : m_field(field), m_bytes(bytes), m_values(values) {}

   void run()
   {
      switch (m_field.decoder)
      {
         case 1:
            bits(m_bytes[0], {{0, L"NTCB.Controller.TestMode"},
                              {1, L"NTCB.Controller.AlarmNotification"},
                              {2, L"NTCB.Controller.Alarm"},
                              {5, L"NTCB.Controller.Evacuation"},
                              {6, L"NTCB.Controller.PowerSavingMode"},
                              {7, L"NTCB.Accelerometer.Calibration"}});
            number(L"NTCB.Controller.Mode", (m_bytes[0] >> 3) & 3);
            break;
         case 2:
            bits(m_bytes[0], {{0, L"NTCB.GSM.Status"},
                              {1, L"NTCB.USB.Status"},
                              {2, L"NTCB.NavReceiver"},
                              {3, L"NTCB.Controller.ClockSync"},
                              {5, L"NTCB.GSM.Registration"},
                              {6, L"NTCB.GSM.Roaming"},
                              {7, L"NTCB.EngineStatus"}});
            number(L"NTCB.GSM.ActiveSIM", (m_bytes[0] & 0x10) ? 2 : 1);
            break;
         case 3:
            number(L"NTCB.GSM.Interference", m_bytes[0] & 3);
            bits(m_bytes[0], {{2, L"NTCB.GNSS.Interference"},
                              {3, L"NTCB.GNSS.ApproximationMode"},
                              {4, L"NTCB.Accelerometer.Status"},
                              {5, L"NTCB.Bluetooth.Status"},
                              {6, L"NTCB.WiFi.Status"}});
            break;
         case 4:
            number(L"NTCB.GSM.SignalLevel", m_bytes[0] < 32 ? 2 * m_bytes[0] - 113 : 0);
            break;
         case 5:
            bits(m_bytes[0], {{0, L"NTCB.GPS.Status"}, {1, L"NTCB.GPS.ValidCoordinates"}});
            number(L"NTCB.GPS.Satellites", m_bytes[0] >> 2);
            break;
         case 6:
            numberedBits(L"NTCB.DigitalInput");
            break;
         case 7:
            numberedBits(L"NTCB.DigitalOutput");
            break;
         case 8:
            fuelAmount();
            break;
         case 9:
            if (fuelAmount())
               number(L"NTCB.FuelSensor" + m_field.textArgument + L".Temperature", static_cast<int8_t>(m_bytes[2]));
            break;
         case 10:
            levelOrAmount(L"NTCB.CAN.FuelLevel", L"NTCB.CAN.FuelAmount");
            break;
         case 11:
            levelOrAmount(L"NTCB.CAN.DEFLevel", L"NTCB.CAN.DEFAmount");
            break;
         case 12:
            if (FlexValue<int16_t>(m_bytes) >= 0)
               number(L"NTCB.CAN.ServiceDistance", 5 * FlexValue<int16_t>(m_bytes));
            break;
         case 13:
            satellites();
            break;
         case 14:
            cell();
            break;
         case 15:
            wheels();
            break;
         case 16:
            bits(m_bytes[0], {{0, L"NTCB.Controller.TamperingSensor"}});
            break;
         case 17:
            store(L"NTCB.InternalTiltSensor.Angle", FlexText(L"%0.02f", m_bytes[0] * 0.25));
            break;
         case 18:
            number(L"NTCB.InternalTiltSensor.Pitch", static_cast<int8_t>(m_bytes[0]));
            store(L"NTCB.InternalTiltSensor.Roll", FlexText(L"%0.1f", static_cast<int8_t>(m_bytes[1]) * 1.5));
            break;
         case 19:
            number(L"NTCB.ExternalTiltSensor.X", m_bytes[0]);
            number(L"NTCB.ExternalTiltSensor.Y", m_bytes[1]);
            number(L"NTCB.ExternalTiltSensor.Z", m_bytes[2]);
            break;
         case 20:
            if (FlexValue<uint16_t>(m_bytes) != 0x8000)
               store(m_field.textArgument, FlexText(L"%0.2f", FlexValue<int16_t>(m_bytes) / 20.0));
            break;
         case 21:
            if (m_bytes[0] != 255)
               store(m_field.textArgument, FlexText(L"%0.1f", m_bytes[0] * 0.5));
            break;
         case 22:
            fuelModes();
            break;
         case 23:
            if (FlexValue<uint32_t>(m_bytes) != 0xFFFFFFFF)
               store(m_field.textArgument, FlexText(L"%u.%02u", FlexValue<uint32_t>(m_bytes) / 100, FlexValue<uint32_t>(m_bytes) % 100));
            break;
         case 24:
            if ((FlexValue<uint16_t>(m_bytes) & 0x8000) == 0)
               store(m_field.textArgument, FlexText(L"%d.%d", FlexValue<uint16_t>(m_bytes) / 10, FlexValue<uint16_t>(m_bytes) % 10));
            break;
         case 25:
            securityState();
            break;
         case 26:
            safetyState();
            break;
         case 27:
            diagnostics();
            break;
         default:
            break;
      }
   }

 private:
   struct Bit
   {
      int bit;
      const wchar_t *name;
   };

   void store(const std::wstring &name, const std::wstring &text) { (*m_values)[name] = text; }
   void number(const std::wstring &name, long long value) { store(name, std::to_wstring(value)); }

   void bits(uint32_t value, std::initializer_list<Bit> names, const std::wstring &prefix = L"")
   {
      for (const Bit &b : names)
         number(prefix + b.name, (value >> b.bit) & 1);
   }

   void numberedBits(const wchar_t *prefix)
   {
      for (int i = 0; i < 8; i++)
         number(prefix + std::to_wstring(m_field.intArgument + i) + L".State", (m_bytes[0] >> i) & 1);
   }

   // False when the sensor has no reading.
   bool fuelAmount()
   {
      uint16_t v = FlexValue<uint16_t>(m_bytes);
      if (v > 65499)
         return false;
      store(L"NTCB.FuelSensor" + m_field.textArgument + L".Amount", FlexText(L"%d.%d", v / 10, v % 10));
      return true;
   }

   void levelOrAmount(const wchar_t *level, const wchar_t *amount)
   {
      uint16_t v = FlexValue<uint16_t>(m_bytes);
      if ((v & 0x7FFF) == 0x7FFF)
         return;
      if ((v & 0x8000) == 0)
         number(level, v);
      else
         store(amount, FlexText(L"%d.%d", (v & 0x7FFF) / 10, (v & 0x7FFF) % 10));
   }

   void satellites()
   {
      const wchar_t *names[] = {L"NTCB.Glonass.Satellites", L"NTCB.GPS.Satellites",    L"NTCB.Galileo.Satellites", L"NTCB.Compass.Satellites",
                                L"NTCB.Beidou.Satellites",  L"NTCB.DORIS.Satellites", L"NTCB.IRNSS.Satellites",   L"NTCB.QZSS.Satellites"};
      for (int i = 0; i < 8; i++)
         number(names[i], m_bytes[i]);
   }

   void cell()
   {
      number(L"NTCB.LBS.CellID", FlexValue<uint32_t>(m_bytes));
      number(L"NTCB.LBS.LocalZoneID", FlexValue<uint16_t>(m_bytes + 4));
      number(L"NTCB.LBS.CountryCode", FlexValue<uint16_t>(m_bytes + 6));
      number(L"NTCB.LBS.NetworkCode", FlexValue<uint16_t>(m_bytes + 8));
      number(L"NTCB.LBS.SignalLevel", static_cast<int8_t>(m_bytes[10]));
   }

   void wheels()
   {
      for (int i = 0; i < m_field.intArgument; i++)
      {
         const uint8_t *group = m_bytes + 3 * i;
         if (group[0] == 0)
            continue;
         std::wstring wheel = L"NTCB.Wheel" + std::to_wstring(group[0]);
         store(wheel + L".Pressure", FlexText(L"%u.%u", group[1] / 10, group[1] % 10));
         if (static_cast<int8_t>(group[2]) != -128)
            number(wheel + L".Temperature", static_cast<int8_t>(group[2]));
      }
   }

   void fuelModes()
   {
      uint16_t v = FlexValue<uint16_t>(m_bytes);
      number(L"NTCB.FuelConsumption.SupplyMode", v & 0xF);
      number(L"NTCB.FuelConsumption.ReturnMode", (v >> 4) & 0xF);
      number(L"NTCB.FuelConsumption.EngineMode", (v >> 8) & 0xF);
      number(L"NTCB.FuelConsumption.SensorPowerStatus", (v >> 12) & 3);
   }

   void securityState()
   {
      bits(FlexValue<uint16_t>(m_bytes),
           {{0, L"Ignition"},       {1, L"AlarmActivated"},    {2, L"LockedFromRemote"}, {3, L"KeyPresent"},
            {4, L"Ignition2"},      {5, L"FrontPassengerDoorOpen"}, {6, L"RearPassengerDoorsOpen"}, {8, L"DriverDoorOpen"},
            {9, L"PassengerDoorsOpen"}, {10, L"HoodOpen"},     {11, L"TrunkOpen"},       {12, L"ParkingBrakes"},
            {13, L"Brakes"},        {14, L"EngineRunning"},    {15, L"HeaterRunning"}},
           L"NTCB.CAN.SecurityState.");
   }

   void safetyState()
   {
      bits(FlexValue<uint32_t>(m_bytes),
           {{0, L"STOP"},          {1, L"OilLevel"},        {2, L"CoolantLevel"},      {3, L"ParkingBrakes"},  {4, L"BatteryCharge"},
            {5, L"Airbags"},       {8, L"CheckEngine"},     {9, L"Lights"},            {10, L"TirePressure"},  {11, L"BrakePads"},
            {12, L"Warning"},      {13, L"ABS"},            {14, L"FuelLevel"},        {15, L"ServiceIndicator"}, {16, L"ESP"},
            {17, L"SparkPlugs"},   {18, L"FAP"},            {19, L"EPC"},              {20, L"PositionLamps"}, {21, L"LowBeam"},
            {22, L"HighBeam"},     {24, L"ReadyToDrive"},   {25, L"CruiseControl"},    {26, L"AutomaticRetarder"},
            {27, L"ManualRetarder"}, {28, L"AirConditioner"}, {30, L"DriverSeatBelt"}, {31, L"PassengerSeatBelt"}},
           L"NTCB.CAN.SafetyState.");
   }

   void diagnostics()
   {
      bits(m_bytes[0],
           {{0, L"SteadyFaultIndicator"}, {1, L"SteadyStopIndicator"}, {2, L"SteadyWarningIndicator"}, {3, L"SteadyProtectionIndicator"},
            {4, L"BlinkingFaultIndicator"}, {5, L"BlinkingStopIndicator"}, {6, L"BlinkingWarningIndicator"},
            {7, L"BlinkingProtectionIndicator"}},
           L"NTCB.CAN.Diagnostics.");
      number(L"NTCB.CAN.Diagnostics.TroubleCode", FlexValue<uint32_t>(m_bytes + 1));
   }

   const FlexField &m_field;
   const uint8_t *m_bytes;
   TelemetryValues *m_values;
};
} // namespace

void DecodeFlexField(const FlexField &field, const uint8_t *bytes, TelemetryValues *values)
{
   Decoding(field, bytes, values).run();
}
