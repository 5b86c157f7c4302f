/*
 * Converts 15-bit pixels to 24-bit ones and writes pixel buffers as PNG or BMP files. Both
 * encoders check their arguments first, then the target, and only then open the file, so a refused
 * call leaves an existing file alone. PNG data reaches the file through libpng's write callback,
 * whereas the BMP header and rows are built here by hand. Success is decided after the file is
 * closed.
 */
#include "utils/image_writer.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

#include "utils/emufile.h"
#include "utils/files.h"

// Gives nullptr for a null source or an empty size; otherwise the caller owns width * height * 3
// bytes.
std::unique_ptr<u8[]> ConvertRgb555To24(const u16* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unique_ptr<u8[]> out(new u8[count * 3]);
    for (size_t i = 0; i < count; i++) {
        const u16 c = pixels[i];
        const u8 r = c & 0x1F, g = (c >> 5) & 0x1F, b = (c >> 10) & 0x1F;
        // Repeat the top bits so 31 becomes 255.
        out[i * 3 + 0] = static_cast<u8>((r << 3) | (r >> 2));
        // The five-bit value 16 becomes 128 | 4 = 132, and 0 stays 0.
        out[i * 3 + 1] = static_cast<u8>((g << 3) | (g >> 2));
        out[i * 3 + 2] = static_cast<u8>((b << 3) | (b >> 2));
    }
    return out;
}

namespace {
// The stride may exceed the pixel bytes of a row, for padded sources, but not fall below them. The
// 65535 limit is tested before the multiplication, which therefore stays within an int.
bool ValidImage(const u8* pixels, int width, int height, int strideBytes, int bytesPerPixel) {
    return pixels && width > 0 && height > 0 && width <= 65535 && height <= 65535 &&
           strideBytes >= width * bytesPerPixel;
}

struct PngWriteContext {
    EMUFILE_HOSTFILE* file;
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    ctx->file->Write(data, length);
    // png_error does not return: it jumps back to the setjmp in PngWriteRows, which then reports
    // false.
    if (ctx->file->Fail()) png_error(png, "write failed");
}

void PngFlush(png_structp) {}

// libpng leaves through longjmp on errors; nothing with a destructor may live in this frame.
bool PngWriteRows(png_structp png, png_infop info, png_bytep* rows, int width, int height, int colorType) {
    // setjmp returns 0 when first called and nonzero when libpng jumps back here, so this one line
    // catches the errors of all the calls below.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}
} // namespace

bool Png_Encode(const std::string& path, const u8* pixels, int width, int height, int strideBytes,
                int bytesPerPixel) {
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) ||
        !ValidImage(pixels, width, height, strideBytes, bytesPerPixel))
        return false;
    std::string why;
    if (!CheckWritableTarget(path, why)) return false;
    EMUFILE_HOSTFILE file(path, "wb");
    if (!file.IsOpen()) return false;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng keeps only the pointer, so ctx has to outlive the PngWriteRows call.
    PngWriteContext ctx{&file};
    png_set_write_fn(png, &ctx, PngWrite, PngFlush);
    // libpng takes an array of row pointers, which lets any valid stride work without copying
    // pixels. The vector lives here and not in PngWriteRows, so a jump out of libpng does not skip
    // its destructor.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * static_cast<size_t>(strideBytes));
    const bool ok = PngWriteRows(png, info, rows.data(), width, height,
                                 bytesPerPixel == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    // Reached after success and failure alike, since PngWriteRows turns libpng's jump into a
    // return value.
    png_destroy_write_struct(&png, &info);
    file.Close();
    return ok && !file.Fail();
}

bool Bmp_Encode(const std::string& path, const u8* pixels, int width, int height, int strideBytes,
                int sourceFormat) {
    int bytesPerPixel;
    if (sourceFormat == BMP_SOURCE_RGB24)
        bytesPerPixel = 3;
    else if (sourceFormat == BMP_SOURCE_RGBA32)
        bytesPerPixel = 4;
    else
        return false;
    if (!ValidImage(pixels, width, height, strideBytes, bytesPerPixel)) return false;

    // BMP rows are padded to a multiple of four bytes: 5 pixels of 3 bytes make 15, and (15 + 3) &
    // ~3 gives 16.
    const u32 rowBytes = (static_cast<u32>(width) * bytesPerPixel + 3) & ~3u;
    const u32 imageBytes = rowBytes * static_cast<u32>(height);
    const u32 headerBytes = 14 + 40;
    u8 header[14 + 40] = {};
    header[0] = 'B';
    header[1] = 'M';
    WriteLE32(header, 2, headerBytes + imageBytes);
    WriteLE32(header, 10, headerBytes);
    WriteLE32(header, 14, 40);
    WriteLE32(header, 18, static_cast<u32>(width));
    WriteLE32(header, 22, static_cast<u32>(height)); // positive: rows stored bottom-up
    WriteLE16(header, 26, 1);
    WriteLE16(header, 28, static_cast<u16>(bytesPerPixel * 8));
    WriteLE32(header, 30, 0); // uncompressed
    WriteLE32(header, 34, imageBytes);
    WriteLE32(header, 38, 2835); // 72 dpi
    WriteLE32(header, 42, 2835);

    std::string why;
    if (!CheckWritableTarget(path, why)) return false;
    EMUFILE_HOSTFILE file(path, "wb");
    if (!file.IsOpen()) return false;
    file.Write(header, sizeof(header));
    // Starts zeroed, and the pixel loop does not touch the padding at the end, so those bytes are
    // written as zeros in each row.
    std::vector<u8> row(rowBytes, 0);
    // Starts with the last source row, because the positive height in the header promises the
    // bottom row first.
    for (int y = height - 1; y >= 0; y--) {
        const u8* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(strideBytes);
        for (int x = 0; x < width; x++) {
            const u8* p = src + x * bytesPerPixel;
            u8* d = row.data() + x * bytesPerPixel;
            // BMP stores blue, green, red, so the first and third bytes trade places.
            d[0] = p[2];
            d[1] = p[1];
            d[2] = p[0];
            if (bytesPerPixel == 4) d[3] = p[3];
        }
        file.Write(row.data(), rowBytes);
    }
    file.Close();
    return !file.Fail();
}
