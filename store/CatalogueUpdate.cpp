#include "store/CatalogueUpdate.h"

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "settings/ConfFile.h"

CatalogueUpdate::CatalogueUpdate(ConfFile* config, const DownloadOptions& limits, DownloadProgress* listener)
    : progress_(cancelled_, listener), options_(limits)
{
    systemsBefore_.emplace("systems.dat");
    // The player may have edited config.conf since the start (the server's
    // address, the answer limit): the update uses the file as it is now.
    if (config != nullptr) {
        config->Clear();
        config->Load("config.conf");
    }
    const int32_t k = config != nullptr ? config->Find(DataServerAddressKey) : -1;
    address_ = DataServerAddress(k != -1 ? config->GetValue(k) : nullptr);
    const int32_t m = config != nullptr ? config->Find(MaxAnswerMegabytesKey) : -1;
    options_.maxAnswerBytes = MaxAnswerBytes(m != -1 ? config->GetValue(m) : nullptr);
    options_.progress = &progress_;
}

CatalogueUpdate::~CatalogueUpdate() = default;

bool CatalogueUpdate::Progress::Update(const char* catalogue, int64_t received, int64_t total)
{
    if (cancelled_)
        return false;
    if (listener_ != nullptr && !listener_->Update(catalogue, received, total))
        return false;
    return !cancelled_;
}

void CatalogueUpdate::DownloadSystems(CSystem_List& systems)
{
    systems_ = ::DownloadSystems(systems, address_, "systems.dat", options_);
}

void CatalogueUpdate::DownloadPlanets(CPlanet_List& planets)
{
    if (systems_.end == DownloadEnd::Cancelled) {
        // A cancelled update does not go on to the planets: both stay local.
        planets.Clear();
        planets.Load("planets.dat");
        return;
    }
    planets_ = ::DownloadPlanets(planets, address_, "planets.dat", options_);
}

CatalogueUpdateResult CatalogueUpdate::Finish()
{
    CatalogueUpdateResult result;
    if (systems_.end == DownloadEnd::Failed)
        result.failures.push_back(systems_.report);
    if (planets_.end == DownloadEnd::Failed)
        result.failures.push_back(planets_.report);
    if (planets_.end == DownloadEnd::Cancelled) {
        // Cancel ends the update as if it had not run, whatever the systems
        // did; only a file that changed and could not be put back is worth a
        // word.
        result.failures.clear();
        if (!systemsBefore_->Restore())
            result.failures.push_back("The systems catalogue could not be put back as it was: systems.dat "
                                      "holds the downloaded one");
        result.reloadSystems = true;
    }
    // The old catalogue's bytes are not kept on disk while a report waits.
    systemsBefore_.reset();
    return result;
}
