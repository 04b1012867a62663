// The SSH key store on a database made by the creation script (SQLite and
// PostgreSQL), with keys made by ssh-keygen: the import check over each key
// type and the ways a key text goes wrong, generated keys read back by
// ssh-keygen, names, and the private keys' stored form.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "temp-folder.h"
#include "wait-until.h"

#include <ovcore-comm-ssh-keys.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-server.h>

#include <ovbase64.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace
{
std::string ReadFile(const std::string &path)
{
   std::ifstream file(path);
   std::stringstream text;
   text << file.rdbuf();
   return text.str();
}

void WriteFile(const std::string &path, const std::string &text)
{
   std::ofstream(path) << text;
}

// "type base64" of a public key line, without its comment.
std::string TypeAndBlob(const std::string &line)
{
   size_t second = line.find(' ', line.find(' ') + 1);
   std::string result = line.substr(0, second);
   return result.substr(0, result.find('\n'));
}

// The private key file ssh-keygen writes for the arguments.
std::string MakeKey(const TempFolder &folder, const std::string &arguments, std::string *publicLine)
{
   static int counter = 0;
   std::string path = folder.path() + "/key" + std::to_string(++counter);
   std::string command = "ssh-keygen -q -C test " + arguments + " -f " + path + " >/dev/null 2>&1";
   EXPECT_EQ(std::system(command.c_str()), 0) << command;
   *publicLine = ReadFile(path + ".pub");
   return ReadFile(path);
}

// Re-encodes the Base64 body after changing the decoded bytes.
std::string ChangeBody(const std::string &text, const std::function<void(std::vector<uint8_t> &)> &change)
{
   size_t begin = text.find('\n') + 1;
   size_t end = text.rfind("-----END");
   std::string body;
   for (size_t i = begin; i < end; i++)
      if (text[i] != '\n')
         body += text[i];
   std::vector<uint8_t> bytes;
   Base64Decode(body.c_str(), &bytes);
   change(bytes);
   char *encoded = Base64Encode(bytes.data(), bytes.size());
   std::string result = text.substr(0, begin) + encoded + "\n" + text.substr(end);
   MemFree(encoded);
   return result;
}

void ReplaceBytes(std::vector<uint8_t> &bytes, const std::string &from, const std::string &to)
{
   std::string text(bytes.begin(), bytes.end());
   size_t at = text.find(from);
   ASSERT_NE(at, std::string::npos);
   std::copy(to.begin(), to.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
}

class SshKeyStore : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      if (g_mainThreadPool == nullptr)
         g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   }
   void SetUp() override { ClearTables({L"ssh_keys"}); }

   static std::wstring storedPrivateKey(uint32_t id)
   {
      std::wstring query = L"SELECT private_key FROM ssh_keys WHERE id=" + std::to_wstring(id);
      std::wstring value;
      WaitUntil([&] { return (value = QueryValue(query.c_str())) != L"<none>"; });
      return value;
   }

   TempFolder folder{"ovsshkeys"};
};

TEST_F(SshKeyStore, KeysOfEveryTypeAreImportedWithTheirPublicKey)
{
   for (const char *arguments :
        {"-t rsa -b 2048 -N ''", "-t ed25519 -N ''", "-t ecdsa -b 256 -N ''", "-t ecdsa -b 384 -N ''", "-t ecdsa -b 521 -N ''"})
   {
      std::string publicLine;
      std::string text = MakeKey(folder, arguments, &publicLine);
      uint32_t id = 0;
      ASSERT_EQ(CreateOrEditSshKey(0, L"imported", text.c_str(), &id), static_cast<uint32_t>(RCC_SUCCESS)) << arguments;
      std::shared_ptr<SshKeyPair> key = FindSshKey(id);
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(key->publicKey, TypeAndBlob(publicLine) + " imported") << arguments;
      EXPECT_EQ(key->privateKey + "\n", text) << arguments;
   }
}

TEST_F(SshKeyStore, KeyTextsThatAreNotPlainOpenSshKeysAreRefused)
{
   std::string publicLine;
   std::string plain = MakeKey(folder, "-t ecdsa -b 256 -N ''", &publicLine);
   std::string encrypted = MakeKey(folder, "-t ed25519 -N secret", &publicLine);
   std::string blankLine = plain;
   blankLine.insert(blankLine.find('\n', blankLine.find('\n') + 1) + 1, "\n");
   struct
   {
      const char *name;
      std::string text;
   } cases[] = {
       {"encrypted with a pass phrase", encrypted},
       {"blank line in the body", blankLine},
       {"curve of the public key not its type's",
        ChangeBody(plain, [](std::vector<uint8_t> &bytes)
                   { ReplaceBytes(bytes, std::string("\0\0\0\x08nistp256", 12), std::string("\0\0\0\x08nistp384", 12)); })},
       {"padding changed", ChangeBody(plain, [](std::vector<uint8_t> &bytes) { bytes.back() ^= 0x55; })},
       {"PEM key of another format", "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----"},
       {"too long", std::string(16385, 'A')},
   };
   for (const auto &c : cases)
   {
      uint32_t id = 0;
      EXPECT_EQ(CreateOrEditSshKey(0, L"bad", c.text.c_str(), &id), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << c.name;
   }
}

TEST_F(SshKeyStore, CarriageReturnsAndSurroundingBlanksAreDroppedOnImport)
{
   std::string publicLine;
   std::string text = MakeKey(folder, "-t ed25519 -N ''", &publicLine);
   std::string crlf = "\r\n  \n";
   for (char c : text)
      crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
   crlf += "\r\n\t\n";
   uint32_t id = 0;
   ASSERT_EQ(CreateOrEditSshKey(0, L"crlf", crlf.c_str(), &id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(FindSshKey(id)->privateKey + "\n", text);
}

TEST_F(SshKeyStore, GeneratedKeyIsReadBackBySshKeygen)
{
   uint32_t id = 0;
   ASSERT_EQ(GenerateSshKey(L"generated", &id), static_cast<uint32_t>(RCC_SUCCESS));
   std::shared_ptr<SshKeyPair> key = FindSshKey(id);
   ASSERT_NE(key, nullptr);
   std::istringstream lines(key->privateKey);
   std::string line;
   while (std::getline(lines, line))
      EXPECT_LE(line.size(), 64u) << "PEM bodies wrap at 64 columns";
   std::string path = folder.path() + "/generated";
   WriteFile(path, key->privateKey + "\n");
   chmod(path.c_str(), 0600);
   ASSERT_EQ(std::system(("ssh-keygen -y -f " + path + " > " + path + ".pub 2>/dev/null").c_str()), 0);
   EXPECT_EQ(TypeAndBlob(ReadFile(path + ".pub")), TypeAndBlob(key->publicKey));
   EXPECT_EQ(key->publicKey.substr(key->publicKey.rfind(' ')), " generated");
}

TEST_F(SshKeyStore, NamesMustBeShortAndNotBlank)
{
   uint32_t id = 0;
   std::string publicLine;
   std::string text = MakeKey(folder, "-t ed25519 -N ''", &publicLine);
   EXPECT_EQ(CreateOrEditSshKey(0, std::wstring(254, L'n').c_str(), text.c_str(), &id), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(CreateOrEditSshKey(0, std::wstring(255, L'n').c_str(), text.c_str(), &id), static_cast<uint32_t>(RCC_INVALID_OBJECT_NAME));
   EXPECT_EQ(CreateOrEditSshKey(0, L"   ", text.c_str(), &id), static_cast<uint32_t>(RCC_INVALID_OBJECT_NAME));
   EXPECT_EQ(GenerateSshKey(L"", &id), static_cast<uint32_t>(RCC_INVALID_OBJECT_NAME));
   EXPECT_EQ(CreateOrEditSshKey(0, L"no key", nullptr, &id), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(CreateOrEditSshKey(999999, L"missing", nullptr, &id), static_cast<uint32_t>(RCC_INVALID_SSH_KEY_ID));
}

TEST_F(SshKeyStore, RenamingKeepsTheKeysAndTheirOldName)
{
   std::string publicLine;
   std::string text = MakeKey(folder, "-t ed25519 -N ''", &publicLine);
   uint32_t id = 0;
   ASSERT_EQ(CreateOrEditSshKey(0, L"old", text.c_str(), &id), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t editedId = 0;
   ASSERT_EQ(CreateOrEditSshKey(id, L"new", nullptr, &editedId), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(editedId, id);
   std::shared_ptr<SshKeyPair> key = FindSshKey(id);
   EXPECT_STREQ(key->name.cstr(), L"new");
   EXPECT_EQ(key->publicKey, TypeAndBlob(publicLine) + " old");
   EXPECT_EQ(key->privateKey + "\n", text);
}

TEST_F(SshKeyStore, PrivateKeysAreStoredEncryptedAndPlainRowsStillLoad)
{
   std::string publicLine;
   std::string text = MakeKey(folder, "-t ed25519 -N ''", &publicLine);
   uint32_t id = 0;
   ASSERT_EQ(CreateOrEditSshKey(0, L"sealed", text.c_str(), &id), static_cast<uint32_t>(RCC_SUCCESS));
   std::wstring stored = storedPrivateKey(id);
   EXPECT_EQ(stored.rfind(L"ovenc1:", 0), 0u) << "the private key is not kept in clear";

   ExecuteSQL(L"INSERT INTO ssh_keys (id,name,public_key,private_key) VALUES (900001,'plain','ssh-ed25519 AAAA plain','PLAIN KEY')");
   LoadSshKeys();
   EXPECT_EQ(FindSshKey(id)->privateKey + "\n", text);
   EXPECT_EQ(FindSshKey(900001)->privateKey, "PLAIN KEY");
}

TEST_F(SshKeyStore, DeletedKeyIsGoneFromMapAndTable)
{
   uint32_t id = 0;
   ASSERT_EQ(GenerateSshKey(L"short-lived", &id), static_cast<uint32_t>(RCC_SUCCESS));
   storedPrivateKey(id);
   EXPECT_EQ(DeleteSshKey(id, false, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(FindSshKey(id), nullptr);
   std::wstring query = L"SELECT count(*) FROM ssh_keys WHERE id=" + std::to_wstring(id);
   EXPECT_TRUE(WaitUntil([&] { return QueryValue(query.c_str()) == L"0"; }));
   EXPECT_EQ(DeleteSshKey(id, false, nullptr), static_cast<uint32_t>(RCC_INVALID_SSH_KEY_ID));
}
TEST_F(SshKeyStore, KeyInUseIsDeletedOnlyWithForceAndLeavesItsNodesWithout)
{
   uint32_t id = 0;
   ASSERT_EQ(GenerateSshKey(L"shared", &id), static_cast<uint32_t>(RCC_SUCCESS));
   auto first = Insert(std::make_shared<Node>(L"first", Address(L"10.1.1.1"), 0));
   auto second = Insert(std::make_shared<Node>(L"second", Address(L"10.1.1.2"), 0));
   first->setSshKeyId(id);
   second->setSshKeyId(id);
   std::vector<uint32_t> users;
   EXPECT_EQ(DeleteSshKey(id, false, &users), static_cast<uint32_t>(RCC_SSH_KEY_IN_USE));
   std::sort(users.begin(), users.end());
   EXPECT_EQ(users, (std::vector<uint32_t>{first->getId(), second->getId()}));
   EXPECT_NE(FindSshKey(id), nullptr);
   EXPECT_EQ(DeleteSshKey(id, true, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(first->getSshKeyId(), 0u);
   EXPECT_EQ(second->getSshKeyId(), 0u);
   ResetObjectStore();
}

TEST_F(SshKeyStore, ClientListHoldsEveryKeyInFiveFieldSteps)
{
   uint32_t first = 0, second = 0;
   std::string publicLine;
   std::string text = MakeKey(folder, "-t ed25519 -N ''", &publicLine);
   ASSERT_EQ(CreateOrEditSshKey(0, L"one", text.c_str(), &first), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(CreateOrEditSshKey(0, L"two", text.c_str(), &second), static_cast<uint32_t>(RCC_SUCCESS));
   for (uint32_t id : {first, second})
      storedPrivateKey(id);
   for (bool withPublicKeys : {true, false})
   {
      OVCPMessage msg;
      GetSshKeys(&msg, withPublicKeys);
      ASSERT_GE(msg.getFieldAsUInt32(VID_SSH_KEY_COUNT), 2u);
      std::vector<uint32_t> ids;
      for (uint32_t i = 0; i < msg.getFieldAsUInt32(VID_SSH_KEY_COUNT); i++)
      {
         uint32_t base = VID_LIST_BASE + 5 * i;
         ids.push_back(msg.getFieldAsUInt32(base));
         EXPECT_TRUE(msg.isFieldExist(base + 1));
         EXPECT_EQ(msg.isFieldExist(base + 2), withPublicKeys);
      }
      EXPECT_NE(std::find(ids.begin(), ids.end(), first), ids.end());
      EXPECT_NE(std::find(ids.begin(), ids.end(), second), ids.end());
   }
}
} // namespace
