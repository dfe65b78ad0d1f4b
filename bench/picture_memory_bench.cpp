#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "support/LargePictures.h"

// Peak memory of fitting a large picture to a 1920x1080 screen, one load per process, as the fit_picture tool
// does it (our reader, then the Lanczos3 resampler) beside vipsthumbnail with VIPS_CONCURRENCY=1 doing the
// same job, measured in turn in the same run; and of loading small hostile files for that screen. The
// pictures are written at run time into a temporary folder and removed after each benchmark.
//
// Each format is a row of kFormats, each hostile file a row of kHostileFiles: a reader's formats and faults
// are added there.
namespace {

namespace fs = std::filesystem;

const char* const kScreen = "1920x1080";
constexpr int kRuns = 5;

// ---- the photograph, a row at a time: ramps, large squares and noise, in RGB

void PhotographRow(int width, int height, int y, unsigned& seed, std::vector<unsigned char>& row)
{
    row.resize(std::size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int noise = int((seed >> 16) & 31) - 16;
        auto clamp = [](int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); };
        row[3 * std::size_t(x)] = clamp(x * 255 / width + noise);
        row[3 * std::size_t(x) + 1] = clamp(y * 255 / height + noise);
        row[3 * std::size_t(x) + 2] = clamp(((x / 200 + y / 200) % 2) * 160 + noise);
    }
}

// Calls row(y, samples) for every row of the photograph in order.
void EachRow(int width, int height, const std::function<void(int, const std::vector<unsigned char>&)>& row)
{
    std::vector<unsigned char> samples;
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y) {
        PhotographRow(width, height, y, seed, samples);
        row(y, samples);
    }
}

[[noreturn]] void Abort(const char* what)
{
    std::fprintf(stderr, "picture_memory_bench: %s\n", what);
    std::abort();
}

// ---- writers, each of the whole photograph at the given size

void WriteJpeg(const std::string& path, int width, int height)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        Abort("cannot write the JPEG");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    EachRow(width, height, [&](int, const std::vector<unsigned char>& row) {
        auto* pointer = const_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &pointer, 1);
    });
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(out);
}

// Interlaced, libpng picks each pass's pixels from whole rows, so the rows are made again for every pass.
void WritePng(const std::string& path, int width, int height, bool interlaced)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!out || setjmp(png_jmpbuf(png)))
        Abort("cannot write the PNG");
    png_init_io(png, out);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        EachRow(width, height, [&](int, const std::vector<unsigned char>& row) { png_write_row(png, row.data()); });
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

TIFF* OpenTiff(const std::string& path, int width, int height)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        Abort("cannot write the TIFF");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    return tiff;
}

void WriteStripTiff(const std::string& path, int width, int height)
{
    TIFF* tiff = OpenTiff(path, width, height);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    EachRow(width, height, [&](int y, const std::vector<unsigned char>& row) {
        if (TIFFWriteScanline(tiff, const_cast<unsigned char*>(row.data()), std::uint32_t(y), 0) < 0)
            Abort("cannot write a TIFF row");
    });
    TIFFClose(tiff);
}

// 256x256 tiles: a band of rows is gathered, then cut into its tiles.
void WriteTiledTiff(const std::string& path, int width, int height)
{
    constexpr int kTile = 256;
    TIFF* tiff = OpenTiff(path, width, height);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    std::vector<unsigned char> band(std::size_t(width) * 3 * kTile), tile(std::size_t(kTile) * kTile * 3);
    auto writeBand = [&](int top) {
        for (int left = 0; left < width; left += kTile) {
            std::fill(tile.begin(), tile.end(), 0);
            const int columns = std::min(kTile, width - left);
            for (int r = 0; r < kTile && top + r < height; ++r)
                std::copy_n(band.begin() + (std::ptrdiff_t(r) * width + left) * 3, columns * 3,
                            tile.begin() + std::ptrdiff_t(r) * kTile * 3);
            if (TIFFWriteTile(tiff, tile.data(), std::uint32_t(left), std::uint32_t(top), 0, 0) < 0)
                Abort("cannot write a TIFF tile");
        }
    };
    EachRow(width, height, [&](int y, const std::vector<unsigned char>& row) {
        std::copy(row.begin(), row.end(), band.begin() + std::ptrdiff_t(y % kTile) * width * 3);
        if (y % kTile == kTile - 1 || y == height - 1)
            writeBand(y - y % kTile);
    });
    TIFFClose(tiff);
}

void BigEndian(std::FILE* out, unsigned value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        std::fputc(int((value >> (8 * i)) & 0xff), out);
}

void Zeros(std::FILE* out, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        std::fputc(0, out);
}

// A row of one channel packed as Photoshop packs it: runs of equal bytes, literal stretches between them.
void PackBits(const unsigned char* samples, int count, std::vector<unsigned char>& packed)
{
    packed.clear();
    int i = 0;
    while (i < count) {
        int run = 1;
        while (i + run < count && run < 128 && samples[i + run] == samples[i])
            ++run;
        if (run >= 3) {
            packed.push_back(static_cast<unsigned char>(257 - run));
            packed.push_back(samples[i]);
            i += run;
            continue;
        }
        int literal = 0;
        while (i + literal < count && literal < 128
               && !(i + literal + 2 < count && samples[i + literal] == samples[i + literal + 1]
                    && samples[i + literal] == samples[i + literal + 2]))
            ++literal;
        packed.push_back(static_cast<unsigned char>(literal - 1));
        packed.insert(packed.end(), samples + i, samples + i + literal);
        i += literal;
    }
}

// An RGB document without layers, 8-bit channels packed or 16-bit ones raw. Packed, the row table comes first:
// it is written empty and filled in once every row is written, as each channel is written in turn.
void WritePhotoshop(const std::string& path, int width, int height, int depth)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        Abort("cannot write the Photoshop document");
    std::fwrite("8BPS", 1, 4, out);
    BigEndian(out, 1, 2);
    Zeros(out, 6);
    BigEndian(out, 3, 2);
    BigEndian(out, unsigned(height), 4);
    BigEndian(out, unsigned(width), 4);
    BigEndian(out, unsigned(depth), 2);
    BigEndian(out, 3, 2);
    Zeros(out, 12); // no colour mode data, resources or layers
    const bool packed = depth == 8;
    BigEndian(out, packed ? 1 : 0, 2);
    const long table = std::ftell(out);
    std::vector<unsigned> lengths;
    if (packed)
        for (int i = 0; i < 3 * height; ++i)
            BigEndian(out, 0, 2);
    std::vector<unsigned char> channel(std::size_t(width) * std::size_t(depth / 8)), bytes;
    for (int c = 0; c < 3; ++c) {
        EachRow(width, height, [&](int, const std::vector<unsigned char>& row) {
            for (int x = 0; x < width; ++x) {
                const unsigned char sample = row[3 * std::size_t(x) + std::size_t(c)];
                if (packed)
                    channel[std::size_t(x)] = sample;
                else
                    channel[2 * std::size_t(x)] = channel[2 * std::size_t(x) + 1] = sample;
            }
            if (!packed) {
                std::fwrite(channel.data(), 1, channel.size(), out);
                return;
            }
            PackBits(channel.data(), width, bytes);
            lengths.push_back(unsigned(bytes.size()));
            std::fwrite(bytes.data(), 1, bytes.size(), out);
        });
    }
    if (packed) {
        std::fseek(out, table, SEEK_SET);
        for (unsigned length : lengths)
            BigEndian(out, length, 2);
    }
    std::fclose(out);
}

// ---- the formats: each that can hold a 12000x9000 photograph

using Writer = void (*)(const std::string& path, int width, int height);

struct BenchFormat {
    const char* name;
    const char* extension; // of the file, which chooses our reader
    Writer write;
    // Null where vipsthumbnail reads the file itself (with a loader of its own, not through ImageMagick);
    // else the format of kFormats whose file of the same picture it reads instead.
    const char* vipsReadsInstead;
};

const BenchFormat kFormats[] = {
    {"jpeg", "jpg", WriteJpeg, nullptr},
    {"png", "png", [](const std::string& p, int w, int h) { WritePng(p, w, h, false); }, nullptr},
    {"interlaced png", "png", [](const std::string& p, int w, int h) { WritePng(p, w, h, true); }, nullptr},
    {"tiff strips", "tif", WriteStripTiff, nullptr},
    {"tiff tiles", "tif", WriteTiledTiff, nullptr},
    {"psd 8-bit packed", "psd", [](const std::string& p, int w, int h) { WritePhotoshop(p, w, h, 8); }, "tiff strips"},
    {"psd 16-bit raw", "psd", [](const std::string& p, int w, int h) { WritePhotoshop(p, w, h, 16); }, "tiff strips"},
};

const BenchFormat& FormatNamed(const std::string& name)
{
    for (const BenchFormat& format : kFormats)
        if (name == format.name)
            return format;
    Abort("no such format");
}

// ---- the folder the pictures are written into, removed when the run ends

class BenchFolder {
public:
    BenchFolder() : path_(fs::temp_directory_path() / ("slidemere_memory_bench." + std::to_string(::getpid())))
    {
        fs::create_directories(path_);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

const BenchFolder kFolder;

// A picture written for one benchmark and removed after it.
class WrittenPicture {
public:
    WrittenPicture(const BenchFormat& format, int width, int height)
        : path_(kFolder.file(std::string(format.name) + "_" + std::to_string(width) + "x" + std::to_string(height) + "."
                             + format.extension))
    {
        std::replace(path_.begin() + std::ptrdiff_t(path_.rfind('/')), path_.end(), ' ', '_');
        const std::string partial = path_ + ".part";
        format.write(partial, width, height);
        fs::rename(partial, path_);
    }
    ~WrittenPicture() { fs::remove(path_); }
    WrittenPicture(const WrittenPicture&) = delete;
    WrittenPicture& operator=(const WrittenPicture&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// ---- processes

struct ProcessRun {
    bool succeeded;
    double milliseconds;
    double peakMegabytes; // the kernel's account of the child's largest resident size
};

// Runs a program to its end with its output thrown away, with extra variables in its environment.
ProcessRun RunProcess(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const bool started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return {false, 0, 0};
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double milliseconds
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, milliseconds, usage.ru_maxrss / 1024.0};
}

ProcessRun FitPicture(const std::string& path)
{
    return RunProcess({FIT_PICTURE_PROGRAM, path, kScreen});
}

const char* FindVipsThumbnail()
{
    for (const char* candidate : {"/usr/bin/vipsthumbnail", "/usr/local/bin/vipsthumbnail"})
        if (fs::exists(candidate))
            return candidate;
    return nullptr;
}

ProcessRun VipsThumbnail(const char* program, const std::string& path)
{
    return RunProcess({program, path, "--size", kScreen, "-o", kFolder.file("vips_out.v")}, {"VIPS_CONCURRENCY=1"});
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// ---- the benchmarks

// One format at one size: our load and vipsthumbnail's in turn, kRuns times, the order swapped each time.
// Reported: the medians of each one's peak and time, and vips's peak plus 20 MB as the budget.
void FitToScreenBesideVips(benchmark::State& state, const char* formatName, int width, int height)
{
    const char* vips = FindVipsThumbnail();
    if (!vips) {
        state.SkipWithError("vipsthumbnail is not installed (Debian package libvips-tools)");
        return;
    }
    const BenchFormat& format = FormatNamed(formatName);
    const WrittenPicture picture(format, width, height);
    std::unique_ptr<WrittenPicture> standIn;
    if (format.vipsReadsInstead)
        standIn = std::make_unique<WrittenPicture>(FormatNamed(format.vipsReadsInstead), width, height);
    const std::string vipsFile = standIn ? standIn->path() : picture.path();
    std::vector<double> ourPeaks, vipsPeaks, ourTimes, vipsTimes;
    for (auto _ : state) {
        ProcessRun ours{}, theirs{};
        if (ourPeaks.size() % 2 == 0) {
            ours = FitPicture(picture.path());
            theirs = VipsThumbnail(vips, vipsFile);
        } else {
            theirs = VipsThumbnail(vips, vipsFile);
            ours = FitPicture(picture.path());
        }
        if (!ours.succeeded || !theirs.succeeded) {
            state.SkipWithError(ours.succeeded ? "vipsthumbnail failed" : "fit_picture failed");
            break;
        }
        state.SetIterationTime(ours.milliseconds / 1000);
        ourPeaks.push_back(ours.peakMegabytes);
        vipsPeaks.push_back(theirs.peakMegabytes);
        ourTimes.push_back(ours.milliseconds);
        vipsTimes.push_back(theirs.milliseconds);
    }
    if (ourPeaks.empty())
        return;
    state.SetLabel(format.vipsReadsInstead ? std::string("vips reads it as ") + format.vipsReadsInstead : "");
    state.counters["peak_MB"] = Median(ourPeaks);
    state.counters["vips_peak_MB"] = Median(vipsPeaks);
    state.counters["budget_MB"] = Median(vipsPeaks) + 20;
    state.counters["ms"] = Median(ourTimes);
    state.counters["vips_ms"] = Median(vipsTimes);
}

// ---- hostile files: under a megabyte, each describing a picture far larger than its bytes

struct HostileFile {
    const char* name; // with the extension that chooses the reader
    std::function<std::string()> bytes;
};

// A flat JPEG of width x height whose data ends after its first row of blocks.
std::string JpegOfOneRowOfBlocks(int width, int height)
{
    std::string jpeg = testsupport::FlatJpeg(width, 16, 200, 128, 128);
    const std::size_t frame = jpeg.find("\xff\xc0");
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height & 0xff);
    return jpeg.substr(0, jpeg.size() - 2);
}

const HostileFile kHostileFiles[] = {
    {"png_promising_100000000x1.png", [] { return testsupport::PngPromise(100'000'000, 1); }},
    {"png_white_100000000x1.png", [] { return testsupport::WhitePng(100'000'000, 1, false); }},
    {"png_white_30000x30000_interlaced.png", [] { return testsupport::WhitePng(30000, 30000, true); }},
    {"jpeg_one_row_of_60000x60000.jpg", [] { return JpegOfOneRowOfBlocks(60000, 60000); }},
    {"jpeg_progressive_start_30000x30000.jpg", [] { return testsupport::ProgressiveJpegStart(30000, 30000); }},
    {"tiff_white_1966335x42.tif", [] { return testsupport::WhiteTiff(1966335, 42); }},
    {"tiff_white_20000x20000.tif", [] { return testsupport::WhiteTiff(20000, 20000); }},
    {"psd_flat_8000x2000.psd", [] { return testsupport::FlatPhotoshop(8000, 2000, 10, 200, 30); }},
};

// A hostile file loaded for the screen, kRuns times. Reported: the median peak, whether it stayed under
// 150 MB, and whether the file was refused.
void HostileFileForScreen(benchmark::State& state, const HostileFile* file)
{
    const std::string bytes = file->bytes();
    if (bytes.size() >= (1u << 20)) {
        state.SkipWithError("the hostile file is not under 1 MB");
        return;
    }
    const std::string path = kFolder.file(file->name);
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<double> peaks;
    bool refused = false;
    for (auto _ : state) {
        const ProcessRun run = FitPicture(path);
        state.SetIterationTime(run.milliseconds / 1000);
        peaks.push_back(run.peakMegabytes);
        refused = !run.succeeded;
    }
    fs::remove(path);
    state.counters["file_KB"] = double(bytes.size()) / 1024;
    state.counters["peak_MB"] = Median(peaks);
    state.counters["under_150MB"] = Median(peaks) < 150 ? 1 : 0;
    state.counters["refused"] = refused ? 1 : 0;
}

const bool kRegistered = [] {
    for (const auto& [width, height] : {std::pair(6000, 4000), std::pair(12000, 9000)})
        for (const BenchFormat& format : kFormats)
            benchmark::RegisterBenchmark(("FitToScreenBesideVips/" + std::string(format.name) + "/"
                                          + std::to_string(width) + "x" + std::to_string(height))
                                             .c_str(),
                                         FitToScreenBesideVips, format.name, width, height)
                ->Iterations(kRuns)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (const HostileFile& file : kHostileFiles)
        benchmark::RegisterBenchmark(("HostileFileForScreen/" + std::string(file.name)).c_str(), HostileFileForScreen,
                                     &file)
            ->Iterations(kRuns)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
