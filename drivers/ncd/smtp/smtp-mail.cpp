// The mail the SMTP driver sends: headers in their fixed order, then the text alone or, for
// Markdown, a multipart/alternative body with the text and its HTML rendering; every line
// ends with CR LF.
#include "smtp-driver.h"

#include <ovmarkdown.h>
#include <ovuuid.h>

#include <ctime>

namespace
{
const char HTML_PROLOGUE[] =
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\"/>\r\n<style>\r\n"
    "body { font-family: sans-serif; font-size: 14px; }\r\n"
    "table { border-collapse: collapse; margin: 8px 0; }\r\n"
    "th, td { border: 1px solid #cccccc; padding: 4px 8px; }\r\n"
    "th { background-color: #f0f0f0; }\r\n"
    "pre { background-color: #f5f5f5; padding: 8px; }\r\n"
    "blockquote { border-left: 3px solid #cccccc; margin-left: 0; padding-left: 10px; color: #555555; }\r\n"
    "</style>\r\n</head>\r\n<body>\r\n";

void Append(ByteStream *mail, const std::string &text)
{
   mail->write(text.data(), text.size());
}

void AppendAlternatives(ByteStream *mail, const char *text, const char *markdown)
{
   uuid_t id;
   _uuid_generate(id);
   char idText[64];
   std::string boundary = std::string("=_Orvane_") + _uuid_to_stringA(id, idText);
   Append(mail, "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n--" + boundary +
                    "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n");
   AppendWithCRLF(mail, text);
   Append(mail, "\r\n--" + boundary + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n");
   Append(mail, HTML_PROLOGUE);
   char *html = MarkdownToHTML(markdown, MARKDOWN_HTML_FULL);
   AppendWithCRLF(mail, html);
   MemFree(html);
   Append(mail, "\r\n</body>\r\n</html>\r\n\r\n--" + boundary + "--\r\n");
}
} // namespace

void SmtpDriver::prepareMail(const NCMessage &message, ByteStream *mail) const
{
   Append(mail, "From: \"" + EncodeHeader(nullptr, m_fromName, 511) + "\" <" + OneLine(m_fromAddr) + ">\r\n");
   Append(mail, std::string("To: <") + message.recipient + ">\r\n");
   Append(mail, EncodeHeader("Subject", message.subject));
   Append(mail, DateHeader(time(nullptr)));
   const char *text = (message.body != nullptr) ? message.body : "";
   if (message.markdownBody == nullptr)
   {
      Append(mail, std::string("MIME-Version: 1.0\r\nContent-Type: text/") + (m_isHtml ? "html" : "plain") +
                       "; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n");
      AppendWithCRLF(mail, text);
      Append(mail, "\r\n");
   }
   else
      AppendAlternatives(mail, text, message.markdownBody);
}
