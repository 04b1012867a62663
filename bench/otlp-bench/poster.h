// The benchmark's client: one thread for each connection, each with a
// libcurl handle of its own that keeps its connection, POSTing its bodies
// one after the other and timing each answer.
#pragma once

#include <string>
#include <vector>

struct PostLoad
{
   std::string url;
   std::vector<std::string> headers;
   std::vector<std::vector<const std::string *>> connections; // the bodies of each, in order
   long expectedStatus = 200;
   long retryStatus = 0; // an answer after which the body is sent again, after a pause; 0: none
};

struct PostResult
{
   int failures = 0;              // answers other than the expected status
   int refused = 0;               // answers of the retry status, each body then sent again
   std::vector<double> latencies; // seconds, of every request
};

PostResult RunPosts(const PostLoad &load);
// The p-th fraction (0.99: the 99th percentile) of the values.
double Percentile(std::vector<double> values, double p);
