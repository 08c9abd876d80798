/*
 * Loads a JSON sprite sheet description. It reads the version, loads the texture and builds a
 * SpriteSheet that is registered with SpriteManager under the given name. LoadContext carries the
 * state that every reader shares: names for reports, the texture, the named maps, the current area
 * that grid animations default to, and a running count of animation frames held to
 * kMaximumAnimationFramesPerSheet. The passes run in a fixed order: maps, sprites, top-level
 * animations, then each sprite's animations. Each later pass looks up by name what an earlier pass
 * stored. If any pass fails, the texture is destroyed.
 */
#include "grellwick/graphics/implementation/gwi_sprite_sheet_file.h"

#include "grellwick/core/gw_error.h"
#include "grellwick/core/gw_json_file.h"
#include "grellwick/core/gw_logger.h"
#include "grellwick/graphics/gw_sprite_manager.h"

#include <map>
#include <optional>
#include <vector>

namespace Grellwick::gwImplementation {

namespace {

using Core::DynamicStructure;
using Graphics::AnimationSequence;
using Graphics::SpriteFrame;
using Graphics::SpriteMap;
using Graphics::SpriteSheet;
using Graphics::TextureHandle;

// State for one load: report names, the file's version, the texture that every frame and map
// points at, the maps declared under sprite_maps, and the frame total checked by
// ReserveAnimationFrames.
struct LoadContext {
    std::string filePath;
    std::string sheetName;
    uint16 version = 0;
    TextureHandle texture;
    // The rectangle that local grid animations start from and step by: the
    // sheet's default sprite size at the top level, the sprite's own frame
    // inside a sprite.
    uint16 areaX = 0;
    uint16 areaY = 0;
    uint16 areaWidth = 0;
    uint16 areaHeight = 0;
    // Maps by name. ReadSpriteMaps refuses a repeated name, and sprites and grid animations find
    // maps here.
    std::map<std::string, SpriteMap> spriteMaps;
    // Frames reserved so far across the whole sheet. Only ReserveAnimationFrames raises it.
    size_t animationFrames = 0;
};

// Required unsigned 16-bit value in the range 0 to 65535. rangeText is the message given to
// AsRangedInteger for a value outside that range.
uint16 ReadU16(const DynamicStructure& value, const std::string& rangeText)
{
    return value.AsRangedInteger<uint16>(rangeText, 0, 0xFFFF);
}

// Same range, with defaultValue passed to AsRangedIntegerWithDefault.
uint16 ReadU16(const DynamicStructure& value, uint16 defaultValue, const std::string& rangeText)
{
    return value.AsRangedIntegerWithDefault<uint16>(defaultValue, rangeText, 0, 0xFFFF);
}

// Used for map indices, columns, rows and frame lists, which can go past 65535.
uint32 ReadU32(const DynamicStructure& value, const std::string& rangeText)
{
    return value.AsRangedInteger<uint32>(rangeText, 0, 0xFFFFFFFF);
}

const char* Text(const std::string& text) { return text.c_str(); }

// Counts frames about to be stored in the sheet against the sheet's bound.
bool ReserveAnimationFrames(LoadContext& context, size_t frameCount)
{
    // The test subtracts from the bound instead of adding frameCount to the total, so a huge
    // frameCount cannot wrap the sum. animationFrames starts at 0 and only grows here while it
    // stays within the bound, so the subtraction cannot wrap either. Example: with 990 reserved
    // against a bound of 1000, 10 more pass and 11 are refused.
    if (frameCount > kMaximumAnimationFramesPerSheet - context.animationFrames) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwDataError: SpriteSheet \"%s\" holds more than %zu animation frames.",
                                  Text(context.filePath), kMaximumAnimationFramesPerSheet);
        return false;
    }
    // The total is raised only on success, so a refused request leaves it unchanged.
    context.animationFrames += frameCount;
    return true;
}

bool ReadSpriteMaps(LoadContext& context, const DynamicStructure& maps)
{
    // Without a sprite_maps member the sheet has no named maps, and any sprite or animation that
    // names one fails to find it.
    if (maps.IsNil()) {
        return true;
    }
    if (!maps.IsArray()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: \"spriteMaps\" must be an array if included in the sprite sheet. SpriteSheet: \"%s\".",
                                  Text(context.filePath));
        return false;
    }
    for (const DynamicStructure& entry : maps.AsArray()) {
        if (!entry.GetMember("name").IsString()) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwDataError: Expected each sprite map object to have a string \"name\". SpriteSheet: %s",
                                      Text(context.filePath));
            return false;
        }
        const std::string name = entry.GetMember("name").AsString();
        // Each name must be unique across the file. The first definition is kept and the load
        // stops.
        if (context.spriteMaps.count(name) != 0) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwDataError: Attempting to add SpriteMap \"%s\" which already exists. Make sure each map "
                                      "has a unique \"name\". SpriteSheet: \"%s\".",
                                      Text(name), Text(context.filePath));
            return false;
        }
        if (entry.GetMember("width").IsNil()) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwDataError: Expected SpriteMap object to have a \"width\". SpriteMap: \"%s\" on SpriteSheet: %s",
                                      Text(name), Text(context.filePath));
        }
        if (entry.GetMember("height").IsNil()) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwDataError: Expected SpriteMap object to have a \"height\". SpriteMap: \"%s\" on SpriteSheet: %s",
                                      Text(name), Text(context.filePath));
        }
        // Shared tail of every range message for this map, so each report names the field, the map
        // and the file.
        const std::string rangeEnd = " is out of range for SpriteMap \"" + name + "\" on SpriteSheet \"" + context.filePath + "\".";
        const uint16 width = ReadU16(entry.GetMember("width"), "gwDataError: \"width\"" + rangeEnd);
        const uint16 height = ReadU16(entry.GetMember("height"), "gwDataError: \"height\"" + rangeEnd);
        // x, y and both paddings default to 0. Only width and height are read without a default.
        const uint16 x = ReadU16(entry.GetMember("x"), 0, "gwDataError: \"x\"" + rangeEnd);
        const uint16 y = ReadU16(entry.GetMember("y"), 0, "gwDataError: \"y\"" + rangeEnd);
        const uint16 paddingX = ReadU16(entry.GetMember("padding_x"), 0, "gwDataError: \"padding_x\"" + rangeEnd);
        const uint16 paddingY = ReadU16(entry.GetMember("padding_y"), 0, "gwDataError: \"padding_y\"" + rangeEnd);
        // Arguments go as width, height, paddings, then origin, matching the SpriteMap constructor
        // as it is called here.
        context.spriteMaps.emplace(name, SpriteMap(context.texture, width, height, paddingX, paddingY, x, y));
    }
    return true;
}

std::optional<SpriteFrame> ReadMapCell(const LoadContext& context, const DynamicStructure& entry, const std::string& name,
                                       const std::string& rangeEnd)
{
    // Reached only when sprite_map is a string; see ReadSprite.
    const std::string mapName = entry.GetMember("sprite_map").AsString();
    const auto map = context.spriteMaps.find(mapName);
    if (map == context.spriteMaps.end()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: Could not find SpriteMap, \"%s\" for SpriteFrame \"%s\" on SpriteSheet \"%s\".",
                                  Text(mapName), Text(name), Text(context.filePath));
        return std::nullopt;
    }
    const DynamicStructure& index = entry.GetMember("map_index");
    // An integer map_index takes precedence. map_column and map_row are read only when it is not
    // an integer, and both must then be integers.
    if (index.IsInteger()) {
        return map->second.GetSpriteFrame(ReadU32(index, "gwDataError: \"map_index\"" + rangeEnd));
    }
    const DynamicStructure& column = entry.GetMember("map_column");
    const DynamicStructure& row = entry.GetMember("map_row");
    if (column.IsInteger() && row.IsInteger()) {
        // Column first, then row.
        return map->second.GetSpriteFrame(ReadU32(column, "gwDataError: \"map_column\"" + rangeEnd),
                                          ReadU32(row, "gwDataError: \"map_row\"" + rangeEnd));
    }
    Core::Error::TriggerError(__FILE__, __LINE__,
                              "gwDataError: Could not create SpriteFrame, \"%s\" from SpriteMap, \"%s\" there was \"map_index\" "
                              "or \"map_column\"/\"map_row\" not specified as Integers. SpriteSheet: \"%s\".",
                              Text(name), Text(mapName), Text(context.filePath));
    return std::nullopt;
}

// One entry of "sprites"; false (after a report) when it adds nothing.
bool ReadSprite(const LoadContext& context, SpriteSheet& sheet, const DynamicStructure& entry, uint16 spriteWidth,
                uint16 spriteHeight)
{
    if (!entry.GetMember("name").IsString()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: Expected each sprite frame object to have a string, \"name\". SpriteSheet: \"%s\".",
                                  Text(context.filePath));
        return false;
    }
    const std::string name = entry.GetMember("name").AsString();
    if (name.empty()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwDataError: Expected each sprite frame to have a name on SpriteSheet: \"%s\"",
                                  Text(context.filePath));
    }
    const std::string rangeEnd = " is out of range for SpriteFrame \"" + name + "\" on SpriteSheet \"" + context.filePath + "\".";
    std::optional<SpriteFrame> frame;
    // A string sprite_map takes the frame from a cell of a named map. Otherwise x and y default to
    // 0 and width and height to the sheet sprite size. So an entry holding only a name covers the
    // default-sized rectangle at the texture's top-left corner.
    if (entry.GetMember("sprite_map").IsString()) {
        frame = ReadMapCell(context, entry, name, rangeEnd);
        if (!frame) {
            return false;
        }
    }
    else {
        frame = Graphics::CreateSpriteFrame(context.texture, ReadU16(entry.GetMember("x"), 0, "gwDataError: \"x\"" + rangeEnd),
                                            ReadU16(entry.GetMember("y"), 0, "gwDataError: \"y\"" + rangeEnd),
                                            ReadU16(entry.GetMember("width"), spriteWidth, "gwDataError: \"width\"" + rangeEnd),
                                            ReadU16(entry.GetMember("height"), spriteHeight, "gwDataError: \"height\"" + rangeEnd));
    }
    sheet.AddSpriteFrame(name, *frame);
    return true;
}

bool ReadListedAnimation(LoadContext& context, SpriteSheet& sheet, const DynamicStructure& sequence,
                         const std::string& spriteName, const std::string& animationName)
{
    // The whole array is reserved before any frame is looked up, so an oversized list is refused
    // before anything is built.
    if (!ReserveAnimationFrames(context, sequence.ArraySize())) {
        return false;
    }
    AnimationSequence animation(sheet.GetTexture());
    for (const DynamicStructure& item : sequence.AsArray()) {
        if (!item.IsString()) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwDataError: Expected each item in Animation \"%s\" sequence array to be strings. "
                                      "SpriteSheet: \"%s\"",
                                      Text(animationName), Text(context.sheetName));
        }
        // Frames are looked up by name among sprites already added, which is why ReadSheet reads
        // every sprite before any animation.
        animation.AddFrame(sheet.GetSpriteFrame(item.AsString()));
    }
    sheet.AddAnimation(spriteName, animationName, animation);
    return true;
}

// The grid of a mapped animation: a named map of the sheet, or a local grid
// starting at the current area.
std::optional<SpriteMap> ReadAnimationGrid(const LoadContext& context, const DynamicStructure& sequence,
                                           const std::string& spriteName, const std::string& animationName,
                                           const std::string& rangeEnd)
{
    const DynamicStructure& mapName = sequence.GetMember("sprite_map");
    // A named map is used whole, with its own origin, size and padding. The x, y, width and height
    // members of the sequence are then not read.
    if (mapName.IsString()) {
        const auto map = context.spriteMaps.find(mapName.AsString());
        if (map == context.spriteMaps.end()) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwDataError: Could not find sprite map, \"%s\" for animation \"%s\" on sheet \"%s\".",
                                      Text(mapName.AsString()), Text(animationName), Text(context.filePath));
            return std::nullopt;
        }
        return map->second;
    }
    // Only top-level grids must give a size. Inside a sprite, a missing width or height falls back
    // to the sprite's own frame size held in the area.
    if (spriteName.empty() && sequence.GetMember("width").IsNil()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: Expected each global mapped animation object to have a width. Animation: \"%s\" "
                                  "on Sheet: %s",
                                  Text(animationName), Text(context.filePath));
    }
    if (spriteName.empty() && sequence.GetMember("height").IsNil()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: Expected each global mapped animation object to have a height. Animation: \"%s\" "
                                  "on Sheet: %s",
                                  Text(animationName), Text(context.filePath));
    }
    // Defaults come from the current area. At the top level, width and height are the sheet sprite
    // size and x and y are 0; inside a sprite they are its frame. Example: a sprite at (64, 32)
    // sized 16 by 16 whose sequence gives only start and count gets a 16 by 16 grid starting at
    // (64, 32).
    const uint16 width = ReadU16(sequence.GetMember("width"), context.areaWidth, "gwDataError: \"width\"" + rangeEnd);
    const uint16 height = ReadU16(sequence.GetMember("height"), context.areaHeight, "gwDataError: \"height\"" + rangeEnd);
    const uint16 x = ReadU16(sequence.GetMember("x"), context.areaX, "gwDataError: \"x\"" + rangeEnd);
    const uint16 y = ReadU16(sequence.GetMember("y"), context.areaY, "gwDataError: \"y\"" + rangeEnd);
    // The old member names draw a warning only when version is above 1, and their values are never
    // used.
    if (context.version > 1 && !sequence.GetMember("locationX").IsNil()) {
        Core::LogInternal(2, "gwDataWarning: \"locationX\" has renamed to \"x\" and now defaults to sprite frame x. This value "
                             "is ignored right now.");
    }
    if (context.version > 1 && !sequence.GetMember("locationY").IsNil()) {
        Core::LogInternal(2, "gwDataWarning: \"locationY\" has renamed to \"y\" and now defaults to sprite frame y. This value "
                             "is ignored right now.");
    }
    // A local grid always has zero padding.
    return SpriteMap(context.texture, width, height, 0, 0, x, y);
}

bool ReadGridAnimation(LoadContext& context, SpriteSheet& sheet, const DynamicStructure& sequence,
                       const std::string& spriteName, const std::string& animationName)
{
    const std::string rangeEnd = " is out of range for animation \"" + animationName + "\" on sheet \"" + context.filePath + "\".";
    const std::optional<SpriteMap> map = ReadAnimationGrid(context, sequence, spriteName, animationName, rangeEnd);
    if (!map) {
        return false;
    }
    const DynamicStructure& frames = sequence.GetMember("frames");
    // With no frames list, the animation is built from a start cell and a count, and only count is
    // reserved against the bound.
    if (frames.IsNil()) {
        if (sequence.GetMember("start").IsNil()) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwDataError: Expected each mapped animation object to have a start frame. Animation: \"%s\" "
                                      "on Sheet: \"%s\"",
                                      Text(animationName), Text(context.filePath));
        }
        if (sequence.GetMember("count").IsNil()) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwDataError: Expected each mapped animation object to have a frame count. Animation: \"%s\" "
                                      "on Sheet: \"%s\"",
                                      Text(animationName), Text(context.filePath));
        }
        // start and count have no default and must fit in 16 bits.
        const uint16 start = ReadU16(sequence.GetMember("start"), "gwDataError: \"start\"");
        const uint16 count = ReadU16(sequence.GetMember("count"), "gwDataError: \"count\"");
        if (!ReserveAnimationFrames(context, count)) {
            return false;
        }
        sheet.AddAnimation(spriteName, animationName, AnimationSequence(*map, start, count));
        return true;
    }
    if (!frames.IsArray()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: Expected mapped animation object with frames item being an array: %s",
                                  Text(context.filePath));
    }
    if (!ReserveAnimationFrames(context, frames.ArraySize())) {
        return false;
    }
    // Each index is read as a 32-bit value and stored as uint64, the element type given to
    // AnimationSequence here.
    std::vector<uint64> indices;
    indices.reserve(frames.ArraySize());
    // Each index gets its own range message naming its position, for example array[3].
    for (size_t position = 0; position < frames.ArraySize(); ++position) {
        indices.push_back(ReadU32(frames[position], "gwDataError: \"frames\" array[" + std::to_string(position) + "] " + rangeEnd));
    }
    sheet.AddAnimation(spriteName, animationName, AnimationSequence(*map, indices));
    return true;
}

// One item of an "animations" array. A plain string names a top-level
// animation that the sprite takes over; it is collected in names.
bool ReadAnimationItem(LoadContext& context, SpriteSheet& sheet, const DynamicStructure& item, const std::string& spriteName,
                       std::vector<std::string>& names)
{
    // A bare string is looked up neither here nor during reading. FramesOfTopLevelAnimations and
    // AddSpriteAnimations use it once the whole list has been read.
    if (item.IsString()) {
        if (spriteName.empty()) {
            Core::Error::TriggerError(__FILE__, __LINE__,
                                      "gwDataError: Expected named animationData only in a sprite frame animation array. "
                                      "SpriteSheet: \"%s\".",
                                      Text(context.filePath));
        }
        names.push_back(item.AsString());
        return true;
    }
    if (item.GetMember("name").IsNil()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwDataError: Expected each animation object to have a name. Sheet: %s",
                                  Text(context.filePath));
    }
    const std::string animationName = item.GetMember("name").AsString();
    if (context.version > 1 && !item.GetMember("frames").IsNil()) {
        Core::LogInternal(2, "gwDataWarning: \"frames\" has renamed to \"sequence\" and must be changed, the format is "
                             "otherwise mostly compatible.");
    }
    const DynamicStructure& sequence = item.GetMember("sequence");
    if (sequence.IsNil()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: Expected each animation object to have \"sequence\". Animation: \"%s\" on "
                                  "SpriteSheet: \"%s\"",
                                  Text(animationName), Text(context.filePath));
    }
    // An array lists frame names, a structure describes a grid, and anything else is refused.
    if (sequence.IsArray()) {
        return ReadListedAnimation(context, sheet, sequence, spriteName, animationName);
    }
    if (sequence.IsStructure()) {
        return ReadGridAnimation(context, sheet, sequence, spriteName, animationName);
    }
    Core::Error::TriggerError(__FILE__, __LINE__,
                              "gwDataError: Expected animation \"%s\" to have a \"sequence\" array or mapped structure. "
                              "SpriteSheet: %s",
                              Text(animationName), Text(context.filePath));
    return false;
}

// The frames a sprite would copy from the sheet's own animations.
size_t FramesOfTopLevelAnimations(const SpriteSheet& sheet, const std::vector<std::string>& names)
{
    // Names that are not among the sheet's animations add no frames.
    size_t frames = 0;
    for (const std::string& name : names) {
        const auto animation = sheet.GetAnimations().find(name);
        if (animation != sheet.GetAnimations().end()) {
            frames += animation->second.GetFrames().size();
        }
    }
    return frames;
}

// An "animations" value of the sheet (empty sprite name) or of a sprite.
bool ReadAnimations(LoadContext& context, SpriteSheet& sheet, const DynamicStructure& animations, const std::string& spriteName)
{
    if (animations.IsNil()) {
        return true;
    }
    if (!animations.IsArray()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: \"animations\" must be an array if included in sprite object. SpriteSheet: \"%s\"",
                                  Text(context.sheetName));
        return false;
    }
    // Bare names from the whole list are gathered first and handed over together after every
    // object item has been read.
    std::vector<std::string> names;
    for (const DynamicStructure& item : animations.AsArray()) {
        if (!ReadAnimationItem(context, sheet, item, spriteName, names)) {
            return false;
        }
    }
    // The sheet's own list has no animations to take over, so nothing more is reserved or added.
    if (spriteName.empty()) {
        return true;
    }
    // Frames taken over from top-level animations count against the bound again for each sprite
    // that names them. Two sprites naming one 8-frame animation reserve 16.
    if (!ReserveAnimationFrames(context, FramesOfTopLevelAnimations(sheet, names))) {
        return false;
    }
    sheet.AddSpriteAnimations(spriteName, names);
    return true;
}

// Every sprite's own animations, each read with the sprite's frame as the
// current area. Sprites that failed were reported and have none.
bool ReadSpriteAnimations(LoadContext& context, SpriteSheet& sheet, const DynamicStructure& sprites)
{
    // Runs after every sprite and every top-level animation exists, so listed frame names and
    // taken-over names can be found.
    for (const DynamicStructure& entry : sprites.AsArray()) {
        const std::string name = entry.GetMember("name").AsString();
        // Entries that ReadSprite refused, or whose name was never added, are skipped, and their
        // animations are not read.
        if (!entry.GetMember("name").IsString() || !sheet.HasSpriteFrame(name)) {
            continue;
        }
        const SpriteFrame frame = sheet.GetSpriteFrame(name);
        // The area is overwritten for each sprite and not restored, because nothing reads it after
        // this pass.
        context.areaX = static_cast<uint16>(frame.GetPixelLeft());
        context.areaY = static_cast<uint16>(frame.GetPixelTop());
        context.areaWidth = static_cast<uint16>(frame.GetPixelWidth());
        context.areaHeight = static_cast<uint16>(frame.GetPixelHeight());
        if (!ReadAnimations(context, sheet, entry.GetMember("animations"), name)) {
            return false;
        }
    }
    return true;
}

// Everything after the texture is loaded; false after a report.
bool ReadSheet(LoadContext& context, const DynamicStructure& data)
{
    // The texture size is the default sprite size, so a sheet without sprite_width and
    // sprite_height treats the whole texture as one sprite.
    const Graphics::PixelSpace textureWidth = Graphics::theTextureManager.GetTextureWidth(context.texture);
    const Graphics::PixelSpace textureHeight = Graphics::theTextureManager.GetTextureHeight(context.texture);
    const uint16 spriteWidth = ReadU16(data.GetMember("sprite_width"), textureWidth, "gwDataError: \"sprite_width\" out of range.");
    const uint16 spriteHeight =
        ReadU16(data.GetMember("sprite_height"), textureHeight, "gwDataError: \"sprite_height\" out of range.");
    const DynamicStructure& sprites = data.GetMember("sprites");
    // Both shapes are checked before any map or sprite is built.
    if (!sprites.IsArray()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: Expected sprite sheet to have an array named: sprites. Sheet: \"%s\"",
                                  Text(context.filePath));
        return false;
    }
    const DynamicStructure& animations = data.GetMember("animations");
    if (!animations.IsNil() && !animations.IsArray()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: \"animations\" must be an array if included in sprite sheet. Sheet: \"%s\",",
                                  Text(context.filePath));
        return false;
    }
    // Top-level grid animations default to the sheet sprite size, and x and y stay 0.
    context.areaWidth = spriteWidth;
    context.areaHeight = spriteHeight;
    // Maps are read first because sprites and grid animations look them up by name.
    if (!ReadSpriteMaps(context, data.GetMember("sprite_maps"))) {
        return false;
    }
    SpriteSheet sheet(context.texture);
    for (const DynamicStructure& entry : sprites.AsArray()) {
        // A sprite that fails is reported and left out, and the remaining sprites still load.
        ReadSprite(context, sheet, entry, spriteWidth, spriteHeight);
    }
    ReadAnimations(context, sheet, animations, "");
    if (!ReadSpriteAnimations(context, sheet, sprites)) {
        return false;
    }
    // The sheet is handed over only after every pass. A false result from AddSpriteSheet makes the
    // caller destroy the texture.
    return Graphics::SpriteManager::AddSpriteSheet(context.sheetName, sheet);
}

} // namespace

bool LoadSpriteSheetFile(const std::string& sheetName, const std::string& filePath)
{
    const DynamicStructure data = Core::LoadJsonFile(filePath);
    if (!data.IsStructure()) {
        Core::Error::TriggerError(__FILE__, __LINE__,
                                  "gwDataError: Expected sprite sheet data to be a structure of information.  Sheet: %s",
                                  Text(sheetName));
        return false;
    }
    LoadContext context;
    context.filePath = filePath;
    context.sheetName = sheetName;
    // version defaults to 0 when absent, which also brings the warning below.
    context.version = ReadU16(data.GetMember("version"), 0, "gwDataError: SpriteSheet \"" + filePath + "\"version\"");
    // A file of any version still loads. Only the warnings about renamed members depend on it, and
    // they are given when version is above 1.
    if (context.version != 2) {
        Core::LogInternal(2, "gwDataWarning: SpriteSheet file: \"%s\" is older or newer than version: %d\n", Text(filePath), 2);
    }
    const std::string texturePath = data.GetMember("texture").AsString();
    context.texture = Graphics::theTextureManager.CreateTextureFromFile(texturePath, true);
    if (!context.texture.IsValid()) {
        Core::Error::TriggerError(__FILE__, __LINE__, "Was unable to load texture: %s\n", Text(texturePath));
        return false;
    }
    if (!ReadSheet(context, data)) {
        // A sheet that was not added gives its texture reference back.
        Graphics::theTextureManager.DestroyTexture(context.texture);
        return false;
    }
    return true;
}

} // namespace Grellwick::gwImplementation
