// The picture as shapes beside its pixels: what the drawing operations draw, kept for a vector
// file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfx/graphics.h"  // full_opacity

struct VectorPoint {
    float x, y;  // picture coordinates in pixels: (0, 0) the top-left corner, y down
};

// Pixels laid over a whole picture, however many it has itself: a shaded surface's, say, at
// twice the picture's resolution, shown smoothed. An SVG holds it as a PNG (RGB where every
// pixel is opaque, else RGBA) in base64, a PDF as cairo compresses it. Sizes: a 1280 x 960
// image of a shaded surface in smooth colours, clear around it, over a 640 x 480 picture
// (bench/bench_vector_image.cpp) takes 402 KB in SVG (a 301 KB PNG), 887 KB in PDF.
struct VectorImage {
    int width = 0, height = 0;          // pixels, at least 1 each
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row after row, alpha straight; AA 0: clear
};

// One thing drawn, in drawing order: later ones cover earlier ones.
struct VectorItem {
    enum class Kind {
        polyline,  // points joined, one pixel wide; a single point is a dot that wide
        text,      // text in the 8 x 8 cell, its cell's top-left corner at points[0]
        image,     // `image`, covering (0, 0)-(width, height) of the picture; no points
    };
    VectorItem() = default;
    VectorItem(Kind k, std::uint32_t rgb, std::vector<VectorPoint> at, std::string characters,
               std::uint8_t shown_opacity = full_opacity)
        : kind(k),
          colour(rgb),
          points(std::move(at)),
          text(std::move(characters)),
          opacity(shown_opacity)
    {}

    Kind kind = Kind::polyline;
    std::uint32_t colour = 0;                  // 0xRRGGBB, as shown (gfx/graphics.h shown_rgb)
    std::vector<VectorPoint> points;           // at least one (none for an image)
    std::string text;                          // the characters as the font numbers them (Latin-1)
    std::uint8_t opacity = full_opacity;       // 0..255 as shown (gfx/graphics.h shown_opacity)
    std::shared_ptr<const VectorImage> image;  // an image's pixels, shared by copies
};

VectorItem image_item(std::shared_ptr<const VectorImage> image);  // Kind::image, nothing else

struct VectorPicture {
    int width = 0, height = 0;     // pixels
    std::uint32_t background = 0;  // the colour under everything, 0xRRGGBB
    std::vector<VectorItem> items;
};

VectorPoint pixel_centre(int x, int y);  // the middle of pixel (x, y)

// Where putpixel, line and outtextxy also put their shapes; nullptr (the default): nowhere.
void set_vector_record(VectorPicture* record);
VectorPicture* vector_record();

// While one lives, the drawing operations put no shapes in the record: for a renderer that
// adds finer shapes of its own in place of the pixels it plots.
class VectorRecordPause {
public:
    VectorRecordPause();
    ~VectorRecordPause();
    VectorRecordPause(const VectorRecordPause&) = delete;
    VectorRecordPause& operator=(const VectorRecordPause&) = delete;

private:
    VectorPicture* paused_;
};

// Adds `item` to the record, merging a dot beside the last dot of its colour, opacity and
// row into one line; nothing when no record is kept.
void record_shape(VectorItem item);
