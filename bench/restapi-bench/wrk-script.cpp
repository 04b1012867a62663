// Writes the Lua file of a case for wrk. The texts go in as long brackets,
// which need no escaping; a text that holds the closing bracket is refused.
#include "wrk-script.h"

#include <fstream>

namespace
{
constexpr const char *OPEN = "[==[";
constexpr const char *CLOSE = "]==]";

bool Quotable(const std::string &text)
{
   return text.find(CLOSE) == std::string::npos;
}

// Lua drops a newline just after an opening long bracket, so none may be first.
std::string Quoted(const std::string &text)
{
   return std::string(OPEN) + text + CLOSE;
}
} // namespace

bool WriteWrkScript(const std::string &path, const WrkScript &script)
{
   if (script.requests.empty() || !Quotable(script.method))
      return false;
   std::ofstream out(path);
   out << "local requests = {\n";
   for (const WrkRequest &request : script.requests)
   {
      if (!Quotable(request.path) || !Quotable(request.body) || (!request.body.empty() && request.body[0] == '\n'))
         return false;
      out << "  {" << Quoted(request.path) << ", " << Quoted(request.body) << "},\n";
   }
   out << "}\nlocal headers = {}\n";
   for (const std::string &header : script.headers)
   {
      size_t colon = header.find(':');
      if ((colon == std::string::npos) || !Quotable(header))
         return false;
      size_t value = header.find_first_not_of(' ', colon + 1);
      out << "headers[ " << Quoted(header.substr(0, colon)) << " ] = " << Quoted(header.substr(value == std::string::npos ? header.size() : value))
          << "\n";
   }
   out << "local threads = 0\n"
          "function setup(thread)\n"
          "  thread:set(\"number\", threads)\n"
          "  threads = threads + 1\n"
          "end\n"
          "local request_text\n"
          "function init(args)\n"
          "  local own = requests[(number % #requests) + 1]\n"
          "  local body = own[2] ~= \"\" and own[2] or nil\n"
          "  request_text = wrk.format("
       << Quoted(script.method)
       << ", own[1], headers, body)\n"
          "end\n"
          "function request()\n"
          "  return request_text\n"
          "end\n";
   return out.good();
}
