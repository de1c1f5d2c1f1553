// Terrain rasters through the GDAL module: fixtures made by GDAL's own tools at test time,
// read to their grids, ranges, missing cells, windows and decimation, or refused with a reason;
// no network reached and no file read but those named.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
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

// A VRT of the 4 x 3 cells whose one band is `band`, a VRTRasterBand's inside.
std::string vrt_band(const std::string& band, const std::string& band_attributes = "")
{
    return "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\"><VRTRasterBand "
           "dataType=\"Float32\" band=\"1\"" +
           band_attributes + ">" + band + "</VRTRasterBand></VRTDataset>\n";
}

std::string source(const std::string& name)  // a SimpleSource of band 1 of `name`
{
    return "<SimpleSource><SourceFilename relativeToVRT=\"1\">" + name +
           "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>";
}

// A raw band over `file`'s bytes, a byte a cell, 4 to a line.
std::string raw_band(const std::string& file)
{
    return vrt_band("<SourceFilename relativeToVRT=\"1\">" + file +
                        "</SourceFilename><ImageOffset>0</ImageOffset><PixelOffset>1"
                        "</PixelOffset><LineOffset>4</LineOffset>",
                    " subClass=\"VRTRawRasterBand\"");
}

// A text file the rasters must not read, whose bytes would draw as heights.
constexpr char notes[] = "a text file of the user's own, not to be drawn\n";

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
        // Raw formats over their own sidecars: EHdr's h.bil beside h.hdr, ERS's e.ers beside e.
        make("gdal_translate -q -of EHdr a.tif h.bil");
        make("gdal_translate -q -of ERS a.tif e.ers");
        // Rasters that reach beyond the file named, or could not be drawn.
        write_text("notes.txt", notes);
        write_text("raw.vrt", raw_band("notes.txt"));
        make("sed 's/^\\tName\\t= \"e.ers\"/&\\n\\tDataFile\\t= \"notes.txt\"/' e.ers > other.ers");
        write_text("self.vrt", vrt_band(source("self.vrt")));
        write_text("absent.vrt", vrt_band(source("absent.tif")));
        write_text("inline.vrt", vrt_band(source("&lt;VRTDataset/&gt;")));
        write_text("connection.vrt", vrt_band(source("NETCDF:a.nc:Band1")));
        write_text("zipped.vrt", vrt_band(source("/vsizip/a.zip/a.tif")));
        write_text("python.vrt",
                   vrt_band(source("a.tif") + "<PixelFunctionType>f</PixelFunctionType>"
                                              "<PixelFunctionLanguage>Python"
                                              "</PixelFunctionLanguage>",
                            " subClass=\"VRTDerivedRasterBand\""));
        make(
            "gdal_create -q -of GTiff -outsize 1 100000000 -ot Int16 -co SPARSE_OK=YES "
            "-co TILED=YES column.tif");
        make("gdal_create -q -of GTiff -outsize 5 1 -ot Int16 row.tif");
        make("gdal_create -q -of GTiff -outsize 1 1 -ot Int16 cell.tif");
        make("gdal_translate -q -a_srs EPSG:4326 -a_ullr 10 100 10.4 99.7 a.tif north.tif");
        make("gdal_translate -q -a_srs EPSG:4326 -a_ullr 10 -89.7 10.4 -90 a.tif south.tif");
        write_text("nan.vrt", vrt("a.tif", "nan, 10, 0, 80, 0, -10"));
        write_text("infinite.vrt", vrt("a.tif", "100, inf, 0, 80, 0, -10"));
        write_text("flat.vrt", vrt("a.tif", "100, 10, 0, 80, 0, 0"));
        write_text("tiny.vrt", vrt("a.tif", "1e30, 1e-30, 0, 80, 0, -10"));
        write_text("wide.asc",
                   "ncols 2000000000\nnrows 3\nxllcorner 0\nyllcorner 0\n"
                   "cellsize 1\n1 2 3\n");
        write_text("negative.asc",
                   "ncols 4\nnrows -3\nxllcorner 0\nyllcorner 0\n"
                   "cellsize 1\n1 2 3 4\n");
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
        // Raw cells in a sidecar named as the header is: read.
        {"h.bil", "", whole, 100, ascii_values, 3, 4, 1, 105, 135, 55, 75, false},
        {"e.ers", "", whole, 100, ascii_values, 3, 4, 1, 105, 135, 55, 75, false},
        // Latitudes at the poles themselves are drawn.
        {"south.tif", "", whole, 100, ascii_values, 3, 4, 1, 10.05, 10.35, -89.95, -89.75, true},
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
        std::int64_t max_values = data::max_grid_values;
    };
    const data::RasterWindow whole{};
    const data::RasterRead refused = data::RasterRead::refused;
    const std::string local_only = ": a mosaic is read from local files only";
    const std::string two_each_way = ": a surface needs 2 or more each way";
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
        // Files beyond the one named: a mosaic's sources checked before GDAL opens it, the
        // files of any other format before a cell is read.
        {"raw.vrt", "", whole, refused,
         "a VRT with a raw band (VRTRawRasterBand), which would draw any file's bytes as "
         "heights: not read"},
        {"other.ers", "", whole, refused,
         "it reads '" + scratch("notes.txt") +
             "', another file than those named: a raster is read from its own file and "
             "sidecars, a mosaic from the files it names"},
        {"absent.vrt", "", whole, refused, "its source 'absent.tif' is no file here"},
        {"inline.vrt", "", whole, refused,
         "its source '<VRTDataset/>' is XML given inline, not a file" + local_only},
        {"connection.vrt", "", whole, refused,
         "its source 'NETCDF:a.nc:Band1' is a connection string of GDAL's, not a file" +
             local_only},
        {"zipped.vrt", "", whole, refused,
         "its source '/vsizip/a.zip/a.tif' is one of GDAL's file systems, not a file" + local_only},
        {"self.vrt", "", whole, refused,
         "its mosaics name mosaics more than 8 deep (or themselves)"},
        {"python.vrt", "", whole, refused, "a VRT with Python in it: not run"},
        {"/vsicurl/http://127.0.0.1:1/a.tif", "", whole, refused,
         "a path of GDAL's own file systems (/vsi...): terrain is read from local files only"},
        // Size and shape, before a cell is read.
        {"column.tif", "", whole, refused, "it has one column (of 100000000 rows)" + two_each_way},
        {"row.tif", "", whole, refused, "it has one row (of 5 columns)" + two_each_way},
        {"cell.tif", "", whole, refused, "it has one cell" + two_each_way},
        {"a.tif",
         "",
         {115, 125, 0, 0, true, false},
         refused,
         "its 2 x 3 cells, read one row and column in 2 to keep within 2 values, leave one "
         "column" +
             two_each_way,
         2},
        // Georeferencing.
        {"north.tif", "", whole, refused, "its latitudes run to 99.95, beyond the pole at 90"},
        {"nan.vrt", "", whole, refused,
         "its georeferencing holds numbers that are not finite (nan, 10, 0, 80, 0, -10)"},
        {"infinite.vrt", "", whole, refused,
         "its georeferencing holds numbers that are not finite (100, inf, 0, 80, 0, -10)"},
        {"flat.vrt", "", whole, refused, "its georeferencing gives its cells no size"},
        {"tiny.vrt", "", whole, refused, "its cells are too small for their coordinates' floats"},
        // ESRI grids GDAL cannot open, said by their counts, not left to the text reader.
        {"wide.asc", "", whole, refused,
         "its ncols 2000000000 and nrows 3 are more cells than its 66 bytes hold"},
        {"negative.asc", "", whole, refused, "its nrows '-3' is no count of 1 or more"},
    };
    for (const Case& c : cases) {
        data::RasterRequest request;
        request.path = c.file[0] == '/' ? c.file : scratch(c.file);
        request.band = c.band;
        request.window = c.window;
        request.max_values = c.max_values;
        data::Raster r;
        std::string why;
        EXPECT_EQ(read(request, r, why), c.outcome) << c.file;
        EXPECT_EQ(why, c.why) << c.file;
    }
}

namespace {

// A TCP listener on a loopback port of its own, counting the connections that reach it.
class Listener {
public:
    Listener()
    {
        socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        const bool up = socket_ >= 0 &&
                        bind(socket_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                        listen(socket_, backlog) == 0 &&
                        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        EXPECT_TRUE(up) << "no loopback listener";
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            pollfd waiting{socket_, POLLIN, 0};
            while (!stop_) {
                if (poll(&waiting, 1, poll_ms) <= 0) continue;
                const int connection = accept(socket_, nullptr, nullptr);
                if (connection >= 0) {
                    ++connections_;
                    close(connection);
                }
            }
        });
    }
    ~Listener()
    {
        stop_ = true;
        thread_.join();
        close(socket_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    static constexpr int backlog = 8;
    static constexpr int poll_ms = 20;  // how soon the thread sees it is to stop
    int socket_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// surface --data on rasters that would reach the network or read a file not named: each
// refused on one line, status 2, before anything is fetched, read or written.
TEST_F(Rasters, ReachNoNetworkAndReadNoFileNotNamed)
{
    const Listener listener;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(listener.port()) + "/x.tif";  // the listener's
    const std::string remote =
        vrt_band("<SimpleSource><SourceFilename>/vsicurl/" + url +
                 "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>");
    write_text("remote.vrt", remote);
    write_text("remote.tif", remote);  // the same XML, named as a GeoTIFF
    const std::string curl_source = "its source '/vsicurl/" + url +
                                    "' is one of GDAL's file systems, not a file: a mosaic is "
                                    "read from local files only";
    struct Case {
        std::string data;  // --data
        std::string line;  // after "surface: DATA: "
    };
    const Case cases[] = {
        {scratch("remote.vrt"), curl_source},
        {scratch("remote.tif"), curl_source},
        {"/vsicurl/" + url,
         "a path of GDAL's own file systems (/vsi...): terrain is read from local files only"},
        {scratch("raw.vrt"),
         "a VRT with a raw band (VRTRawRasterBand), which would draw any file's bytes as "
         "heights: not read"},
        {scratch("other.ers"),
         "it reads '" + scratch("notes.txt") +
             "', another file than those named: a raster is read from its own file and "
             "sidecars, a mosaic from the files it names"},
        {scratch("column.tif"),
         "it has one column (of 100000000 rows): a surface needs 2 or more each way"},
        {scratch("wide.asc"),
         "its ncols 2000000000 and nrows 3 are more cells than its 66 bytes hold"},
    };
    const int files_before = files_in(scratch_dir());
    const std::string out = scratch("reached.png");
    for (const Case& c : cases) {
        const ChildResult run = run_program("surface", {}, {"--data=" + c.data, "-o", out});
        EXPECT_EQ(run.status, 2) << c.data;
        EXPECT_EQ(run.output, "surface: " + c.data + ": " + c.line + "\n") << c.data;
        EXPECT_EQ(access(out.c_str(), F_OK), -1) << c.data << ": a picture was written";
    }
    EXPECT_EQ(listener.connections(), 0) << "a raster reached the network";
    EXPECT_EQ(files_in(scratch_dir()), files_before) << "a file was made beside the rasters";
    EXPECT_EQ(contents(scratch("notes.txt")), notes);
}

// Under a limit of memory too small to map GDAL, a terrain file says that memory ran out,
// status 1, not that GDAL is missing.
TEST_F(Rasters, GdalWithoutMemoryToLoadIsSaidSo)
{
    if (under_address_sanitizer) GTEST_SKIP() << address_sanitizer_skip;
    constexpr rlim_t limit = rlim_t(120) << 20;  // bytes of address space: surface, not GDAL
    const std::string out = scratch("unloaded.png");
    const std::string tif = scratch("a.tif");
    const ChildResult run = run_program("surface", {}, {"--data=" + tif, "-o", out}, [] {
        const rlimit address_space{limit, limit};
        setrlimit(RLIMIT_AS, &address_space);
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "surface: " + tif + ": not enough memory to load GDAL\n");
    EXPECT_EQ(access(out.c_str(), F_OK), -1);
}
