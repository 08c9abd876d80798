#pragma once
// The one process-wide registry of sprite sheets by name. Sheets are loaded
// from sprite-sheet files (a texture plus the JSON description of its
// sprites, grids and animations), kept until the process ends and never
// replaced. Main thread only.

#include "grellwick/graphics/gw_sprite_sheet.h"

#include <string>

namespace Grellwick::Graphics {

class SpriteManager {
public:
    // Loads the file and adds the sheet under the name. A bad file is
    // reported and adds nothing.
    static bool LoadSpriteSheetFromFile(const std::string& sheetName, const std::string& filePath);
    // Adds a copy; a name already present is reported and answers false.
    static bool AddSpriteSheet(const std::string& sheetName, const SpriteSheet& sheet);
    // An unknown sheet or sprite is reported and answers an empty frame
    // without texture.
    static SpriteFrame GetSpriteFrame(const std::string& sheetName, const std::string& spriteName);
    // Null when no sheet has the name.
    static const SpriteSheet* GetSpriteSheet(const std::string& sheetName);
};

} // namespace Grellwick::Graphics
