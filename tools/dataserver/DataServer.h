#pragma once

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"

#include <httplib.h>

#include <functional>
#include <string>
#include <string_view>

inline constexpr char kDataServerDefaultHost[] = "127.0.0.1";
inline constexpr int kDataServerDefaultPort = 8470;

// The systems answer: "|id|name|description|x|y|" for each system, in list
// order. Line breaks (CR LF) in descriptions go out as backslash + n.
std::string SystemsAnswer(const CSystem_List& systems);
// The planets answer: "|id|x|y|systemId|type|name|description|" for each planet.
std::string PlanetsAnswer(const CPlanet_List& planets);

// plain as a single gzip member whose header carries no flags and no time
// stamp (1F 8B 08 00 00 00 00 00 ...).
std::string GzipMember(std::string_view plain);

// Whether the request's Accept-Encoding asks for gzip.
bool AcceptsGzip(const httplib::Request& request);

// Answers GET path with makeBody()'s text, as one gzip member when the request
// accepts gzip, else plain. makeBody runs for every request.
void ServeAnswer(httplib::Server& server, const std::string& path, std::function<std::string()> makeBody);

// Serves the systems.dat and planets.dat of folder, read afresh for every
// request, at "/useful/systems.php" and "/useful/planets.php".
void ServeCatalogue(httplib::Server& server, const std::string& folder);
