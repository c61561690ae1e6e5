#pragma once
// Textures whose pixels come from a PNG file beside their source, or from a
// list of solid cells (the texture's build form, an atlas for sprite tests
// and the demo):
//
//   "build": {
//     "width": 64, "height": 64,
//     "cells": [ {"x": 0, "y": 0, "width": 32, "height": 64, "color": {"r": 1, "g": 0, "b": 0, "a": 1}}, ... ]
//   }
//
// Cells are in pixels, rows counted from the top as sprites count them;
// later cells paint over earlier ones, pixels of no cell are transparent
// black. The texture keeps the format its fields give it.
//
// An image file is decoded by the engine's own loader with no device, converted to the
// format the source's fields give the texture, and its mip levels are rebuilt
// when the texture has them.

#include <string>

class Object;

// False with the reason when the object is no texture, the file cannot be
// read or decoded, or the format is compressed (the tool holds no compressor).
bool FillPixelsFromImageFile(Object& object, const std::string& path, std::string& problem);
