// The SQL table driver: each message inserted into a table of an outside database through
// the database library, the recipient and the text bound to the statement's two parameters
// and cut to their configured lengths in whole characters.
#include "ncd-library.h"

#include <ovconfig.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovstring.h>

#include <cstring>
#include <string>

#define SQLTABLE_DEBUG_TAG L"ncd.sqltable"

namespace
{
// The first characters of a UTF-8 text, a character kept whole with its
// continuation bytes.
std::string CutToCharacters(const char *text, int count)
{
   std::string out;
   int characters = 0;
   for (const char *c = text; *c != 0; c++)
   {
      bool starts = (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
      if (starts && ++characters > count)
         break;
      out.push_back(*c);
   }
   return out;
}

class SQLTableDriver : public NCDriver
{
   wchar_t m_driverName[260] = L"sqlite.ddr";
   wchar_t m_database[256] = L"orvane";
   wchar_t m_login[64] = L"orvane";
   wchar_t m_password[64] = L"";
   wchar_t m_server[260] = L"localhost";
   wchar_t m_schema[256] = L"";
   int32_t m_maxNumberLength = 32;
   int32_t m_maxMessageLength = 255;
   wchar_t m_query[1024] = L"";
   db_driver_t *m_driver = nullptr;
   db_handle_t *m_connection = nullptr;

   bool connect()
   {
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      m_connection = DBConnect(m_driver, m_server, m_database, m_login, m_password, (m_schema[0] != 0) ? m_schema : nullptr, errorText);
      if (m_connection == nullptr)
         ovlog_debug_tag(SQLTABLE_DEBUG_TAG, 1, L"Unable to connect to database %ls@%ls as %ls: %ls", m_database, m_server, m_login, errorText);
      return m_connection != nullptr;
   }

 public:
   ~SQLTableDriver() override
   {
      if (m_connection != nullptr)
         DBDisconnect(m_connection);
      if (m_driver != nullptr)
         DBUnloadDriver(m_driver);
   }

   bool configure(Config *config)
   {
      OV_CFG_TEMPLATE rows[] = {{L"DBDriver", CT_STRING, 260, 0, m_driverName, nullptr},
                                {L"DBName", CT_STRING, 256, 0, m_database, nullptr},
                                {L"DBLogin", CT_STRING, 64, 0, m_login, nullptr},
                                {L"DBPassword", CT_STRING, 64, 0, m_password, nullptr},
                                {L"DBServer", CT_STRING, 260, 0, m_server, nullptr},
                                {L"DBSchema", CT_STRING, 256, 0, m_schema, nullptr},
                                {L"MaxNumberLength", CT_LONG, 0, 0, &m_maxNumberLength, nullptr},
                                {L"MaxMessageLength", CT_LONG, 0, 0, &m_maxMessageLength, nullptr},
                                {L"QueryTemplate", CT_STRING, 1024, 0, m_query, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      if (!config->parseTemplate(L"SqlTable", rows))
         return false;
      m_driver = DBLoadDriver(m_driverName, nullptr, nullptr, nullptr);
      if (m_driver == nullptr)
      {
         ovlog_debug_tag(SQLTABLE_DEBUG_TAG, 1, L"Unable to load and initialize database driver \"%ls\"", m_driverName);
         return false;
      }
      wchar_t plain[64];
      DecryptPasswordW(m_login, m_password, plain, 64);
      memcpy(m_password, plain, sizeof(plain));
      connect();
      return true;
   }

   int send(const NCMessage &message) override
   {
      if (m_connection == nullptr && !connect())
         return -1;
      db_statement_t *statement = DBPrepare(m_connection, m_query);
      if (statement == nullptr)
         return -1;
      std::string recipient = (message.recipient != nullptr) ? CutToCharacters(message.recipient, m_maxNumberLength) : std::string();
      std::string text = (message.body != nullptr) ? CutToCharacters(message.body, m_maxMessageLength) : std::string();
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, (message.recipient != nullptr) ? &recipient[0] : nullptr, DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, (message.body != nullptr) ? &text[0] : nullptr, DB_BIND_STATIC);
      bool executed = DBExecute(statement);
      DBFreeStatement(statement);
      if (!executed)
      {
         ovlog_debug_tag(SQLTABLE_DEBUG_TAG, 1, L"Cannot execute");
         return -1;
      }
      ovlog_debug_tag(SQLTABLE_DEBUG_TAG, 8, L"sent sms '%hs' to %hs", text.c_str(), recipient.c_str());
      return 0;
   }

   bool checkHealth() override { return true; }
};

NCDriver *CreateSQLTableDriver(Config *config)
{
   auto driver = new SQLTableDriver();
   if (driver->configure(config))
      return driver;
   delete driver;
   return nullptr;
}
} // namespace

NCD_DEFINE_LIBRARY("SQLTable", nullptr, CreateSQLTableDriver)
