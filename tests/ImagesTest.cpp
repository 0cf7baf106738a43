/*
 * These tests load images by name through LoadImageBitmap, LoadImageIcon, LoadImageBundle and
 * LoadAppIconBundle, and check sizes, pixels, transparency and the refusal of unknown requests.
 * Pixel checks go through wxImage: a bitmap is converted, then read with the small colour helpers
 * at the top. Most tests walk a table or a list of names, with SCOPED_TRACE naming the entry that
 * failed. They share no changing state, so they can run in any order.
 */
#include "res/Images.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

struct Rgb
{
    int r, g, b;
};

Rgb PixelAt(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

bool SameColour(const Rgb& a, const Rgb& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Strict on both sides, so greys and ties do not count: (200, 200, 0) is not red dominant.
bool RedDominant(const Rgb& c)
{
    return c.r > c.g && c.r > c.b;
}

// HSL lightness and HSV saturation, both 0..1.
double Lightness(const Rgb& c)
{
    const int hi = std::max({c.r, c.g, c.b});
    const int lo = std::min({c.r, c.g, c.b});
    // 510 is twice the channel maximum of 255, so pure red (255, 0, 0) gives 255 / 510 = 0.5.
    return (hi + lo) / 510.0;
}

double Saturation(const Rgb& c)
{
    const int hi = std::max({c.r, c.g, c.b});
    const int lo = std::min({c.r, c.g, c.b});
    // Black would divide by zero and counts as unsaturated. The cast keeps the fraction: (200,
    // 100, 100) gives 100 / 200 = 0.5, not 0.
    return hi == 0 ? 0.0 : double(hi - lo) / hi;
}

// Compares what can be seen: colours stored under transparent pixels are ignored. Sizes must be
// compared first, because the loops read b at coordinates taken from a.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    if (a.GetSize() != b.GetSize()) {
        return false;
    }
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            // IsTransparent looks at both mask and alpha, so images that carry transparency in
            // different forms can still match.
            if (a.IsTransparent(x, y) != b.IsTransparent(x, y)) {
                return false;
            }
            if (!a.IsTransparent(x, y) && !SameColour(PixelAt(a, x, y), PixelAt(b, x, y))) {
                return false;
            }
        }
    }
    return true;
}

// Needs a name and scale that have a drawing, since only a valid bitmap converts to an image with
// pixels.
wxImage LoadImage(const char* name, int scale = 1)
{
    return LoadImageBitmap(name, scale).ConvertToImage();
}

// The images drawn at both scale 1 and scale 2; the tests that loop over this list load both.
const char* const kButtons[] = {"btn_resize", "btn_resize_full", "btn_hide"};

} // namespace

TEST(Images, EachNameLoadsWithItsSizeAtEachScale)
{
    const struct
    {
        const char* name;
        int scale;
        // Width and height in bitmap pixels, so a button of 15 at scale 1 is 30 at scale 2.
        int size;
    } cases[] = {
        {"app_icon", 1, 32},   {"app_icon16", 1, 16},      {"app_icon16fade", 1, 16},
        {"btn_resize", 1, 15}, {"btn_resize_full", 1, 15}, {"btn_hide", 1, 15},
        {"btn_resize", 2, 30}, {"btn_resize_full", 2, 30}, {"btn_hide", 2, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " @" + std::to_string(c.scale));
        const wxBitmap bitmap = LoadImageBitmap(c.name, c.scale);
        // ASSERT rather than EXPECT, because an invalid bitmap has no size to read.
        ASSERT_TRUE(bitmap.IsOk());
        EXPECT_EQ(bitmap.GetWidth(), c.size);
        EXPECT_EQ(bitmap.GetHeight(), c.size);
    }
}

TEST(Images, NamesAreCaseInsensitive)
{
    const struct
    {
        const char* spelled;
        const char* canonical;
    } cases[] = {
        {"BTN_RESIZE", "btn_resize"},
        {"Btn_Resize_Full", "btn_resize_full"},
        {"App_Icon16Fade", "app_icon16fade"},
        {"APP_ICON", "app_icon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelled);
        const wxBitmap bitmap = LoadImageBitmap(c.spelled);
        ASSERT_TRUE(bitmap.IsOk());
        // Comparing pixels also catches a spelling that loads a valid but different image.
        EXPECT_TRUE(SamePixels(bitmap.ConvertToImage(), LoadImage(c.canonical)));
    }
}

TEST(Images, UnknownNamesGiveNothing)
{
    // Near misses of real names: a bare prefix, a trailing space and a file extension must all
    // fail, so only a whole name matches.
    const char* const names[] = {"", "btn", "btn_resize ", "btn_resize.xpm", "no_such_image"};
    for (const char* name : names) {
        // The quotes make the empty name and the trailing space visible in a failure message.
        SCOPED_TRACE(std::string("'") + name + "'");
        EXPECT_FALSE(LoadImageBitmap(name).IsOk());
        EXPECT_FALSE(LoadImageIcon(name).IsOk());
        EXPECT_FALSE(LoadImageBundle(name).IsOk());
    }
}

TEST(Images, ScalesWithoutADrawingGiveNothing)
{
    const struct
    {
        const char* name;
        int scale;
    } cases[] = {{"btn_hide", 0}, {"btn_hide", 3}, {"btn_resize", -1}, {"app_icon", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " @" + std::to_string(c.scale));
        // A missing scale is not filled by stretching another drawing: app_icon loads at 1 but
        // must fail at 2.
        EXPECT_FALSE(LoadImageBitmap(c.name, c.scale).IsOk());
    }
}

// A bundle holds each drawing of its image: a window at scale 1 or 2 gets
// that scale's drawing as it is, and lays it out at the size of the first.
TEST(Images, BundlesHoldEveryDrawing)
{
    for (const char* name : kButtons) {
        // The upper-case name checks that bundle lookup ignores case too, while the expected
        // drawings are loaded by the plain spelling.
        const wxBitmapBundle bundle = LoadImageBundle(wxString(name).Upper());
        ASSERT_TRUE(bundle.IsOk()) << name;
        EXPECT_EQ(bundle.GetDefaultSize(), LoadImageBitmap(name).GetSize()) << name;
        for (int scale : {1, 2}) {
            SCOPED_TRACE(std::string(name) + " @" + std::to_string(scale));
            const wxImage drawn = LoadImage(name, scale);
            EXPECT_EQ(bundle.GetPreferredBitmapSizeAtScale(scale), drawn.GetSize());
            // Asking for the exact size of a drawing must return that drawing; a rescaled copy
            // would differ in its pixels.
            EXPECT_TRUE(SamePixels(bundle.GetBitmap(drawn.GetSize()).ConvertToImage(), drawn));
        }
    }
    const wxBitmapBundle icon = LoadImageBundle("app_icon16");
    ASSERT_TRUE(icon.IsOk());
    EXPECT_TRUE(
        SamePixels(icon.GetBitmap(wxDefaultSize).ConvertToImage(), LoadImage("app_icon16")));
}

// A button's drawing at scale 2 is its scene drawn anew at twice the size:
// each block of 2x2 pixels averages to about the pixel of the drawing at
// scale 1 (the two differ only by where their edges are smoothed).
TEST(Images, ButtonsAtScale2AreTheirScenesAtTwiceTheSize)
{
    for (const char* name : kButtons) {
        SCOPED_TRACE(name);
        const wxImage one = LoadImage(name, 1);
        const wxImage two = LoadImage(name, 2);
        // The loops below rely on this: for a 15 pixel button, x = 14 reads columns 28 and 29 of
        // the larger image.
        ASSERT_EQ(two.GetSize(), 2 * one.GetSize());
        double difference = 0;
        for (int y = 0; y < one.GetHeight(); ++y) {
            for (int x = 0; x < one.GetWidth(); ++x) {
                const Rgb p = PixelAt(one, x, y);
                Rgb sum{0, 0, 0};
                for (int dy : {0, 1}) {
                    for (int dx : {0, 1}) {
                        const Rgb q = PixelAt(two, 2 * x + dx, 2 * y + dy);
                        sum = {sum.r + q.r, sum.g + q.g, sum.b + q.b};
                    }
                }
                // The pixel's difference is that of its worst channel. Dividing by 4.0 keeps
                // fractions: a red sum of 45 against 10 gives 11.25 - 10 = 1.25.
                difference += std::max({std::abs(sum.r / 4.0 - p.r), std::abs(sum.g / 4.0 - p.g),
                                        std::abs(sum.b / 4.0 - p.b)});
            }
        }
        // A drawing of another button would differ by 30 and more.
        EXPECT_LT(difference / (one.GetWidth() * one.GetHeight()), 10.0);
    }
}

TEST(Images, IconsBySizeAndName)
{
    const struct
    {
        const char* name;
        // -1 leaves the size to the image, so app_icon gives 32; asking it for 16 must give a 16
        // pixel icon.
        int requested;
        int expected; // 0: no icon
    } cases[] = {
        {"app_icon", -1, 32},   {"app_icon", 32, 32},       {"app_icon", 16, 16},
        {"APP_ICON16", -1, 16}, {"app_icon16fade", -1, 16}, {"btn_resize", -1, 0},
        {"btn_hide", 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " @" + std::to_string(c.requested));
        const wxIcon icon = LoadImageIcon(c.name, c.requested);
        // Buttons load as bitmaps but must be refused as icons, whether or not a size is asked
        // for.
        if (c.expected == 0) {
            EXPECT_FALSE(icon.IsOk());
            continue;
        }
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetWidth(), c.expected);
        EXPECT_EQ(icon.GetHeight(), c.expected);
    }
}

TEST(Images, AppIconBundleHoldsBothSizes)
{
    const wxIconBundle bundle = LoadAppIconBundle();
    for (int size : {16, 32}) {
        SCOPED_TRACE(size);
        // The exact lookup does not fall back to the nearest size, so a bundle lacking one of the
        // two fails here.
        const wxIcon icon = bundle.GetIconOfExactSize(wxSize(size, size));
        ASSERT_TRUE(icon.IsOk());
        EXPECT_EQ(icon.GetWidth(), size);
    }
}

// Icons sit on a transparent background: the top left corner and the folded
// lower right corner show through, the middle of the note does not. Buttons
// are fully opaque.
TEST(Images, TransparencyOfIconsAndButtons)
{
    const struct
    {
        const char* name;
        bool icon;
        int scale;
    } cases[] = {
        {"app_icon", true, 1},    {"app_icon16", true, 1},       {"app_icon16fade", true, 1},
        {"btn_resize", false, 1}, {"btn_resize_full", false, 1}, {"btn_hide", false, 1},
        {"btn_resize", false, 2}, {"btn_resize_full", false, 2}, {"btn_hide", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " @" + std::to_string(c.scale));
        const wxImage image = LoadImage(c.name, c.scale);
        ASSERT_TRUE(image.IsOk());
        // Width serves for both axes because the images are square: at 32 pixels, last is 31 and
        // mid is 16.
        const int last = image.GetWidth() - 1;
        const int mid = image.GetWidth() / 2;
        if (c.icon) {
            EXPECT_TRUE(image.HasMask() || image.HasAlpha());
            EXPECT_TRUE(image.IsTransparent(0, 0));
            EXPECT_TRUE(image.IsTransparent(last, last));
            EXPECT_FALSE(image.IsTransparent(mid, mid));
        } else {
            // Even a fully opaque alpha channel fails here; a button must carry no transparency
            // data at all.
            EXPECT_FALSE(image.HasMask());
            EXPECT_FALSE(image.HasAlpha());
        }
    }
}

// The "full" button is the same drawing in reds: the background stays, and
// every pixel of the drawing turns red where the plain button has none.
TEST(Images, ResizeFullIsTheResizeButtonInRed)
{
    for (int scale : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        const wxImage plain = LoadImage("btn_resize", scale);
        const wxImage full = LoadImage("btn_resize_full", scale);
        ASSERT_EQ(plain.GetSize(), full.GetSize());

        // The top left pixel stands for the background, and the loop below sorts every pixel by
        // it, so both buttons must agree on it first.
        const Rgb background = PixelAt(plain, 0, 0);
        ASSERT_TRUE(SameColour(background, PixelAt(full, 0, 0)));
        EXPECT_FALSE(SamePixels(plain, full));

        for (int y = 0; y < plain.GetHeight(); ++y) {
            for (int x = 0; x < plain.GetWidth(); ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
                const Rgb p = PixelAt(plain, x, y);
                const Rgb f = PixelAt(full, x, y);
                if (SameColour(p, background)) {
                    EXPECT_TRUE(SameColour(f, background));
                } else {
                    EXPECT_FALSE(RedDominant(p));
                    EXPECT_TRUE(RedDominant(f));
                }
            }
        }
    }
}

TEST(Images, FadedIconIsLighterAndGreyer)
{
    const wxImage normal = LoadImage("app_icon16");
    const wxImage faded = LoadImage("app_icon16fade");
    ASSERT_EQ(normal.GetSize(), faded.GetSize());

    double lightNormal = 0, lightFaded = 0, satNormal = 0, satFaded = 0;
    for (int y = 0; y < normal.GetHeight(); ++y) {
        for (int x = 0; x < normal.GetWidth(); ++x) {
            // With matching transparency both sums cover the same pixels, so the totals can be
            // compared below without dividing by a pixel count.
            ASSERT_EQ(normal.IsTransparent(x, y), faded.IsTransparent(x, y))
                << "pixel " << x << "," << y;
            if (normal.IsTransparent(x, y)) {
                continue;
            }
            lightNormal += Lightness(PixelAt(normal, x, y));
            lightFaded += Lightness(PixelAt(faded, x, y));
            satNormal += Saturation(PixelAt(normal, x, y));
            satFaded += Saturation(PixelAt(faded, x, y));
        }
    }
    EXPECT_GT(lightFaded, lightNormal);
    EXPECT_LT(satFaded, satNormal);
}
