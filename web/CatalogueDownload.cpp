/*
 * Downloads the systems and planets catalogues from a data server and stores each one in a local
 * file. An answer arrives split into fields, Unusable decides whether it can serve as a catalogue,
 * an add function groups the fields into records in the caller's list, and the list is then saved.
 * The templates Fetch, Save and Download hold this flow for both catalogues, which differ in their
 * path, field order and record shape. Fetch empties the list before it asks the server, so after
 * an unused answer the list has to be read back from its file, as Download does.
 */
#include "web/CatalogueDownload.h"

#include "catalogue/CatalogueFile.h"
#include "common/IntToDecimal.h"
#include "common/ReadNumber.h"
#include "common/OutOfMemory.h"
#include "web/ZOVM_Request.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

constexpr std::size_t kSystemFields = 5;
constexpr std::size_t kPlanetFields = 7;
// What a list takes for one record besides its texts (at most; planets need
// the most).
constexpr std::size_t kListRecordBytes = 40;

// Where the name and the description of a record are, and how long they may be.
RecordShape Shape(std::size_t fields, std::size_t nameField, std::size_t descriptionField)
{
    RecordShape shape;
    shape.fields = fields;
    shape.recordBytes = kListRecordBytes;
    // Both positions count from 0 within a record and must agree with the indexes the add
    // functions read: 1 and 2 for a system, 5 and 6 for a planet.
    shape.texts = {RecordShape::Text{nameField, kMaxNameLength},
                   RecordShape::Text{descriptionField, kMaxDescriptionLength}};
    return shape;
}
constexpr std::size_t kReportedCharacters = 200;
constexpr int64_t kMegabyte = int64_t{1} << 20;
// 2047 MiB is 2146435072 bytes, which still fits a signed 32-bit length; 2048 MiB would be one
// more than its largest value.
constexpr int64_t kMaxAnswerMegabytes = 2047;
// The byte that ends a text-mode read of a file.
constexpr char kEndOfFile = '\x1A';

// A field of a framed answer is followed by its closing "|" (or by the zero
// byte that cut it short), so the number reader stops inside the answer.
int32_t Number(std::string_view field)
{
    return ReadNumber(field.data(), NumberOverflow::Wrap);
}

// The low 16 bits, as two's complement.
int16_t Short(std::string_view field)
{
    // Going through the unsigned types keeps the low bits: 70000 becomes 4464 and 40000 becomes
    // -25536.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Number(field))));
}

// Takes an unsigned char because a plain char may be signed, and bytes from 0x80 up, as in UTF-8
// text, would then be negative and pass for control bytes.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// Text meant for people is not a zero byte away from its end and is not
// mostly control bytes; anything else is reported by its size alone.
bool LooksLikeText(const FormatedRequest& answer)
{
    const std::string_view text = answer.fields[0];
    // A field's view ends at its first zero byte, so an unframed body whose single field is
    // shorter than the body has a zero byte in it.
    if (text.size() != answer.fields.BodyLength())
        return false;
    const std::string_view head = text.substr(0, kReportedCharacters);
    const auto controls = std::count_if(head.begin(), head.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return IsControl(byte) && byte != '\r' && byte != '\n' && byte != '\t';
    });
    // At most one byte in eight may be a control byte: of 200 bytes looked at, 25 still pass and
    // 26 do not.
    return static_cast<std::size_t>(controls) * 8 <= head.size();
}

std::string Unreadable(int64_t bytes)
{
    return "unreadable answer of " + GroupedDecimal(bytes) + " bytes";
}

// Why an answer gives no catalogue, or nothing when it gives one.
std::optional<std::string> Unusable(const FormatedRequest& answer, std::size_t recordFields,
                                    const DownloadOptions& options)
{
    // The state comes first, because the fields mean something only in a Whole answer. Each other
    // state returns a reason, even the two that are not reported, since Fetch takes an empty
    // optional as leave to use the answer.
    switch (answer.state) {
    case AnswerState::Whole:
        break;
    case AnswerState::Unreachable:
        return std::string(kCommunicationError);
    case AnswerState::Cancelled:
        return std::string("cancelled"); // never reported: a cancel is silent
    case AnswerState::NotModified:
        return std::string("not modified"); // never reported: nothing to do
    case AnswerState::Unreadable:
        return Unreadable(answer.receivedBytes);
    case AnswerState::TooLarge:
        return "answer larger than " + GroupedDecimal(options.maxAnswerBytes / kMegabyte) +
               " MB (the limit is set by " + MaxAnswerMegabytesKey + " in config.conf)";
    }
    // The body was not framed by bars, so it may be a message from the server, and its text
    // becomes the reason if people can read it.
    if (answer.error != 0) {
        if (answer.fields.BodyLength() == 0)
            return std::string("empty answer");
        if (!LooksLikeText(answer))
            return Unreadable(answer.receivedBytes);
        std::string text = ReportableText(answer.fields[0]);
        // A body of nothing but line breaks and spaces passes for text but leaves nothing to show,
        // so it is reported as empty.
        return text.empty() ? std::string("empty answer") : text;
    }
    // One whole record is enough. For systems, four fields are refused, while seven are accepted
    // and give one record.
    if (answer.count < recordFields)
        return std::string("no whole record in the answer");
    return std::nullopt;
}

std::string Failure(const char* catalogue, const std::string& reason)
{
    return std::string("Update of the ") + catalogue + " catalogue failed: " + reason;
}

std::string SaveFailure(const char* catalogue, const char* fileName, const std::string& reason)
{
    std::string report =
        std::string("The ") + catalogue + " catalogue was downloaded but could not be saved to " + fileName;
    // Without a reason the report ends at the file name, with no colon left hanging.
    if (!reason.empty())
        report += ": " + reason;
    return report;
}

FormatedRequest FetchCatalogue(const std::string& baseAddress, const char* path, const char* catalogue,
                               const RecordShape& records, const DownloadOptions& options)
{
    ZOVM_Request request;
    // The parts are joined as they are, so the path brings the slash between them;
    // DataServerAddress drops trailing slashes for this reason.
    request.SetUrl(ExitOnOutOfMemory<OutOfMemoryExit::Web>([&] { return baseAddress + path; }).c_str());
    // Assigns just the limits that both option types share; the records, validators and progress
    // callback are set one by one below.
    static_cast<TransferLimits&>(request.options) = options;
    request.options.records = records;
    request.options.known = options.known;
    if (DownloadProgress* progress = options.progress) {
        // The callback holds bare pointers, so the progress object and the catalogue name must
        // outlive the fetch.
        request.options.progress = [progress, catalogue](int64_t received, int64_t total) {
            return progress->Update(catalogue, received, total);
        };
    }
    return request.FetchFields();
}

// Fetches one catalogue and adds every whole record of a usable answer to the
// emptied list.
template <typename List, typename AddRecords>
DownloadResult Fetch(List& list, const std::string& baseAddress, const char* path, const char* catalogue,
                     const RecordShape& records, const DownloadOptions& options, AddRecords addRecords)
{
    list.Clear();
    // The end starts as Saved and keeps that value for a usable answer, although nothing is on
    // disk yet. Download reads it as leave to go on to the save.
    DownloadResult result;
    const FormatedRequest answer = FetchCatalogue(baseAddress, path, catalogue, records, options);
    // An answer without a single record must not wipe out the catalogue the
    // player already has.
    if (const auto reason = Unusable(answer, records.fields, options)) {
        if (answer.state == AnswerState::Cancelled) {
            result.end = DownloadEnd::Cancelled;
        } else if (answer.state == AnswerState::NotModified) {
            result.end = DownloadEnd::NotModified;
            // The validators are passed on here too, so the caller has them although no record was
            // added.
            result.validators = answer.validators;
        } else {
            result.end = DownloadEnd::Failed;
            result.report = Failure(catalogue, *reason);
        }
        return result;
    }
    addRecords(list, answer);
    result.validators = answer.validators;
    return result;
}

template <typename List> DownloadResult Save(const List& list, const char* catalogue, const char* fileName)
{
    DownloadResult result;
    std::string reason;
    if (!list.Save(fileName, &reason)) {
        result.end = DownloadEnd::Failed;
        result.report = SaveFailure(catalogue, fileName, reason);
    }
    return result;
}

// Runs one catalogue's download: fetch, check, add every whole record, save.
// The list is read back from its file when the answer is not used.
template <typename List>
DownloadResult Download(List& list, DownloadResult fetched, const char* catalogue, const char* fileName)
{
    // Covers a failure, a cancel and an unchanged answer alike: Fetch has left the list empty in
    // all three, and the file still holds the earlier catalogue.
    if (fetched.end != DownloadEnd::Saved) {
        list.Load(fileName);
        return fetched;
    }
    DownloadResult saved = Save(list, catalogue, fileName);
    // Validators go out only with a file that holds their answer. Were they kept after a failed
    // save, a later request could be told that nothing changed while the file still held older
    // data.
    if (saved.end == DownloadEnd::Saved)
        saved.validators = std::move(fetched.validators);
    return saved;
}

} // namespace

std::string DefaultDataServerAddress()
{
    return "http://localhost:8470";
}

std::string DataServerAddress(const char* configured)
{
    // A std::string must not be built from a null pointer, so a missing value becomes an empty
    // text and ends at the default below. A value of slashes alone ends there too.
    std::string address = configured != nullptr ? configured : "";
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address.empty() ? DefaultDataServerAddress() : address;
}

int64_t MaxAnswerBytes(const char* configured)
{
    // Saturating keeps an oversized number large, so that it meets the cap below; a wrapped one
    // could turn negative and select the default instead.
    const int32_t megabytes = configured != nullptr ? ReadNumber(configured, NumberOverflow::Saturate) : 0;
    if (megabytes <= 0)
        return DownloadOptions{}.maxAnswerBytes;
    // A configured 300 gives 314572800 bytes, and 5000 is cut to 2047 MiB.
    return std::min<int64_t>(megabytes, kMaxAnswerMegabytes) * kMegabyte;
}

std::string StorableText(std::string_view text, std::size_t maxLength)
{
    std::string kept;
    StorableText(text, maxLength, kept);
    return kept;
}

void StorableText(std::string_view text, std::size_t maxLength, std::string& into)
{
    // The target is emptied first, so text must not be a view into it.
    into.clear();
    for (const char c : text) {
        // The length counts kept bytes, so a dropped byte takes no room: with a maxLength of 3,
        // the bytes a, 26, b, c, d give "abc".
        if (into.size() == maxLength)
            break;
        if (c != kEndOfFile)
            into += c;
    }
}

std::string ReportableText(std::string_view text)
{
    std::string shown;
    bool gap = false;
    std::size_t characters = 0;
    for (const char c : text) {
        if (IsControl(static_cast<unsigned char>(c)) || c == ' ') {
            // A gap is remembered rather than written, and not at all before the first visible
            // character. Leading and trailing blanks thus vanish, and a text of blanks alone gives
            // an empty result.
            gap = !shown.empty();
            continue;
        }
        // Tested when another visible character turns up, so a text of exactly 200 characters
        // followed by blanks gets no dots.
        if (characters == kReportedCharacters) {
            shown += "...";
            return shown;
        }
        if (gap) {
            shown += ' ';
            gap = false;
            // The space counts as a character as well. If it is the 200th, the visible character
            // behind it no longer fits, and the dots take its place.
            if (++characters == kReportedCharacters) {
                shown += "...";
                return shown;
            }
        }
        shown += c;
        ++characters;
    }
    return shown;
}

void AddDownloadedSystems(CSystem_List& systems, const FormatedRequest& answer)
{
    ExitOnOutOfMemory<OutOfMemoryExit::Web>([&] {
        const FieldList& f = answer.fields;
        // Both texts live outside the loop so that their memory can serve again for the next
        // record.
        std::string name;
        std::string description;
        // Adding on the left avoids an unsigned subtraction that would wrap for a short answer.
        // With 12 fields, records start at 0 and 5, and 10 + 5 ends the loop.
        for (std::size_t i = 0; i + kSystemFields <= answer.count; i += kSystemFields) {
            StorableText(f[i + 1], kMaxNameLength, name);
            StorableText(f[i + 2], kMaxDescriptionLength, description);
            systems.Add(Number(f[i]), name.c_str(), description.c_str(), Short(f[i + 3]), Short(f[i + 4]));
        }
    });
}

void AddDownloadedPlanets(CPlanet_List& planets, const FormatedRequest& answer)
{
    ExitOnOutOfMemory<OutOfMemoryExit::Web>([&] {
        const FieldList& f = answer.fields;
        std::string name;
        std::string description;
        for (std::size_t i = 0; i + kPlanetFields <= answer.count; i += kPlanetFields) {
            StorableText(f[i + 5], kMaxNameLength, name);
            StorableText(f[i + 6], kMaxDescriptionLength, description);
            // The fields come in another order than Add takes them. The system id in field 3 keeps
            // its 32 bits, while x, y and the type are cut to 16.
            planets.Add(Number(f[i]), name.c_str(), description.c_str(), Short(f[i + 1]), Short(f[i + 2]),
                        Number(f[i + 3]), Short(f[i + 4]));
        }
    });
}

DownloadResult FetchSystems(CSystem_List& systems, const std::string& baseAddress,
                            const DownloadOptions& options)
{
    return Fetch(systems, baseAddress, SystemsAddressPath, "systems", Shape(kSystemFields, 1, 2), options,
                 AddDownloadedSystems);
}

DownloadResult FetchPlanets(CPlanet_List& planets, const std::string& baseAddress,
                            const DownloadOptions& options)
{
    return Fetch(planets, baseAddress, PlanetsAddressPath, "planets", Shape(kPlanetFields, 5, 6), options,
                 AddDownloadedPlanets);
}

DownloadResult SaveDownloaded(const CSystem_List& systems, const char* fileName)
{
    return Save(systems, "systems", fileName);
}

DownloadResult SaveDownloaded(const CPlanet_List& planets, const char* fileName)
{
    return Save(planets, "planets", fileName);
}

DownloadResult DownloadSystems(CSystem_List& systems, const std::string& baseAddress, const char* fileName,
                               const DownloadOptions& options)
{
    // The fetch runs as an argument, so the list is already filled or emptied when Download
    // starts; Download gets the same list by reference.
    return Download(systems, FetchSystems(systems, baseAddress, options), "systems", fileName);
}

DownloadResult DownloadPlanets(CPlanet_List& planets, const std::string& baseAddress, const char* fileName,
                               const DownloadOptions& options)
{
    return Download(planets, FetchPlanets(planets, baseAddress, options), "planets", fileName);
}

DownloadResult DownloadSystems(CSystem_List& systems, const std::string& baseAddress, const char* fileName)
{
    // Default options carry no known validators and no progress object.
    return DownloadSystems(systems, baseAddress, fileName, DownloadOptions{});
}

DownloadResult DownloadPlanets(CPlanet_List& planets, const std::string& baseAddress, const char* fileName)
{
    return DownloadPlanets(planets, baseAddress, fileName, DownloadOptions{});
}
