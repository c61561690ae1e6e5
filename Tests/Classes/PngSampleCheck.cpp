// Checks pixels of a PNG against expected colours within a tolerance:
//   png-sample-check FILE TOLERANCE X,Y,R,G,B [X,Y,R,G,B ...]
// x and y count from the image's top-left corner. Prints every mismatch and
// exits 1 when there is one, 2 when the file cannot be read.

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

struct Sample
{
    int x, y, r, g, b;
};

bool ReadRGB(const char* path, std::vector<png_byte>& pixels, png_uint_32& width, png_uint_32& height)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    width = image.width;
    height = image.height;
    return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: png-sample-check FILE TOLERANCE X,Y,R,G,B ...\n");
        return 2;
    }
    std::vector<png_byte> pixels;
    png_uint_32 width = 0, height = 0;
    if (!ReadRGB(argv[1], pixels, width, height))
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const int tolerance = std::atoi(argv[2]);
    int mismatches = 0;
    for (int i = 3; i < argc; ++i)
    {
        Sample s = {};
        if (std::sscanf(argv[i], "%d,%d,%d,%d,%d", &s.x, &s.y, &s.r, &s.g, &s.b) != 5 || s.x < 0 || s.y < 0 ||
            png_uint_32(s.x) >= width || png_uint_32(s.y) >= height)
        {
            std::fprintf(stderr, "bad sample '%s'\n", argv[i]);
            return 2;
        }
        const png_byte* p = &pixels[(size_t(s.y) * width + size_t(s.x)) * 3];
        if (std::abs(p[0] - s.r) > tolerance || std::abs(p[1] - s.g) > tolerance ||
            std::abs(p[2] - s.b) > tolerance)
        {
            std::printf("pixel (%d, %d) is (%d, %d, %d), expected (%d, %d, %d)\n", s.x, s.y, p[0], p[1], p[2],
                        s.r, s.g, s.b);
            ++mismatches;
        }
    }
    return mismatches == 0 ? 0 : 1;
}
