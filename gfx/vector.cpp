// The record of shapes drawn, for the vector screens.
#include "gfx/vector.h"

#include <cmath>
#include <utility>

namespace {

VectorPicture* current = nullptr;

constexpr float pixel_middle = 0.5f;  // from a pixel's corner to its centre, pixels

// A dot one pixel on from the last item's end, along its row or column and in its colour:
// the item, a run of such dots, grows instead.
bool extends_run(const VectorItem& last, const VectorItem& dot)
{
    if (last.kind != VectorItem::Kind::polyline || dot.kind != VectorItem::Kind::polyline ||
        last.colour != dot.colour || last.opacity != dot.opacity)
        return false;
    if (last.points.empty() || last.points.size() > 2 || dot.points.size() != 1) return false;
    const VectorPoint end = last.points.back(), at = dot.points.front();
    const float dx = at.x - end.x, dy = at.y - end.y;
    if (std::fabs(dx) + std::fabs(dy) != 1.0f) return false;
    if (last.points.size() == 1) return true;
    const VectorPoint start = last.points.front();
    const float run = std::fabs(end.x - start.x) + std::fabs(end.y - start.y);
    return end.x + dx - start.x == (end.x - start.x) * (run + 1.0f) / run &&
           end.y + dy - start.y == (end.y - start.y) * (run + 1.0f) / run;
}

}  // namespace

void set_vector_record(VectorPicture* record)
{
    current = record;
}

VectorPicture* vector_record()
{
    return current;
}

VectorRecordPause::VectorRecordPause() : paused_(current)
{
    current = nullptr;
}

VectorRecordPause::~VectorRecordPause()
{
    current = paused_;
}

void record_shape(VectorItem item)
{
    if (!current) return;
    std::vector<VectorItem>& items = current->items;
    if (!items.empty() && extends_run(items.back(), item)) {
        VectorItem& last = items.back();
        if (last.points.size() == 1) last.points.push_back(item.points.front());
        else last.points.back() = item.points.front();
        return;
    }
    items.push_back(std::move(item));
}

VectorItem image_item(std::shared_ptr<const VectorImage> image)
{
    VectorItem item;
    item.kind = VectorItem::Kind::image;
    item.image = std::move(image);
    return item;
}

VectorPoint pixel_centre(int x, int y)
{
    return {float(x) + pixel_middle, float(y) + pixel_middle};
}
