#pragma once
// Reading a sprite-sheet file: a JSON structure naming the sheet's texture,
// its grids ("sprite_maps"), its sprites and its animations. Problems are
// reported with the file's path; a sprite or top-level animation that fails
// is skipped, anything else fails the whole load.

#include "grellwick/core/gw_defines.h"

#include <string>

namespace Grellwick::gwImplementation {

// All animation frames a sheet may hold, counting every copy that a sprite
// takes of a top-level animation: a few bytes of a file can otherwise ask
// for megabytes of frames.
constexpr size_t kMaximumAnimationFramesPerSheet = 65536;

// Adds the sheet to the sprite manager; false after a report.
bool LoadSpriteSheetFile(const std::string& sheetName, const std::string& filePath);

} // namespace Grellwick::gwImplementation
