#pragma once

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "platform/net/Transfer.h"
#include "web/FormatedRequest.h"
#include "web/ZOVM_Request.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The config.conf key that holds the data server's base address: scheme, host
// and port, no path ("http://localhost:8470").
inline constexpr char DataServerAddressKey[] = "DataServerAddress";
// The config.conf key that sets the largest answer an update accepts, in
// megabytes (MiB) once decoded; 256 when missing.
inline constexpr char MaxAnswerMegabytesKey[] = "MaxAnswerMegabytes";

// Where the data server is looked for when config.conf names none.
std::string DefaultDataServerAddress();
// The base address to use for a configured value: the default when the value
// is missing (null) or empty; trailing slashes are dropped.
std::string DataServerAddress(const char* configured);
// The answer limit in bytes for a configured number of megabytes: the
// default (256 MiB) when the value is missing or not a positive number; at
// most 2047 MiB, since answers are counted in 32 bits.
int64_t MaxAnswerBytes(const char* configured);

inline constexpr char SystemsAddressPath[] = "/useful/systems.php";
inline constexpr char PlanetsAddressPath[] = "/useful/planets.php";

// Told what a download is doing while it runs, on the caller's thread.
class DownloadProgress
{
public:
    virtual ~DownloadProgress() = default;
    // Called several times a second while catalogue ("systems" or "planets")
    // downloads, with the bytes received so far and the total the server
    // announced (-1 when it gave none). Returning false cancels at once.
    virtual bool Update(const char* catalogue, int64_t received, int64_t total) = 0;
};

// The limits of a download's fetch, and who hears how it goes.
struct DownloadOptions : TransferLimits
{
    DownloadProgress* progress = nullptr; // none: the download just runs
    // The validators of the answer the local file holds: when given, an
    // unchanged answer is not sent again.
    Validators known;
};

// How a download ended: its answer's state comes to one of these, and the
// save adds its own failure.
enum class DownloadEnd
{
    Saved,     // the catalogue was downloaded and saved
    Failed,    // report says why; see DownloadSystems for what is kept
    Cancelled, // the file was left as it was and the list read back from it
    // The server's answer is the one the file holds: nothing was fetched and
    // the list is left empty.
    NotModified,
};

struct DownloadResult
{
    DownloadEnd end = DownloadEnd::Saved;
    // "Update of the systems catalogue failed: ..." when end is Failed.
    std::string report;
    // The validators the server sent with the answer.
    Validators validators;
};

// A downloaded text as the catalogue keeps it, so that what is shown is what
// the saved file reads back: bytes 26 (which would end a text-mode read of
// the file) are dropped, then the text is cut to maxLength bytes (the
// catalogue's kMaxNameLength or kMaxDescriptionLength).
std::string StorableText(std::string_view text, std::size_t maxLength);
// The same into a text kept from call to call.
void StorableText(std::string_view text, std::size_t maxLength, std::string& into);

// Adds one system for every five fields of answer (id, name, description, x,
// y), and one planet for every seven (id, x, y, systemId, type, name,
// description), with their texts made storable. Fields after the last whole
// record are ignored.
void AddDownloadedSystems(CSystem_List& systems, const FormatedRequest& answer);
void AddDownloadedPlanets(CPlanet_List& planets, const FormatedRequest& answer);

// A server's text made fit for a one-line report: runs of control bytes and
// spaces become one space, and only the first 200 characters are kept, with
// "..." after them when there were more.
std::string ReportableText(std::string_view text);

// Clears systems, downloads the systems catalogue from baseAddress and adds
// one system for every five fields (id, name, description, x, y), then saves
// the list to fileName in the server's order. When the answer cannot be used
// (no answer or one cut short, not a field list, no whole record, refused as
// too large, unreadable, or cancelled), fileName is left as it was and
// systems is read back from it. A save that fails is reported too; the
// downloaded records then stay in the list.
DownloadResult DownloadSystems(CSystem_List& systems, const std::string& baseAddress, const char* fileName,
                               const DownloadOptions& options);

// The same for planets: seven fields a planet (id, x, y, systemId, type, name,
// description), saved to fileName; "Update of the planets catalogue failed: ...".
DownloadResult DownloadPlanets(CPlanet_List& planets, const std::string& baseAddress, const char* fileName,
                               const DownloadOptions& options);

// The steps of a download, for a caller that decides between them: the fetch
// fills an emptied list with the answer's records and saves nothing; an
// answer that cannot be used, a cancel and a 304 leave the list empty. The
// save then writes the filled list to fileName.
DownloadResult FetchSystems(CSystem_List& systems, const std::string& baseAddress,
                            const DownloadOptions& options);
DownloadResult FetchPlanets(CPlanet_List& planets, const std::string& baseAddress,
                            const DownloadOptions& options);
DownloadResult SaveDownloaded(const CSystem_List& systems, const char* fileName);
DownloadResult SaveDownloaded(const CPlanet_List& planets, const char* fileName);

// The two downloads within the program's default limits, with no one to hear
// how they go.
DownloadResult DownloadSystems(CSystem_List& systems, const std::string& baseAddress,
                               const char* fileName = "systems.dat");
DownloadResult DownloadPlanets(CPlanet_List& planets, const std::string& baseAddress,
                               const char* fileName = "planets.dat");
