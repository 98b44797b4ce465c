#include "web/CatalogueDownload.h"

#include "common/ReadNumber.h"
#include "web/OutOfMemory.h"
#include "web/ZOVM_Request.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kSystemFields = 5;
constexpr std::size_t kPlanetFields = 7;

int32_t Number(const std::string& field)
{
    return ReadNumber(field.c_str(), NumberOverflow::Wrap);
}

// The low 16 bits, as two's complement.
int16_t Short(const std::string& field)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Number(field))));
}

FormatedRequest FetchCatalogue(const std::string& baseAddress, const char* path)
{
    ZOVM_Request request;
    request.SetUrl(WebOrExitOnOutOfMemory([&] { return baseAddress + path; }).c_str());
    return request.FetchFields();
}

// Why an answer gives no catalogue, or nothing when it gives one.
std::optional<std::string> Unusable(const FormatedRequest& answer, std::size_t recordFields)
{
    if (answer.error != 0)
        return answer.fields.empty() || answer.fields[0].empty() ? std::string("empty answer")
                                                                 : answer.fields[0];
    if (answer.count < recordFields)
        return std::string("no whole record in the answer");
    return std::nullopt;
}

std::string Failure(const char* catalogue, const std::string& reason)
{
    return std::string("Update of the ") + catalogue + " catalogue failed: " + reason;
}

std::string SaveFailure(const char* catalogue, const char* fileName)
{
    return std::string("The ") + catalogue + " catalogue was downloaded but could not be saved to " +
           fileName;
}

} // namespace

std::string DefaultDataServerAddress()
{
    return "http://localhost:8470";
}

std::string DataServerAddress(const char* configured)
{
    std::string address = configured != nullptr ? configured : "";
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address.empty() ? DefaultDataServerAddress() : address;
}

std::optional<std::string> DownloadSystems(CSystem_List& systems, const std::string& baseAddress,
                                           const char* fileName)
{
    systems.Clear();
    const FormatedRequest answer = FetchCatalogue(baseAddress, SystemsAddressPath);
    // An answer without a single system must not wipe out the catalogue the
    // player already has: keep the file and read it back.
    if (const auto reason = Unusable(answer, kSystemFields)) {
        systems.Load(fileName);
        return Failure("systems", *reason);
    }
    for (std::size_t i = 0; i + kSystemFields <= answer.count; i += kSystemFields) {
        const std::string* f = &answer.fields[i];
        systems.Add(Number(f[0]), f[1].c_str(), f[2].c_str(), Short(f[3]), Short(f[4]));
    }
    if (!systems.Save(fileName))
        return SaveFailure("systems", fileName);
    return std::nullopt;
}

std::optional<std::string> DownloadPlanets(CPlanet_List& planets, const std::string& baseAddress,
                                           const char* fileName)
{
    planets.Clear();
    const FormatedRequest answer = FetchCatalogue(baseAddress, PlanetsAddressPath);
    if (const auto reason = Unusable(answer, kPlanetFields)) {
        planets.Load(fileName);
        return Failure("planets", *reason);
    }
    for (std::size_t i = 0; i + kPlanetFields <= answer.count; i += kPlanetFields) {
        const std::string* f = &answer.fields[i];
        planets.Add(Number(f[0]), f[5].c_str(), f[6].c_str(), Short(f[1]), Short(f[2]), Number(f[3]),
                    Short(f[4]));
    }
    if (!planets.Save(fileName))
        return SaveFailure("planets", fileName);
    return std::nullopt;
}
