/*
 * Keeps every sheet in one function-local static map keyed by name; lookups return pointers into
 * that map. Loading from a file is handed to the sprite-sheet file reader.
 */
#include "grellwick/graphics/gw_sprite_manager.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/graphics/implementation/gwi_sprite_sheet_file.h"

#include <map>

namespace Grellwick::Graphics {

namespace {

std::map<std::string, SpriteSheet>& Sheets()
{
    // A function-local static is built on the first call, so the map exists before anything can
    // add to it.
    static std::map<std::string, SpriteSheet> sheets;
    return sheets;
}

} // namespace

bool SpriteManager::LoadSpriteSheetFromFile(const std::string& sheetName, const std::string& filePath)
{
    return gwImplementation::LoadSpriteSheetFile(sheetName, filePath);
}

bool SpriteManager::AddSpriteSheet(const std::string& sheetName, const SpriteSheet& sheet)
{
    // emplace leaves an existing entry untouched, so the first sheet under a name stays and this
    // copy is dropped.
    if (!Sheets().emplace(sheetName, sheet).second) {
        Core::Error::TriggerError(__FILE__, __LINE__, "Attempting to add SpriteSheet \"%s\" which already exists in manager.",
                                  sheetName.c_str());
        return false;
    }
    return true;
}

SpriteFrame SpriteManager::GetSpriteFrame(const std::string& sheetName, const std::string& spriteName)
{
    const SpriteSheet* sheet = GetSpriteSheet(sheetName);
    if (sheet == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "SpriteSheet with name %s does not exist.", sheetName.c_str());
        return SpriteFrame{};
    }
    return sheet->GetSpriteFrame(spriteName);
}

const SpriteSheet* SpriteManager::GetSpriteSheet(const std::string& sheetName)
{
    const auto found = Sheets().find(sheetName);
    // The pointer stays usable because std::map never moves its elements on insertion, and nothing
    // here erases a sheet.
    return found == Sheets().end() ? nullptr : &found->second;
}

} // namespace Grellwick::Graphics
