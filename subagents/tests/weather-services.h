// The weather services' stand-in for the tests: a test CA and a certificate
// for localhost and 127.0.0.1 made with openssl, and weather-services.py
// serving them over HTTPS. The CA is handed to the HTTP client through the
// test routes, so requests keep full certificate checks.
#pragma once

#include "peer-process.h"

#include <temp-folder.h>

#include <ovcurl.h>

#include <curl/curl.h>
#include <jansson.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

// Canned answers: an Open-Meteo forecast around now, with a current block
// ten minutes old, and an ensemble.
inline int64_t Now()
{
   return static_cast<int64_t>(time(nullptr));
}

inline std::string IsoTime(int64_t t)
{
   time_t seconds = static_cast<time_t>(t);
   struct tm utc;
   gmtime_r(&seconds, &utc);
   char text[32];
   strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
   return text;
}

inline std::string HttpDate(int64_t t)
{
   time_t seconds = static_cast<time_t>(t);
   struct tm utc;
   gmtime_r(&seconds, &utc);
   char text[64];
   strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &utc);
   return text;
}

inline std::string OpenMeteoForecast(int64_t now, double temperature)
{
   std::string t0 = std::to_string(now - 3600), t1 = std::to_string(now + 1800), t2 = std::to_string(now + 3600);
   // The hourly times come out of order: the stored points are sorted.
   return "{\"current\":{\"time\":" + std::to_string(now - 600) + ",\"temperature_2m\":" + std::to_string(temperature) +
          ",\"cloud_cover\":40,\"shortwave_radiation\":310.5,\"direct_radiation\":200,\"wind_speed_10m\":12.5,"
          "\"relative_humidity_2m\":71,\"precipitation\":null},"
          "\"hourly\":{\"time\":[" + t2 + "," + t0 + "," + t1 + ",\"bad\"],"
          "\"temperature_2m\":[3,1,2,9],\"cloud_cover\":[30,10,20,9],\"shortwave_radiation\":[0,100,\"x\",9],"
          "\"direct_radiation\":[0,50,25,9],\"wind_speed_10m\":[5,6,7,9],\"relative_humidity_2m\":[80,81,82,9],\"precipitation\":[0.1,0,0.2,9]}}";
}

inline const char OPEN_METEO_ENSEMBLE[] = "{\"hourly\":{\"time\":[1000,2000],"
                                   "\"shortwave_radiation\":[100,200],\"shortwave_radiation_member01\":[300,null],"
                                   "\"shortwave_radiation_member02\":[200,400],\"shortwave_radiationX\":[9999,9999],"
                                   "\"temperature_2m\":[1,null],\"temperature_2m_member01\":\"not an array\"}}";

class WeatherServices
{
   TempFolder m_folder{ "weather-services" };
   std::unique_ptr<PeerProcess> m_peer;
   uint16_t m_port = 0;

   static size_t Collect(char *data, size_t size, size_t count, void *context)
   {
      static_cast<std::string *>(context)->append(data, size * count);
      return size * count;
   }

   bool makeCertificates()
   {
      std::string f = m_folder.path();
      std::ofstream(f + "/server.ext") << "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n";
      std::string quiet = " >/dev/null 2>&1";
      return system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=weather-test-ca -keyout " + f + "/ca.key -out " + f +
                     "/ca.pem" + quiet).c_str()) == 0 &&
             system(("openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout " + f + "/server.key -out " + f + "/server.csr" + quiet)
                       .c_str()) == 0 &&
             system(("openssl x509 -req -in " + f + "/server.csr -CA " + f + "/ca.pem -CAkey " + f + "/ca.key -CAcreateserial -days 2 -extfile " +
                     f + "/server.ext -out " + f + "/server.pem" + quiet).c_str()) == 0;
   }

   std::string request(const std::string &path, const std::string *body)
   {
      CURL *curl = curl_easy_init();
      std::string url = "https://localhost:" + std::to_string(m_port) + path;
      std::string caFile = m_folder.file("ca.pem");
      std::string response;
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
      if (body != nullptr)
         curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
      curl_easy_perform(curl);
      curl_easy_cleanup(curl);
      return response;
   }

 public:
   WeatherServices()
   {
      if (!makeCertificates())
         return;
      m_peer = std::make_unique<PeerProcess>(std::vector<std::string>{ "python3", WEATHER_SERVICES_SCRIPT, m_folder.file("server.pem"),
                                                                        m_folder.file("server.key") });
      m_port = static_cast<uint16_t>(std::stoi("0" + m_peer->readLine()));
      LibCURLTestRoutes routes;
      routes.caFile = m_folder.file("ca.pem");
      SetLibCURLTestRoutes(routes);
   }
   ~WeatherServices() { SetLibCURLTestRoutes(LibCURLTestRoutes()); }

   uint16_t port() const { return m_port; }
   std::string host() const { return "localhost:" + std::to_string(m_port); }

   // What the path answers from now on; headers is a JSON object's text.
   void answer(const std::string &path, int status, const std::string &body, const std::string &headers = "{}", double delay = 0)
   {
      json_t *answer = json_pack("{s:s, s:i, s:s, s:o, s:f}", "path", path.c_str(), "status", status, "body", body.c_str(), "headers",
                                 json_loads(headers.c_str(), 0, nullptr), "delay", delay);
      char *text = json_dumps(answer, 0);
      std::string payload(text);
      free(text);
      json_decref(answer);
      request("/control/answer", &payload);
   }

   // The requests seen so far, a JSON array (new for the caller).
   json_t *requests()
   {
      std::string text = request("/control/requests", nullptr);
      return json_loads(text.c_str(), 0, nullptr);
   }

   // How many requests went to the path.
   int count(const std::string &path)
   {
      json_t *all = requests();
      int n = 0;
      size_t i;
      json_t *r;
      json_array_foreach(all, i, r)
         if (path == json_string_value(json_object_get(r, "path")))
            n++;
      json_decref(all);
      return n;
   }
};
