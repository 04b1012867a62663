// OpenSSL's error queue in the log: each entry becomes a debug line, and the queue is emptied
// even when the level filters the lines out.
#include <ovlog.h>
#include <ovopenssl.h>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
std::vector<std::wstring> s_opensslLines;

void CaptureOpenSSLLine(const wchar_t *, const wchar_t *format, va_list args)
{
   wchar_t line[512];
   vswprintf(line, 512, format, args);
   s_opensslLines.emplace_back(line);
}
} // namespace

// Every queued error is written once, and the queue is left empty.
TEST(OpenSSLErrorsTest, WritesAndEmptiesTheQueue)
{
   ERR_clear_error();
   BIO *garbage = BIO_new_mem_buf("-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n", -1);
   EXPECT_EQ(PEM_read_bio_X509(garbage, nullptr, nullptr, nullptr), nullptr);
   BIO_free(garbage);
   ASSERT_NE(ERR_peek_error(), 0u);

   int savedLevel = ovlog_get_debug_level();
   ovlog_set_debug_level(7);
   s_opensslLines.clear();
   ovlog_set_debug_writer(CaptureOpenSSLLine);
   LogOpenSSLErrorStack(7);
   ovlog_set_debug_writer(nullptr);
   ovlog_set_debug_level(savedLevel);

   ASSERT_FALSE(s_opensslLines.empty());
   for (const std::wstring &line : s_opensslLines)
      EXPECT_EQ(line.rfind(L"OpenSSL error: error:", 0), 0u) << std::string(line.begin(), line.end());
   EXPECT_EQ(ERR_peek_error(), 0u);

   // Filtered out, the lines are not written, but the queue is still emptied.
   ERR_raise(ERR_LIB_SSL, ERR_R_MALLOC_FAILURE);
   s_opensslLines.clear();
   ovlog_set_debug_writer(CaptureOpenSSLLine);
   LogOpenSSLErrorStack(9);
   ovlog_set_debug_writer(nullptr);
   EXPECT_TRUE(s_opensslLines.empty());
   EXPECT_EQ(ERR_peek_error(), 0u);
}
