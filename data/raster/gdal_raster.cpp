// Terrain rasters read with GDAL: formats of elevation data only, local files only, the first
// or a named band, no-data as missing, cell centres from the georeferencing, a window of it,
// decimation, GDAL's memory bounded.
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <cpl_vsi_virtual.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/raster.h"
#include "platform/escape.h"

namespace {

// GDAL's formats that hold heights; pictures (JPEG, PNG, GIF, WebP, ...) are not among them.
const char* const elevation_drivers[] = {"GTiff",  "COG",   "SRTMHGT", "AAIGrid", "GRASSASCIIGrid",
                                         "netCDF", "EHdr",  "USGSDEM", "DTED",    "GSAG",
                                         "GSBG",   "GS7BG", "BT",      "HFA",     "ERS",
                                         "VRT",    "ENVI",  "GRIB",    "Zarr",    "KEA",
                                         "ISIS3",  "PDS4",  nullptr};

constexpr float missing = std::numeric_limits<float>::quiet_NaN();

constexpr std::string_view memory_file_system = "/vsimem/";  // GDAL's scratch, kept open
constexpr std::size_t vrt_sniff_bytes = 1024;                // the start GDAL's VRT driver looks at
constexpr std::string_view vrt_root = "<VRTDataset";
constexpr int max_mosaic_depth = 8;                 // mosaics of mosaics, cycles stopped by it
constexpr std::size_t shown_name_characters = 200;  // of a file's name quoted in a message
constexpr std::int64_t values_a_read = 1 << 20;     // cells read at a time when not decimated
// GDAL's block cache: room for two rows of the band's blocks, within these bounds.
constexpr std::int64_t min_cache_bytes = std::int64_t(16) << 20;
constexpr std::int64_t max_cache_bytes = std::int64_t(256) << 20;
constexpr double pole_latitude = 90.0;         // degrees
constexpr int esri_header_lines = 6;           // key and value, before an ESRI grid's cells
constexpr std::size_t esri_count_digits = 18;  // more: beyond any count, not read as one

// Whether GDAL said that memory ran out since the handler was pushed: an error of its own
// number for it, or a block it could not allocate (its reads then fail with another number).
bool gdal_ran_out_of_memory = false;  // false: it has not

// GDAL's messages go quietly to its last error, but for its allocations failing: those it
// would end the program for (abort() after a fatal error) are thrown as std::bad_alloc,
// which read() turns into RasterRead::no_memory; the others noted in gdal_ran_out_of_memory.
void CPL_STDCALL quiet_or_out_of_memory(CPLErr level, CPLErrorNum number, const char* message)
{
    const std::string_view text = message ? message : "";
    constexpr std::string_view fatal_words = "Out of memory";    // CPLMalloc's, CPLStrdup's
    constexpr std::string_view block_words = "cannot allocate";  // a block of the cache's
    if (level == CE_Fatal && text.find(fatal_words) != std::string_view::npos)
        throw std::bad_alloc();
    if (number == CPLE_OutOfMemory || text.find(block_words) != std::string_view::npos)
        gdal_ran_out_of_memory = true;
    CPLQuietErrorHandler(level, number, message);
}

struct QuietErrors {
    QuietErrors()
    {
        gdal_ran_out_of_memory = false;
        CPLPushErrorHandler(quiet_or_out_of_memory);
    }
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

std::string shown(const std::string& name)  // a name quoted, cut short when long
{
    return quoted_word(name, shown_name_characters);
}

// A file system of GDAL's other than the local disk and memory (/vsicurl/, /vsis3/,
// /vsizip/, /vsistdin/, ...): it holds nothing, so that nothing a raster names is fetched.
class ClosedFileSystem final : public VSIFilesystemHandler {
public:
    VSIVirtualHandle* Open(const char*, const char*, bool, CSLConstList) override
    {
        errno = EACCES;
        return nullptr;
    }
    int Stat(const char*, VSIStatBufL*, int) override
    {
        errno = ENOENT;
        return -1;
    }
};

// GDAL set up once: only the formats of heights registered (no WMS, WCS, HTTP or other
// driver of the network for a mosaic's sources to reach), every file system but the
// local one and memory closed, a VRT's Python not run, PROJ kept off the network. GDAL
// has no one switch for the network: its /vsicurl/ and cloud file systems, its drivers of
// web services and PROJ's grids are each closed here.
void prepare_gdal()
{
    static const bool prepared = [] {
        CPLSetConfigOption("GDAL_VRT_ENABLE_PYTHON", "NO");
        OSRSetPROJEnableNetwork(FALSE);  // PROJ's grids fetched from its servers
        GDALAllRegister();
        for (int i = GDALGetDriverCount() - 1; i >= 0; --i) {
            GDALDriverH driver = GDALGetDriver(i);
            const std::string_view name = GDALGetDriverShortName(driver);
            if (std::none_of(std::begin(elevation_drivers), std::end(elevation_drivers) - 1,
                             [&](const char* kept) { return name == kept; })) {
                GDALDeregisterDriver(driver);
                GDALDestroyDriver(driver);
            }
        }
        // The handlers closed are kept here, never destroyed, so that they are not lost
        // while the process ends; their stand-ins are GDAL's, deleted with its others.
        static auto* const closed = new std::vector<VSIFilesystemHandler*>;
        char** prefixes = VSIGetFileSystemsPrefixes();
        // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks): GDAL owns what it installs
        for (int i = 0; prefixes && prefixes[i]; ++i)
            if (prefixes[i] != memory_file_system) {
                closed->push_back(VSIFileManager::GetHandler(prefixes[i]));
                VSIFileManager::InstallHandler(prefixes[i], new ClosedFileSystem);
            }
        // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
        CSLDestroy(prefixes);
        return true;
    }();
    (void)prepared;
}

// Why `name` is not a plain name of a local file for GDAL: one of its file systems, an
// address on the network, a driver's connection string (NETCDF:..., WMS:...) or XML given
// inline; empty when it is one.
std::string not_plain(const std::string& name)
{
    if (name.empty()) return "empty";
    if (name.starts_with("/vsi")) return "one of GDAL's file systems, not a file";
    if (name.find("://") != std::string::npos) return "an address on the network";
    if (name.starts_with('<')) return "XML given inline, not a file";
    const std::size_t colon = name.find(':');
    if (colon != std::string::npos && colon < name.find('/'))
        return "a connection string of GDAL's, not a file";
    return {};
}

// A name GDAL takes as a file's whatever it looks like: a relative one starting "./".
std::string as_file(const std::string& path)
{
    return path.starts_with('/') ? path : "./" + path;
}

// The files a raster may read: the one named and a mosaic's sources, and the sidecars of
// each (named as it is up to its last dot, in its folder: a.tif.aux.xml, a.prj, a.hdr, and
// ERS's a beside a.ers). A raw format's data file is so one of its own sidecars.
struct Readable {
    std::vector<std::string> paths;
    std::vector<std::pair<dev_t, ino_t>> ids;

    bool add(const std::string& path)  // false: not a file here
    {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        paths.push_back(path);
        ids.emplace_back(st.st_dev, st.st_ino);
        return true;
    }
};

std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool is_sidecar(const std::string& file, const std::string& of)
{
    const std::string base = base_of(file), owner = base_of(of);
    const std::string stem = owner.substr(0, owner.rfind('.'));  // a.tif's a: ERS's data file
    const bool named_so = strncasecmp(base.c_str(), stem.c_str(), stem.size()) == 0 &&
                          (base.size() == stem.size() || base[stem.size()] == '.');
    return named_so && same_file(folder_of(file), folder_of(of));
}

// Whether every file GDAL says the dataset is made of is one `readable` allows; false with
// `why` naming the first that is not.
bool reads_only(GDALDatasetH dataset, const Readable& readable, std::string& why)
{
    char** files = GDALGetFileList(dataset);
    for (int i = 0; files && files[i] && why.empty(); ++i) {
        const std::string file = files[i];
        struct stat st {};
        if (stat(file.c_str(), &st) != 0) {
            why = "it names " + shown(file) + ", which is no file here";
            break;
        }
        const bool named = std::find(readable.ids.begin(), readable.ids.end(),
                                     std::pair(st.st_dev, st.st_ino)) != readable.ids.end();
        if (!named && std::none_of(readable.paths.begin(), readable.paths.end(),
                                   [&](const std::string& p) { return is_sidecar(file, p); }))
            why = "it reads " + shown(file) +
                  ", another file than those named: a raster is read from its own file and "
                  "sidecars, a mosaic from the files it names";
    }
    CSLDestroy(files);
    return why.empty();
}

bool is_mosaic(const std::string& path)  // a VRT, as GDAL's driver tells one
{
    std::ifstream in(path, std::ios::binary);
    std::string start(vrt_sniff_bytes, '\0');
    in.read(start.data(), std::streamsize(start.size()));
    start.resize(std::size_t(in.gcount()));
    return std::search(start.begin(), start.end(), vrt_root.begin(), vrt_root.end(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }) !=
           start.end();
}

bool check_mosaic(const std::string& path, int depth, Readable& readable, std::string& why);

// A VRT's elements from `node` on: no raw band (it would draw any file's bytes as heights),
// no Python, and every source (SourceFilename, a warped VRT's SourceDataset) a plain local
// file, checked in turn when it is a VRT itself.
bool check_elements(const CPLXMLNode* node, const std::string& folder, int depth,
                    Readable& readable, std::string& why)
{
    for (; node; node = node->psNext) {
        if (node->eType != CXT_Element) continue;
        if (EQUAL(CPLGetXMLValue(node, "subClass", ""), "VRTRawRasterBand")) {
            why =
                "a VRT with a raw band (VRTRawRasterBand), which would draw any file's bytes "
                "as heights: not read";
            return false;
        }
        if (EQUAL(node->pszValue, "PixelFunctionLanguage") &&
            EQUAL(CPLGetXMLValue(node, "", ""), "Python")) {
            why = "a VRT with Python in it: not run";
            return false;
        }
        if (EQUAL(node->pszValue, "SourceFilename") || EQUAL(node->pszValue, "SourceDataset")) {
            const std::string name = CPLGetXMLValue(node, "", "");
            if (const std::string bad = not_plain(name); !bad.empty()) {
                why = "its source " + shown(name) + " is " + bad +
                      ": a mosaic is read from local files only";
                return false;
            }
            const bool relative =
                CPLTestBool(CPLGetXMLValue(node, "relativeToVRT", "0")) && !name.starts_with('/');
            const std::string file = relative ? (folder + "/").append(name) : name;
            if (!readable.add(file)) {
                why = "its source " + shown(name) + " is no file here";
                return false;
            }
            if (is_mosaic(file) && !check_mosaic(file, depth + 1, readable, why)) return false;
        }
        if (!check_elements(node->psChild, folder, depth, readable, why)) return false;
    }
    return true;
}

// A VRT's XML checked before GDAL opens it, which would open its sources at once.
bool check_mosaic(const std::string& path, int depth, Readable& readable, std::string& why)
{
    if (depth > max_mosaic_depth) {
        why = "its mosaics name mosaics more than " + std::to_string(max_mosaic_depth) +
              " deep (or themselves)";
        return false;
    }
    std::unique_ptr<CPLXMLNode, void (*)(CPLXMLNode*)> tree(CPLParseXMLFile(path.c_str()),
                                                            CPLDestroyXMLNode);
    if (!tree) {
        why = last_error("its XML cannot be read");
        return false;
    }
    return check_elements(tree.get(), folder_of(path), depth, readable, why);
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

// Why an ESRI ASCII grid GDAL could not open cannot be read, told from its header's counts;
// empty when they look sound.
std::string esri_header_fault(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::int64_t counts[2] = {0, 0};  // ncols, nrows
    const char* const keys[2] = {"ncols", "nrows"};
    std::string key, value;
    for (int i = 0; i < esri_header_lines && in >> key >> value; ++i)
        for (int k = 0; k < 2; ++k) {
            if (!EQUAL(key.c_str(), keys[k])) continue;
            const bool digits = !value.empty() && value.size() <= esri_count_digits &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            counts[k] = digits ? std::stoll(value) : 0;
            if (counts[k] < 1)
                return "its " + std::string(keys[k]) + " " + shown(value) +
                       " is no count of 1 or more";
            if (counts[k] > std::numeric_limits<int>::max())
                return "its " + std::string(keys[k]) + " " + value + " is beyond the " +
                       std::to_string(std::numeric_limits<int>::max()) + " GDAL can count";
        }
    in.clear();
    in.seekg(0, std::ios::end);
    const std::int64_t bytes = in.tellg();
    // A value takes a character and a separator at least.
    if (counts[0] > 0 && counts[1] > 0 && counts[0] * counts[1] > (bytes + 1) / 2)
        return "its ncols " + std::to_string(counts[0]) + " and nrows " +
               std::to_string(counts[1]) + " are more cells than its " + std::to_string(bytes) +
               " bytes hold";
    return {};
}

bool starts_as_esri_grid(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string word;
    return in >> word && EQUAL(word.c_str(), "ncols");
}

// Why a raster of `columns` by `rows` cells is no surface; empty when it is one.
std::string shape_fault(std::int64_t columns, std::int64_t rows)
{
    if (columns < 2 && rows < 2) return "it has one cell: a surface needs 2 or more each way";
    if (columns < 2)
        return "it has one column (of " + std::to_string(rows) +
               " rows): a surface needs 2 or more each way";
    if (rows < 2)
        return "it has one row (of " + std::to_string(columns) +
               " columns): a surface needs 2 or more each way";
    return {};
}

// Why GDAL's six numbers of georeferencing cannot place the cells; empty when they can.
std::string georeferencing_fault(const double (&gt)[6], bool degrees, int rows)
{
    if (!std::all_of(std::begin(gt), std::end(gt), [](double v) { return std::isfinite(v); })) {
        std::string numbers;
        for (const double v : gt) numbers += (numbers.empty() ? "" : ", ") + number_text(v);
        return "its georeferencing holds numbers that are not finite (" + numbers + ")";
    }
    if (gt[2] != 0.0 || gt[4] != 0.0)
        return "its georeferencing is rotated, which cannot be drawn (gdalwarp makes it north-up)";
    if (gt[1] == 0.0 || gt[5] == 0.0) return "its georeferencing gives its cells no size";
    if (degrees) {
        const double first = gt[3] + 0.5 * gt[5], last = gt[3] + (rows - 0.5) * gt[5];
        const double farthest = std::abs(first) > std::abs(last) ? first : last;
        if (std::abs(farthest) > pole_latitude)
            return "its latitudes run to " + number_text(farthest) + ", beyond the pole at " +
                   number_text(std::copysign(pole_latitude, farthest));
    }
    return {};
}

// GDAL's block cache for reading `band` a row of cells at a time: two rows of its blocks,
// within min_cache_bytes..max_cache_bytes.
void bound_cache(GDALRasterBandH band, std::int64_t columns)
{
    int block_x = 0, block_y = 0;
    GDALGetBlockSize(band, &block_x, &block_y);
    block_x = std::max(block_x, 1);
    const std::int64_t block_bytes = std::int64_t(block_x) * std::max(block_y, 1) *
                                     GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band));
    const std::int64_t across = (columns + block_x - 1) / block_x + 1;  // unaligned: one more
    GDALSetCacheMax64(std::clamp(2 * across * block_bytes, min_cache_bytes, max_cache_bytes));
}

data::RasterRead read_or_throw(const data::RasterRequest& request, data::Raster& raster,
                               std::string& why)
{
    const QuietErrors quiet;
    prepare_gdal();
    why = data::gdal_path_fault(request.path);
    if (!why.empty()) return data::RasterRead::refused;
    // Only the file named is opened, and a mosaic only once its sources are checked: GDAL
    // opens them as it opens the mosaic.
    const std::string path = as_file(request.path);
    Readable readable;
    if (!readable.add(path)) return data::RasterRead::not_raster;
    if (is_mosaic(path) && !check_mosaic(path, 0, readable, why)) return data::RasterRead::refused;
    Dataset dataset(open_raster(path));
    if (!dataset.handle && gdal_ran_out_of_memory) return data::RasterRead::no_memory;
    if (!dataset.handle) {
        if (starts_as_esri_grid(path)) why = esri_header_fault(path);
        return why.empty() ? data::RasterRead::not_raster : data::RasterRead::refused;
    }
    if (!reads_only(dataset.handle, readable, why)) return data::RasterRead::refused;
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
        if (!dataset.handle && gdal_ran_out_of_memory) return data::RasterRead::no_memory;
        if (!dataset.handle) {
            why = last_error("its variable cannot be read");
            return data::RasterRead::refused;
        }
        if (!reads_only(dataset.handle, readable, why)) return data::RasterRead::refused;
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
    why = shape_fault(columns, rows);
    if (!why.empty()) return data::RasterRead::refused;
    double gt[6];
    raster.georeferenced = GDALGetGeoTransform(dataset.handle, gt) == CE_None;
    if (!raster.georeferenced) {  // cells counted, row 0 at the top, as a text grid
        gt[0] = -0.5;
        gt[1] = 1.0;
        gt[2] = gt[4] = 0.0;
        gt[3] = rows - 0.5;
        gt[5] = -1.0;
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
    why = georeferencing_fault(gt, raster.degrees, rows);
    if (!why.empty()) return data::RasterRead::refused;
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
    if (out_columns < 2 || out_rows < 2) {
        why = "its " + std::to_string(n) + " x " + std::to_string(m) +
              " cells, read one row and column in " + std::to_string(step) + " to keep within " +
              std::to_string(request.max_values) + " values, leave one " +
              (out_columns < 2 ? "column" : "row") + ": a surface needs 2 or more each way";
        return data::RasterRead::refused;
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
    if (!data::ground_ranges(raster).drawable()) {
        why = "its cells are too small for their coordinates' floats";
        return data::RasterRead::refused;
    }

    // Memory: the grid, 4 bytes a cell read; the rows being read, 8 bytes a cell and at most
    // values_a_read cells; GDAL's cache of blocks, bounded by bound_cache.
    int has_no_data = 0;
    const double no_data = GDALGetRasterNoDataValue(band, &has_no_data);
    raster.grid.rows = out_rows;
    raster.grid.columns = out_columns;
    raster.grid.values.assign(std::size_t(out_rows) * out_columns, missing);
    bound_cache(band, n);
    const std::int64_t rows_a_read =
        step == 1 ? std::clamp<std::int64_t>(values_a_read / n, 1, m) : 1;
    std::vector<double> lines(static_cast<std::size_t>(n * rows_a_read));
    const bool south_first = gt[5] > 0.0, east_first = gt[1] < 0.0;
    for (int i = 0; i < out_rows; i += int(rows_a_read)) {
        const int count = int(std::min<std::int64_t>(rows_a_read, out_rows - i));
        const int source_row = r0 + int(i * step);
        if (GDALRasterIO(band, GF_Read, c0, source_row, int(n), count, lines.data(), int(n), count,
                         GDT_Float64, 0, 0) != CE_None) {
            if (gdal_ran_out_of_memory) {
                raster.grid.values = {};
                return data::RasterRead::no_memory;
            }
            why = last_error("its heights cannot be read");
            return data::RasterRead::refused;
        }
        for (int k = 0; k < count; ++k) {
            const int out_row = south_first ? out_rows - 1 - (i + k) : i + k;
            const double* line = lines.data() + std::size_t(k) * std::size_t(n);
            for (int j = 0; j < out_columns; ++j) {
                const double v = line[std::size_t(j * step)];
                const int out_column = east_first ? out_columns - 1 - j : j;
                const bool absent = (has_no_data && v == no_data) || !std::isfinite(v);
                raster.grid.values[std::size_t(out_row) * out_columns + out_column] =
                    absent ? missing : float(v);
            }
        }
    }
    return data::RasterRead::read;
}

// No exception leaves the module: GDAL's own (its std::bad_alloc) said as an outcome.
data::RasterRead read(const data::RasterRequest& request, data::Raster& raster, std::string& why)
{
    try {
        return read_or_throw(request, raster, why);
    } catch (const std::bad_alloc&) {
        raster.grid.values = {};  // what it took given back
        return data::RasterRead::no_memory;
    }
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const data::ReadRaster egg_read_raster = read;
