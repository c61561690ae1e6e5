#pragma once
// Textures whose pixels come from a PNG file beside their source. The file
// is decoded by the engine's own loader with no device, converted to the
// format the source's fields give the texture, and its mip levels are rebuilt
// when the texture has them.

#include <string>

class Object;

// False with the reason when the object is no texture, the file cannot be
// read or decoded, or the format is compressed (the tool holds no compressor).
bool FillPixelsFromImageFile(Object& object, const std::string& path, std::string& problem);
