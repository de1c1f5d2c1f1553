// The picture as shapes beside its pixels: what the drawing operations draw, kept for a vector
// file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VectorPoint {
    float x, y;  // picture coordinates in pixels: (0, 0) the top-left corner, y down
};

// One thing drawn, in drawing order: later ones cover earlier ones.
struct VectorItem {
    enum class Kind {
        polyline,  // points joined, one pixel wide; a single point is a dot that wide
        text,      // text in the 8 x 8 cell, its cell's top-left corner at points[0]
    };
    Kind kind = Kind::polyline;
    std::uint32_t colour = 0;         // 0xRRGGBB, as shown (gfx/graphics.h shown_rgb)
    std::vector<VectorPoint> points;  // at least one
    std::string text;                 // the characters as the font numbers them (Latin-1)
};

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

// Adds `item` to the record, merging a dot beside the last dot of its colour and row into
// one line; nothing when no record is kept.
void record_shape(VectorItem item);
