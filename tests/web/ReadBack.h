#pragma once

// Whether a downloaded catalogue, once saved, reads back as the windows
// showed it. The one difference the file format itself makes is allowed: a
// description's backslash-n pairs become CR LF when the file is read.

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "common/UnescapeNewlines.h"

#include <cstdint>
#include <string>

namespace readback {

inline std::string AsRead(const char* description)
{
    std::string text = description != nullptr ? description : "";
    UnescapeNewlines(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

inline std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// Empty when loaded holds exactly shown's records; else the first difference.
inline std::string SystemsDifference(const CSystem_List& shown, const CSystem_List& loaded)
{
    if (shown.GetCount() != loaded.GetCount())
        return "count " + std::to_string(shown.GetCount()) + " shown, " + std::to_string(loaded.GetCount()) +
               " read back";
    for (int32_t i = 0; i < shown.GetCount(); ++i) {
        if (shown.GetId(i) != loaded.GetId(i) || shown.GetX(i) != loaded.GetX(i) ||
            shown.GetY(i) != loaded.GetY(i) || Text(shown.GetName(i)) != Text(loaded.GetName(i)) ||
            AsRead(shown.GetDescription(i)) != Text(loaded.GetDescription(i)))
            return "system " + std::to_string(i) + " differs";
    }
    return {};
}

inline std::string PlanetsDifference(const CPlanet_List& shown, const CPlanet_List& loaded)
{
    if (shown.GetCount() != loaded.GetCount())
        return "count " + std::to_string(shown.GetCount()) + " shown, " + std::to_string(loaded.GetCount()) +
               " read back";
    for (int32_t i = 0; i < shown.GetCount(); ++i) {
        if (shown.GetId(i) != loaded.GetId(i) || shown.GetX(i) != loaded.GetX(i) ||
            shown.GetY(i) != loaded.GetY(i) || shown.GetSystemId(i) != loaded.GetSystemId(i) ||
            shown.GetType(i) != loaded.GetType(i) || Text(shown.GetName(i)) != Text(loaded.GetName(i)) ||
            AsRead(shown.GetDescription(i)) != Text(loaded.GetDescription(i)))
            return "planet " + std::to_string(i) + " differs";
    }
    return {};
}

} // namespace readback
