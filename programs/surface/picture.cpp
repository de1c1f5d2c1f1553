// The view, the scale and the drawing of one picture.
#include "programs/surface/picture.h"

#include <algorithm>
#include <cmath>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"
#include "programs/surface/box.h"
#include "programs/surface/check.h"
#include "programs/surface/colours.h"
#include "render/colour_maps.h"
#include "view/view.h"

namespace {

constexpr int axes_colour = 14;         // yellow; the labels keep the current colour, white
constexpr int max_axes_length = 32767;  // world units draw_axes takes at most

// The axes reach the whole unit nearest beyond the farthest side of the square.
int axes_length(const Options& o)
{
    const Range x = about_middle(o.x_range), y = about_middle(o.y_range);
    const float farthest =
        std::max({std::fabs(x.min), std::fabs(x.max), std::fabs(y.min), std::fabs(y.max)});
    return int(std::min(std::max(std::ceil(double(farthest)), 1.0), double(max_axes_length)));
}

// The given scale about the screen's centre, or the fitting scale and centre: of the box and
// its text when the box is drawn, else of the surface (and the axes).
void set_scale(const Options& o, KeptSurface& surface, const HeightBounds& heights,
               const PictureText& text)
{
    if (o.scale) {
        view_state.scale = *o.scale;
        view_state.centre_x = float(getmaxx() / 2);
        view_state.centre_y = float(getmaxy() / 2);
        return;
    }
    const Fit fit = o.box && !o.axes ? fit_box(o, heights, text)
                                     : surface.fit(o.width, o.height, o.axes ? axes_length(o) : 0);
    view_state.scale = fit.scale;
    view_state.centre_x = fit.centre_x;
    view_state.centre_y = fit.centre_y;
}

// A side's colour as the graphics layer draws it: a palette index, or the side's own index
// for a colour given as #rrggbb.
int drawn_colour(int colour, int given_index)
{
    return is_given_rgb(colour) ? given_index : colour == colour_by_height ? 0 : colour;
}

}  // namespace

DrawRules draw_rules(const Options& o)
{
    const Style style = style_of(o);
    const bool filled = style == Style::filled || style == Style::filled_mesh;
    const bool lines = joined(style) && style != Style::filled;
    const bool mesh = style == Style::mesh || style == Style::filled_mesh;
    return {lines, lines, mesh, antialias_of(o), filled, o.light.value_or(Shading{})};
}

SurfaceColours surface_colours(const Options& o)
{
    const int top_colour = top_colour_of(o), under_colour = under_colour_of(o);
    const bool bands = colour_map_named(colour_map_of(o))->bands();
    return {drawn_colour(top_colour, top_given_colour),
            drawn_colour(under_colour, under_given_colour),
            top_colour == colour_by_height,
            under_colour == colour_by_height,
            bands ? 0 : map_first_colour,
            bands ? 0 : map_levels,
            style_of(o) == Style::filled_mesh ? lines_over_fill_colour : -1};
}

void set_picture_colours(const Options& o)
{
    const ColourMap* map = colour_map_named(colour_map_of(o));
    if (!map->bands())
        for (int i = 0; i < map_levels; ++i) {
            const Rgb c = colour_map_rgb(*map, (i + 0.5) / map_levels);
            setrgbpalette(map_first_colour + i, c.r, c.g, c.b);
        }
    for (const auto& [colour, index] : {std::pair{top_colour_of(o), top_given_colour},
                                        std::pair{under_colour_of(o), under_given_colour}})
        if (is_given_rgb(colour)) {
            const Rgb c = unpacked(std::uint32_t(colour & ~given_rgb));
            setrgbpalette(index, c.r, c.g, c.b);
        }
    setrgbpalette(lines_over_fill_colour, 0, 0, 0);
    set_colour_opacity(lines_over_fill_colour, lines_over_fill_opacity);
}

void set_view(const Options& o)
{
    view_state.rules = ViewRules::any_side;
    view_state.view_dir = o.view;
    view_state.eye_distance = o.eye_distance;
    view_state.plane_distance = o.plane_distance;
    setup_view();  // the kept surface takes its curves and step from its own settings
}

void draw_picture(const Options& o, KeptSurface& surface)
{
    set_view(o);
    set_picture_colours(o);
    const SurfaceColours colours = surface_colours(o);
    const auto draw_surface = [&] { surface.draw(colours, draw_rules(o)); };
    // A scale given needs no heights: the surface is drawn first, and may then sample its
    // heights as it draws them; a fitted one needs them first.
    if (o.scale) {
        set_scale(o, surface, {}, {});
        draw_surface();
    }
    const HeightBounds heights = surface.height_bounds(curve_order(view_state.view_dir).family);
    const PictureText text = picture_text(o, heights);
    if (!o.scale) {
        set_scale(o, surface, heights, text);
        draw_surface();
    }
    if (o.axes) draw_axes(axes_length(o), axes_colour);
    if (!o.box) return;
    const int colour = box_colour(o);
    draw_box(o, surface, heights, text, colour);
    draw_key(o, colours, heights, text, colour);
    draw_title(o, text, colour);
}
