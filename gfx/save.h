// The picture on the screen saved to a new PNG or SVG file, numbered, never replacing a file.
#pragma once

#include <functional>
#include <string>

// Writes the picture as it is now (without any overlay) to the first of PREFIX-001.png ..
// PREFIX-999.png that does not exist yet, whole or not at all, as the image screen writes:
// the name it got; "" and the reason in `why` when none could be written.
std::string save_picture(const std::string& prefix, std::string& why);

// The same as an SVG document, PREFIX-NNN.svg, of the shapes `draw` draws onto the screen
// (the picture shown, drawn again), as the svg screen writes it.
std::string save_vector_picture(const std::string& prefix, const std::function<void()>& draw,
                                std::string& why);
