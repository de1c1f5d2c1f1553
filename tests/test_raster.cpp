// Terrain rasters through the GDAL module: fixtures made by GDAL's own tools at test time,
// read to their grids, ranges, missing cells, windows and decimation, or refused with a reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "data/raster.h"
#include "gfx/screens/module_loader.h"
#include "support.h"

namespace {

constexpr float gap = std::numeric_limits<float>::quiet_NaN();

std::string scratch(const std::string& name)
{
    return scratch_dir() + "/" + name;
}

// Runs a shell command of GDAL's tools in the scratch folder; a failed check when it fails,
// naming scripts/deps, which installs them.
void make(const std::string& command)
{
    const std::string line = "cd '" + scratch_dir() + "' && " + command;
    const ChildResult run = run_in_child([&] {
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    });
    ASSERT_EQ(run.status, 0)
        << command << ": " << run.output
        << "(GDAL's tools: scripts/deps test installs gdal-bin and python3-gdal)";
}

void write_text(const std::string& name, const std::string& text)
{
    std::ofstream(scratch(name)) << text;
}

// 4 columns by 3 rows, 10 units a cell, the south-west corner at 100, 50; one no-data cell.
constexpr char ascii_grid[] =
    "ncols 4\nnrows 3\nxllcorner 100\nyllcorner 50\ncellsize 10\nNODATA_value -9999\n"
    "1 2 3 4\n5 -9999 7 8\n9 10 11 12\n";
const std::vector<float> ascii_values = {1, 2, 3, 4, 5, gap, 7, 8, 9, 10, 11, 12};

// The same cells in a VRT of our own georeferencing: `transform` GDAL's six numbers.
std::string vrt(const std::string& source, const std::string& transform)
{
    return "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\"><GeoTransform>" + transform +
           "</GeoTransform><VRTRasterBand dataType=\"Float32\" band=\"1\">"
           "<NoDataValue>-9999</NoDataValue><SimpleSource><SourceFilename relativeToVRT=\"1\">" +
           source +
           "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
           "</VRTRasterBand></VRTDataset>\n";
}

data::ReadRaster reader()
{
    std::string why;
    const void* symbol = load_module_symbol(EGG_RASTER_MODULE, data::read_raster_symbol, why);
    EXPECT_TRUE(symbol) << why;
    return symbol ? *static_cast<const data::ReadRaster*>(symbol) : nullptr;
}

std::string show(const std::vector<float>& values)
{
    std::string s;
    for (const float v : values) {
        s += ' ';
        s += std::isnan(v) ? std::string("gap") : std::to_string(v);
    }
    return s;
}

bool same(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

class Rasters : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        write_text("a.asc", ascii_grid);
        make("gdal_translate -q -ot Int16 a.asc a.tif");
        make("gdal_translate -q -of netCDF a.asc a.nc");
        make("gdal_translate -q -a_srs EPSG:4326 -a_ullr 10 61 10.4 60.7 a.tif degrees.tif");
        make("gdal_translate -q -scale 1 12 12 1 a.tif flipped.tif");
        make("gdalbuildvrt -q -separate two.vrt a.tif flipped.tif");
        write_text("south_up.vrt", vrt("a.tif", "100, 10, 0, 50, 0, 10"));
        write_text("rotated.vrt", vrt("a.tif", "100, 10, 1, 80, 0, -10"));
        make("gdal_translate -q -b 1 -b 1 -b 1 -colorinterp red,green,blue -ot Byte a.tif rgb.tif");
        make("gdal_translate -q -of PNG -ot Byte a.tif grey.png");
        // NetCDF with two variables, "mask" (all 7) and "elevation" (0 to 11, row by row),
        // through python3-gdal's multidimensional interface.
        write_text("two.py",
                   "from osgeo import gdal\nimport numpy as np\n"
                   "ds = gdal.GetDriverByName('netCDF').CreateMultiDimensional('two.nc')\n"
                   "g = ds.GetRootGroup()\n"
                   "y = g.CreateDimension('y', None, None, 3)\n"
                   "x = g.CreateDimension('x', None, None, 4)\n"
                   "t = gdal.ExtendedDataType.Create(gdal.GDT_Float32)\n"
                   "g.CreateMDArray('mask', [y, x], t).Write(np.full((3, 4), 7, np.float32))\n"
                   "g.CreateMDArray('elevation', [y, x], t).Write("
                   "np.arange(12, dtype=np.float32).reshape(3, 4))\n");
        make("/usr/bin/python3 two.py");
    }
};

}  // namespace

TEST_F(Rasters, EachReadsToItsGridRangesAndMissingCells)
{
    const data::ReadRaster read = reader();
    ASSERT_TRUE(read);
    // flipped.tif: heights 1..12 scaled to 12..1, so 13 - h.
    const std::vector<float> flipped = {12, 11, 10, 9, 8, gap, 6, 5, 4, 3, 2, 1};
    struct Case {
        const char* file;
        std::string band;
        data::RasterWindow window;
        std::int64_t max_values;
        std::vector<float> values;
        int rows, columns, step;
        double x_min, x_max, y_min, y_max;
        bool degrees;
    };
    const data::RasterWindow whole{};
    const Case cases[] = {
        {"a.asc", "", whole, 100, ascii_values, 3, 4, 1, 105, 135, 55, 75, false},
        {"a.tif", "", whole, 100, ascii_values, 3, 4, 1, 105, 135, 55, 75, false},
        {"a.nc", "", whole, 100, ascii_values, 3, 4, 1, 105, 135, 55, 75, false},
        // Rows stored south first: still north first in the grid.
        {"south_up.vrt",
         "",
         whole,
         100,
         {9, 10, 11, 12, 5, gap, 7, 8, 1, 2, 3, 4},
         3,
         4,
         1,
         105,
         135,
         55,
         75,
         false},
        {"degrees.tif", "", whole, 100, ascii_values, 3, 4, 1, 10.05, 10.35, 60.75, 60.95, true},
        {"two.vrt", "2", whole, 100, flipped, 3, 4, 1, 105, 135, 55, 75, false},
        // A window of the columns whose centres lie in 115..140 and rows in 50..70.
        {"a.tif",
         "",
         {115, 140, 50, 70, true, true},
         100,
         {gap, 7, 8, 10, 11, 12},
         2,
         3,
         1,
         115,
         135,
         55,
         65,
         false},
        {"a.tif",
         "",
         {0, 0, 58, 75, false, true},
         100,
         {1, 2, 3, 4, 5, gap, 7, 8},
         2,
         4,
         1,
         105,
         135,
         65,
         75,
         false},
        // Variables of a NetCDF file: the first, or the one named. No coordinates: cells
        // counted, and GDAL shows NetCDF's rows bottom-up, the last row first.
        {"two.nc", "", whole, 100, std::vector<float>(12, 7), 3, 4, 1, 0, 3, 0, 2, false},
        {"two.nc",
         "elevation",
         whole,
         100,
         {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3},
         3,
         4,
         1,
         0,
         3,
         0,
         2,
         false},
        // Over 5 values: every 2nd row and column, from the first.
        {"a.tif", "", whole, 5, {1, 3, 9, 11}, 2, 2, 2, 105, 125, 55, 75, false},
    };
    for (const Case& c : cases) {
        data::RasterRequest request;
        request.path = scratch(c.file);
        request.band = c.band;
        request.window = c.window;
        request.max_values = c.max_values;
        data::Raster r;
        std::string why;
        const std::string what = std::string(c.file) + " band '" + c.band + "'";
        ASSERT_EQ(read(request, r, why), data::RasterRead::read) << what << ": " << why;
        EXPECT_EQ(r.grid.rows, c.rows) << what;
        EXPECT_EQ(r.grid.columns, c.columns) << what;
        EXPECT_TRUE(same(r.grid.values, c.values))
            << what << "\n  expected" << show(c.values) << "\n  got     " << show(r.grid.values);
        EXPECT_EQ(r.step, c.step) << what;
        EXPECT_NEAR(r.x_min, c.x_min, 1e-9) << what;
        EXPECT_NEAR(r.x_max, c.x_max, 1e-9) << what;
        EXPECT_NEAR(r.y_min, c.y_min, 1e-9) << what;
        EXPECT_NEAR(r.y_max, c.y_max, 1e-9) << what;
        EXPECT_EQ(r.degrees, c.degrees) << what;
    }
}

TEST_F(Rasters, ThoseThatCannotBeDrawnSayWhy)
{
    const data::ReadRaster read = reader();
    ASSERT_TRUE(read);
    struct Case {
        const char* file;
        std::string band;
        data::RasterWindow window;
        data::RasterRead outcome;
        std::string why;
    };
    const data::RasterWindow whole{};
    const Case cases[] = {
        {"rotated.vrt", "", whole, data::RasterRead::refused,
         "its georeferencing is rotated, which cannot be drawn (gdalwarp makes it north-up)"},
        {"rgb.tif", "", whole, data::RasterRead::refused, "a colour picture, not heights"},
        {"two.vrt", "3", whole, data::RasterRead::refused, "no band 3: it has 2 bands"},
        {"a.tif", "height", whole, data::RasterRead::refused,
         "no band named height (its bands: 1)"},
        {"two.nc", "height", whole, data::RasterRead::refused,
         "no variable named height (its variables: mask, elevation)"},
        {"a.tif",
         "",
         {140, 150, 0, 0, true, false},
         data::RasterRead::refused,
         "-x holds fewer than 2 of its cells' centres, which run from 105 to 135"},
        {"a.tif",
         "",
         {0, 0, 60, 70, false, true},
         data::RasterRead::refused,
         "-y holds fewer than 2 of its cells' centres, which run from 55 to 75"},
        // Pictures are no elevation format: the caller says what they are.
        {"grey.png", "", whole, data::RasterRead::not_raster, ""},
    };
    for (const Case& c : cases) {
        data::RasterRequest request;
        request.path = scratch(c.file);
        request.band = c.band;
        request.window = c.window;
        data::Raster r;
        std::string why;
        EXPECT_EQ(read(request, r, why), c.outcome) << c.file;
        EXPECT_EQ(why, c.why) << c.file;
    }
}
