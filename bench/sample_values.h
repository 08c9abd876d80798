#pragma once
// A data-file-like value shared by the benchmarks: a catalogue of entries
// with names, numbers, flags, small arrays and nested settings.

#include "grellwick/core/gw_dynamic_structure.h"

#include <sstream>
#include <string>

namespace VellmaraBench {

inline Grellwick::Core::DynamicStructure MakeCatalogue(int entryCount)
{
    using Grellwick::Core::DynamicStructure;
    DynamicStructure catalogue;
    catalogue["version"] = 3;
    DynamicStructure& entries = catalogue["entries"];
    for (int index = 0; index < entryCount; ++index) {
        DynamicStructure entry;
        entry["name"] = "track_object_" + std::to_string(index);
        entry["id"] = DynamicStructure(int64{index} * 7919);
        entry["enabled"] = index % 3 != 0;
        for (int axis = 0; axis < 3; ++axis) {
            entry["position"].PushValue(static_cast<float>(index) * 0.25f + static_cast<float>(axis));
        }
        entry["tags"].PushValue("scenery");
        entry["tags"].PushValue(index % 2 == 0 ? "collidable" : "decal");
        entry["settings"]["scale"] = 1.5f;
        entry["settings"]["layer"] = index % 8;
        entry["settings"]["material"] = "data/materials/concrete.mat";
        entries.PushValue(std::move(entry));
    }
    return catalogue;
}

// The catalogue's JSON text in the pretty form the game saves.
inline std::string CatalogueText(const Grellwick::Core::DynamicStructure& catalogue)
{
    std::ostringstream text;
    text << catalogue;
    return text.str();
}

} // namespace VellmaraBench
