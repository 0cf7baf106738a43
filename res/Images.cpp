#include "Images.h"

#include <wx/module.h>

#include <cstring>
#include <map>

#include "app_icon16.xpm"
#include "app_icon16fade.xpm"
#include "app_icon32.xpm"
#include "btn_hide.xpm"
#include "btn_hide_2x.xpm"
#include "btn_resize.xpm"
#include "btn_resize_2x.xpm"
#include "btn_resize_full.xpm"
#include "btn_resize_full_2x.xpm"

namespace {

using XpmData = const char* const*;

// One drawing of an image: an image drawn for several screen scales has an
// entry for each.
struct NamedImage
{
    const char* name; // lower case
    int scale;        // pixels per point of the screens it is drawn for
    XpmData xpm;
    bool isIcon;
};

const NamedImage kImages[] = {
    {"app_icon", 1, app_icon32_xpm, true},
    {"app_icon16", 1, app_icon16_xpm, true},
    {"app_icon16fade", 1, app_icon16fade_xpm, true},
    {"btn_resize", 1, btn_resize_xpm, false},
    {"btn_resize", 2, btn_resize_2x_xpm, false},
    {"btn_resize_full", 1, btn_resize_full_xpm, false},
    {"btn_resize_full", 2, btn_resize_full_2x_xpm, false},
    {"btn_hide", 1, btn_hide_xpm, false},
    {"btn_hide", 2, btn_hide_2x_xpm, false},
};

const NamedImage* FindImage(const wxString& name, int scale = 1)
{
    const wxString key = name.Lower();
    for (const NamedImage& image : kImages) {
        if (key == image.name && scale == image.scale) {
            return &image;
        }
    }
    return nullptr;
}

// Decoded bitmaps by drawing, and the bundles of every drawing of an image
// by its first drawing, kept until the toolkit shuts down.
std::map<const NamedImage*, wxBitmap>& DecodedImages()
{
    static std::map<const NamedImage*, wxBitmap> decoded;
    return decoded;
}

std::map<const NamedImage*, wxBitmapBundle>& ImageBundles()
{
    static std::map<const NamedImage*, wxBitmapBundle> bundles;
    return bundles;
}

// Every note shows the same few images: each is decoded once and then
// shared (bitmaps are reference counted).
wxBitmap Decoded(const NamedImage* image)
{
    auto& decoded = DecodedImages();
    auto it = decoded.find(image);
    if (it == decoded.end())
        it = decoded.emplace(image, wxBitmap(image->xpm)).first;
    return it->second;
}

// The program's icons, decoded once, for every window that shows them.
wxIconBundle& AppIconBundle()
{
    static wxIconBundle bundle;
    return bundle;
}

// Lets the shared bitmaps go while the toolkit still runs.
class DecodedImagesModule : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        ImageBundles().clear();
        DecodedImages().clear();
        AppIconBundle() = wxIconBundle();
    }

private:
    wxDECLARE_DYNAMIC_CLASS(DecodedImagesModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(DecodedImagesModule, wxModule);

} // namespace

wxBitmap LoadImageBitmap(const wxString& name, int scale)
{
    const NamedImage* image = FindImage(name, scale);
    if (image == nullptr) {
        return wxNullBitmap;
    }
    return Decoded(image);
}

wxBitmapBundle LoadImageBundle(const wxString& name)
{
    const NamedImage* first = FindImage(name);
    if (first == nullptr) {
        return wxBitmapBundle();
    }
    auto& bundles = ImageBundles();
    auto it = bundles.find(first);
    if (it == bundles.end()) {
        wxVector<wxBitmap> drawings;
        for (const NamedImage& image : kImages)
            if (std::strcmp(image.name, first->name) == 0)
                drawings.push_back(Decoded(&image));
        it = bundles.emplace(first, wxBitmapBundle::FromBitmaps(drawings)).first;
    }
    return it->second;
}

wxIcon LoadImageIcon(const wxString& name, int size)
{
    const NamedImage* image = FindImage(name);
    if (image == nullptr || !image->isIcon) {
        return wxIcon();
    }
    XpmData xpm = image->xpm;
    if (xpm == app_icon32_xpm && size == 16) {
        xpm = app_icon16_xpm;
    }
    return wxIcon(xpm);
}

wxIconBundle LoadAppIconBundle()
{
    wxIconBundle& bundle = AppIconBundle();
    if (bundle.IsEmpty()) {
        bundle.AddIcon(wxIcon(app_icon16_xpm));
        bundle.AddIcon(wxIcon(app_icon32_xpm));
    }
    return bundle;
}
