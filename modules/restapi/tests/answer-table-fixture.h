// Object change tests whose refusals stand in one table: each row a request
// with the status and error reason it must get, an empty reason meaning no
// body at all.
#pragma once

#include "object-change-fixture.h"

#include <string>

struct AnswerCase
{
   const ApiUser &user;
   const char *method;
   std::string path;
   std::string body;
   int status;
   std::string reason;
};

class AnswerTableTest : public ObjectChangeTest
{
 protected:
   template <size_t N> static void ExpectAnswers(const AnswerCase (&cases)[N])
   {
      for (const AnswerCase &c : cases)
      {
         ApiReply reply = Request(c.user, c.method, c.path, c.body);
         std::string request = std::string(c.method) + " " + c.path + " " + c.body;
         EXPECT_EQ(reply.status, c.status) << request;
         EXPECT_EQ(Reason(reply), c.reason) << request;
         if (c.reason.empty())
         {
            EXPECT_TRUE(reply.body.empty()) << request << ": " << reply.body;
         }
      }
   }
};
