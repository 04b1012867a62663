// Message dumps keep secrets out: every field of the field table whose name
// says it carries a token, key, password or secret, and the secrets that
// travel under other names, is masked in the dump of a message, whole or in
// wire form, so that a new such field cannot be added unmasked.
#include <gtest/gtest.h>
#include "ovcp-codes.h"
#include "ovcp-dump.h"
#include "ovcp-fields.h"

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace
{
// Words of a field name that mark a secret.
const std::set<std::string> SECRET_WORDS = {"TOKEN", "TOKENS", "KEY", "PASSWORD", "PASSWD", "SECRET", "PASSPHRASE",
                                            "CHALLENGE", "SIGNATURE", "CREDENTIAL", "CREDENTIALS", "PIN", "OTP", "COMMUNITY"};

// Named like secrets, holding none: facts about a secret, counts, flags and names.
const std::map<std::string, const char *> NOT_SECRET = {
    {"VID_TOKEN_ID", "the identifier of a token in listings, not the token"},
    {"VID_TOKEN_PERSISTENT", "a flag of a token"},
    {"VID_TOKEN_SINGLE_USE", "a flag of a token"},
    {"VID_TOKEN_VALIDITY_TIME", "a token's lifetime"},
    {"VID_TOKENS_USED", "a count of AI model tokens"},
    {"VID_DAILY_TOKEN_BUDGET", "a count of AI model tokens"},
    {"VID_PASSWORD_IS_SET", "whether a password is set"},
    {"VID_PASSWORD_IS_VALID", "the outcome of a password check"},
    {"VID_MIN_PASSWORD_LENGTH", "a policy value"},
    {"VID_LAST_PASSWORD_CHANGE", "a time"},
    {"VID_USE_X509_KEY_FORMAT", "a flag of the key exchange"},
    {"VID_INCLUDE_PUBLIC_KEY", "a flag of the request"},
    {"VID_SSH_KEY_COUNT", "a count"},
    {"VID_PSTORAGE_KEY", "the name of a persistent storage entry"},
};

// Secrets whose field names do not say so.
const std::set<std::string> SECRETS_UNDER_OTHER_NAMES = {
    "VID_SNMP_AUTH_OBJECT",     // the community of SNMP v1 and v2c
    "VID_ALT_SNMP_AUTH_OBJECT", // the same for traps
    "VID_2FA_RESPONSE",         // a one-time code, good for its whole window
    "VID_2FA_QR_TEXT",          // the enrolment's secret
    "VID_CONFIG_FILE",          // an agent configuration, with its secrets
};

// The field table as the header defines it: name to identifier.
std::map<std::string, uint32_t> FieldTable()
{
   std::ifstream header(OVCP_FIELDS_HEADER);
   std::stringstream text;
   text << header.rdbuf();
   std::string content = text.str();
   std::map<std::string, uint32_t> fields;
   std::regex define(R"(#define\s+(VID_[A-Z0-9_]+)\s+(0x[0-9A-Fa-f]+|[0-9]+)\b)");
   for (std::sregex_iterator it(content.begin(), content.end(), define), end; it != end; ++it)
      fields[(*it)[1]] = static_cast<uint32_t>(std::stoul((*it)[2], nullptr, 0));
   return fields;
}

bool NamedAsSecret(const std::string &name)
{
   std::stringstream words(name.substr(4));
   std::string word;
   while (std::getline(words, word, '_'))
   {
      if (SECRET_WORDS.count(word) != 0)
         return true;
   }
   return false;
}

std::string Narrow(const String &text)
{
   std::wstring wide(text.cstr());
   return std::string(wide.begin(), wide.end());
}

std::string SecretValue(uint32_t id)
{
   return "dumped-secret-" + std::to_string(id);
}
} // namespace

TEST(OVCPDump, EveryFieldThatCarriesASecretIsMasked)
{
   std::map<std::string, uint32_t> table = FieldTable();
   ASSERT_GT(table.size(), 500u) << "the field table was not read from " << OVCP_FIELDS_HEADER;
   std::map<std::string, uint32_t> secrets;
   for (const auto &[name, id] : table)
   {
      if ((NamedAsSecret(name) && (NOT_SECRET.count(name) == 0)) || (SECRETS_UNDER_OTHER_NAMES.count(name) != 0))
         secrets[name] = id;
   }
   for (const std::string &name : SECRETS_UNDER_OTHER_NAMES)
      EXPECT_EQ(table.count(name), 1u) << name << " is no longer in the table";
   for (const auto &[name, reason] : NOT_SECRET)
      EXPECT_EQ(table.count(name), 1u) << name << " (" << reason << ") is no longer in the table";

   OVCPMessage reply(CMD_REQUEST_COMPLETED, 7);
   for (const auto &[name, id] : secrets)
   {
      EXPECT_TRUE(OVCPIsMaskedDumpField(id)) << name << " (" << id << ") carries a secret and is not masked";
      reply.setFieldFromUtf8String(id, SecretValue(id).c_str());
   }
   reply.setFieldFromUtf8String(VID_MESSAGE, "shown-text");
   OVCP_MESSAGE *compressed = reply.serialize(true);
   ASSERT_NE(ntohs(compressed->flags) & MF_COMPRESSED, 0);
   for (const std::string &dump : {Narrow(OVCPDumpMessage(reply)), Narrow(OVCPDumpMessage(compressed, OVCP_VERSION))})
   {
      EXPECT_NE(dump.find("shown-text"), std::string::npos) << dump;
      for (const auto &[name, id] : secrets)
         EXPECT_EQ(dump.find(SecretValue(id)), std::string::npos) << name << " shown in\n" << dump;
   }
   MemFree(compressed);
}
