// A recorded picture as a PDF document, drawn with cairo in a shared object of its own.
#pragma once

#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/vector.h"

// Fills `file` with the document: a page `picture.width` x `picture.height` pt (a pixel a
// point), drawn as the SVG document is; "" when done, else why.
using WritePdf = std::string (*)(const VectorPicture& picture, std::vector<unsigned char>& file);

constexpr char write_pdf_symbol[] = "gfx_write_pdf";  // the module's WritePdf, by this name
