// What --data gives: a grid of heights, where its data says it lies, and what to tell.
#pragma once

#include <optional>
#include <string>

#include "data/grid.h"
#include "programs/surface/options.h"

struct DataGrid {
    data::Grid grid;
    std::optional<Range> x_range, y_range;  // the data's own, when it has them
    bool ranges_chosen = false;             // the ranges are those of the window -x and -y chose
    std::string note;  // one line to show on standard error (how it was read); empty: none
};
