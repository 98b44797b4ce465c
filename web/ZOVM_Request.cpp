#include "web/ZOVM_Request.h"

#include "platform/net/HttpGet.h"
#include "web/Gzip.h"
#include "web/OutOfMemory.h"

#include <cstring>

namespace {

// gzip magic, method 8, no flags, modification time 0.
constexpr unsigned char kPlainGzipHeader[8] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00};

} // namespace

void ZOVM_Request::SetUrl(const char* text)
{
    WebOrExitOnOutOfMemory([&] {
        url.reset();
        if (text != nullptr)
            url.emplace(text);
    });
}

VFile ZOVM_Request::Fetch() const
{
    if (!url)
        return FetchUrl(nullptr);
    const std::string address = WebOrExitOnOutOfMemory([&] {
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
    return FetchUrl(address.c_str());
}

FormatedRequest ZOVM_Request::FetchFields() const
{
    const VFile body = Fetch();
    return ParseFields(body);
}

VFile FetchUrl(const char* url)
{
    return WebOrExitOnOutOfMemory([&] {
        VFile file;
        HttpGetResult answer = HttpGet(url);
        if (!answer.ok) {
            file.data = std::make_unique<char[]>(sizeof kCommunicationError);
            std::memcpy(file.data.get(), kCommunicationError, sizeof kCommunicationError);
            file.length = static_cast<int32_t>(sizeof kCommunicationError);
            return file;
        }

        auto total = static_cast<int32_t>(answer.body.size());
        auto body = std::make_unique_for_overwrite<char[]>(answer.body.size() + 1);
        if (total > 0)
            std::memcpy(body.get(), answer.body.data(), answer.body.size());
        answer.body = {};
        if (total >= 8 && std::memcmp(body.get(), kPlainGzipHeader, sizeof kPlainGzipHeader) == 0) {
            int32_t decodedLength = 0;
            body = GunzipBuffer(std::move(body), total, decodedLength);
            total = decodedLength;
        }
        file.data = std::move(body);
        file.length = total;
        return file;
    });
}
