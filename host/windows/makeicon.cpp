// Draws the program icon and writes it as a Windows .ico: one 256 x 256 image, 32 bits per
// pixel with alpha. A dark rounded square with a play triangle in the app's accent blue.
// Usage: makeicon <output.ico>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int side = 256;
constexpr int samples = 4; // per axis, for smooth edges

struct Colour {
    double r, g, b;
};
constexpr Colour background{0x14 / 255.0, 0x18 / 255.0, 0x20 / 255.0};
constexpr Colour accent{0x1E / 255.0, 0x90 / 255.0, 0xFF / 255.0};

bool insideRoundedSquare(double x, double y)
{
    const double margin = 8, radius = 48;
    const double lo = margin + radius, hi = side - margin - radius;
    const double cx = x < lo ? lo : (x > hi ? hi : x);
    const double cy = y < lo ? lo : (y > hi ? hi : y);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && x >= margin && y >= margin
           && x <= side - margin && y <= side - margin;
}

bool insideTriangle(double x, double y)
{
    // Pointing right, centred on the optical centre of the square.
    const double ax = 96, ay = 68, bx = 96, by = 188, cx = 192, cy = 128;
    auto edge = [](double x0, double y0, double x1, double y1, double px, double py) {
        return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
    };
    const double e0 = edge(ax, ay, bx, by, x, y), e1 = edge(bx, by, cx, cy, x, y), e2 = edge(cx, cy, ax, ay, x, y);
    return (e0 <= 0 && e1 <= 0 && e2 <= 0) || (e0 >= 0 && e1 >= 0 && e2 >= 0);
}

void put16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t> &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeicon <output.ico>\n");
        return 2;
    }

    // Rows bottom-up, BGRA with straight alpha, as the icon's DIB wants them.
    std::vector<uint8_t> pixels;
    pixels.reserve(side * side * 4);
    for (int row = side - 1; row >= 0; --row) {
        for (int col = 0; col < side; ++col) {
            double coverage = 0, accentShare = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = col + (sx + 0.5) / samples, y = row + (sy + 0.5) / samples;
                    if (insideRoundedSquare(x, y)) {
                        coverage += 1;
                        if (insideTriangle(x, y))
                            accentShare += 1;
                    }
                }
            const double alpha = coverage / (samples * samples);
            const double t = coverage > 0 ? accentShare / coverage : 0;
            const Colour c{background.r + (accent.r - background.r) * t, background.g + (accent.g - background.g) * t,
                           background.b + (accent.b - background.b) * t};
            pixels.push_back(uint8_t(std::lround(c.b * 255)));
            pixels.push_back(uint8_t(std::lround(c.g * 255)));
            pixels.push_back(uint8_t(std::lround(c.r * 255)));
            pixels.push_back(uint8_t(std::lround(alpha * 255)));
        }
    }
    const uint32_t maskBytes = side * (side / 8); // 1 bit a pixel, rows already 4-byte aligned
    const uint32_t imageBytes = 40 + uint32_t(pixels.size()) + maskBytes;

    std::vector<uint8_t> out;
    put16(out, 0); // reserved
    put16(out, 1); // icon
    put16(out, 1); // one image
    out.push_back(0); // width 256
    out.push_back(0); // height 256
    out.push_back(0); // no palette
    out.push_back(0);
    put16(out, 1);  // planes
    put16(out, 32); // bits per pixel
    put32(out, imageBytes);
    put32(out, 6 + 16); // offset of the image
    // BITMAPINFOHEADER; the height counts the colour and the mask rows.
    put32(out, 40);
    put32(out, side);
    put32(out, side * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0); // BI_RGB
    put32(out, uint32_t(pixels.size()) + maskBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    out.insert(out.end(), maskBytes, 0); // the alpha channel decides; the mask shows everything

    FILE *file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
