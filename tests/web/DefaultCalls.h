#pragma once

// The web layer's calls with default limits, as most tests and benchmarks
// make them: the program itself always passes its own.

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "web/CatalogueDownload.h"
#include "web/ZOVM_Request.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

// FetchUrl for answers up to 2 GiB, without telling how the answer came.
inline VFile FetchUrl(const char* url)
{
    AnswerState state = AnswerState::Whole;
    int64_t received = 0;
    FetchOptions options;
    options.maxAnswerBytes = INT32_MAX;
    return FetchUrl(url, options, state, received);
}

// Nothing when the download was saved or cancelled, else its report.
inline std::optional<std::string> ReportOf(const DownloadResult& result)
{
    if (result.end == DownloadEnd::Failed)
        return result.report;
    return std::nullopt;
}

inline std::optional<std::string> DownloadSystems(CSystem_List& systems, const std::string& baseAddress,
                                                  const char* fileName = "systems.dat")
{
    return ReportOf(DownloadSystems(systems, baseAddress, fileName, DownloadOptions{}));
}

inline std::optional<std::string> DownloadPlanets(CPlanet_List& planets, const std::string& baseAddress,
                                                  const char* fileName = "planets.dat")
{
    return ReportOf(DownloadPlanets(planets, baseAddress, fileName, DownloadOptions{}));
}
