// A recorded picture as an SVG document.
#pragma once

#include <string>

#include "gfx/framebuffer.h"
#include "gfx/vector.h"

constexpr int svg_text_baseline = 7;  // from a text cell's top to the font's baseline, pixels

// The document: `picture.width` x `picture.height` px, the background in its colour,
// each item in drawing order, lines one pixel wide, text in a monospace font filling the 8 x 8
// cells; text escaped for XML, its Latin-1 characters as character references.
std::string svg_document(const VectorPicture& picture);
