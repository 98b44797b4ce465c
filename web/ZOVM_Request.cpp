#include "web/ZOVM_Request.h"

#include "platform/net/HttpGet.h"
#include "web/Gzip.h"
#include "common/OutOfMemory.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// gzip magic, method 8, no flags, modification time 0.
constexpr unsigned char kPlainGzipHeader[8] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00};

bool StartsWith(const char* bytes, int64_t length, const unsigned char* prefix, std::size_t prefixLength)
{
    return length >= static_cast<int64_t>(prefixLength) && std::memcmp(bytes, prefix, prefixLength) == 0;
}

VFile CommunicationError()
{
    VFile file;
    file.data = std::make_unique<char[]>(sizeof kCommunicationError);
    std::memcpy(file.data.get(), kCommunicationError, sizeof kCommunicationError);
    file.length = static_cast<int32_t>(sizeof kCommunicationError);
    return file;
}

} // namespace

void ZOVM_Request::SetUrl(const char* text)
{
    // Assigned whole rather than reset and then emplaced: GCC 14 takes the
    // emplace's own reset for a read of an uninitialised string.
    ExitOnOutOfMemory<OutOfMemoryExit::Web>([&] {
        if (text != nullptr)
            url = std::string(text);
        else
            url.reset();
    });
}

std::string ZOVM_Request::Address() const
{
    return ExitOnOutOfMemory<OutOfMemoryExit::Web>([&] {
        std::string built = *url;
        if (count != 0)
            built += '?';
        for (int32_t i = 0; i < count && static_cast<std::size_t>(i) < names.size() &&
                            static_cast<std::size_t>(i) < values.size();
             ++i) {
            if (i != 0)
                built += '&';
            built += names[static_cast<std::size_t>(i)];
            built += '=';
            built += values[static_cast<std::size_t>(i)];
        }
        return built;
    });
}

VFile ZOVM_Request::Fetch() const
{
    AnswerState state = AnswerState::Whole;
    int64_t received = 0;
    return FetchUrl(url ? Address().c_str() : nullptr, options, state, received);
}

FormatedRequest ZOVM_Request::FetchFields() const
{
    AnswerState state = AnswerState::Whole;
    int64_t received = 0;
    Validators validators;
    VFile body = FetchUrl(url ? Address().c_str() : nullptr, options, state, received, &validators);
    // An answer of nothing but "|" is small, yet every byte of it is a
    // field: counted before the split, it is refused before it costs.
    if (state == AnswerState::Whole &&
        AnswerFootprint(body, options.records, options.maxAnswerBytes) > options.maxAnswerBytes) {
        state = AnswerState::TooLarge;
        body = VFile{};
    }
    FormatedRequest fields = ParseFields(std::move(body));
    fields.state = state;
    fields.receivedBytes = received;
    fields.validators = std::move(validators);
    return fields;
}

VFile FetchUrl(const char* url, const FetchOptions& options, AnswerState& state, int64_t& receivedBytes,
               Validators* validators)
{
    return ExitOnOutOfMemory<OutOfMemoryExit::Web>([&] {
        HttpGetResult answer = HttpGet(url, options, options.progress, options.known);
        receivedBytes = answer.size;
        if (validators != nullptr)
            *validators = std::move(answer.validators);
        state = AnswerStateOf(answer.end);
        VFile file;
        switch (answer.end) {
        case TransferEnd::Complete:
            break;
        case TransferEnd::Failed:
            return CommunicationError();
        case TransferEnd::Cancelled:
        case TransferEnd::TooLarge:
        case TransferEnd::NotModified:
            return file;
        }

        auto total = static_cast<int32_t>(answer.size);
        if (StartsWith(answer.body.get(), total, kPlainGzipHeader, sizeof kPlainGzipHeader)) {
            int32_t decodedLength = 0;
            // The compressed bytes stay in memory until the decoding ends:
            // they count against the limit with what they decode to. What a
            // damaged answer decoded to is not the catalogue the server meant
            // to send, however framed it looks: it stays Unreadable.
            answer.body = GunzipBuffer(std::move(answer.body), total, decodedLength,
                                       options.maxAnswerBytes - total, state);
            total = decodedLength;
            if (state == AnswerState::TooLarge)
                return file;
        } else if (total >= 2 && static_cast<unsigned char>(answer.body[0]) == 0x1F &&
                   static_cast<unsigned char>(answer.body[1]) == 0x8B) {
            // gzip with a header this reader leaves undecoded.
            state = AnswerState::Unreadable;
        }
        file.data = std::move(answer.body);
        file.length = total;
        return file;
    });
}

VFile FetchUrl(const char* url)
{
    AnswerState state = AnswerState::Whole;
    int64_t received = 0;
    return FetchUrl(url, FetchOptions{}, state, received);
}
