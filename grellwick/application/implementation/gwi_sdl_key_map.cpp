/*
 * Translates SDL key codes into the framework's Input::Key values through a hash table built once,
 * on the first lookup. Ranges whose SDL codes are consecutive (digits, letters, F1 to F12, numeric
 * pad 1 to 9) are filled by offsetting from the first key of the range. All other keys come from a
 * fixed list of pairs.
 */
#include "grellwick/application/implementation/gwi_sdl_key_map.h"

#include <unordered_map>

namespace Grellwick::gwImplementation {

namespace {

using Input::Key;

// Requires the Key values of each range to be consecutive in the enum. For example, Offset(Key::A,
// 2) must be C, just as SDLK_a + 2 is SDLK_c.
Key Offset(Key first, int offset) { return static_cast<Key>(static_cast<int32>(first) + offset); }

std::unordered_map<SDL_Keycode, Key> BuildKeyMap()
{
    std::unordered_map<SDL_Keycode, Key> map;
    for (int digit = 0; digit < 10; ++digit) {
        map[SDLK_0 + digit] = Offset(Key::Key0, digit);
    }
    // SDL places SDLK_KP_0 after SDLK_KP_9 rather than before SDLK_KP_1, so numeric-pad 0 cannot
    // join the loop below.
    map[SDLK_KP_0] = Key::Numpad0;
    for (int digit = 1; digit < 10; ++digit) {
        map[SDLK_KP_1 + digit - 1] = Offset(Key::Numpad1, digit - 1);
    }
    for (int letter = 0; letter < 26; ++letter) {
        map[SDLK_a + letter] = Offset(Key::A, letter);
    }
    for (int function = 0; function < 12; ++function) {
        map[SDLK_F1 + function] = Offset(Key::F1, function);
    }
    const std::pair<SDL_Keycode, Key> named[] = {
        {SDLK_KP_DIVIDE, Key::NumpadDivide}, {SDLK_KP_MULTIPLY, Key::NumpadMultiply},
        {SDLK_KP_MINUS, Key::NumpadSubtract}, {SDLK_KP_PLUS, Key::NumpadAdd},
        {SDLK_KP_ENTER, Key::NumpadEnter}, {SDLK_KP_PERIOD, Key::NumpadPeriod},
        {SDLK_UP, Key::UpArrow}, {SDLK_DOWN, Key::DownArrow}, {SDLK_LEFT, Key::LeftArrow}, {SDLK_RIGHT, Key::RightArrow},
        {SDLK_SPACE, Key::Space}, {SDLK_BACKSPACE, Key::Backspace}, {SDLK_ESCAPE, Key::Escape},
        {SDLK_RETURN, Key::Enter}, {SDLK_TAB, Key::Tab}, {SDLK_INSERT, Key::Insert}, {SDLK_DELETE, Key::Delete},
        {SDLK_PAGEUP, Key::PageUp}, {SDLK_PAGEDOWN, Key::PageDown}, {SDLK_HOME, Key::Home}, {SDLK_END, Key::End},
        {SDLK_LSHIFT, Key::LeftShift}, {SDLK_RSHIFT, Key::RightShift},
        {SDLK_LCTRL, Key::LeftControl}, {SDLK_RCTRL, Key::RightControl},
        {SDLK_LALT, Key::LeftAlt}, {SDLK_RALT, Key::RightAlt},
        {SDLK_CAPSLOCK, Key::CapsLock}, {SDLK_NUMLOCKCLEAR, Key::NumberLock}, {SDLK_SCROLLLOCK, Key::ScrollLock},
        {SDLK_PRINTSCREEN, Key::PrintScreen}, {SDLK_PAUSE, Key::Pause},
        {SDLK_BACKQUOTE, Key::Tilde}, {SDLK_COMMA, Key::Comma}, {SDLK_PERIOD, Key::Period},
        {SDLK_SLASH, Key::Slash}, {SDLK_BACKSLASH, Key::Backslash}, {SDLK_MINUS, Key::Minus},
        // The keys that carry "+" and ":" on the reference layout.
        {SDLK_EQUALS, Key::Plus}, {SDLK_SEMICOLON, Key::Colon},
        {SDLK_LEFTBRACKET, Key::LeftBracket}, {SDLK_RIGHTBRACKET, Key::RightBracket}, {SDLK_QUOTE, Key::Quote},
    };
    // Uses assignment rather than insert, so a code listed twice keeps its last entry.
    for (const auto& [keycode, key] : named) {
        map[keycode] = key;
    }
    return map;
}

} // namespace

Key KeyFromSDLKeycode(SDL_Keycode keycode)
{
    // Built on the first call. A code with no entry, such as SDLK_F13, gives Key::Invalid, which
    // callers skip.
    static const std::unordered_map<SDL_Keycode, Key> sKeyMap = BuildKeyMap();
    const auto found = sKeyMap.find(keycode);
    return found == sKeyMap.end() ? Key::Invalid : found->second;
}

} // namespace Grellwick::gwImplementation
