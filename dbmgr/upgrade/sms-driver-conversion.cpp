// Conversion of the old SMS driver settings into a notification channel's
// driver name and configuration text, by the driver's base file name.
#include "sms-driver-conversion.h"
#include <cwchar>
#include <cwctype>

namespace
{
enum class ConfigurationForm
{
   Separators, // settings separated by ";" become one line each
   SerialPort, // the modem driver's comma-separated port settings
   Agent,      // the agent driver's comma-separated host, port, timeout and secret
   None,       // the channel driver takes no configuration
};

struct KnownDriver
{
   const wchar_t *baseName;
   const wchar_t *channelDriver;
   ConfigurationForm form;
};

const KnownDriver s_knownDrivers[] = {
    {L"anysms", L"AnySMS", ConfigurationForm::Separators},       {L"dbemu", L"SQLTable", ConfigurationForm::None},
    {L"dummy", L"Dummy", ConfigurationForm::None},               {L"generic", L"GSM", ConfigurationForm::SerialPort},
    {L"kannel", L"Kannel", ConfigurationForm::Separators},       {L"mymobile", L"MyMobile", ConfigurationForm::Separators},
    {L"nexmo", L"Nexmo", ConfigurationForm::Separators},         {L"ovagent", L"OVAgent", ConfigurationForm::Agent},
    {L"portech", L"Portech", ConfigurationForm::Separators},     {L"slack", L"Slack", ConfigurationForm::Separators},
    {L"smseagle", L"SMSEagle", ConfigurationForm::Separators},   {L"text2reach", L"Text2Reach", ConfigurationForm::Separators},
    {L"websms", L"WebSMS", ConfigurationForm::Separators},
};

// The position of the last such character in the name, or -1.
ssize_t LastPositionOf(const String &name, wchar_t ch)
{
   ssize_t position = static_cast<ssize_t>(name.length()) - 1;
   while ((position >= 0) && (name.charAt(position) != ch))
      position--;
   return position;
}

// Lower case, without directory (backslashes only) and extension; a shared
// library's name is also cut before its last underscore.
String DriverBaseName(const String &driver)
{
   String name = driver.toLowercase();
   name = name.substring(static_cast<size_t>(LastPositionOf(name, L'\\') + 1));
   ssize_t dot = LastPositionOf(name, L'.');
   if (dot < 0)
      return name;
   bool sharedLibrary = name.substring(static_cast<size_t>(dot + 1)) == L"so";
   name = name.left(static_cast<size_t>(dot));
   if (sharedLibrary)
      name = name.substring(static_cast<size_t>(LastPositionOf(name, L'_') + 1));
   return name;
}

String SeparatedSettings(const String &configuration)
{
   StringBuffer lines(configuration);
   lines.replace(L";", L"\n");
   return lines;
}

// The comma-separated fields of an old configuration, read one after another.
class FieldReader
{
 public:
   explicit FieldReader(const String &text) : m_text(text) {}

   // Moves past the next comma; false when there is none.
   bool next()
   {
      ssize_t comma = m_text.find(L',', m_position);
      if (comma < 0)
         return false;
      m_position = static_cast<size_t>(comma) + 1;
      return true;
   }
   wchar_t first() const { return m_text.charAt(m_position); }
   // Leading blanks and a sign allowed; reading stops at the first other character; no digits give 0.
   int32_t number() const { return static_cast<int32_t>(wcstol(m_text.cstr() + m_position, nullptr, 10)); }
   String untilComma() const
   {
      ssize_t comma = m_text.find(L',', m_position);
      return m_text.substring(m_position, (comma < 0) ? -1 : comma - static_cast<ssize_t>(m_position));
   }
   String rest() const { return m_text.substring(m_position); }

 private:
   const String &m_text;
   size_t m_position = 0;
};

void AppendCharacter(StringBuffer *text, wchar_t ch)
{
   if (ch != 0)
      text->append(ch);
}

// Port, speed, data bits, parity, stop bits, text mode, quotes, block size and
// write delay; the text ends at the first field that is missing or invalid.
String SerialPortSettings(const String &configuration)
{
   StringBuffer text;
   FieldReader field(configuration);
   text.appendFormattedString(L"PortName=%ls\n", field.untilComma().cstr());
   if (!field.next())
      return text;
   int32_t speed = field.number();
   if (speed == 0)
      return text;
   text.appendFormattedString(L"Speed=%d\n", speed);
   if (!field.next())
      return text;
   int32_t dataBits = field.number();
   if ((dataBits < 5) || (dataBits > 8))
      return text;
   text.appendFormattedString(L"DataBits=%d\n", dataBits);
   if (!field.next())
      return text;
   text.append(L"Parity=");
   AppendCharacter(&text, field.first());
   if (!field.next())
      return text;
   text.append(L"\nStopBits=");
   AppendCharacter(&text, field.first());
   if (!field.next())
      return text;
   text.append(L"\nTextMode=");
   text.append((field.first() == L'T') ? L"yes" : (field.first() == L'P') ? L"no" : L"");
   if (!field.next())
      return text;
   text.append(L"\nUseQuotes=");
   text.append((field.first() == L'N') ? L"no" : L"yes");
   if (!field.next())
      return text;
   int32_t blockSize = field.number();
   text.appendFormattedString(L"\nBlockSize=%d\n", ((blockSize >= 1) && (blockSize <= 256)) ? blockSize : 8);
   if (!field.next())
      return text;
   int32_t writeDelay = field.number();
   text.appendFormattedString(L"\nWriteDelay=%d", ((writeDelay >= 1) && (writeDelay <= 10000)) ? writeDelay : 100);
   return text;
}

// The last setting takes the rest of the text, so that a secret holding a
// comma reaches the channel whole.
String AgentSettings(const String &configuration)
{
   static const wchar_t *const names[] = {L"hostname", L"port", L"timeout", L"secret"};
   const size_t last = sizeof(names) / sizeof(names[0]) - 1;
   StringBuffer text;
   FieldReader field(configuration);
   for (size_t i = 0;; i++)
   {
      String value = (i == last) ? field.rest() : field.untilComma();
      text.appendFormattedString(L"%ls=%ls\n", names[i], value.cstr());
      if ((i == last) || !field.next())
         return text;
   }
}
} // namespace

NotificationChannelSettings ConvertSMSDriverConfiguration(const String &driver, const String &configuration)
{
   String baseName = DriverBaseName(driver);
   for (const KnownDriver &known : s_knownDrivers)
   {
      if (baseName != known.baseName)
         continue;
      switch (known.form)
      {
         case ConfigurationForm::Separators:
            return {known.channelDriver, SeparatedSettings(configuration)};
         case ConfigurationForm::SerialPort:
            return {known.channelDriver, SerialPortSettings(configuration)};
         case ConfigurationForm::Agent:
            return {known.channelDriver, AgentSettings(configuration)};
         case ConfigurationForm::None:
            return {known.channelDriver, String()};
      }
   }
   return {baseName, configuration};
}
