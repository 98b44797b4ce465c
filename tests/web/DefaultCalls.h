#pragma once

// What most tests want of a download's result.

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "web/CatalogueDownload.h"
#include "web/ZOVM_Request.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

// Nothing when the download was saved or cancelled, else its report.
inline std::optional<std::string> ReportOf(const DownloadResult& result)
{
    if (result.end == DownloadEnd::Failed)
        return result.report;
    return std::nullopt;
}
