#pragma once
// Reading and preprocessing GLSL texts. A small include language: a line
// holding #include "name" is replaced by the named text, framed by "#line"
// directives so that compiler messages keep the line numbers of the including
// text. Two names are virtual and give the engine's built-in preludes; any
// other name is a file. Included texts are not scanned again, so an include
// inside an included file stays as written: includes never nest, and a file
// that includes itself cannot loop.

#include <string>

namespace Kelvane::Graphics {

// The whole file as text; empty when it cannot be opened. Bytes above 127
// are accepted in comments; one in the code is reported (GLSL is plain ASCII)
// and kept, so the compiler names the place.
std::string ReadShaderText(const std::string& fileName);

// The text with every include directive expanded. A directive without its
// closing quote is reported and the text from it on is kept unexpanded.
std::string PreprocessShaderSource(const std::string& text);

// What an include name stands for: the vertex prelude for a name containing
// "kel_shader_api.vert", the fragment prelude for one containing
// "kel_shader_api.frag", otherwise the file's text (empty when it cannot be
// read; that is logged as a warning, the compiler then reports what is missing).
// Included files are data: a name outside the data folder ("data/"), absolute
// or with a ".." step is refused with a report and gives empty text.
std::string IncludedShaderText(const std::string& includeName);

} // namespace Kelvane::Graphics
