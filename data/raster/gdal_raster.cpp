// Terrain rasters read with GDAL: formats of elevation data only, the first or a named band,
// no-data as missing, cell centres from the georeferencing, a window of it, decimation.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/raster.h"

namespace {

// GDAL's formats that hold heights; pictures (JPEG, PNG, GIF, WebP, ...) are not among them.
const char* const elevation_drivers[] = {"GTiff",  "COG",   "SRTMHGT", "AAIGrid", "GRASSASCIIGrid",
                                         "netCDF", "EHdr",  "USGSDEM", "DTED",    "GSAG",
                                         "GSBG",   "GS7BG", "BT",      "HFA",     "ERS",
                                         "VRT",    "ENVI",  "GRIB",    "Zarr",    "KEA",
                                         "ISIS3",  "PDS4",  nullptr};

constexpr float missing = std::numeric_limits<float>::quiet_NaN();

// GDAL's messages go to its last error, read when something fails, not to standard error.
struct QuietErrors {
    QuietErrors() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

struct Dataset {
    GDALDatasetH handle = nullptr;
    explicit Dataset(GDALDatasetH h) : handle(h) {}
    ~Dataset()
    {
        if (handle) GDALClose(handle);
    }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;
};

GDALDatasetH open_raster(const std::string& path)
{
    return GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, elevation_drivers, nullptr,
                      nullptr);
}

std::string last_error(const char* otherwise)
{
    const char* message = CPLGetLastErrorMsg();
    return message && *message ? message : otherwise;
}

// The names of a file's variables (NetCDF, HDF): the last part of each subdataset's name.
std::vector<std::string> subdatasets(GDALDatasetH dataset, std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    char** list = GDALGetMetadata(dataset, "SUBDATASETS");
    for (int i = 0; list && list[i]; ++i) {
        const std::string entry = list[i];
        const std::size_t equals = entry.find('=');
        constexpr std::string_view key_end = "_NAME";  // SUBDATASET_n_NAME=path
        if (equals == std::string::npos ||
            !std::string_view(entry).substr(0, equals).ends_with(key_end))
            continue;
        const std::string path = entry.substr(equals + 1);
        paths.push_back(path);
        names.push_back(path.substr(path.rfind(':') + 1));
    }
    return paths;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// The band `wanted` names (empty: the first; a number; a band's description), nullptr with
// `why` when there is none.
GDALRasterBandH band_of(GDALDatasetH dataset, const std::string& wanted, std::string& name,
                        std::string& why)
{
    const int count = GDALGetRasterCount(dataset);
    int number = 0;
    if (wanted.empty()) {
        number = 1;
    } else if (wanted.find_first_not_of("0123456789") == std::string::npos) {
        number = std::atoi(wanted.c_str());
        if (number < 1 || number > count) {
            why = "no band " + wanted + ": it has " + std::to_string(count) +
                  (count == 1 ? " band" : " bands");
            return nullptr;
        }
    } else {
        std::vector<std::string> names;
        for (int b = 1; b <= count && number == 0; ++b) {
            const std::string description = GDALGetDescription(GDALGetRasterBand(dataset, b));
            if (description == wanted) number = b;
            names.push_back(description.empty() ? std::to_string(b) : description);
        }
        if (number == 0) {
            why = "no band named " + wanted + " (its bands: " + joined(names) + ")";
            return nullptr;
        }
    }
    if (count == 0) {
        why = "it holds no band of heights";
        return nullptr;
    }
    GDALRasterBandH band = GDALGetRasterBand(dataset, number);
    const char* description = GDALGetDescription(band);
    name = description && *description ? description : "band " + std::to_string(number);
    return band;
}

// A band of colours, not of heights: a picture's red, green, blue or palette.
bool is_colour(GDALDatasetH dataset, GDALRasterBandH band)
{
    const GDALColorInterp interp = GDALGetRasterColorInterpretation(band);
    if (interp == GCI_PaletteIndex || interp == GCI_RedBand || interp == GCI_GreenBand ||
        interp == GCI_BlueBand || interp == GCI_AlphaBand)
        return true;
    return GDALGetRasterCount(dataset) >= 3 &&
           GDALGetRasterColorInterpretation(GDALGetRasterBand(dataset, 1)) == GCI_RedBand;
}

// The first and last index along one axis whose cells' centres lie in [low, high], the whole
// axis when not `given`. false when fewer than 2 do.
bool window_of(int cells, double origin, double size, bool given, double low, double high,
               int& first, int& last)
{
    first = 0;
    last = cells - 1;
    if (!given) return true;
    first = cells;
    last = -1;
    for (int i = 0; i < cells; ++i) {
        const double centre = origin + (i + 0.5) * size;
        if (centre >= low && centre <= high) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    }
    return last - first >= 1;
}

std::string number_text(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

data::RasterRead read(const data::RasterRequest& request, data::Raster& raster, std::string& why)
{
    const QuietErrors quiet;
    GDALAllRegister();
    Dataset dataset(open_raster(request.path));
    if (!dataset.handle) return data::RasterRead::not_raster;
    raster.driver = GDALGetDriverShortName(GDALGetDatasetDriver(dataset.handle));
    if (GDALGetRasterCount(dataset.handle) == 0) {
        // Variables of their own (NetCDF): the one named, else the first.
        std::vector<std::string> names;
        const std::vector<std::string> paths = subdatasets(dataset.handle, names);
        std::size_t chosen = 0;
        if (!request.band.empty()) {
            chosen =
                std::size_t(std::find(names.begin(), names.end(), request.band) - names.begin());
            if (chosen == names.size()) {
                why =
                    "no variable named " + request.band + " (its variables: " + joined(names) + ")";
                return data::RasterRead::refused;
            }
        }
        if (paths.empty()) {
            why = "it holds no band of heights";
            return data::RasterRead::refused;
        }
        GDALClose(dataset.handle);
        dataset.handle = open_raster(paths[chosen]);
        if (!dataset.handle) {
            why = last_error("its variable cannot be read");
            return data::RasterRead::refused;
        }
        raster.band = names[chosen];
    }
    std::string band_name;
    GDALRasterBandH band =
        band_of(dataset.handle, raster.band.empty() ? request.band : std::string(), band_name, why);
    if (!band) return data::RasterRead::refused;
    if (raster.band.empty()) raster.band = band_name;
    if (is_colour(dataset.handle, band)) {
        why = "a colour picture, not heights";
        return data::RasterRead::refused;
    }

    const int columns = GDALGetRasterXSize(dataset.handle);
    const int rows = GDALGetRasterYSize(dataset.handle);
    double gt[6];
    raster.georeferenced = GDALGetGeoTransform(dataset.handle, gt) == CE_None;
    if (!raster.georeferenced) {  // cells counted, row 0 at the top, as a text grid
        gt[0] = -0.5;
        gt[1] = 1.0;
        gt[2] = gt[4] = 0.0;
        gt[3] = rows - 0.5;
        gt[5] = -1.0;
    }
    if (gt[2] != 0.0 || gt[4] != 0.0) {
        why = "its georeferencing is rotated, which cannot be drawn (gdalwarp makes it north-up)";
        return data::RasterRead::refused;
    }
    if (OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset.handle)) {
        raster.degrees = OSRIsGeographic(srs) != 0;
        if (raster.degrees) raster.units = "degrees";
        else {
            char* unit = nullptr;
            OSRGetLinearUnits(srs, &unit);
            raster.units = unit ? unit : "";
        }
    }
    // A window along x and y in the raster's own coordinates; rows run north to south when
    // gt[5] is negative, columns west to east when gt[1] is positive.
    const data::RasterWindow& w = request.window;
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    if (!window_of(columns, gt[0], gt[1], w.x_given, w.x_min, w.x_max, c0, c1) ||
        !window_of(rows, gt[3], gt[5], w.y_given, w.y_min, w.y_max, r0, r1)) {
        const bool x_short = !window_of(columns, gt[0], gt[1], w.x_given, w.x_min, w.x_max, c0, c1);
        const double a = x_short ? gt[0] + 0.5 * gt[1] : gt[3] + 0.5 * gt[5];
        const double b = x_short ? gt[0] + (columns - 0.5) * gt[1] : gt[3] + (rows - 0.5) * gt[5];
        why = std::string(x_short ? "-x" : "-y") + " holds fewer than 2 of its cells' centres, " +
              "which run from " + number_text(std::min(a, b)) + " to " +
              number_text(std::max(a, b));
        return data::RasterRead::refused;
    }
    const std::int64_t n = c1 - c0 + 1, m = r1 - r0 + 1;
    raster.full_columns = int(n);
    raster.full_rows = int(m);
    std::int64_t step = 1;
    const auto cells = [&](std::int64_t k) { return ((n + k - 1) / k) * ((m + k - 1) / k); };
    while (cells(step) > request.max_values) ++step;
    raster.step = int(step);
    const int out_columns = int((n + step - 1) / step), out_rows = int((m + step - 1) / step);

    int has_no_data = 0;
    const double no_data = GDALGetRasterNoDataValue(band, &has_no_data);
    raster.grid.rows = out_rows;
    raster.grid.columns = out_columns;
    raster.grid.values.assign(std::size_t(out_rows) * out_columns, missing);
    std::vector<double> line(static_cast<std::size_t>(n));
    const bool south_first = gt[5] > 0.0, east_first = gt[1] < 0.0;
    for (int i = 0; i < out_rows; ++i) {
        const int source_row = r0 + int(i * step);
        if (GDALRasterIO(band, GF_Read, c0, source_row, int(n), 1, line.data(), int(n), 1,
                         GDT_Float64, 0, 0) != CE_None) {
            why = last_error("its heights cannot be read");
            return data::RasterRead::refused;
        }
        const int out_row = south_first ? out_rows - 1 - i : i;
        for (int j = 0; j < out_columns; ++j) {
            const double v = line[std::size_t(j * step)];
            const int out_column = east_first ? out_columns - 1 - j : j;
            const bool absent = (has_no_data && v == no_data) || !std::isfinite(v);
            raster.grid.values[std::size_t(out_row) * out_columns + out_column] =
                absent ? missing : float(v);
        }
    }
    // The centres of the cells read: the first and the last picked along each axis.
    const double xa = gt[0] + (c0 + 0.5) * gt[1];
    const double xb = gt[0] + (double(c0 + (out_columns - 1) * step) + 0.5) * gt[1];
    const double ya = gt[3] + (r0 + 0.5) * gt[5];
    const double yb = gt[3] + (double(r0 + (out_rows - 1) * step) + 0.5) * gt[5];
    raster.x_min = std::min(xa, xb);
    raster.x_max = std::max(xa, xb);
    raster.y_min = std::min(ya, yb);
    raster.y_max = std::max(ya, yb);
    return data::RasterRead::read;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const data::ReadRaster egg_read_raster = read;
