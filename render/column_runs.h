// A drawing's pixels held as runs down columns, joined where they meet, until put on the screen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/graphics.h"

class ColumnRuns {
public:
    // Rows first..last of a column in one colour, after the runs kept (joining the last).
    [[gnu::always_inline]] inline void keep(int column, int first, int last, int colour)
    {
        if (used_ > 0) {
            ColumnRun& end = room_[used_ - 1];
            if (end.x == column && end.last + 1 == first && end.colour == colour) {
                end.last = std::int16_t(last);
                return;
            }
        }
        if (used_ == room_.size()) grow();
        room_[used_++] = {std::int16_t(column), std::int16_t(first), std::int16_t(last),
                          std::uint16_t(colour)};
    }
    void put()  // on the screen, and none kept
    {
        put_column_runs(room_.data(), used_);
        used_ = 0;
    }
    void drop() { used_ = 0; }  // none kept, none put
    void put_alongside()        // the same from one of several threads (put_column_runs_alongside)
    {
        put_column_runs_alongside(room_.data(), used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t first_room = 1024;  // runs: more than a curve has mostly
    [[gnu::noinline]] void grow() { room_.resize(std::max(first_room, 2 * room_.size())); }
    std::vector<ColumnRun> room_;
    std::size_t used_ = 0;
};
