// An SRTM tile's size of terrain drawn by default: surface run as a whole process on a
// 3,601 x 3,601 16-bit GeoTIFF in degrees, written here with GDAL; its wall time, and its
// peak memory as a counter. The target: at most 1.5 s and 600 MB.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int tile_side = 3601;      // cells along each side of a one-degree tile at 1 arc second
constexpr double cell = 1.0 / 3600;  // degrees

// The tile, made once: smooth hills and a ripple in metres, north-west corner at 7 E, 47 N.
const std::string& tile()
{
    static std::string path;
    if (!path.empty()) return path;
    path = "/tmp/bench_terrain_" + std::to_string(getpid()) + ".tif";
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), tile_side, tile_side,
                                 1, GDT_Int16, nullptr);
    if (!ds) std::abort();
    double transform[6] = {7.0 - cell / 2, cell, 0, 47.0 + cell / 2, 0, -cell};
    GDALSetGeoTransform(ds, transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 4326);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
    std::vector<std::int16_t> row(tile_side);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    for (int r = 0; r < tile_side; ++r) {
        for (int c = 0; c < tile_side; ++c)
            row[std::size_t(c)] =
                std::int16_t(1200 + 800 * std::sin(r * 0.0021) * std::cos(c * 0.0017) +
                             25 * std::sin(r * 0.05 + c * 0.07));
        if (GDALRasterIO(band, GF_Write, 0, r, tile_side, 1, row.data(), tile_side, 1, GDT_Int16, 0,
                         0) != CE_None)
            std::abort();
    }
    GDALClose(ds);
    return path;
}

void draw_tile(benchmark::State& state)
{
    const std::string& path = tile();
    const std::string data = "--data=" + path;
    const std::string out = path + ".png";
    long peak_kb = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            execl(BENCH_SURFACE, "surface", data.c_str(), "-o", out.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("surface failed");
            break;
        }
        peak_kb = std::max(peak_kb, usage.ru_maxrss);
    }
    state.counters["peak_MB"] = double(peak_kb) / 1024;
    unlink(out.c_str());
}

}  // namespace

BENCHMARK(draw_tile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!tile().empty()) unlink(tile().c_str());
    return 0;
}
