#include "app/CatalogueUpdate.h"

#include "app/UpdateProgress.h"
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "settings/ConfFile.h"

CatalogueUpdate::CatalogueUpdate(ConfFile* config, const DownloadOptions& limits, QWidget* owner)
    : options_(limits)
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
    progress_ = std::make_unique<TUpdateProgress>(owner);
    options_.progress = progress_.get();
}

CatalogueUpdate::~CatalogueUpdate() = default;

CatalogueUpdateResult CatalogueUpdate::Run(CSystem_List& systems, CPlanet_List& planets,
                                           const std::function<void()>& systemsIn)
{
    CatalogueUpdateResult result;
    const DownloadResult systemsDownload = DownloadSystems(systems, address_, "systems.dat", options_);
    if (systemsDownload.end == DownloadEnd::Failed)
        result.failures.push_back(systemsDownload.report);
    systemsIn();

    if (systemsDownload.end == DownloadEnd::Cancelled) {
        // A cancelled update does not go on to the planets: both stay local.
        planets.Load("planets.dat");
    } else {
        const DownloadResult planetsDownload = DownloadPlanets(planets, address_, "planets.dat", options_);
        if (planetsDownload.end == DownloadEnd::Failed)
            result.failures.push_back(planetsDownload.report);
        if (planetsDownload.end == DownloadEnd::Cancelled) {
            // Cancel ends the update as if it had not run, whatever the
            // systems did; only a file that changed and could not be put
            // back is worth a word.
            result.failures.clear();
            if (!systemsBefore_->Restore())
                result.failures.push_back(
                    "The systems catalogue could not be put back as it was: systems.dat "
                    "holds the downloaded one");
            result.reloadSystems = true;
        }
    }

    progress_.reset();
    // The old catalogue's bytes are not kept on disk while a report waits.
    systemsBefore_.reset();
    return result;
}
