#pragma once
// Whole JSON files to and from a DynamicStructure. Reading goes through the
// nlohmann json parser; writing is the value's own text form. JSON numbers
// written without fraction or exponent become 64-bit Integers, other numbers
// Floats (one beyond the float range becomes the largest float of its sign,
// so it is written back as a number); an empty array or object becomes Nil.

#include "grellwick/core/gw_dynamic_structure.h"

#include <string>

namespace Grellwick::Core {

// Nil after a report when the file cannot be read or does not hold one valid
// JSON value (the report says what was wrong and where).
DynamicStructure LoadJsonFile(const std::string& filepath);
// The same; holdsObject tells whether the file holds a JSON object, so that
// a reader can take an empty object (which reads as Nil) for one.
DynamicStructure LoadJsonFile(const std::string& filepath, bool& holdsObject);

// Nil when the text is not one valid JSON value. Not an error report: replies
// from peers and services are parsed here, so the reason is only logged as a
// warning.
DynamicStructure ParseJsonText(const std::string& jsonText);

// Sets the process-wide pretty flag of the text form to prettyPrint (it stays
// so afterwards) and makes the value's text form and a line break in text.
// False, with why in problem, when the text would not load back: a float that
// is not finite (JSON has no NaN or infinity; the member is named) or text the
// reader refuses.
bool MakeJsonText(const DynamicStructure& data, bool prettyPrint, std::string& text, std::string& problem);

// Writes the text that MakeJsonText makes. False after a report when that
// refuses the value (the file is then left as it was) or when the file cannot
// be opened or written.
bool SaveJsonFile(const std::string& filepath, const DynamicStructure& data, bool prettyPrint);

} // namespace Grellwick::Core
