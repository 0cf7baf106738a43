#include "Images.h"

#include <wx/module.h>

#include <map>

#include "app_icon16.xpm"
#include "app_icon16fade.xpm"
#include "app_icon32.xpm"
#include "btn_hide.xpm"
#include "btn_resize.xpm"
#include "btn_resize_full.xpm"

namespace {

using XpmData = const char* const*;

struct NamedImage
{
    const char* name; // lower case
    XpmData xpm;
    bool isIcon;
};

const NamedImage kImages[] = {
    {"app_icon", app_icon32_xpm, true},
    {"app_icon16", app_icon16_xpm, true},
    {"app_icon16fade", app_icon16fade_xpm, true},
    {"btn_resize", btn_resize_xpm, false},
    {"btn_resize_full", btn_resize_full_xpm, false},
    {"btn_hide", btn_hide_xpm, false},
};

const NamedImage* FindImage(const wxString& name)
{
    const wxString key = name.Lower();
    for (const NamedImage& image : kImages) {
        if (key == image.name) {
            return &image;
        }
    }
    return nullptr;
}

// Decoded bitmaps by image, kept until the toolkit shuts down.
std::map<const NamedImage*, wxBitmap>& DecodedImages()
{
    static std::map<const NamedImage*, wxBitmap> decoded;
    return decoded;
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
        DecodedImages().clear();
        AppIconBundle() = wxIconBundle();
    }

private:
    wxDECLARE_DYNAMIC_CLASS(DecodedImagesModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(DecodedImagesModule, wxModule);

} // namespace

wxBitmap LoadImageBitmap(const wxString& name)
{
    const NamedImage* image = FindImage(name);
    if (image == nullptr) {
        return wxNullBitmap;
    }
    // Every note shows the same few images: each is decoded once and then
    // shared (bitmaps are reference counted).
    auto& decoded = DecodedImages();
    auto it = decoded.find(image);
    if (it == decoded.end())
        it = decoded.emplace(image, wxBitmap(image->xpm)).first;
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
