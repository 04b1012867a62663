// One HTTP request of the web API benchmark outside the load, through
// libcurl: to check that each side answers what is measured before it is
// measured, and to wait for a peer to be ready.
#pragma once

#include <string>
#include <vector>

struct HttpCall
{
   std::string method = "GET";
   std::string url;
   std::vector<std::string> headers;
   std::string body;
};

struct HttpAnswer
{
   long status = 0; // 0 when no answer came
   std::string body;
};

HttpAnswer Call(const HttpCall &call);
// Whether the URL answers 200 within the seconds given.
bool WaitUntilAnswering(const std::string &url, int seconds);
