/*
 * Loads PNG files into tightly packed 8-bit RGBA, top row first, and writes such pixels back out
 * through libpng. Both directions open the file, create the libpng structs, then run the calls
 * that can fail under a setjmp. OnError stores the message in the caller's ErrorSink and jumps
 * back there, so success and failure share one cleanup path. Results are a bool plus an error
 * text, which is set only on failure.
 */
#include "engine/render/PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace eng::png {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports through longjmp; the message is kept for the caller.
struct ErrorSink {
    std::string message;
};

// Must not return, as libpng requires of an error handler; the jump lands in the setjmp of
// whichever of Read or Write is running.
void OnError(png_structp png, png_const_charp message) {
    if (auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png))) sink->message = message ? message : "bad PNG";
    png_longjmp(png, 1);
}
// Replaces libpng's default handler, which would print to stderr.
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

// On a decoding failure rgba comes back empty, but width and height may already hold the new size.
bool Read(const std::filesystem::path& file, int64_t maxPixels, int& width, int& height, std::vector<uint8_t>& rgba,
          std::string& error) {
    File f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        error = "cannot open the file";
        return false;
    }
    png_byte signature[8];
    if (std::fread(signature, 1, 8, f.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    ErrorSink sink;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null when either creation failed, so one test covers both; the destroy call accepts
    // a null struct.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    // Declared before the jump point, so a longjmp leaves them in a defined state.
    std::vector<png_bytep> rows;
    // Volatile because a local changed after setjmp otherwise has an indeterminate value once
    // longjmp returns.
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f.get());
        // The signature check already consumed these eight bytes.
        png_set_sig_bytes(png, 8);
        // Every chunk's CRC is still checked; zlib's second checksum over the same bytes is not.
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        // Checked before the pixel buffer is allocated; the product is 64-bit, so 65536x65536 does
        // not wrap to 0.
        if (w == 0 || h == 0 || int64_t{w} * h > maxPixels) {
            sink.message = "bad texture size " + std::to_string(w) + "x" + std::to_string(h);
        } else {
            const int type = png_get_color_type(png, info);
            png_set_expand(png);  // palette and low-bit grey to 8 bits, tRNS to alpha
            png_set_strip_16(png);
            if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
            // type is the file's own colour type; images without alpha become opaque.
            if (!(type & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
            (void)png_set_interlace_handling(png);
            png_read_update_info(png, info);
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            // Four bytes a pixel: at width 3 a row is 12 bytes and row 2 starts at byte 24.
            const size_t row = size_t{w} * 4;
            rgba.assign(row * h, 0);
            rows.resize(h);
            for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba.data() + y * row;
            png_read_image(png, rows.data());
            png_read_end(png, nullptr);
            // Reached only if no libpng call jumped out, the trailing chunks included.
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        rgba.clear();
        error = "cannot decode: " + sink.message;
    }
    return ok;
}

bool Write(const std::filesystem::path& file, int width, int height, const uint8_t* rgba, size_t stride,
           std::string& error) {
    // Checked before opening, because "wb" empties an existing file.
    if (width <= 0 || height <= 0 || !rgba) {
        error = "no pixels";
        return false;
    }
    File f(std::fopen(file.c_str(), "wb"));
    if (!f) {
        error = "cannot open the file for writing";
        return false;
    }
    ErrorSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f.get());
        // Screenshots and test pictures: a fast deflate and one cheap filter, about four times
        // quicker than the defaults for files a fifth larger.
        png_set_compression_level(png, 2);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_write_info(png, info);
        // stride is in bytes and may exceed width * 4. The cast only satisfies libpng's non-const
        // row type.
        for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgba + static_cast<size_t>(y) * stride);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    if (ok && std::fflush(f.get()) != 0) {
        ok = false;
        sink.message = "the disk refused the data";
    }
    // Released first so the deleter does not close the file again; closing can also report a
    // failed write.
    if (ok && std::fclose(f.release()) != 0) {
        ok = false;
        sink.message = "the disk refused the data";
    }
    if (!ok) error = "cannot write: " + sink.message;
    return ok;
}

}  // namespace eng::png
